// Job objects and the dispatcher they belong to, through Orvapi.h alone. A
// manager that moves to another dispatcher (its own dispatcher started
// anew, or a dispatcher at another address) leaves its earlier job objects
// behind: they act on nothing, and the new dispatcher's jobs, numbered from
// 0 again, owe them nothing of what their jobs said or did. A disconnect
// and a connect to the same dispatcher keep them working. A dispatcher
// that dies and is started again at its address is another one too: a lost
// connection ends every job the client knew. Every thread that waits for a
// job's state wakes, through one object or several, and a wait that began
// before the connection ended ends, however late its thread looks.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "Orvapi.h"
#include "support/child_processes.h"
#include "support/client_test_guards.h"
#include "support/client_test_support.h"
#include "support/dispatcher_host_process.h"
#include "support/held_port.h"
#include "support/held_threads.h"

namespace
{

using namespace client_test;
using host_kind = dispatcher_host_process::kind_t;

const char *const left_behind_text
  = "Dispatcher is down: the job ran on a dispatcher that its manager has left for another one";

// Launches an example model on the manager's dispatcher: its job's object
// once the job is paused, and the job's id.
Orvapi_job_t *paused_job (Orvapi_manager_t *manager, const char *model, int &id)
{
  Orvapi_start_params_t params (example (model).c_str ());
  id = -1;
  Orvapi_error_t launched = manager->launch_job (params, &id);
  EXPECT_TRUE (launched.ok ()) << launched.description ();
  Orvapi_job_t *job = nullptr;
  EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
  if (!job)
    return nullptr;
  EXPECT_TRUE (bounded ([job] { return job->wait_for_start (); }).ok ());
  EXPECT_TRUE (bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }).ok ());
  return job;
}

Orvapi_error_t connect_to (Orvapi_manager_t *manager, int port)
{
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (port);
  return manager->connect_to_dispatcher (options);
}

// The hydrocarbon component count the job answers through `job`.
int hydrocarbon_components (Orvapi_job_t *job, Orvapi_error_t &answered)
{
  int count = -1;
  answered = job->get_static_data_requester ()->compos__get_number_of_hydrocarbon_components (&count);
  return count;
}

// The surface density of the first well's maximal oil rate: a request that
// needs a job of API version 0.9.
Orvapi_error_t max_rate_density (Orvapi_job_t *job)
{
  const int well = 0;
  const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
  double density = 0;
  return job->get_well_data_requester ()->get_sc_densities_of_max_rates (&well, 1, &oil, &density);
}

// An object of a job on a dispatcher the manager has left: every call gives
// 83 at once, nothing says the job started or ended, and freeing it returns
// at once.
void expect_left_behind (Orvapi_job_t *job)
{
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  Orvapi_error_t asked = job->state (&state);
  EXPECT_EQ (asked.id (), 83);
  EXPECT_STREQ (asked.description (), left_behind_text);
  EXPECT_EQ (state, ORVN_STATE_INVALID);
  Orvapi_error_t answered;
  EXPECT_EQ (hydrocarbon_components (job, answered), -1);
  EXPECT_EQ (answered.id (), 83);
  EXPECT_EQ (max_rate_density (job).id (), 83);
  EXPECT_EQ (job->run (Orvapi_time_moment_t (2024, MAR, 2)).id (), 83);
  EXPECT_EQ (bounded ([job] { return job->wait_for_start (); }, std::chrono::seconds (1)).id (), 83);
  EXPECT_EQ (bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }, std::chrono::seconds (1)).id (), 83);
  EXPECT_EQ (bounded ([job] { return job->stop (); }, std::chrono::seconds (1)).id (), 83);
  EXPECT_EQ (job->is_job_started (), 0);
  EXPECT_EQ (job->is_job_ended (), 0);
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 1000);
}

