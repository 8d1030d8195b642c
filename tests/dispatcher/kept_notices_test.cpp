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
using kind_t = rmt_kept_notices_t::kind_t;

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
          const kind_t kind = rmt_kept_notices_t::kind_of (step.type, true);
          const verdict_t verdict = kept.verdict (step.job, step.type, kind, step.sent);
          EXPECT_EQ (int (verdict), int (step.expected)) << "step " << i;
          if (verdict == verdict_t::keep)
            kept.add (step.job, step.type, kind, end += 100);
        }
    }
}

// At most max_kept of each kind (the starts and ends the dispatcher tells,
// the others) wait past the bound: the next of that kind is dropped (an
// end too), and one is kept again once the first kept has gone. The other
// kind is kept all the while: a job whose notices alternate in type, so
// that none merges, whatever types they are, cannot crowd out the starts
// and ends of the jobs.
TEST (kept_notices, are_at_most_max_kept_of_each_kind)
{
  const kind_t life = kind_t::life;
  const kind_t other = kind_t::other;
  struct told_t
  {
    int32_t job;
    int32_t type;
    bool by_dispatcher;
  };
  struct case_t
  {
    std::string name;
    // The i-th notice that fills its kind.
    told_t (*filling) (size_t i);
    // Of the kind filled, and of the other.
    std::vector<told_t> same_kind;
    std::vector<told_t> other_kind;
  };
  const std::vector<case_t> cases = {
    {"the dispatcher's starts of many jobs", [] (size_t i) { return told_t {int32_t (i), started, true}; },
     {{9000, ended, true}},
     {{9001, status, true}, {9001, calculated, true}, {12, started, false}}},
    {"one job's changes of two types in turn",
     [] (size_t i) { return told_t {7, i % 2 == 0 ? status : calculated, true}; }, {{9000, status, true}},
     {{9001, started, true}, {9001, ended, true}}},
    {"one job's own starts and ends in turn",
     [] (size_t i) { return told_t {7, i % 2 == 0 ? started : ended, false}; },
     {{9000, status, true}, {7, ended, false}}, {{9001, started, true}, {9001, ended, true}}},
  };
  EXPECT_EQ (rmt_kept_notices_t::kind_of (started, true), life);
  EXPECT_EQ (rmt_kept_notices_t::kind_of (ended, false), other);
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      rmt_kept_notices_t kept;
      uint64_t end = 0;
      auto verdict = [&kept] (const told_t &told, uint64_t sent) {
        return kept.verdict (told.job, told.type, rmt_kept_notices_t::kind_of (told.type, told.by_dispatcher), sent);
      };
      auto add = [&kept, &end] (const told_t &told) {
        kept.add (told.job, told.type, rmt_kept_notices_t::kind_of (told.type, told.by_dispatcher), end += 100);
      };
      for (size_t i = 0; i < rmt_kept_notices_t::max_kept; ++i)
        {
          const told_t told = c.filling (i);
          ASSERT_EQ (verdict (told, 0), verdict_t::keep) << i;
          add (told);
        }
      for (const told_t &told : c.same_kind)
        {
          EXPECT_EQ (verdict (told, 0), verdict_t::full) << told.type;
          EXPECT_EQ (verdict (told, 99), verdict_t::full) << told.type;
        }
      for (const told_t &told : c.other_kind)
        {
          ASSERT_EQ (verdict (told, 99), verdict_t::keep) << told.type;
          add (told);
        }
      const told_t filled = c.filling (0);
      const kind_t filled_kind = rmt_kept_notices_t::kind_of (filled.type, filled.by_dispatcher);
      EXPECT_EQ (kept.size_of_kind (filled_kind), rmt_kept_notices_t::max_kept);
      EXPECT_EQ (verdict (c.same_kind.front (), 100), verdict_t::keep);
      EXPECT_EQ (kept.size_of_kind (filled_kind), rmt_kept_notices_t::max_kept - 1);
    }
}
