#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dispatcher/dispatcher_test_support.h"
#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "foundation/process_launcher.h"
#include "stand_in/calendar.h"
#include "stand_in/model_parser.h"

// The stand-in as a real process and a client that talks to it through a
// dispatcher.
namespace stand_in_test
{

using namespace dispatcher_test;

inline constexpr int32_t exit_wait_ms = 20000;

inline std::string example (const std::string &name) { return std::string (STAND_IN_EXAMPLES) + "/" + name; }

// Sets "NAME=value" in an environment list: in place of an entry of the
// same name, else at the end.
inline void set_variable (std::vector<std::string> &environment, const std::string &entry)
{
  const std::string name = entry.substr (0, entry.find ('=') + 1);
  for (std::string &present : environment)
    if (present.compare (0, name.size (), name) == 0)
      {
        present = entry;
        return;
      }
  environment.push_back (entry);
}

// The stand-in started as a real process, its output in files of a
// temporary folder; killed when it is still running at the end.
class stand_in_process
{
public:
  stand_in_process (const temp_folder &folder, const std::string &program, std::vector<std::string> arguments,
                    const std::vector<std::string> &environment = {})
  {
    static int serial = 0;
    std::string base = folder / ("stand_in." + std::to_string (serial++));
    stdout_file = base + ".log";
    stderr_file = base + ".err";
    process_launch_options options (false);
    options.check_start = 0;
    for (const std::string &entry : environment)
      set_variable (options.environment, entry);
    orvn_error_t launched = options.launch (program, arguments, nullptr, &holder, stdout_file.c_str (),
                                            stderr_file.c_str ());
    EXPECT_TRUE (launched.ok ()) << launched.message;
  }

  stand_in_process (const stand_in_process &) = delete;
  stand_in_process &operator= (const stand_in_process &) = delete;
  // A process that still runs is killed.
  ~stand_in_process () { terminate_process (&holder); }

  // The exit code, or still_active_exit_code when it did not end in time.
  int32_t wait_exit ()
  {
    if (!holder.record)
      return still_active_exit_code;
    wait_for_exit (*holder.record, exit_wait_ms);
    int32_t code = still_active_exit_code;
    return poll_process_exit (&holder, &code) ? code : still_active_exit_code;
  }

  std::string output () const { return file_text (stdout_file); }
  std::string errors () const { return file_text (stderr_file); }
  bool output_eventually_has (const std::string &text) const
  {
    return eventually ([&] { return output ().find (text) != std::string::npos; });
  }

  started_process_info holder;
  std::string stdout_file;
  std::string stderr_file;
};

// The three options that tell a started process where its dispatcher is.
inline std::vector<std::string> dispatcher_options (const running_dispatcher &dispatcher)
{
  if (dispatcher.kind == loop_kind_t::tcp)
    return {"--dispatcher-task-port=" + std::to_string (dispatcher.port), "--dispatcher-ip=127.0.0.1"};
  return {"--dispatcher-task-port=-1", "--dispatcher-ip=" + dispatcher.pipe_name};
}

inline std::vector<std::string> job_arguments (const running_dispatcher &dispatcher, int32_t queue_id,
                                        const std::string &model)
{
  std::vector<std::string> arguments {"--no-gui", "--queue-id=" + std::to_string (queue_id)};
  for (std::string option : dispatcher_options (dispatcher))
    arguments.push_back (option);
  arguments.push_back (model);
  return arguments;
}

// A client on a raw connection: it sends requests to a peer and reads
// their answers, counting the status-changed notifications that come
// between them.
class test_client
{
public:
  explicit test_client (std::unique_ptr<test_actor> actor_) : actor (std::move (actor_))
  {
    EXPECT_EQ (actor->register_as (rmt_actor_type_t::CLIENT), 0);
  }

  // The answer to `request` as its own class; null (and a failure) for an
  // error answer, whose code goes to *error_code when given.
  template <class T>
  std::unique_ptr<T> ask (T &request, rmt_actor_id_t peer, int *error_code = nullptr)
  {
    rmt_event_p event = ask_event (request, peer, error_code);
    if (!event)
      return nullptr;
    auto *typed = dynamic_cast<T *> (event.get ());
    EXPECT_NE (typed, nullptr) << "answer of id " << event->id;
    if (typed)
      event.release ();
    return std::unique_ptr<T> (typed);
  }

