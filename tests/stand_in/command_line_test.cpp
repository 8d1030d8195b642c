/*
 * Runs parse_stand_in_command_line on each argument list and compares the mode, queue id,
 * dispatcher port, dispatcher IP and model path. For a bad line it checks only that the error
 * contains the expected text.
 */
#include <gtest/gtest.h>

#include "stand_in/command_line.h"

namespace
{

// One case of the table. -1 and empty strings stand for values the line does not set.
struct command_line_case
{
  const char *name;
  std::vector<std::string> arguments;
  stand_in_mode_t mode;
  int32_t queue_id;
  int32_t port;
  std::string ip;
  std::string model;
  // Part of the error text; empty when the line is good.
  std::string error;
};

class command_line : public testing::TestWithParam<command_line_case>
{
};

// When an error is expected the other fields are not compared, so those values in the bad cases
// are not checked.
TEST_P (command_line, mode_and_values)
{
  const command_line_case &expected = GetParam ();
  stand_in_command_line_t line = parse_stand_in_command_line (expected.arguments);
  if (!expected.error.empty ())
    {
      EXPECT_NE (line.error.find (expected.error), std::string::npos) << line.error;
      return;
    }
  EXPECT_EQ (line.error, "");
  EXPECT_EQ (line.mode, expected.mode);
  EXPECT_EQ (line.queue_id, expected.queue_id);
  EXPECT_EQ (line.dispatcher_port, expected.port);
  EXPECT_EQ (line.dispatcher_ip, expected.ip);
  EXPECT_EQ (line.model_path, expected.model);
}

// Case names become test names, so each must be unique and made of letters, digits and
// underscores. The cases cover: --no-gui gives a console job, --main-window-id a GUI window, and a
// line with only a port the main window. A pipe name with port -1 and an empty --dispatcher-ip=
// are kept as given. A model path that starts with a dash is accepted when it has a folder in
// front.
INSTANTIATE_TEST_SUITE_P (
  cases, command_line,
  testing::Values (
    command_line_case {"console_job",
                       {"--input=e1", "--no-gui", "--queue-id=0", "--dispatcher-task-port=5555",
                        "--dispatcher-ip=127.0.0.1", "/models/a b.data"},
                       stand_in_mode_t::console_job, 0, 5555, "127.0.0.1", "/models/a b.data", ""},
    command_line_case {"console_job_on_a_pipe",
                       {"--no-gui", "--queue-id=3", "--dispatcher-task-port=-1", "--dispatcher-ip=pipe.1", "m.data"},
                       stand_in_mode_t::console_job, 3, -1, "pipe.1", "m.data", ""},
    command_line_case {"gui_window",
                       {"--main-window-id=-3", "--queue-id=2", "--dispatcher-task-port=7", "--dispatcher-ip=", "m"},
                       stand_in_mode_t::gui_window, 2, 7, "", "m", ""},
    command_line_case {"main_window", {"--dispatcher-task-port=6000"}, stand_in_mode_t::main_window, -1, 6000, "", "", ""},
    command_line_case {"model_path_that_looks_like_an_option_comes_with_a_folder",
                       {"--no-gui", "--queue-id=1", "--dispatcher-task-port=1", "./-x.data"},
                       stand_in_mode_t::console_job, 1, 1, "", "./-x.data", ""},
    command_line_case {"no_mode", {"model.data"}, stand_in_mode_t::unknown, -1, -1, "", "", "no mode"},
    command_line_case {"job_without_model", {"--no-gui", "--queue-id=1", "--dispatcher-task-port=1"},
                       stand_in_mode_t::console_job, 1, 1, "", "", "no model path"},
    command_line_case {"job_without_queue_id", {"--no-gui", "--dispatcher-task-port=1", "m"},
                       stand_in_mode_t::console_job, -1, 1, "", "m", "no --queue-id="},
    command_line_case {"port_that_is_no_number", {"--no-gui", "--queue-id=1", "--dispatcher-task-port=12x", "m"},
                       stand_in_mode_t::console_job, 1, 0, "", "m", "not a whole number"}),
  [] (const testing::TestParamInfo<command_line_case> &info) { return std::string (info.param.name); });

}
