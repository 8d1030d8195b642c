#pragma once

#include <cstdint>

#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_export.h"

class start_params_record_t;

// A simulator run that a manager is to launch, as a console job or as a
// graphical document: the model, the cluster queue, the node count, the GUI
// open mode and additional command-line arguments. Launching does not
// change the object, so one object can launch several runs (a launch on a
// remote dispatcher may fill an empty queue and a node count of 0). Null
// texts are taken as empty. Copies are deep. Used by one thread at a time.
class ORVAPI_EXPORT Orvapi_start_params_t
{
public:
  explicit Orvapi_start_params_t (const char *model_path);
  Orvapi_start_params_t (const Orvapi_start_params_t &other);
  Orvapi_start_params_t &operator= (const Orvapi_start_params_t &other);
  ~Orvapi_start_params_t ();

  // Appends count arguments, in order, each passed to the simulator as one
  // argument exactly as given. Earlier ones stay.
  void add_additional_params (const char *const *params, uint64_t count);
  void set_cluster_queue (const char *queue_name);
  void set_model_path (const char *model_path);
  // The mode a graphical document opens in; a console job ignores it.
  void set_open_mode (Orvapi_gui_open_mode_t mode);
  void set_node_count (int node_count);

private:
  friend start_params_record_t &start_params_record_of (Orvapi_start_params_t &params);
  friend const start_params_record_t &start_params_record_of (const Orvapi_start_params_t &params);

  start_params_record_t *record;
};
