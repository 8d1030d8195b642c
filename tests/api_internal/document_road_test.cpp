// The road of a graphical document through the exported manager, with the
// stand-in's main window on the manager's own dispatcher over TCP and over
// the local socket; nothing is left running afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/manager/manager_impl.h"
#include "support/child_processes.h"
#include "support/client_test_support.h"
#include "support/document_road_scenario.h"
#include "support/held_port.h"

namespace
{

class document_road_over : public testing::TestWithParam<bool>
{
protected:
  void SetUp () override
  {
    Orvapi::init ();
    setenv ("ORVANE_STAND_IN_STEP_MS", "300", 1);
  }
  void TearDown () override { unsetenv ("ORVANE_STAND_IN_STEP_MS"); }
};

TEST_P (document_road_over, a_document_runs_pauses_and_closes_and_the_window_ends_with_the_manager)
{
  const bool local_socket = GetParam ();
  Orvapi_manager_t *manager = nullptr;
  ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
  rmt_local_start_settings_t settings;
  settings.main_window_on_local_socket = local_socket;
  settings.first_port = client_test::held_port (0).port; // free a moment ago: the search from 5555 is another test's
  manager_impl_t::of (*manager).client ().set_local_start_settings (settings);
  unsigned window = 0;
  Orvapi_error_t launched = manager->launch_orvn_main_window (STAND_IN_GUI_PATH, &window);
  ASSERT_TRUE (launched.ok ()) << launched.description ();
  const std::vector<std::string> arguments = client_test::command_line_of (static_cast<int> (window));
  if (local_socket)
    {
      ASSERT_EQ (arguments.size (), 3u);
      EXPECT_EQ (arguments[1], "--dispatcher-task-port=-1");
      EXPECT_EQ (arguments[2].rfind ("--dispatcher-ip=Orvane_local.", 0), 0u) << arguments[2];
    }
  else
    EXPECT_EQ (arguments.size (), 2u);

  client_test::run_document_road (manager);

  Orvapi::orvn_free_manager (manager);
  EXPECT_FALSE (client_test::process_group_alive (static_cast<int> (window)));
  EXPECT_TRUE (client_test::eventually ([] { return client_test::child_processes ().empty (); }));
}

INSTANTIATE_TEST_SUITE_P (transports, document_road_over, testing::Bool (),
                          [] (const testing::TestParamInfo<bool> &info) {
                            return std::string (info.param ? "local_socket" : "tcp");
                          });

}