  // The answer to `request`, of whatever class; as ask otherwise.
  rmt_event_p ask_event (rmt_event_t &request, rmt_actor_id_t peer, int *error_code = nullptr)
  {
    rmt_event_p event = exchange (request, peer);
    if (auto *error = dynamic_cast<rmt_event_error *> (event.get ()))
      {
        if (error_code)
          *error_code = error->error.code;
        else
          ADD_FAILURE () << "error answer " << error->error.description ();
        return nullptr;
      }
    return event;
  }

  // The error record of the answer to `request`: its code and text; code 0
  // for an answer that is not an error, RMT_ERROR_CONNECTION_LOST for none.
  rmt_error_t refusal_of (rmt_event_t &request, rmt_actor_id_t peer)
  {
    rmt_event_p event = exchange (request, peer);
    if (!event)
      return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
    if (auto *error = dynamic_cast<rmt_event_error *> (event.get ()))
      return error->error;
    return rmt_error_t ();
  }

  // The error code of the answer to `request`; 0 for an answer that is not
  // an error.
  template <class T>
  int error_of (T &request, rmt_actor_id_t peer)
  {
    int code = 0;
    ask (request, peer, &code);
    return code;
  }

  orvn_state_t state_of (rmt_actor_id_t peer)
  {
    rmt_event_state question;
    auto answer = ask (question, peer);
    return answer ? answer->state : ORVN_STATE_INVALID;
  }

  // Asks the state until it is `wanted` (at most hang_bound).
  bool reaches_state (rmt_actor_id_t peer, orvn_state_t wanted)
  {
    return eventually ([&] { return state_of (peer) == wanted; });
  }

  orvn_api_time_moment_p end_date (rmt_actor_id_t peer)
  {
    rmt_event_get_time_moment question;
    question.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE;
    auto answer = ask (question, peer);
    return answer ? answer->tm : orvn_api_time_moment_p ();
  }

  int32_t current_step (rmt_actor_id_t peer)
  {
    rmt_event_current_step question;
    auto answer = ask (question, peer);
    return answer ? answer->current_step : -1;
  }

  // Reads until the notification of that type from that job has come (at
  // once when it came before).
  bool wait_notification (rmt_notification_type_t type, rmt_actor_id_t job)
  {
    auto seen = [&] { return std::find (notified.begin (), notified.end (), std::pair (type, job)) != notified.end (); };
    while (!seen ())
      {
        rmt_event_p event = actor->receive_event ();
        auto *notification = dynamic_cast<rmt_event_notification *> (event.get ());
        EXPECT_NE (notification, nullptr) << "unexpected event " << (event ? event->id : -1);
        if (!notification)
          return false;
        note (*notification);
      }
    return true;
  }

  std::unique_ptr<test_actor> actor;
  int status_changes = 0;
  // Every notification read: type and job actor.
  std::vector<std::pair<rmt_notification_type_t, rmt_actor_id_t>> notified;

private:
  // Sends `request` and reads until its answer, noting the notifications
  // that come before it; null when the connection ends first.
  rmt_event_p exchange (rmt_event_t &request, rmt_actor_id_t peer)
  {
    int32_t number = actor->send (request, peer);
    for (;;)
      {
        rmt_event_p event = actor->receive_event ();
        if (!event)
          return nullptr;
        if (auto *notification = dynamic_cast<rmt_event_notification *> (event.get ()))
          {
            note (*notification);
            continue;
          }
        EXPECT_EQ (event->request_number, number);
        return event;
      }
  }

