#include "stand_in/peer_link.h"

#include <condition_variable>
#include <mutex>

#include "events/dispatcher_group.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "foundation/floating_point_mode.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/network_init.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/connection/rmt_serving_event_separator.h"
#include "protocol/transport/transport_factory.h"
#include "stand_in/counted_transport.h"

// Accepts every request: the owner answers what it knows and refuses the
// rest. While the owner waits with nothing queued, a request may be served
// on the receiver thread instead (peer_link_t::serve_while_waiting).
//
// `turn_mutex` orders the two: the owner announces its wait only with
// nothing queued, and the receiver decides between serving and queueing
// and queues under the same lock; once it has queued anything, it serves
// nothing more until the owner has taken the turn back. So requests are
// handled in the order they came.
class peer_link_t::serving_handler final : public rmt_request_handler_t
{
public:
  serving_handler () { role_mask = ~rmt_role_bits_t (0); }

  void set_inline_server (inline_server_t server)
  {
    const unsigned int mode = floating_point_mode ();
    std::unique_lock<std::mutex> hold (turn_mutex);
    turn_free.wait (hold, [this] { return !serving_inline; });
    inline_server = std::move (server);
    owner_mode = mode;
  }

  void handle (rmt_event_p event) override
  {
    if (!event || (event->role_bits & role_mask) == 0)
      {
        rmt_request_handler_t::handle (std::move (event));
        return;
      }
    {
      std::lock_guard<std::mutex> hold (turn_mutex);
      if (!owner_waiting || !inline_server || !answers_may_wait ())
        {
          rmt_request_handler_t::handle (std::move (event));
          return;
        }
      serving_inline = true;
    }
    bool served = false;
    {
      const scoped_floating_point_mode_t as_the_owner (owner_mode);
      served = inline_server (event);
    }
    {
      std::lock_guard<std::mutex> hold (turn_mutex);
      serving_inline = false;
      if (!served)
        {
          owner_waiting = false;
          rmt_request_handler_t::handle (std::move (event));
        }
    }
    turn_free.notify_all ();
  }

  // Whether an answer more may join those waiting to go out.
  bool answers_may_wait () { return send_queue->backlog () <= max_waiting_answer_bytes; }

  rmt_event_p next_request (clock::time_point deadline)
  {
    bool may_wait = false;
    {
      std::lock_guard<std::mutex> hold (turn_mutex);
      may_wait = request_queue.size () == 0;
      owner_waiting = may_wait;
    }
    if (may_wait)
      request_queue.wait_for_request (deadline - clock::now ());
    {
      std::unique_lock<std::mutex> hold (turn_mutex);
      owner_waiting = false;
      turn_free.wait (hold, [this] { return !serving_inline; });
    }
    // Taken only while the answers waiting are within their bound, also
    // when a request served on the receiver thread meanwhile added to them.
    if (!send_queue->wait_for_backlog (max_waiting_answer_bytes, deadline - clock::now ()))
      return nullptr;
    return request_queue.take (std::chrono::milliseconds (0));
  }

private:
  std::mutex turn_mutex;
  std::condition_variable turn_free;
  // Changed only while nothing is served inline.
  inline_server_t inline_server;
  // The floating-point mode of the owner's thread, in which the receiver
  // serves too: the library's threads treat subnormal numbers as 0 and trap
  // on some results, the owner's need not, and a request gets the same
  // answer on either thread.
  unsigned int owner_mode = 0;
  // The owner waits in next_request and has left its state to the receiver.
  bool owner_waiting = false;
  // The receiver serves a request: the owner waits for it to end.
  bool serving_inline = false;
};

void prepare_stand_in_protocol ()
{
  init_network ();
  register_gui_ext_api_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  register_base_event_group ();
}

peer_link_t::peer_link_t (rmt_actor_type_t actor_type)
  : handler (std::make_unique<serving_handler> ()),
    connection (
      std::make_unique<rmt_connection_t> (actor_type, std::make_unique<rmt_serving_event_separator_t> (), nullptr))
{
  connection->attach_request_handler (handler.get ());
  handler->max_waiting_request_bytes = max_waiting_request_bytes;
  handler->send_queue->count_backlog ();
}

peer_link_t::~peer_link_t () { close (); }

void peer_link_t::close ()
{
  if (!connection)
    return;
  // What is queued goes out first, however slowly the dispatcher takes it:
  // a stop's answer waits behind the answers given before it. A write that
  // moves nothing for the sender's bound on waits fails and loses the
  // connection, which ends this wait too. Once the stop flag is up, the
  // sender gives up at its first wait without progress.
  while (connected () && !handler->send_queue->wait_for_backlog (0, std::chrono::milliseconds (200)))
    {
    }
  connection->join_threads (true);
  connection.reset ();
}

void peer_link_t::configure (const stand_in_command_line_t &command_line)
{
  rmt_manager_config_t config;
  rmt_create_transport_function_t create = get_create_transport_function ();
  if (command_line.dispatcher_port == -1)
    {
      config.second_address = command_line.dispatcher_ip;
      create = create_pipe_transport;
    }
  else
    {
      config.host = command_line.dispatcher_ip.empty () ? "127.0.0.1" : command_line.dispatcher_ip;
      config.port = command_line.dispatcher_port;
    }
  connection->set_create_transport_function (
    [create, this] (const rmt_manager_config_t &to, std::unique_ptr<abstract_transport> &out) {
      std::unique_ptr<abstract_transport> made;
      rmt_error_t result = create (to, made);
      if (result.ok ())
        out = std::make_unique<counted_transport_t> (std::move (made), traffic, [this] { return waiting_bytes (); });
      return result;
    });
  connection->set_config (config);
}

rmt_error_t peer_link_t::connect (int32_t external_job_id) { return connection->connect (external_job_id, nullptr); }

void peer_link_t::serve_while_waiting (inline_server_t server) { handler->set_inline_server (std::move (server)); }

rmt_event_p peer_link_t::next_request (clock::time_point deadline) { return handler->next_request (deadline); }

void peer_link_t::answer (rmt_event_p request, const rmt_error_t &error, std::FILE *log)
{
  std::fprintf (log, "request %d answered: %s\n", request->id, error.ok () ? "ok" : error.description ());
  (void) handler->send_answer (std::move (request), error); // only queues
}

void peer_link_t::notify (rmt_notification_type_t type)
{
  // A notification that cannot go out means the connection is lost, which the
  // job's request loop sees on its own.
  if (!connection->check_connected (true).ok ())
    return;
  auto notification = std::make_unique<rmt_event_notification> ();
  notification->notification = type;
  // Unnumbered, as the dispatcher's own notices: nobody answers it, so no
  // number is taken (and kept) for an answer.
  notification->request_number = -1;
  notification->peer_actor_id = rmt_dispatcher_actor_id;
  handler->send_queue->push (std::move (notification));
}

rmt_error_t peer_link_t::ask (rmt_actor_id_t peer, rmt_event_p request, int32_t timeout_ms)
{
  return connection->send_event (peer, request, nullptr, true, timeout_ms);
}

bool peer_link_t::connected () const { return connection && connection->is_connected (); }

uint64_t peer_link_t::waiting_bytes () const
{
  return handler->send_queue->backlog () + handler->request_queue.bytes ();
}
