/*
 * Checks how listening events combine answers that arrive after the first. Qstat updates
 * accumulate and reach the caller's vector, while queue-load counts are overwritten. Answers of
 * another id are refused. Job-id lists read back exactly and stay unchanged when the buffer is too
 * short.
 */
#include <gtest/gtest.h>

#include <vector>

#include "events/dispatcher_queue_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"

namespace
{

qstat_update_t update (qstat_update_type_t kind, int32_t job_id)
{
  qstat_update_t record;
  record.update_type = kind;
  record.job_id = job_id;
  return record;
}

// Sets the four counts to consecutive values starting at first, so first 5 gives 5, 6, 7 and 8 and
// each count can be told apart.
void set_counts (rmt_event_queue_load_listen &event, int32_t first)
{
  event.n_waiting_jobs = first;
  event.n_running_jobs = first + 1;
  event.n_occupied_nodes = first + 2;
  event.n_requested_nodes = first + 3;
}

}

TEST (rmt_event_qstat_listen, later_updates_are_appended_in_arrival_order)
{
  std::vector<qstat_update_t> caller;
  rmt_event_qstat_listen request;
  request.qstat_updates_out = &caller;

  rmt_event_qstat_listen stored;
  stored.qstat_updates = {update (qstat_update_type_t::NEW_JOB, 3), update (qstat_update_type_t::NEW_JOB, 5)};
  stored.qstat_update_types.set (qstat_update_type_t::NEW_JOB);
  rmt_event_qstat_listen later;
  later.qstat_updates = {update (qstat_update_type_t::JOB_EXITED_QSTAT, 3)};

  // take_answer_target takes the caller's vector from the request's qstat_updates_out,
  // merge_answer adds the later update after the stored two, and apply_answer delivers all three
  // to that vector.
  ASSERT_TRUE (stored.take_answer_target (request).ok ());
  ASSERT_TRUE (stored.merge_answer (later).ok ());
  ASSERT_TRUE (stored.apply_answer ().ok ());
  EXPECT_EQ (caller, (std::vector<qstat_update_t> {update (qstat_update_type_t::NEW_JOB, 3),
                                                    update (qstat_update_type_t::NEW_JOB, 5),
                                                    update (qstat_update_type_t::JOB_EXITED_QSTAT, 3)}));
  // The type set keeps its single NEW_JOB bit; the later record set no types of its own.
  EXPECT_EQ (stored.qstat_update_types.count (), 1u);
}

TEST (rmt_event_queue_load_listen, later_counts_replace_the_stored_ones)
{
  rmt_event_queue_load_listen stored;
  stored.queue_name = "short";
  set_counts (stored, 1);
  rmt_event_queue_load_listen later;
  later.queue_name = "long";
  set_counts (later, 5);
  ASSERT_TRUE (stored.merge_answer (later).ok ());
  // The queue name stays as stored; only the four counts come from the later answer.
  EXPECT_EQ (stored.queue_name, "short");
  EXPECT_EQ (stored.n_waiting_jobs, 5);
  EXPECT_EQ (stored.n_running_jobs, 6);
  EXPECT_EQ (stored.n_occupied_nodes, 7);
  EXPECT_EQ (stored.n_requested_nodes, 8);
}

TEST (listening_events, an_answer_of_another_id_is_not_merged)
{
  rmt_event_queue_load_listen stored;
  set_counts (stored, 1);
  rmt_event_queue_total_nodes_listen other;
  other.n_total_nodes = 9;
  // A refused merge leaves the stored counts as they were.
  EXPECT_EQ (stored.merge_answer (other).code, RMT_ERROR_WRONG_ANSWER);
  EXPECT_EQ (stored.n_waiting_jobs, 1);

  rmt_event_queue_total_nodes_listen total;
  rmt_event_qstat_listen updates;
  EXPECT_EQ (total.merge_answer (updates).code, RMT_ERROR_WRONG_ANSWER);
  EXPECT_EQ (updates.merge_answer (total).code, RMT_ERROR_WRONG_ANSWER);

  rmt_event_queue_total_nodes_listen later;
  later.n_total_nodes = 12;
  ASSERT_TRUE (total.merge_answer (later).ok ());
  EXPECT_EQ (total.n_total_nodes, 12);
}

// Job-id lists take exactly the received ids. A count that the bytes left
// cannot hold is refused before the list is touched.
TEST (rmt_event_get_calc_jobs, job_id_lists)
{
  rmt_event_get_calc_jobs answer;
  answer.calc_jobs = {4, 5, 6};
  rmt_message_t message;
  ASSERT_TRUE (answer.write (message).ok ());

  rmt_event_get_calc_jobs read;
  // Prefilled with five ids, so a read that appended to the list or kept old entries would show.
  read.calc_jobs = {1, 2, 3, 4, 5};
  ASSERT_TRUE (read.read (message).ok ());
  EXPECT_EQ (read.calc_jobs, (std::vector<int32_t> {4, 5, 6}));

  // Drops four bytes, the size of one int32_t, so the three ids no longer fit in what remains.
  message.value_block.size -= 4;
  rmt_event_get_calc_jobs cut;
  cut.calc_jobs = {8};
  EXPECT_EQ (cut.read (message).code, RMT_ERROR_BUFFER_TOO_SMALL);
  // The refused read keeps the list's prior contents.
  EXPECT_EQ (cut.calc_jobs, (std::vector<int32_t> {8}));
}
