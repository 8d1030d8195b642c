#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/error_record.h"
#include "protocol/wire/value_codec.h"

class xml_message_t;

// One launch of the simulator: node count, cluster queue, simulator version,
// the command line (one argument per element), the model file and the mode in
// which a GUI window opens the model. Travels as one variable of type
// "rmt_start_params" whose value is a nested message with one variable per
// member. A value type; not thread-safe.
struct rmt_start_params
{
  int32_t nodes_count = 0;
  std::string queue_name;
  std::string version_suffix;
  std::string user_version_suffix;
  std::vector<std::string> task_params;
  std::string model_path;
  // An Orvapi_gui_open_mode_t; 4 (INVALID) means not chosen.
  int32_t gui_open_mode = 4;

  rmt_start_params () = default;
  rmt_start_params (int32_t nodes_count, std::string queue_name, std::string version_suffix,
                    std::string user_version_suffix, std::vector<std::string> task_params, std::string model_path,
                    int32_t gui_open_mode);

  friend bool operator== (const rmt_start_params &, const rmt_start_params &) = default;
};

// Builds the record's nested message and packs it onto target at its
// position. The first failure is returned.
rmt_error_t write_rmt_start_params (packed_buffer &target, const rmt_start_params &params);

// Reads a nested message at source's position into out. The optional
// variables ("version_suffix", "user_version_suffix", "gui_open_mode") may be
// absent and then take their defaults. `out` changes only on success.
rmt_error_t read_rmt_start_params (packed_buffer &source, rmt_start_params &out);

// The record as a message variable: type name "rmt_start_params", the
// nested message packed at the variable's offset.
RMT_DECLARE_VALUE_CODEC (rmt_start_params)

// The typed-variable writer and reader of the record under `name`.
rmt_error_t write_start_params_variable (xml_message_t &message, const char *name, const rmt_start_params &params);
rmt_error_t read_start_params_variable (xml_message_t &message, const char *name, rmt_start_params &out);

