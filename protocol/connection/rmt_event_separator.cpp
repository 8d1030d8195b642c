#include "protocol/connection/rmt_event_separator.h"

#include <cstdint>

#include "protocol/wire/event_ids.h"
#include "protocol/events/rmt_event.h"

namespace
{

struct id_range_t
{
  int32_t first;
  int32_t last;
};

// The plain-class requests that a client sends. The job list, the two
// authentications, the parameters by mnemonic and the densities and
// composition of maximal rates are among them, so that a failed send (a
// request too large for a frame) wakes their caller with the failure at
// once, instead of going to the job as a refusal of an answer.
constexpr id_range_t client_request_ids[] = {
  {RMT_EVENT_STOP, RMT_EVENT_STOP},
  {RMT_EVENT_RUN_TO_DATE, RMT_EVENT_STATE},
  {RMT_EVENT_GET_CALC_JOBS, RMT_EVENT_GET_CALC_JOBS},
  {RMT_EVENT_GET_OBJECTS_COUNT, RMT_EVENT_GET_OBJECTS_NAMES},
  {RMT_EVENT_AUTHENTICATE, RMT_EVENT_AUTHENTICATE_BY_CRYPTED_PASSWORD},
  {RMT_EVENT_GET_QUEUES, RMT_EVENT_GET_QUEUES},
  {RMT_EVENT_GET_DEFAULT_QUEUE, RMT_EVENT_CHECK_API_VERSION},
  {RMT_EVENT_START_JOB_GET_STDOUTERR, RMT_EVENT_START_JOB_GET_STDOUTERR},
  {RMT_EVENT_GET_WELL_STATUSES, RMT_EVENT_GET_DEFAULT_BHP_LIMITS},
};

bool is_client_request_id (int32_t id)
{
  for (const id_range_t &range : client_request_ids)
    if (id >= range.first && id <= range.last)
      return true;
  return false;
}

} // namespace

bool rmt_external_client_event_separator_t::is_for_answer_handler (bool incoming, const rmt_event_t &event) const
{
  if (event.has_answer_flag)
    return static_cast<const rmt_answer_flag_event_t &> (event).is_answer;
  if (event.id == RMT_EVENT_ERROR || event.id == RMT_EVENT_NOTIFICATION)
    return true;
  if (incoming)
    return true;
  return !is_client_request_id (event.id);
}
