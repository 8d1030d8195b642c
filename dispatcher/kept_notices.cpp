/*
 * Keeps the notices queued past a client's bound in a deque, in queue order, with the position
 * where each frame ends. verdict and passed first drop the notices whose frames have gone. A count
 * per kind follows every push and pop.
 */
#include "dispatcher/kept_notices.h"

#include "protocol/wire/api_enumerations.h"

namespace
{

bool is_start_or_end (int32_t type)
{
  return type == RMT_NOTIFICATION_TASK_STARTED || type == RMT_NOTIFICATION_TASK_ENDED;
}

}

rmt_kept_notices_t::kind_t rmt_kept_notices_t::kind_of (int32_t type, bool told_by_dispatcher)
{
  // A start or an end passed on from a job counts as other, so it cannot use up the life quota.
  return told_by_dispatcher && is_start_or_end (type) ? kind_t::life : kind_t::other;
}

rmt_kept_notices_t::verdict_t rmt_kept_notices_t::verdict (int32_t job, int32_t type, kind_t kind, uint64_t sent)
{
  drop_sent (sent);
  const bool start_or_end = is_start_or_end (type);
  // Only the latest kept notice of the job matters. A different type or a non-mergeable entry
  // stops the search, and starts and ends skip it entirely.
  for (auto last = kept.rbegin (); !start_or_end && last != kept.rend (); ++last)
    if (last->job == job)
      {
        if (last->type == type && last->mergeable)
          return verdict_t::merged;
        break;
      }
  // The bound is per kind: 4096 waiting life notices make a new life notice full, even when few
  // other notices wait.
  return size_of_kind (kind) < max_kept ? verdict_t::keep : verdict_t::full;
}

void rmt_kept_notices_t::add (int32_t job, int32_t type, kind_t kind, uint64_t end)
{
  kept.push_back (kept_t {job, type, kind, end, true});
  ++kind_count[index_of (kind)];
}

void rmt_kept_notices_t::passed (int32_t job, uint64_t sent)
{
  drop_sent (sent);
  for (auto last = kept.rbegin (); last != kept.rend (); ++last)
    if (last->job == job)
      {
        last->mergeable = false;
        return;
      }
}

void rmt_kept_notices_t::drop_sent (uint64_t sent)
{
  // Ends rise with queue order, so popping stops at the first notice still in flight.
  while (!kept.empty () && kept.front ().end <= sent)
    {
      --kind_count[index_of (kept.front ().kind)];
      kept.pop_front ();
    }
}