// An object of a job that has ended for the client (a lost connection ended
// it): every call gives 33 at once and sends nothing, the job counts as
// started and ended, and freeing it returns at once.
void expect_ended_for_good (Orvapi_job_t *job)
{
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  Orvapi_error_t asked = job->state (&state);
  EXPECT_EQ (asked.id (), 33);
  EXPECT_NE (std::string (asked.description ()).find ("has ended for this client"), std::string::npos)
    << asked.description ();
  EXPECT_EQ (state, ORVN_STATE_INVALID);
  Orvapi_error_t answered;
  EXPECT_EQ (hydrocarbon_components (job, answered), -1);
  EXPECT_EQ (answered.id (), 33);
  EXPECT_EQ (job->run (Orvapi_time_moment_t (2024, MAR, 2)).id (), 33);
  EXPECT_EQ (bounded ([job] { return job->wait_for_start (); }, std::chrono::seconds (1)).id (), 33);
  EXPECT_EQ (bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }, std::chrono::seconds (1)).id (), 33);
  EXPECT_EQ (bounded ([job] { return job->stop (); }, std::chrono::seconds (1)).id (), 33);
  EXPECT_EQ (job->is_job_started (), 1);
  EXPECT_EQ (job->is_job_ended (), 1);
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 1000);
}

// A job stopped on the dispatcher its object belongs to: its end notice
// reaches that object (no wait asks for it; how soon depends on the
// machine's load), and freeing it then returns at once.
void expect_own_end_then_a_quick_free (Orvapi_job_t *job)
{
  EXPECT_TRUE (eventually ([job] { return job->is_job_ended () == 1; }));
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 1000);
}

class dispatcher_change : public ::testing::Test
{
protected:
  void SetUp () override { Orvapi::init (); }
  void TearDown () override
  {
    EXPECT_TRUE (eventually ([] { return child_processes ().empty (); }))
      << child_processes ().size () << " child processes left";
  }
};

// Dispatcher A runs an older job of a model with two hydrocarbon
// components, which the first object learns, then stops it and keeps the
// object. Dispatcher B, started by the same manager, runs a job of the
// current version with four components, also job 0: its new object knows
// nothing of A's job.
TEST_F (dispatcher_change, an_own_dispatcher_started_anew_owes_nothing_to_the_objects_of_the_one_before)
{
  manager_holder manager;
  // Made before the first connect: an object of the first dispatcher's job.
  Orvapi_job_t *early = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (0, early).ok ());
  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  int id = -1;
  Orvapi_job_t *left = nullptr;
  {
    scoped_environment older ("ORVANE_STAND_IN_API_VERSION", "0.8");
    left = paused_job (manager.manager, "thermal_compositional.data", id);
  }
  ASSERT_NE (left, nullptr);
  ASSERT_EQ (id, 0);
  Orvapi_error_t answered;
  EXPECT_EQ (hydrocarbon_components (left, answered), 2);
  EXPECT_EQ (max_rate_density (left).id (), 29);
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  EXPECT_TRUE (early->state (&state).ok ());
  EXPECT_EQ (state, ORVN_STATE_PAUSED);
  ASSERT_TRUE (bounded ([left] { return left->stop (); }).ok ());
  Orvapi::orvn_free_job (early);

  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  Orvapi_job_t *next = paused_job (manager.manager, "compositional.data", id);
  ASSERT_NE (next, nullptr);
  ASSERT_EQ (id, 0);
  EXPECT_EQ (hydrocarbon_components (next, answered), 4);
  EXPECT_TRUE (answered.ok ()) << answered.description ();
  Orvapi_error_t density = max_rate_density (next);
  EXPECT_TRUE (density.ok ()) << density.description ();
  // Two steps ahead of the model's start, 2025-03-01 06:00.
  Orvapi_error_t ran = next->run (Orvapi_time_moment_t (2025, MAY, 1));
  EXPECT_TRUE (ran.ok ()) << ran.description ();
  EXPECT_TRUE (bounded ([next] { return next->wait_for_state (ORVN_STATE_PAUSED); }).ok ());

  expect_left_behind (left);
  // Freeing the old object did nothing to the new job.
  EXPECT_TRUE (next->state (&state).ok ());
  EXPECT_EQ (state, ORVN_STATE_PAUSED);
  EXPECT_TRUE (bounded ([next] { return next->stop (); }).ok ());
  expect_own_end_then_a_quick_free (next);
}

