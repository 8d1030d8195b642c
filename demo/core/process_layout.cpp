/*
 * Builds this program's one-process, one-thread layout and copies of its parts. Thread parts are
 * copied field by field. Process parts get fresh process information from the registered sync
 * context for groups of two or more, falling back to the dummy single-process implementation.
 * default_hybrid_info builds its value once from the default thread part and a dummy process part.
 */
#include "core/process_layout.h"

#include <cstdio>
#include <cstring>

sync_context_t **sync_context_slot (sync_context_t *context)
{
  static sync_context_t *slot = context;
  if (slot == nullptr)
    {
      std::fputs ("Error: sync context doesn't initialized!\n", stderr);
      std::fflush (stderr);
    }
  return &slot;
}

process_info_interface *create_process_info (sync_context_t **slot, int32_t communicator)
{
  if (slot != nullptr && *slot != nullptr)
    return (*slot)->create_process_info (communicator);
  std::fputs ("Error! sync context wasn't initialized!", stderr);
  std::fflush (stderr);
  return nullptr;
}

process_array_record_t::process_array_record_t (uint32_t count_) : count (count_), entries (new int32_t[count_])
{
  // Filling every byte with 0xFF makes each int32 entry -1 in two's complement.
  std::memset (entries.get (), 0xFF, sizeof (int32_t) * count);
}

hybrid_thread_part copy_thread_part (const hybrid_thread_part &source, bool shared)
{
  hybrid_thread_part copy = source;
  // A shared copy never owns state; otherwise it keeps the source's ownership flag.
  copy.owns_state = shared ? false : source.owns_state;
  return copy;
}

const hybrid_thread_part &default_thread_part ()
{
  static const process_array_record_t slots (1);
  static const hybrid_thread_part part {0, 1, 0, &slots, false};
  return part;
}

namespace
{
std::unique_ptr<process_info_interface> process_info_for (const hybrid_process_part &source)
{
  if (static_cast<uint32_t> (source.process_count) >= 2)
    {
      // The registry is asked for the source's communicator, or for communicator 0 when the source
      // has no information.
      const int32_t communicator = source.info ? source.info->communicator : 0;
      if (process_info_interface *made = create_process_info (sync_context_slot (), communicator))
        return std::unique_ptr<process_info_interface> (made);
    }
  return std::make_unique<process_info_dummy_impl> ();
}
} // namespace

hybrid_process_part copy_process_part (const hybrid_process_part &source, bool shared)
{
  hybrid_process_part copy;
  // Rank and count come from the new information, not the source, so a fallback to the dummy gives
  // rank 0 of 1 and no per-process arrays.
  copy.info = process_info_for (source);
  copy.rank = copy.info->rank;
  copy.process_count = copy.info->process_count;
  if (copy.process_count >= 2)
    {
      copy.first_per_process.reset (new int32_t[copy.process_count]);
      copy.second_per_process.reset (new int32_t[copy.process_count]);
    }
  // The shared flag is cleared before after_copy runs, so the information sees its final state
  // when told the copy is complete.
  if (shared)
    copy.info->shares_state = false;
  copy.info->after_copy ();
  return copy;
}

const hybrid_info &default_hybrid_info ()
{
  static const hybrid_info info = [] {
    // This process part has a count of 1, so its copy skips the registry and needs no sync
    // context.
    hybrid_process_part single;
    single.info = std::make_unique<process_info_dummy_impl> ();
    return hybrid_info {copy_thread_part (default_thread_part (), false), copy_process_part (single, false)};
  }();
  return info;
}
