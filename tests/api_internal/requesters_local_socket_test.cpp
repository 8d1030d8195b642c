// The requester table of the client tests (every reading operation of both
// requesters, blocking and with a request, on the example models) over the
// local socket: a manager whose client reaches the in-process dispatcher
// the way the local-dispatcher starters connect it.

#include <gtest/gtest.h>

#include "local_socket_manager.h"
#include "support/client_test_support.h"
#include "support/queue_dispatcher.h"
#include "support/requester_table.h"

namespace
{

class requesters_over_the_local_socket : public ::testing::TestWithParam<const example_models::model_t *>
{
};

TEST_P (requesters_over_the_local_socket, answer_what_the_model_file_defines)
{
  Orvapi::init ();
  dispatcher_test::queue_dispatcher dispatcher (dispatcher_test::loop_kind_t::local_socket, STAND_IN_CONSOLE_PATH);
  ASSERT_FALSE (dispatcher.pipe_name.empty ());
  Orvapi_manager_t *manager = nullptr;
  ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
  rmt_error_t connected = connect_manager_over_local_socket (*manager, dispatcher.pipe_name);
  ASSERT_TRUE (connected.ok ()) << connected.description ();

  Orvapi_start_params_t params (client_test::example (GetParam ()->file.c_str ()).c_str ());
  int job_id = -1;
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, job).ok ());
  ASSERT_TRUE (job->wait_for_start ().ok ());
  ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());

  requester_table::run_every_operation (job, *GetParam ());

  EXPECT_TRUE (job->stop ().ok ());
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_manager (manager);
}

INSTANTIATE_TEST_SUITE_P (example_models, requesters_over_the_local_socket,
                          ::testing::ValuesIn (example_models::all), [] (const auto &info) {
                            std::string name = info.param->file;
                            return name.substr (0, name.find ('.'));
                          });

}