// The same with two dispatchers at two addresses: the manager connects to
// the second without a disconnect, and A's job 0 is still paused there.
TEST_F (dispatcher_change, a_dispatcher_at_another_address_owes_nothing_to_the_objects_of_the_one_before)
{
  dispatcher_host_process first (host_kind::tcp), second (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (connect_to (manager.manager, first.port).ok ());
  int id = -1;
  Orvapi_job_t *left = paused_job (manager.manager, "black_oil.data", id);
  ASSERT_NE (left, nullptr);
  ASSERT_EQ (id, 0);

  ASSERT_TRUE (connect_to (manager.manager, second.port).ok ());
  Orvapi_job_t *next = paused_job (manager.manager, "black_oil.data", id);
  ASSERT_NE (next, nullptr);
  ASSERT_EQ (id, 0);
  expect_left_behind (left);
  Orvapi_error_t ran = next->run (Orvapi_time_moment_t (2024, MAR, 2));
  EXPECT_TRUE (ran.ok ()) << ran.description ();
  EXPECT_TRUE (bounded ([next] { return next->wait_for_state (ORVN_STATE_PAUSED); }).ok ());
  EXPECT_TRUE (bounded ([next] { return next->stop (); }).ok ());
  expect_own_end_then_a_quick_free (next);
  manager.free ();
}

// A program that leaves its dispatcher for a while and connects to it again
// keeps its job objects, also after a failed try elsewhere and with a
// connect while connected: the job still runs there.
TEST_F (dispatcher_change, a_disconnect_and_a_connect_to_the_same_dispatcher_keep_the_job_objects)
{
  dispatcher_host_process host (host_kind::tcp);
  for (const bool own : {true, false})
    {
      SCOPED_TRACE (own ? "own dispatcher" : "dispatcher at an address");
      manager_holder manager;
      // A port that was free a moment ago: the port search from 5555 is
      // another test's.
      const int port = own ? held_port (0).port : host.port;
      if (own)
        ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, port).ok ());
      else
        ASSERT_TRUE (connect_to (manager.manager, port).ok ());
      int id = -1;
      Orvapi_job_t *job = paused_job (manager.manager, "black_oil.data", id);
      ASSERT_NE (job, nullptr);
      Orvapi_job_t *second = nullptr;
      ASSERT_TRUE (manager->get_job_by_id (id, second).ok ());

      manager->disconnect ();
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      EXPECT_EQ (job->state (&state).id (), 83);
      // A connect elsewhere that fails changes nothing.
      held_port refusing (0, false);
      EXPECT_EQ (connect_to (manager.manager, refusing.port).id (), 10);
      ASSERT_TRUE (connect_to (manager.manager, port).ok ());
      EXPECT_EQ (job->is_job_started (), 1);
      ASSERT_TRUE (job->state (&state).ok ());
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
      // So does a connect to it while connected.
      ASSERT_TRUE (connect_to (manager.manager, port).ok ());
      ASSERT_TRUE (second->state (&state).ok ());
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
      Orvapi_error_t ran = job->run (Orvapi_time_moment_t (2024, MAR, 2));
      EXPECT_TRUE (ran.ok ()) << ran.description ();
      EXPECT_TRUE (bounded ([second] { return second->wait_for_state (ORVN_STATE_PAUSED); }).ok ());
      // A stop through one object holds for the other.
      EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
      EXPECT_EQ (second->state (&state).id (), 33);
      Orvapi::orvn_free_job (second);
      EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 5000);
    }
  host.shut_down ();
}

// Two threads wait for one job to pause while it runs to a date, each
// through an object of its own or both through one: both wake when it
// pauses.
TEST_F (dispatcher_change, every_waiter_for_a_job_state_wakes)
{
  scoped_environment pace ("ORVANE_STAND_IN_STEP_MS", "300");
  manager_holder manager;
  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  int id = -1;
  Orvapi_job_t *job = paused_job (manager.manager, "black_oil.data", id);
  ASSERT_NE (job, nullptr);
  Orvapi_job_t *other = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (id, other).ok ());
  const struct
  {
    const char *name;
    Orvapi_job_t *second;
    Orvapi_time_moment_t date;
  } cases[] = {
    {"two objects", other, Orvapi_time_moment_t (2024, MAR, 2)},
    {"one object", job, Orvapi_time_moment_t (2024, MAY, 2)},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.name);
      Orvapi_error_t ran = job->run (c.date);
      ASSERT_TRUE (ran.ok ()) << ran.description ();
      auto wait = [] (Orvapi_job_t *waiting) {
        return std::async (std::launch::async, [waiting] { return waiting->wait_for_state (ORVN_STATE_PAUSED); });
      };
      auto first = wait (job);
      auto second = wait (c.second);
      ASSERT_EQ (first.wait_for (std::chrono::seconds (20)), std::future_status::ready);
      if (second.wait_for (std::chrono::seconds (1)) != std::future_status::ready)
        {
          ADD_FAILURE () << "the second waiter did not wake with the pause";
          // Ends the job, and with it the wait (33).
          Orvapi_job_t *stopper = nullptr;
          ASSERT_TRUE (manager->get_job_by_id (id, stopper).ok ());
          (void) bounded ([stopper] { return stopper->stop (); });
          (void) second.get ();
          Orvapi::orvn_free_job (stopper);
          break;
        }
      EXPECT_TRUE (first.get ().ok ());
      EXPECT_TRUE (second.get ().ok ());
    }
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  if (job->state (&state).ok ())
    {
      EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
    }
  Orvapi::orvn_free_job (other);
  Orvapi::orvn_free_job (job);
}

