#include "stand_in/command_line.h"

#include <charconv>
#include <string_view>

namespace
{

bool starts_with (std::string_view text, std::string_view prefix)
{
  return text.substr (0, prefix.size ()) == prefix;
}

// A whole decimal int32, sign allowed.
bool read_int (std::string_view text, int32_t &value)
{
  const char *end = text.data () + text.size ();
  auto [last, error] = std::from_chars (text.data (), end, value);
  // The number must fill the whole value: "12x" or an empty value fails, while "-1" parses.
  return error == std::errc () && last == end && !text.empty ();
}

}

stand_in_command_line_t parse_stand_in_command_line (const std::vector<std::string> &arguments)
{
  constexpr std::string_view queue_option = "--queue-id=";
  constexpr std::string_view port_option = "--dispatcher-task-port=";
  constexpr std::string_view ip_option = "--dispatcher-ip=";
  constexpr std::string_view window_option = "--main-window-id=";

  stand_in_command_line_t line;
  bool no_gui = false;
  bool has_window_id = false;
  bool has_queue_id = false;
  auto bad_number = [&] (std::string_view argument) {
    // Only the first bad number is reported.
    if (line.error.empty ())
      line.error = "not a whole number: " + std::string (argument);
  };
  for (const std::string &argument : arguments)
    {
      std::string_view text (argument);
      if (text == "--no-gui")
        no_gui = true;
      else if (starts_with (text, queue_option))
        {
          has_queue_id = true;
          if (!read_int (text.substr (queue_option.size ()), line.queue_id))
            bad_number (text);
        }
      else if (starts_with (text, port_option))
        {
          line.has_dispatcher_port = true;
          if (!read_int (text.substr (port_option.size ()), line.dispatcher_port))
            bad_number (text);
        }
      else if (starts_with (text, ip_option))
        line.dispatcher_ip = text.substr (ip_option.size ());
      else if (starts_with (text, window_option))
        {
          has_window_id = true;
          if (!read_int (text.substr (window_option.size ()), line.main_window_id))
            bad_number (text);
        }
      else if (!starts_with (text, "-"))
        line.model_path = argument;
    }

  // The first matching rule wins: "--no-gui --main-window-id=3" is a console job, and a port with
  // a queue id but neither of the other options leaves the mode unknown.
  if (no_gui)
    line.mode = stand_in_mode_t::console_job;
  else if (has_window_id)
    line.mode = stand_in_mode_t::gui_window;
  else if (line.has_dispatcher_port && !has_queue_id)
    line.mode = stand_in_mode_t::main_window;
  // A bad number is reported ahead of any missing option.
  if (!line.error.empty ())
    return line;
  if (line.mode == stand_in_mode_t::unknown)
    line.error = "no mode: expected --no-gui, --main-window-id= or --dispatcher-task-port=";
  else if (!line.has_dispatcher_port)
    line.error = "no --dispatcher-task-port=";
  else if (line.mode != stand_in_mode_t::main_window && !has_queue_id)
    line.error = "no --queue-id=";
  else if (line.mode != stand_in_mode_t::main_window && line.model_path.empty ())
    line.error = "no model path";
  return line;
}

std::string join_arguments (const std::vector<std::string> &arguments)
{
  std::string joined;
  for (const std::string &argument : arguments)
    {
      if (!joined.empty ())
        joined += ' ';
      joined += argument;
    }
  return joined;
}
