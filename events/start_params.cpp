/*
 * Serializes rmt_start_params as a nested message. write_variables fills a fresh xml_message_t
 * with one variable per member, and that message is packed onto the outer buffer. Reading unpacks
 * and parses such a message and reads the variables back into a fresh record. The codec
 * specializations route the record's pack_value and unpack_value to these two functions, and the
 * named-variable wrappers go through the message's own typed write_variable and read_variable.
 * Variables are split into required and optional ones, so members omitted on writing read back as
 * their defaults.
 */
#include "events/start_params.h"

#include <utility>

#include "protocol/wire/api_enumerations.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/wire_enumerations.h"
#include "protocol/wire/xml_message.h"

namespace
{

// The open-mode value that means not chosen; gui_open_mode is written only when the record's mode
// differs from it.
constexpr int32_t no_gui_open_mode = Orvapi_GUI_OPEN_MODE__INVALID;

// An optional variable: absent (22) keeps the default; any other failure
// counts.
template <class T>
rmt_error_t read_optional (xml_message_t &message, const char *name, T &value)
{
  rmt_error_t result = message.read_variable (name, value);
  if (result.code == RMT_ERROR_NULL_NODE)
    return rmt_error_t ();
  return result;
}

rmt_error_t write_variables (xml_message_t &message, const rmt_start_params &params)
{
  // Each step runs only while the previous one succeeded, so the first failure is returned and the
  // later variables are not written.
  rmt_error_t result = message.write_variable ("nodes_count", params.nodes_count);
  if (result.ok ())
    result = message.write_variable ("queue_name", params.queue_name);
  if (result.ok ())
    result = message.write_variable ("task_params", params.task_params);
  if (result.ok ())
    result = message.write_variable ("model_path", params.model_path);
  // launch_gui is always written as 0, since the record has no member for it.
  if (result.ok ())
    result = message.write_variable ("launch_gui", int32_t (0));
  // Empty suffixes are left out; the reader then leaves them empty, so an empty suffix comes back
  // equal.
  if (result.ok () && !params.version_suffix.empty ())
    result = message.write_variable ("version_suffix", params.version_suffix);
  if (result.ok () && !params.user_version_suffix.empty ())
    result = message.write_variable ("user_version_suffix", params.user_version_suffix);
  // Example: with the default INVALID mode nothing is written, and the reader's seeded local
  // restores INVALID on the way back.
  if (result.ok () && params.gui_open_mode != no_gui_open_mode)
    result = message.write_variable ("gui_open_mode", static_cast<Orvapi_gui_open_mode_t> (params.gui_open_mode));
  return result;
}

// "launch_gui" is never read.
rmt_error_t read_variables (xml_message_t &message, rmt_start_params &params)
{
  // Read into a local of the enum type seeded with the not-chosen value, so an absent variable
  // still yields INVALID in params.
  Orvapi_gui_open_mode_t gui_open_mode = static_cast<Orvapi_gui_open_mode_t> (no_gui_open_mode);
  // The first four variables are required: a missing one returns RMT_ERROR_NULL_NODE unchanged as
  // a failure.
  rmt_error_t result = message.read_variable ("nodes_count", params.nodes_count);
  if (result.ok ())
    result = message.read_variable ("queue_name", params.queue_name);
  if (result.ok ())
    result = message.read_variable ("task_params", params.task_params);
  if (result.ok ())
    result = message.read_variable ("model_path", params.model_path);
  if (result.ok ())
    result = read_optional (message, "version_suffix", params.version_suffix);
  if (result.ok ())
    result = read_optional (message, "user_version_suffix", params.user_version_suffix);
  if (result.ok ())
    result = read_optional (message, "gui_open_mode", gui_open_mode);
  // Assigned even after a failed read; read_rmt_start_params then discards params.
  params.gui_open_mode = gui_open_mode;
  return result;
}

}

rmt_start_params::rmt_start_params (int32_t nodes_count_, std::string queue_name_, std::string version_suffix_,
                                    std::string user_version_suffix_, std::vector<std::string> task_params_,
                                    std::string model_path_, int32_t gui_open_mode_)
  : nodes_count (nodes_count_), queue_name (std::move (queue_name_)), version_suffix (std::move (version_suffix_)),
    user_version_suffix (std::move (user_version_suffix_)), task_params (std::move (task_params_)),
    model_path (std::move (model_path_)), gui_open_mode (gui_open_mode_)
{
}

rmt_error_t write_rmt_start_params (packed_buffer &target, const rmt_start_params &params)
{
  xml_message_t nested;
  // A target that only counts (packed_buffer::counts_only) is counted
  // without copying the record's strings.
  nested.value_block.counts_only = target.counts_only;
  rmt_error_t result = write_variables (nested, params);
  if (!result.ok ())
    return result;
  // Reached only when every variable was written; otherwise nothing is packed onto target.
  return nested.pack (target);
}

// A nested message that does not unpack or parse has no variables and fails
// at "nodes_count".
rmt_error_t read_rmt_start_params (packed_buffer &source, rmt_start_params &out)
{
  xml_message_t nested;
  (void) nested.unpack (source);
  (void) nested.parse_xml ();
  // A fresh default record collects the values, so optional members that were not read keep the
  // struct defaults.
  rmt_start_params params;
  rmt_error_t result = read_variables (nested, params);
  if (result.ok ())
    out = std::move (params);
  return result;
}

template <>
const char *rmt_type_name<rmt_start_params> ()
{
  return "rmt_start_params";
}

// pack_value and unpack_value for the record delegate to the writer and reader above.
template <>
rmt_error_t pack_value<rmt_start_params> (packed_buffer &block, const rmt_start_params &params)
{
  return write_rmt_start_params (block, params);
}

template <>
rmt_error_t unpack_value<rmt_start_params> (packed_buffer &block, rmt_start_params &params)
{
  return read_rmt_start_params (block, params);
}

rmt_error_t write_start_params_variable (xml_message_t &message, const char *name, const rmt_start_params &params)
{
  return message.write_variable (name, params);
}

rmt_error_t read_start_params_variable (xml_message_t &message, const char *name, rmt_start_params &out)
{
  return message.read_variable (name, out);
}
