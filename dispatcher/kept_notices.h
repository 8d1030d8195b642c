#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// The dispatcher's job notices that one client gets past what may wait for
// it (the receiver's bound): a notice is small and tells of a change of a
// job's life that the client cannot learn otherwise without asking, so
// it is kept rather than dropped, as long as the notices kept so stay few:
//   - a notice of the same job and type as the last notice of that job
//     queued for the client, kept past the bound and still waiting, is
//     merged into it (nothing is queued), except a start or an end, which
//     is never merged: the client reads the earlier one after the later
//     change happened, and its state question then sees that change (a
//     job raises the same type again and again only for its status). A
//     notice of the job queued within the bound after the kept one (told
//     by passed) ends that: the client would read the kept one first;
//   - at most max_kept notices of each kind wait past the bound at once;
//     a notice past its kind's bound is dropped. The kinds: the starts and
//     ends the dispatcher tells of its jobs (a client's waits rest on
//     them), and the others (changes of state, and whatever a job raises
//     itself: the dispatcher passes on any type a job sends, a start or an
//     end too). Counted apart, a job that raises notices without end
//     cannot crowd out the starts and ends of the jobs.
// Positions are those of the client's connection (rmt_server_byte_io_t::
// queue_end): a kept notice leaves once its frame has gone.
// Dispatcher thread only; one per client connection.
class rmt_kept_notices_t
{
public:
  static constexpr size_t max_kept = 4096;

  enum class kind_t
  {
    // A start or an end the dispatcher tells of its job.
    life,
    // Any other notice.
    other,
  };

  enum class verdict_t
  {
    // Queue it past the bound, then add it.
    keep,
    // An earlier notice of the same tells the client of it: nothing goes.
    merged,
    // max_kept of its kind wait: it is dropped.
    full,
  };

  // The kind of a notice of `type`, told by the dispatcher of its own
  // accord or passed on from the job.
  static kind_t kind_of (int32_t type, bool told_by_dispatcher);
  // What becomes of a notice of `type` and `kind` about `job` for a client
  // that has no room, given the position up to which the connection's
  // bytes have gone (`sent`; the notices kept before it have left).
  verdict_t verdict (int32_t job, int32_t type, kind_t kind, uint64_t sent);
  // The notice was queued; its frame ends at position `end`.
  void add (int32_t job, int32_t type, kind_t kind, uint64_t end);
  // A notice of `job` was queued within the bound (the client had room),
  // behind the notices kept before it: none of them takes a later notice
  // of the job. `sent` as for verdict.
  void passed (int32_t job, uint64_t sent);
  // The notices kept that may still wait.
  size_t size () const { return kept.size (); }
  // Those of them of `kind`.
  size_t size_of_kind (kind_t kind) const { return kind_count[index_of (kind)]; }

private:
  struct kept_t
  {
    int32_t job;
    int32_t type;
    kind_t kind;
    uint64_t end;
    // Whether a later notice of the same may merge into it: not once a
    // notice of the job went behind it.
    bool mergeable;
  };
  static size_t index_of (kind_t kind) { return kind == kind_t::life ? 0 : 1; }
  // Takes off the notices whose frames have gone.
  void drop_sent (uint64_t sent);
  std::deque<kept_t> kept;
  // The kept notices of each kind, by index_of.
  size_t kind_count[2] = {0, 0};
};