// A dispatcher at an address dies and is started again there; the program
// connects again, and a new job there is job 0 again: the program's own
// launch (its old job 0 stopped before the end), or another client's. The
// program's object of the old job 0 gives 33 at once, sends nothing and
// frees at once; an object made after the connect serves the new job, which
// the old object's calls did not reach.
TEST_F (dispatcher_change, a_dispatcher_started_again_at_its_address_owes_nothing_to_the_objects_of_its_old_jobs)
{
  for (const bool own_launch : {true, false})
    {
      SCOPED_TRACE (own_launch ? "old job stopped, new job 0 launched by the program"
                               : "new job 0 launched by another client");
      // A port that was free a moment ago, for both lives of the dispatcher.
      const int port = held_port (0).port;
      auto host = std::make_unique<dispatcher_host_process> (host_kind::tcp, std::vector<std::string> {}, port);
      ASSERT_EQ (host->port, port);
      manager_holder manager, other;
      ASSERT_TRUE (connect_to (manager.manager, port).ok ());
      int id = -1;
      Orvapi_job_t *old_job = paused_job (manager.manager, "thermal_compositional.data", id);
      ASSERT_NE (old_job, nullptr);
      ASSERT_EQ (id, 0);
      Orvapi_error_t answered;
      EXPECT_EQ (hydrocarbon_components (old_job, answered), 2);
      if (own_launch)
        {
          ASSERT_TRUE (bounded ([old_job] { return old_job->stop (); }).ok ());
        }

      host->kill_now ();
      ASSERT_TRUE (eventually ([&manager] { return manager->is_connected () == 0; }));
      host = std::make_unique<dispatcher_host_process> (host_kind::tcp, std::vector<std::string> {}, port);
      ASSERT_EQ (host->port, port);
      ASSERT_TRUE (connect_to (manager.manager, port).ok ());
      Orvapi_manager_t *launcher = manager.manager;
      if (!own_launch)
        {
          ASSERT_TRUE (connect_to (other.manager, port).ok ());
          launcher = other.manager;
        }
      Orvapi_job_t *launched = paused_job (launcher, "compositional.data", id);
      ASSERT_NE (launched, nullptr);
      ASSERT_EQ (id, 0);
      Orvapi_job_t *fresh = launched;
      if (!own_launch)
        {
          ASSERT_TRUE (manager->get_job_by_id (0, fresh).ok ());
        }
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      Orvapi_error_t asked = fresh->state (&state);
      EXPECT_TRUE (asked.ok ()) << asked.description ();
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
      EXPECT_EQ (hydrocarbon_components (fresh, answered), 4);
      EXPECT_TRUE (answered.ok ()) << answered.description ();

      expect_ended_for_good (old_job);
      // The new job still runs, paused where it was.
      asked = fresh->state (&state);
      EXPECT_TRUE (asked.ok ()) << asked.description ();
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
      EXPECT_TRUE (bounded ([launched] { return launched->stop (); }).ok ());
      if (fresh != launched)
        Orvapi::orvn_free_job (fresh);
      EXPECT_LT (milliseconds_of ([launched] { Orvapi::orvn_free_job (launched); }), 5000);
      manager.free ();
      other.free ();
    }
}

