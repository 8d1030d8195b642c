// A manager whose client reaches the in-process dispatcher over the local
// socket (the route a client program gets from the local-dispatcher
// starters), then the same road of a job as the client tests run over TCP.

#include <gtest/gtest.h>

#include "local_socket_manager.h"
#include "support/client_test_support.h"
#include "support/job_road_scenario.h"
#include "support/queue_dispatcher.h"

namespace
{

TEST (manager_over_the_local_socket, a_job_runs_to_a_date_and_nothing_is_left_behind)
{
  Orvapi::init ();
  dispatcher_test::queue_dispatcher dispatcher (dispatcher_test::loop_kind_t::local_socket, STAND_IN_CONSOLE_PATH);
  ASSERT_FALSE (dispatcher.pipe_name.empty ());
  // The dispatcher on this process starts helper threads of its own when it
  // launches a job; the client's are its connection's two.
  const int threads_before = client_test::thread_count_named ("RMT ");
  // The dispatcher thread's first log line loads the time zone, from a file
  // it opens and closes: the descriptors are counted after that, not across.
  ASSERT_TRUE (client_test::eventually (
    [&] { return dispatcher.log ().find ("Starting main loop.") != std::string::npos; }));
  const int descriptors_before = client_test::descriptor_count ();
  {
    Orvapi_manager_t *manager = nullptr;
    ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
    rmt_error_t connected = connect_manager_over_local_socket (*manager, dispatcher.pipe_name);
    ASSERT_TRUE (connected.ok ()) << connected.description ();
    EXPECT_EQ (manager->is_connected (), 1);
    // A thread names itself when it first runs, which on a busy machine may
    // come after the connect: its caller wrote the registration itself.
    auto client_threads = [] { return client_test::thread_count_named ("RMT "); };
    EXPECT_TRUE (client_test::eventually ([&] { return client_threads () == threads_before + 2; }))
      << client_threads () << " threads, " << threads_before << " before";

    client_test::run_job_to_a_date (manager);

    manager->disconnect ();
    EXPECT_EQ (manager->is_connected (), 0);
    Orvapi::orvn_free_manager (manager);
  }
  EXPECT_EQ (client_test::thread_count_named ("RMT "), threads_before);
  // The dispatcher closes its end of the connection on its own thread.
  EXPECT_TRUE (client_test::eventually ([&] { return client_test::descriptor_count () == descriptors_before; }))
    << client_test::descriptor_count () << " descriptors, " << descriptors_before << " before";
}

}
