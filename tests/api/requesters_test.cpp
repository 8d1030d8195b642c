// The static-data and well-data requesters of a job through Orvapi.h alone,
// against the library's dispatcher (in the dispatcher_host helper process)
// and stand-in jobs of the example models.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"
#include "support/example_models.h"
#include "support/requester_table.h"

namespace
{

using namespace client_test;
using host_kind = dispatcher_host_process::kind_t;

// A connected manager and a paused job of an example model; the job is
// stopped and freed at the end.
struct paused_job
{
  Orvapi_manager_t *manager = nullptr;
  Orvapi_job_t *job = nullptr;
  Orvapi_static_data_requester_t *model = nullptr;
  Orvapi_well_data_requester_t *wells = nullptr;

  paused_job (const dispatcher_host_process &host, const char *file)
  {
    EXPECT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (host.port);
    Orvapi_error_t connected = manager->connect_to_dispatcher (options);
    EXPECT_TRUE (connected.ok ()) << connected.description ();
    Orvapi_start_params_t params (example (file).c_str ());
    int id = -1;
    Orvapi_error_t launched = manager->launch_job (params, &id);
    EXPECT_TRUE (launched.ok ()) << launched.description ();
    EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
    if (!job)
      return;
    EXPECT_TRUE (job->wait_for_start ().ok ());
    EXPECT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());
    model = job->get_static_data_requester ();
    wells = job->get_well_data_requester ();
  }
  paused_job (const paused_job &) = delete;
  paused_job &operator= (const paused_job &) = delete;
  ~paused_job ()
  {
    if (job)
      {
        (void) job->stop (); // a job that already ended answers 33
        Orvapi::orvn_free_job (job);
      }
    Orvapi::orvn_free_manager (manager);
  }
};

// One dispatcher for the tests of a suite.
class requesters : public ::testing::Test
{
protected:
  static void SetUpTestSuite ()
  {
    Orvapi::init ();
    host = new dispatcher_host_process (host_kind::tcp);
  }
  static void TearDownTestSuite ()
  {
    delete host;
    host = nullptr;
  }
  static dispatcher_host_process *host;
};

dispatcher_host_process *requesters::host = nullptr;

class every_operation : public requesters, public ::testing::WithParamInterface<const example_models::model_t *>
{
};

TEST_P (every_operation, answers_what_the_model_file_defines)
{
  ASSERT_GT (host->port, 0);
  paused_job running (*host, GetParam ()->file.c_str ());
  ASSERT_NE (running.job, nullptr);
  requester_table::run_every_operation (running.job, *GetParam ());
}

INSTANTIATE_TEST_SUITE_P (example_models, every_operation, ::testing::ValuesIn (example_models::all),
                          [] (const auto &info) {
                            std::string name = info.param->file;
                            return name.substr (0, name.find ('.'));
                          });

}