  void note (const rmt_event_notification &notification)
  {
    notified.emplace_back (notification.notification, notification.peer_actor_id);
    if (notification.notification == RMT_NOTIFICATION_TASK_STATUS_CHANGED)
      ++status_changes;
  }
};

// A stand-in job as a real process on an example model, paused at its
// start, and a client that reaches it through a dispatcher. The client
// waits for an answer as long as the job's work takes (a loaded machine
// may take many times the usual) unless client_waits_are_limited: then a
// receive gives up after five transport waits without a byte.
class job_on_the_wire
{
public:
  job_on_the_wire (running_dispatcher &dispatcher_, const std::string &model, int32_t queue_id_,
                   bool client_waits_are_limited_ = false)
    : dispatcher (dispatcher_), queue_id (queue_id_), client_waits_are_limited (client_waits_are_limited_),
      job (dispatcher.folder, STAND_IN_CONSOLE_PATH, job_arguments (dispatcher, queue_id, example (model)))
  {
  }

  // False (with a failure) when the job did not come up paused.
  bool start ()
  {
    bool registered = eventually ([&] {
      std::vector<rmt_actor_id_t> ids = dispatcher.engine->registered_ids ();
      return std::find (ids.begin (), ids.end (), queue_id) != ids.end ();
    });
    EXPECT_TRUE (registered) << job.output () << job.errors ();
    if (!registered)
      return false;
    client = std::make_unique<test_client> (
      std::make_unique<test_actor> (dispatcher.connect_transport (), client_waits_are_limited));
    bool paused = client->reaches_state (queue_id, ORVN_STATE_PAUSED);
    EXPECT_TRUE (paused) << job.output () << job.errors ();
    return paused;
  }

  // Asks the job through the client: the answer, or null with the code of
  // its refusal.
  std::function<rmt_event_p (rmt_event_t &, int &)> asker ()
  {
    return [this] (rmt_event_t &request, int &error) { return client->ask_event (request, queue_id, &error); };
  }

  // Runs to the next report date and waits until the job is paused there.
  void step ()
  {
    int32_t before = client->current_step (queue_id);
    rmt_event_get_time_moment next;
    next.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE;
    auto date = client->ask (next, queue_id);
    ASSERT_NE (date, nullptr);
    rmt_event_run_to_date run;
    run.date = date->tm;
    ASSERT_NE (client->ask (run, queue_id), nullptr);
    EXPECT_TRUE (eventually ([&] {
      return client->state_of (queue_id) == ORVN_STATE_PAUSED && client->current_step (queue_id) == before + 1;
    }));
  }

  void stop ()
  {
    rmt_event_stop stop;
    EXPECT_NE (client->ask (stop, queue_id), nullptr);
    EXPECT_EQ (job.wait_exit (), 0);
  }

  // Whether the dispatcher still has the job.
  bool alive () const
  {
    const std::vector<rmt_actor_id_t> gone = dispatcher.engine->disconnected_ids ();
    return std::find (gone.begin (), gone.end (), queue_id) == gone.end ();
  }

  running_dispatcher &dispatcher;
  int32_t queue_id;
  bool client_waits_are_limited;
  stand_in_process job;
  std::unique_ptr<test_client> client;
};

// The main window says that the document is open; asked to close, the
// document answers, and then the main window says that it is closed.
inline void expect_document_closes (test_client &client, rmt_actor_id_t document)
{
  rmt_event_is_document_closed question;
  question.document_actor_id = document;
  auto open = client.ask (question, rmt_main_window_actor_id);
  ASSERT_NE (open, nullptr);
  EXPECT_FALSE (open->closed);
  rmt_event_external_ask_to_close close;
  ASSERT_NE (client.ask (close, document), nullptr);
  EXPECT_TRUE (eventually ([&] {
    auto closed = client.ask (question, rmt_main_window_actor_id);
    return closed && closed->closed;
  }));
}

// The date `steps` steps after the start of the example model `name`.
inline time_moment_record date_after_steps (const std::string &model_path, const time_moment_record &start, int steps)
{
  model_parse_result_t model = load_model_file (model_path);
  EXPECT_TRUE (model.model) << model.error;
  double days = 0;
  for (int i = 0; model.model && i < steps; ++i)
    days += model.model->step_days[i];
  return add_seconds (start, std::int64_t (days * seconds_per_day));
}

}
