// A helper program that runs the library's local dispatcher (its local
// queue manager starting jobs from the given simulator executable) for tests
// of client programs that link only the shared library.
//
//   dispatcher_host <simulator executable> <log path> tcp|tcp:<port>|local
//
// tcp listens on an ephemeral loopback port, tcp:<port> on that loopback
// port (a dispatcher started again where one was), local on a local socket
// (the caller sets XDG_RUNTIME_DIR to a private folder). Once listening it writes
// one line, "tcp <port>" or "local <socket name>", on standard output. It
// runs until its standard input reaches its end (the test closes it, or the
// test process dies), then stops the dispatcher, which ends the jobs it
// started after their grace period, and exits with 0. Any failure to start
// exits with 1 after a line on standard error. A watchdog ends it after ten
// minutes whatever happens.
//
// DISPATCHER_HOST_FAULT=huge_queue_list makes it a dispatcher that starts no
// job and answers the cluster queue names with 12,000,000 empty names (a
// 60 MB frame, written without building the list), for the tests of clients
// that must not trust their dispatcher. DISPATCHER_HOST_FAULT=
// silent_queue_job_ids / silent_kill_job makes it the usual dispatcher that
// never answers the question for its queue's job ids (30) / the kill of a
// job (53), and does nothing about it: for clients that must not wait for
// a silent peer. DISPATCHER_HOST_FAULT=repeat_job_started makes it the
// usual dispatcher that also tells its clients "job 7 started" at every
// turn of its loop, which it keeps turning without pause, although it has
// no job 7, while a client it gave its job list is connected: for clients
// that leave it for another dispatcher while the notification arrives.
// (Their connect comes first: a list behind such a flood may come later
// than a client waits for it on a busy machine.)
//
// Dispatchers that fail a client's connect after they have told it of a
// job: DISPATCHER_HOST_FAULT=report_then_refuse_password /
// report_then_withhold_job_list makes it the usual dispatcher that tells
// every client, as soon as it has registered, "job 0 ended" (whatever its
// job 0 does), and then refuses every password (80) / never answers the
// job list. Dispatchers that tell a client more than it keeps:
// DISPATCHER_HOST_FAULT=flood_job_started / flood_job_ended makes it the
// usual dispatcher that, once a client asks for its default queue, tells
// its clients of DISPATCHER_HOST_COUNT jobs from 1000 upward that it does
// not have, started / ended, a few thousand per turn of its loop; the ends
// are followed by the answer "flooded", the starts by none.
// DISPATCHER_HOST_FAULT=huge_job_list makes it the usual dispatcher whose
// job list names DISPATCHER_HOST_COUNT jobs from 1000 upward.
//
// DISPATCHER_HOST_MAX_PENDING_OUTPUT=<bytes> sets the bytes that may wait
// for a peer before those who send to it are held back (64 MiB by
// default): with 1048576 a client has no room once 65 MiB and a frame
// header wait for it, for tests of clients at that bound.

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_local_queue_manager.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "protocol/events/base_events.h"
#include "protocol/events/rmt_message.h"
#include "protocol/wire/event_ids.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/empty_name_list.h"

namespace
{

// The queue names answer with a list of empty names of any length.
class huge_queue_list_answer final : public rmt_event_t
{
public:
  static constexpr int32_t length = 12000000;

  explicit huge_queue_list_answer (const rmt_event_t &request) : rmt_event_t (RMT_EVENT_GET_QUEUES, request.role_bits)
  {
    request_number = request.request_number;
  }

  rmt_error_t write (rmt_message_t &message) const override
  {
    write_envelope (message);
    return message.write_variable ("queue_names", empty_name_list_t {length});
  }
  rmt_error_t read (rmt_message_t &) override { return rmt_error_t (RMT_ERROR_NOT_SUPPORTED); }
  rmt_event_p clone () const override { return std::make_unique<huge_queue_list_answer> (*this); }
};

// A dispatcher without jobs whose queue names answer is huge.
class huge_queue_list_engine final : public rmt_server_engine
{
public:
  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) override
  {
    if (event.id != RMT_EVENT_GET_QUEUES)
      return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE);
    auto answer = std::make_unique<huge_queue_list_answer> (event);
    answer->peer_actor_id = sender.actor_id;
    queue_delayed_event (std::move (answer), 0);
    return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
  }
  rmt_error_t list_job_ids (std::set<int32_t> &) override { return rmt_error_t (); }
  rmt_error_t start_job (rmt_server_connection_t &, const rmt_start_params &, int32_t &, std::string &,
                         std::string &) override
  {
    return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE);
  }
  rmt_error_t kill_job (rmt_event_t &, int32_t) override
  {
    return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE);
  }
  void on_actor_registered (rmt_server_connection_t &) override {}
  void on_actor_disconnected (rmt_server_connection_t &) override {}
};

// The usual dispatcher, silent to one kind of event.
class silent_queue_manager final : public rmt_local_queue_manager
{
public:
  silent_queue_manager (const rmt_local_engine_settings_t &settings, int32_t silent_to_)
    : rmt_local_queue_manager (settings), silent_to (silent_to_)
  {
  }

  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) override
  {
    if (event.id == silent_to)
      return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
    return rmt_local_queue_manager::handle_event (event, sender);
  }

