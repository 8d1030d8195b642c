// The simulator's main window on the client's own dispatcher: started, waited
// for while it lives, asked for its actor id and checked; ended with the
// dispatcher or the client.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "api/client/rmt_external_client.h"
#include "api/iface/own_question.h"
#include "events/local_queue_events.h"
#include "foundation/message_catalogue.h"
#include "foundation/process_launcher.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/protocol_versions.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

using steady_clock = std::chrono::steady_clock;

// The GUI-window time-out the main window's dispatcher gets, in seconds.
constexpr int32_t main_window_dispatcher_gui_timeout = 10;
// A question to the own dispatcher is answered at once; it gets at least
// this long even when the main-window wait is nearly over.
constexpr int32_t shortest_question_ms = 1000;

// The lowest API version of a main window this library works with.
Orvapi_version_t lowest_main_window_version ()
{
  return Orvapi_version_t (0, 8);
}

// The main-window wait that runs from the start of the process.
class main_window_wait_t
{
public:
  main_window_wait_t (started_process_info *process_, int32_t wait_ms)
    : process (process_), deadline (steady_clock::now () + std::chrono::milliseconds (wait_ms))
  {
  }

  // The window has ended, or its time is up.
  bool over () const { return poll_process_exit (process, nullptr) || steady_clock::now () >= deadline; }

  // Sleeps up to pause_ms, less when the window ends meanwhile.
  void pause (int32_t pause_ms) const
  {
    if (process->record)
      (void) wait_for_exit (*process->record, std::min (pause_ms, remaining_ms ()));
  }

  int32_t remaining_ms () const
  {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - steady_clock::now ()).count ();
    return left > 0 ? static_cast<int32_t> (left) : 0;
  }

private:
  started_process_info *process;
  steady_clock::time_point deadline;
};

}

void rmt_external_client_t::end_main_window ()
{
  if (main_window_process && main_window_process->record && !poll_process_exit (main_window_process.get (), nullptr))
    terminate_process (main_window_process.get ());
  main_window_actor_id = rmt_no_actor_id;
  get_answer_handler ().set_main_window_actor_id (rmt_no_actor_id);
}

rmt_error_t rmt_external_client_t::launch_main_window (const std::string &executable_path, int32_t *actor_id,
                                                       uint32_t *process_id)
{
  // A dispatcher of its own, which starts no process itself; a dispatcher
  // and main window started before are ended by the start.
  rmt_manager_config_t config;
  rmt_error_t started = create_local_dispatcher ("", "", &config, main_window_dispatcher_gui_timeout,
                                                local_start.main_window_on_local_socket);
  if (!started.ok ())
    return started;
  shut_down (is_connected ());
  end_main_window ();
  main_window_process = std::make_unique<started_process_info> ();

  std::vector<std::string> arguments {"--dispatcher-task-port=" + std::to_string (config.port)};
  if (local_start.main_window_on_local_socket)
    arguments.push_back ("--dispatcher-ip=" + config.second_address);
  process_launch_options options (false);
  orvn_error_t launched
    = options.launch (executable_path, arguments, nullptr, main_window_process.get (), nullptr, nullptr);
  if (!launched.ok ())
    {
      // Disconnected above, the dispatcher would serve nobody: it goes.
      stop_local_dispatcher ();
      end_main_window ();
      return make_error_with_text (RMT_ERROR_CANNOT_LAUNCH_PROCESS, launched.message);
    }
  main_window_wait_t wait (main_window_process.get (), local_start.main_window_wait_ms);

  set_config (config);
  rmt_error_t connected = connect_to_dispatcher (nullptr);
  while (!connected.ok ())
    {
      if (wait.over ())
        {
          // Not connected to it, the dispatcher serves nobody: it goes too.
          stop_local_dispatcher ();
          return connected;
        }
      wait.pause (local_start.connect_retry_ms);
      connected = connect_to_dispatcher (nullptr);
    }
  is_local_dispatcher = true;

  // The window registers when it is ready: asked again while it lives.
  rmt_actor_id_t window = rmt_no_actor_id;
  for (;;)
    {
      auto question = std::make_unique<rmt_event_get_main_window_actor_id> ();
      question->actor_id_out = &window;
      rmt_event_p sent = std::move (question);
      rmt_actor_id_t dispatcher = rmt_dispatcher_actor_id;
      rmt_error_t asked
        = send_event (dispatcher, sent, nullptr, true, std::max (wait.remaining_ms (), shortest_question_ms));
      if (!asked.ok ())
        {
          end_main_window ();
          return asked;
        }
      if (window != rmt_no_actor_id)
        break;
      if (wait.over ())
        {
          end_main_window ();
          return make_error_with_text (RMT_ERROR_CUSTOM, translate_message ("Cannot determine id of main window"));
        }
      wait.pause (local_start.main_window_poll_ms);
    }
  main_window_actor_id = window;
  get_answer_handler ().set_main_window_actor_id (window);
  if (actor_id)
    *actor_id = window;

  int32_t accepted = 0;
  auto check = std::make_unique<rmt_event_check_api_version> ();
  check->min_api_version = lowest_main_window_version ();
  check->cur_api_version = rmt_api_version ();
  check->result_out = &accepted;
  rmt_event_p sent = std::move (check);
  rmt_actor_id_t peer = window;
  rmt_error_t checked = send_event (peer, sent, nullptr, true, own_question::simulator_answer_ms);
  if (checked.code == RMT_ERROR_WAIT_TIMEOUT)
    checked = own_question::timed_out ("the main window's check of the API version", own_question::simulator_answer_ms);
  if (checked.ok () && accepted == 0)
    checked = rmt_error_t (RMT_ERROR_WRONG_API_VERSION);
  if (!checked.ok ())
    {
      end_main_window ();
      return checked;
    }
  if (process_id)
    *process_id = static_cast<uint32_t> (get_process_id (main_window_process.get ()));
  return checked;
}
