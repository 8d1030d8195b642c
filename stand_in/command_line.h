#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the stand-in reads of its command line. The mode follows the
// options: "--no-gui" makes a console job, "--main-window-id=" a GUI window
// (a document of a main window), a lone "--dispatcher-task-port=" the main
// window. "--queue-id=", "--dispatcher-task-port=" and "--dispatcher-ip="
// say which job it is and where its dispatcher listens (the ip is the local
// pipe name when the port is -1); the last argument that is not an option is
// the model path. Options it does not use are ignored. A plain value type.

enum class stand_in_mode_t
{
  console_job,
  gui_window,
  main_window,
  // No mode could be told from the options.
  unknown,
};

struct stand_in_command_line_t
{
  stand_in_mode_t mode = stand_in_mode_t::unknown;
  // -1 when not given.
  int32_t queue_id = -1;
  int32_t dispatcher_port = -1;
  bool has_dispatcher_port = false;
  std::string dispatcher_ip;
  int32_t main_window_id = -1;
  std::string model_path;
  // Empty when the command line was read; else what was wrong.
  std::string error;
};

stand_in_command_line_t parse_stand_in_command_line (const std::vector<std::string> &arguments);

// The arguments joined by single blanks, as the stand-in logs them.
std::string join_arguments (const std::vector<std::string> &arguments);