private:
  int32_t silent_to;
};

// The usual dispatcher, telling of a job 7 that it does not have at every
// turn of its loop while a client it gave its job list is connected; an
// event descriptor that stays readable keeps the loop turning meanwhile.
class repeating_queue_manager final : public rmt_local_queue_manager
{
public:
  explicit repeating_queue_manager (const rmt_local_engine_settings_t &settings)
    : rmt_local_queue_manager (settings), always_ready (eventfd (1, EFD_CLOEXEC))
  {
  }
  ~repeating_queue_manager () override
  {
    if (always_ready >= 0)
      close (always_ready);
  }

  rmt_error_t answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                rmt_server_own_events_t &core) override
  {
    rmt_error_t answered = rmt_local_queue_manager::answer_own_event (event, sender, core);
    if (event.id == RMT_EVENT_GET_CALC_JOBS && answered.ok ())
      listed.insert (sender.connection_id);
    return answered;
  }
  void on_actor_disconnected (rmt_server_connection_t &record) override
  {
    listed.erase (record.connection_id);
    rmt_local_queue_manager::on_actor_disconnected (record);
  }
  void add_wait_handles (std::vector<int> &handles) override
  {
    rmt_local_queue_manager::add_wait_handles (handles);
    if (always_ready >= 0 && !listed.empty ())
      handles.push_back (always_ready);
  }
  void on_loop_turn () override
  {
    rmt_local_queue_manager::on_loop_turn ();
    if (!listed.empty ())
      queue_notification (RMT_NOTIFICATION_TASK_STARTED, 7);
  }

private:
  int always_ready;
  // The connections that were given the job list and have not gone.
  std::set<int32_t> listed;
};

// The usual dispatcher that tells every client, once registered, that job
// 0 ended, then fails its connect: refuses its password, or withholds the
// job list.
class failing_connect_queue_manager final : public rmt_local_queue_manager
{
public:
  failing_connect_queue_manager (const rmt_local_engine_settings_t &settings, bool withhold_list_)
    : rmt_local_queue_manager (settings), withhold_list (withhold_list_)
  {
  }

  void on_actor_registered (rmt_server_connection_t &record) override
  {
    rmt_local_queue_manager::on_actor_registered (record);
    if (record.actor_type == rmt_actor_type_t::EXTERNAL_CLIENT)
      queue_notification (RMT_NOTIFICATION_TASK_ENDED, 0);
  }
  rmt_error_t answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                rmt_server_own_events_t &core) override
  {
    if (withhold_list && event.id == RMT_EVENT_GET_CALC_JOBS)
      return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
    return rmt_local_queue_manager::answer_own_event (event, sender, core);
  }
  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) override
  {
    if (!withhold_list
        && (event.id == RMT_EVENT_AUTHENTICATE || event.id == RMT_EVENT_AUTHENTICATE_BY_CRYPTED_PASSWORD))
      return rmt_error_t (RMT_ERROR_AUTHENTICATION_FAILED);
    return rmt_local_queue_manager::handle_event (event, sender);
  }

private:
  bool withhold_list;
};

// The first job id of the jobs the dispatcher makes up.
constexpr int32_t made_up_first_job = 1000;

int32_t made_up_job_count (int32_t otherwise)
{
  const char *count = std::getenv ("DISPATCHER_HOST_COUNT");
  return count ? std::atoi (count) : otherwise;
}

// The usual dispatcher that, asked for its default queue, tells its clients
// of jobs it does not have, a batch per turn of its loop, which an event
// descriptor keeps turning meanwhile.
class flooding_queue_manager final : public rmt_local_queue_manager
{
public:
  static constexpr int32_t batch = 4000;

  flooding_queue_manager (const rmt_local_engine_settings_t &settings, rmt_notification_type_t told_)
    : rmt_local_queue_manager (settings), told (told_), count (made_up_job_count (70000)),
      always_ready (eventfd (1, EFD_CLOEXEC))
  {
  }
  ~flooding_queue_manager () override
  {
    if (always_ready >= 0)
      close (always_ready);
  }

  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) override
  {
    if (event.id != RMT_EVENT_GET_DEFAULT_QUEUE)
      return rmt_local_queue_manager::handle_event (event, sender);
    asked = event.clone ();
    asked->peer_actor_id = sender.actor_id;
    told_so_far = 0;
    return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
  }
  void add_wait_handles (std::vector<int> &handles) override
  {
    rmt_local_queue_manager::add_wait_handles (handles);
    if (asked && always_ready >= 0)
      handles.push_back (always_ready);
  }
  void on_loop_turn () override
  {
    rmt_local_queue_manager::on_loop_turn ();
    if (!asked)
      return;
    if (told_so_far < count)
      {
        for (int32_t i = 0; i < batch && told_so_far < count; ++i, ++told_so_far)
          queue_notification (told, made_up_first_job + told_so_far);
        return;
      }
    // The answer goes in the turn after the last notifications, behind them.
    if (told == RMT_NOTIFICATION_TASK_ENDED)
      {
        static_cast<rmt_event_get_default_queue &> (*asked).default_queue = "flooded";
        queue_delayed_event (std::move (asked), rmt_dispatcher_actor_id);
      }
    asked.reset ();
  }

