// The static-data and well-data requesters of a job through Orvapi.h alone,
// against the library's dispatcher (in the dispatcher_host helper process)
// and stand-in jobs of the example models.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"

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

TEST (requesters_smoke, the_black_oil_model_answers_through_both_requesters)
{
  Orvapi::init ();
  dispatcher_host_process host (host_kind::tcp);
  ASSERT_GT (host.port, 0);
  paused_job running (host, "black_oil.data");
  ASSERT_NE (running.job, nullptr);

  Orvapi_math_model_type_t type = ORVN_API_MATH_MODEL_TYPE__INVALID;
  ASSERT_TRUE (running.model->get_math_model_type (&type).ok ());
  EXPECT_EQ (type, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);

  int count = -1;
  ASSERT_TRUE (running.wells->get_well_count (&count).ok ());
  EXPECT_EQ (count, 4);
  std::vector<Orvapi_string> names (4);
  Orvapi_error_t named = running.wells->get_well_names (names.data ());
  ASSERT_TRUE (named.ok ()) << named.description ();
  EXPECT_STREQ (names[2].c_str (), "I1");

  const int wells[] = {0, 1};
  const Orvapi_well_parameter_t params[] = {ORVN_API_WELL_PARAMETER__PI, ORVN_API_WELL_PARAMETER__EFAC};
  double values[4] = {};
  Orvapi_request_t request;
  ASSERT_TRUE (running.wells->get_well_params (wells, 2, params, 2, values, &request).ok ());
  ASSERT_TRUE (request.wait ().ok ());
  EXPECT_EQ (std::vector<double> (values, values + 4), (std::vector<double> {40, 1, 25, 0.9}));
}

}
