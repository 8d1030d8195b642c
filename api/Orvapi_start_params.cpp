/*
 * Keeps the settings for starting a model in a heap start_params_record_t that each
 * Orvapi_start_params_t owns alone, copied deep on copy and assignment and freed by the
 * destructor. start_params_record_of gives the library's code that record. Null texts are stored
 * as empty strings.
 */
#include "orvapi/Orvapi_start_params.h"

#include <utility>

#include "api/start_params/start_params_access.h"

namespace
{

std::string text_or_empty (const char *text)
{
  return text ? std::string (text) : std::string ();
}

}

start_params_record_t &start_params_record_of (Orvapi_start_params_t &params)
{
  return *params.record;
}

const start_params_record_t &start_params_record_of (const Orvapi_start_params_t &params)
{
  return *params.record;
}

Orvapi_start_params_t::Orvapi_start_params_t (const char *model_path) : record (new start_params_record_t ())
{
  record->model_path = text_or_empty (model_path);
  // Gap control starts on; set_open_mode turns it off, and nothing here turns it back on.
  record->gap_control = true;
}

Orvapi_start_params_t::Orvapi_start_params_t (const Orvapi_start_params_t &other)
  : record (new start_params_record_t (*other.record))
{
}

Orvapi_start_params_t &Orvapi_start_params_t::operator= (const Orvapi_start_params_t &other)
{
  start_params_record_t *copy = new start_params_record_t (*other.record);
  std::swap (record, copy);
  delete copy;
  return *this;
}

Orvapi_start_params_t::~Orvapi_start_params_t ()
{
  delete record;
}

void Orvapi_start_params_t::add_additional_params (const char *const *params, uint64_t count)
{
  // A null array adds nothing, whatever count says; null entries are added as empty strings, after
  // any added before.
  if (!params)
    return;
  for (uint64_t i = 0; i < count; ++i)
    record->additional_params.push_back (text_or_empty (params[i]));
}

void Orvapi_start_params_t::set_cluster_queue (const char *queue_name)
{
  record->queue_name = text_or_empty (queue_name);
}

void Orvapi_start_params_t::set_model_path (const char *model_path)
{
  record->model_path = text_or_empty (model_path);
}

void Orvapi_start_params_t::set_open_mode (Orvapi_gui_open_mode_t mode)
{
  record->open_mode = mode;
  record->gap_control = false;
}

void Orvapi_start_params_t::set_node_count (int node_count)
{
  record->node_count = node_count;
}