private:
  rmt_notification_type_t told;
  int32_t count;
  int always_ready;
  rmt_event_p asked;
  int32_t told_so_far = 0;
};

// The usual dispatcher whose job list names jobs it does not have.
class listing_queue_manager final : public rmt_local_queue_manager
{
public:
  explicit listing_queue_manager (const rmt_local_engine_settings_t &settings)
    : rmt_local_queue_manager (settings), count (made_up_job_count (1000000))
  {
  }

  rmt_error_t answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                rmt_server_own_events_t &core) override
  {
    if (event.id != RMT_EVENT_GET_CALC_JOBS)
      return rmt_local_queue_manager::answer_own_event (event, sender, core);
    std::vector<int32_t> &listed = static_cast<rmt_event_get_calc_jobs &> (event).calc_jobs;
    listed.resize (static_cast<size_t> (count));
    std::iota (listed.begin (), listed.end (), made_up_first_job);
    return rmt_error_t ();
  }

private:
  int32_t count;
};

// The engine the fault asks for; null for the usual one.
rmt_local_engine_maker_t faulty_engine ()
{
  const char *fault = std::getenv ("DISPATCHER_HOST_FAULT");
  const std::string asked = fault ? fault : "";
  for (auto [name, withhold] : {std::pair {"report_then_refuse_password", false},
                                std::pair {"report_then_withhold_job_list", true}})
    if (asked == name)
      return [withhold] (const rmt_local_engine_settings_t &settings) {
        return std::make_unique<failing_connect_queue_manager> (settings, withhold);
      };
  for (auto [name, told] : {std::pair {"flood_job_started", RMT_NOTIFICATION_TASK_STARTED},
                            std::pair {"flood_job_ended", RMT_NOTIFICATION_TASK_ENDED}})
    if (asked == name)
      return [told] (const rmt_local_engine_settings_t &settings) {
        return std::make_unique<flooding_queue_manager> (settings, told);
      };
  if (asked == "huge_job_list")
    return [] (const rmt_local_engine_settings_t &settings) {
      return std::make_unique<listing_queue_manager> (settings);
    };
  if (asked == "huge_queue_list")
    return [] (const rmt_local_engine_settings_t &) { return std::make_unique<huge_queue_list_engine> (); };
  if (asked == "repeat_job_started")
    return [] (const rmt_local_engine_settings_t &settings) {
      return std::make_unique<repeating_queue_manager> (settings);
    };
  for (auto [name, event] : {std::pair {"silent_queue_job_ids", RMT_EVENT_QUEUE_JOB_IDS},
                             std::pair {"silent_kill_job", RMT_EVENT_KILL_JOB}})
    if (asked == name)
      return [event = int32_t (event)] (const rmt_local_engine_settings_t &settings) {
        return std::make_unique<silent_queue_manager> (settings, event);
      };
  return nullptr;
}

}

int main (int argc, char **argv)
{
  const std::string mode = argc == 4 ? argv[3] : "";
  const bool local = mode == "local";
  int port = 0;
  if (mode.rfind ("tcp:", 0) == 0)
    port = std::atoi (mode.c_str () + 4);
  if (!local && mode != "tcp" && (port < 1 || port > 65535))
    {
      std::fprintf (stderr, "usage: dispatcher_host <simulator> <log path> tcp|tcp:<port>|local\n");
      return 1;
    }
  alarm (600);
  register_gui_ext_api_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  register_base_event_group ();

  rmt_manager_config_t config;
  config.port = local ? -1 : port;
  if (local)
    config.second_address = make_local_pipe_name ();
  rmt_stop_flag_t stop {0};
  rmt_local_engine_maker_t faulty = faulty_engine ();
  rmt_local_dispatcher_thread thread = faulty
                                        ? rmt_local_dispatcher_thread (&stop, argv[1], argv[2], config, 10, faulty)
                                        : rmt_local_dispatcher_thread (&stop, argv[1], argv[2], config, 10);
  rmt_error_t prepared = thread.prepare ();
  if (!prepared.ok ())
    {
      std::fprintf (stderr, "dispatcher_host: %s\n", prepared.description ());
      return 1;
    }
  if (const char *bound = std::getenv ("DISPATCHER_HOST_MAX_PENDING_OUTPUT"))
    thread.server ()->set_max_pending_output (std::strtoull (bound, nullptr, 10));
  if (thread.start () != 0)
    {
      std::fprintf (stderr, "dispatcher_host: the dispatcher thread did not start\n");
      return 1;
    }
  if (local)
    std::printf ("local %s\n", config.second_address.c_str ());
  else
    std::printf ("tcp %d\n", thread.listening_port ());
  std::fflush (stdout);

  char buffer[256];
  while (read (STDIN_FILENO, buffer, sizeof buffer) > 0)
    ;
  stop = 1;
  thread.join (nullptr);
  return 0;
}