// A free and a wait for a state begin while the job is paused; their
// threads are held while the program disconnects, another client stops the
// job, and the program connects again to the same dispatcher. Released,
// both end: the wait with 5. A third object of the job, kept over the
// disconnect, finds the job ended.
TEST_F (dispatcher_change, a_wait_begun_before_a_disconnect_ends_however_late_its_thread_looks)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager, other;
  ASSERT_TRUE (connect_to (manager.manager, host.port).ok ());
  ASSERT_TRUE (connect_to (other.manager, host.port).ok ());
  int id = -1;
  Orvapi_job_t *freed = paused_job (manager.manager, "black_oil.data", id);
  ASSERT_NE (freed, nullptr);
  Orvapi_job_t *waiting = nullptr;
  Orvapi_job_t *kept = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (id, waiting).ok ());
  ASSERT_TRUE (manager->get_job_by_id (id, kept).ok ());

  held_threads threads;
  held_threads::one_t &freeing = threads.start ([freed] {
    Orvapi::orvn_free_job (freed);
    return 0;
  });
  held_threads::one_t &state_wait
    = threads.start ([waiting] { return waiting->wait_for_state (ORVN_STATE_CALCULATED).id (); });
  // Both sleep in their waits: the state question has long been answered.
  ASSERT_TRUE (eventually ([&] { return freeing.sleeping () && state_wait.sleeping (); }));
  std::this_thread::sleep_for (std::chrono::milliseconds (300));
  ASSERT_TRUE (freeing.hold ());
  ASSERT_TRUE (state_wait.hold ());

  manager->disconnect ();
  Orvapi_job_t *stopper = nullptr;
  ASSERT_TRUE (other->get_job_by_id (id, stopper).ok ());
  ASSERT_TRUE (bounded ([stopper] { return stopper->stop (); }).ok ());
  Orvapi::orvn_free_job (stopper);
  ASSERT_TRUE (connect_to (manager.manager, host.port).ok ());
  threads.release ();

  const std::chrono::seconds limit (5);
  const bool ended = freeing.ended_within (limit) && state_wait.ended_within (limit);
  EXPECT_TRUE (ended) << "a wait begun before the disconnect went on after the connect";
  if (!ended)
    manager->disconnect ();
  EXPECT_EQ (state_wait.result (), 5);
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  EXPECT_EQ (kept->state (&state).id (), 33);
  EXPECT_EQ (kept->is_job_ended (), 1);
  Orvapi::orvn_free_job (waiting);
  EXPECT_LT (milliseconds_of ([kept] { Orvapi::orvn_free_job (kept); }), 1000);
}

// A dispatcher tells of a job 7 that it does not have at every turn of its
// loop, once it has given the program its job list (a list behind such a
// flood may come later than the connect waits for it on a busy machine);
// the program connects to another dispatcher without a disconnect,
// again and again. Whatever the first one said while the program left it,
// job 7 is unknown at the second.
TEST_F (dispatcher_change, a_job_the_dispatcher_left_tells_of_is_unknown_to_the_next_one)
{
  dispatcher_host_process repeating (host_kind::tcp, {"DISPATCHER_HOST_FAULT=repeat_job_started"});
  dispatcher_host_process plain (host_kind::tcp);
  manager_holder manager;
  int carried = 0;
  for (int round = 0; round < 100; ++round)
    {
      const Orvapi_error_t connected = connect_to (manager.manager, repeating.port);
      ASSERT_TRUE (connected.ok ()) << "round " << round << ": " << connected.description ();
      Orvapi_job_t *told = nullptr;
      if (round == 0)
        {
          // The first dispatcher does tell of it.
          ASSERT_TRUE (manager->get_job_by_id (7, told).ok ());
          EXPECT_TRUE (eventually ([told] { return told->is_job_started () == 1; }));
        }
      ASSERT_TRUE (connect_to (manager.manager, plain.port).ok ());
      if (told)
        expect_left_behind (told);
      Orvapi_job_t *job = nullptr;
      ASSERT_TRUE (manager->get_job_by_id (7, job).ok ());
      if (job->is_job_started () != 0)
        {
          carried++;
          // Freeing would wait for the end of a job that does not exist.
          manager->disconnect ();
        }
      Orvapi::orvn_free_job (job);
    }
  EXPECT_EQ (carried, 0) << "job 7 of the dispatcher left was carried to the next one";
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (7, job).ok ());
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  EXPECT_EQ (job->state (&state).id (), 35);
  EXPECT_EQ (bounded ([job] { return job->wait_for_start (); }).id (), 35);
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 1000);
}

}
