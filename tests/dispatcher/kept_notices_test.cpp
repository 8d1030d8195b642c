#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatcher/kept_notices.h"
#include "protocol/wire/api_enumerations.h"

// What becomes of the notices a client gets past its bound: which merge
// into one that waits, which are kept, and when the kept ones leave. Each
// notice kept here takes 100 bytes of the connection; `sent` is how far
// its bytes have gone.
namespace
{

using verdict_t = rmt_kept_notices_t::verdict_t;

constexpr int32_t started = RMT_NOTIFICATION_TASK_STARTED;
constexpr int32_t ended = RMT_NOTIFICATION_TASK_ENDED;
constexpr int32_t status = RMT_NOTIFICATION_TASK_STATUS_CHANGED;
constexpr int32_t calculated = RMT_NOTIFICATION_TASK_CALCULATED_SUCCESS;

struct step_t
{
  // A notice past the bound (with the verdict expected), or one that went
  // within the bound (passed).
  bool passed;
  int32_t job;
  int32_t type;
  uint64_t sent;
  verdict_t expected;
};

step_t notice (int32_t job, int32_t type, verdict_t expected, uint64_t sent = 0)
{
  return step_t {false, job, type, sent, expected};
}

step_t went_within (int32_t job, uint64_t sent = 0)
{
  return step_t {true, job, -1, sent, verdict_t::keep};
}

struct case_t
{
  std::string name;
  std::vector<step_t> steps;
};

const verdict_t keep = verdict_t::keep;
const verdict_t merged = verdict_t::merged;

} // namespace

TEST (kept_notices, merge_only_what_the_client_reads_after_the_change)
{
  const std::vector<case_t> cases = {
    {"a job's status changes merge into the first that waits",
     {notice (1, status, keep), notice (1, status, merged), notice (1, status, merged)}},
    {"starts and ends never merge", {notice (1, started, keep), notice (1, started, keep), notice (1, ended, keep),
                                     notice (1, ended, keep)}},
    {"a status after the job's end is kept, and the end stays",
     {notice (1, status, keep), notice (1, ended, keep), notice (1, status, keep), notice (1, status, merged)}},
    {"a start between two statuses keeps both",
     {notice (1, status, keep), notice (1, started, keep), notice (1, status, keep)}},
    {"other jobs' notices between change nothing",
     {notice (1, status, keep), notice (2, status, keep), notice (3, ended, keep), notice (1, status, merged)}},
    {"another type of the same job is kept",
     {notice (1, status, keep), notice (1, calculated, keep), notice (1, status, keep)}},
    {"a notice of the job that went within the bound behind the kept one ends merging",
     {notice (1, status, keep), went_within (1), notice (1, status, keep), notice (1, status, merged)}},
    {"one of another job that went within the bound does not",
     {notice (1, status, keep), went_within (2), notice (1, status, merged)}},
    {"a kept notice whose bytes have gone takes nothing",
     {notice (1, status, keep), notice (1, status, merged, 99), notice (1, status, keep, 100)}},
    {"nor after a notice that went within the bound",
     {notice (1, status, keep), went_within (1, 100), notice (1, status, keep, 100)}},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      rmt_kept_notices_t kept;
      uint64_t end = 0;
      for (size_t i = 0; i < c.steps.size (); ++i)
        {
          const step_t &step = c.steps[i];
          if (step.passed)
            {
              kept.passed (step.job, step.sent);
              continue;
            }
          const verdict_t verdict = kept.verdict (step.job, step.type, step.sent);
          EXPECT_EQ (int (verdict), int (step.expected)) << "step " << i;
          if (verdict == verdict_t::keep)
            kept.add (step.job, step.type, end += 100);
        }
    }
}

// At most max_kept of each kind (starts and ends, the others) wait past
// the bound: the next of that kind is dropped (an end too), and one is kept
// again once the first kept has gone. The other kind is kept all the
// while: a job whose notices alternate in type, so that none merges,
// cannot crowd out the starts and ends of the jobs.
TEST (kept_notices, are_at_most_max_kept_of_each_kind)
{
  struct case_t
  {
    std::string name;
    // The i-th notice that fills the kind.
    step_t (*filling) (size_t i);
    // One of the kind filled, and some of the other.
    int32_t same_kind;
    std::vector<int32_t> other_kind;
  };
  const std::vector<case_t> cases = {
    {"starts of many jobs", [] (size_t i) { return notice (int32_t (i), started, keep); }, ended, {status, calculated}},
    {"one job's changes of two types in turn",
     [] (size_t i) { return notice (7, i % 2 == 0 ? status : calculated, keep); }, status, {started, ended}},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      rmt_kept_notices_t kept;
      uint64_t end = 0;
      for (size_t i = 0; i < rmt_kept_notices_t::max_kept; ++i)
        {
          const step_t step = c.filling (i);
          ASSERT_EQ (kept.verdict (step.job, step.type, 0), verdict_t::keep) << i;
          kept.add (step.job, step.type, end += 100);
        }
      EXPECT_EQ (kept.verdict (9000, c.same_kind, 0), verdict_t::full);
      EXPECT_EQ (kept.verdict (9000, c.same_kind, 99), verdict_t::full);
      for (int32_t type : c.other_kind)
        {
          ASSERT_EQ (kept.verdict (9001, type, 99), verdict_t::keep) << type;
          kept.add (9001, type, end += 100);
        }
      EXPECT_EQ (kept.verdict (9000, c.same_kind, 100), verdict_t::keep);
      EXPECT_EQ (kept.size_of_kind (c.same_kind), rmt_kept_notices_t::max_kept - 1);
    }
}
