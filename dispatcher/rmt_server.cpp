#include "dispatcher/rmt_server.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "dispatcher/bounded_error_answer.h"
#include "dispatcher/rmt_server_own_events.h"
#include "foundation/clock_services.h"
#include "foundation/environment_setting.h"
#include "foundation/evaluation_timer.h"
#include "foundation/message_catalogue.h"
#include "foundation/system_info.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/wire_frame.h"
#include "foundation/vocabulary/error_catalogue.h"
#include "protocol/wire/actor_type.h"
#include "protocol/wire/event_ids.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/wire/xml_outline.h"

namespace
{

// The actor types that receive job notifications, and whose requests get an
// error answer when they cannot be forwarded.
bool is_client_type (rmt_actor_type_t type)
{
  return type == rmt_actor_type_t::CLIENT || type == rmt_actor_type_t::EXTERNAL_CLIENT
         || type == rmt_actor_type_t::MAIN_WINDOW;
}

std::string id_text (int32_t id)
{
  return std::to_string (id);
}

// Peers that serve many clients: what they send is read even while their
// receivers fall behind, and they are never dropped for not reading.
bool serves_many_peers (rmt_actor_type_t type)
{
  return rmt_is_job_actor_type (type) || type == rmt_actor_type_t::MAIN_WINDOW;
}

// A time-out in milliseconds from the environment variable `name`: a whole
// number from 1 to 86,400,000, else `default_ms`.
whole_number_setting_t timeout_setting (const char *name, int32_t default_ms)
{
  return whole_number_setting_t {name, 1, 86400000, default_ms};
}

// The dispatcher's time-out settings, read once. The registration time-out
// takes no less than rmt_shortest_unregistered_connection_timeout_ms.
const whole_number_reading_t &unregistered_connection_timeout_setting ()
{
  whole_number_setting_t setting = timeout_setting ("ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", 10000);
  setting.smallest = rmt_shortest_unregistered_connection_timeout_ms;
  static const whole_number_reading_t reading = read_whole_number_setting (setting);
  return reading;
}

const whole_number_reading_t &stalled_reader_timeout_setting ()
{
  static const whole_number_reading_t reading
    = read_whole_number_setting (timeout_setting ("ORVAPI_STALLED_READER_TIMEOUT_MS", 30000));
  return reading;
}

// The far end of a connection, for log lines about the connection itself:
// "<peer>[ (<endpoint>)]".
std::string peer_of (const rmt_server_connection_t &record)
{
  if (record.peer_endpoint.empty ())
    return record.peer_text;
  return record.peer_text + " (" + record.peer_endpoint + ")";
}

// Client programs: every event of a class without the answer flag that
// comes to one is an answer or nothing (their libraries serve no such
// requests), and one of a flag class that is no answer is answered (29).
bool is_client_program (rmt_actor_type_t type)
{
  return type == rmt_actor_type_t::CLIENT || type == rmt_actor_type_t::EXTERNAL_CLIENT;
}

// Who sends a frame and to whom, as far as telling requests goes.
struct frame_ends_t
{
  rmt_actor_type_t sender;
  // Whether the receiver serves requests of classes without the answer
  // flag: any peer but a client program (and a receiver that is gone, whose
  // requests get an error answer).
  bool receiver_serves_plain;
};

// Whether an event of this id is a request that waits for an answer, given
// its "is_answer" flag as far as it is known (null: not known, it must be
// read from the message).
std::optional<bool> awaits_answer (int32_t id, const frame_ends_t &ends, const bool *is_answer)
{
  rmt_event_p event = create_event_by_id (id);
  if (!event)
    return false;
  if (event->has_answer_flag)
    {
      if (!is_answer)
        return std::nullopt;
      return !*is_answer;
    }
  return event->id != RMT_EVENT_ERROR && is_client_type (ends.sender) && ends.receiver_serves_plain;
}

// Whether a received message is a request that waits for an answer: an
// event of a flag class that is not an answer, or, from a client to a peer
// that serves them, any other event but an error. Only the header and the
// flag are read: from the start of the XML text when it is printed as this
// library prints it (the flag first), else from the parsed document. A
// message read without its value block gets it from block_source (the
// reader that holds its frame) once the flag is to be read.
bool is_awaited_request (rmt_message_t &message, const frame_ends_t &ends, rmt_frame_reader_t *block_source)
{
  auto read_value_block = [&] {
    if (!block_source)
      return false;
    int32_t peer = 0;
    (void) block_source->read_message (message, peer);
    block_source = nullptr;
    return true;
  };
  std::string_view name;
  int32_t flag_offset = -1;
  if (!message.document && peek_outline_header (message.xml_text, name, flag_offset))
    {
      if (flag_offset >= 0 && read_value_block ())
        return is_awaited_request (message, ends, nullptr);
      int32_t flag = 0;
      packed_buffer &block = message.value_block;
      bool flag_read = false;
      if (flag_offset >= 0)
        {
          block.position = static_cast<uint64_t> (flag_offset);
          flag_read = block.read_int32 (flag);
        }
      const bool is_answer = flag != 0;
      if (std::optional<bool> known = awaits_answer (rmt_event_id_by_name (name), ends,
                                                     flag_read ? &is_answer : nullptr))
        return *known;
    }
  read_value_block ();
  if (!message.document && !message.parse_xml ().ok ())
    return false;
  bool is_answer = false;
  (void) message.read_variable ("is_answer", is_answer); // without the flag it is a request
  return awaits_answer (static_cast<int32_t> (message.get_event_id (nullptr)), ends, &is_answer).value_or (false);
}
}

int32_t rmt_unregistered_connection_timeout_ms ()
{
  return static_cast<int32_t> (unregistered_connection_timeout_setting ().value);
}

int32_t rmt_stalled_reader_timeout_ms ()
{
  return static_cast<int32_t> (stalled_reader_timeout_setting ().value);
}

rmt_server::rmt_server (std::unique_ptr<rmt_server_engine> engine)
  : engine_ (std::move (engine)), registration_timeout_ms (rmt_unregistered_connection_timeout_ms ()),
    stalled_reader_timeout_ms (rmt_stalled_reader_timeout_ms ()),
    own_events (std::make_unique<rmt_server_own_events_t> (*this))
{
  engine_->attach (*this);
}

void rmt_server::queue_delayed_event (rmt_event_p event, rmt_actor_id_t shown_sender)
{
  delayed_events.push_back (rmt_server_delayed_event_t {std::move (event), shown_sender});
}

void rmt_server::queue_notification (int32_t type, int32_t job_id)
{
  notifications.push_back (rmt_server_notification_t {type, job_id, true});
}

void rmt_server::pass_on_notification (int32_t type, int32_t job_id)
{
  notifications.push_back (rmt_server_notification_t {type, job_id, false});
}

rmt_server::~rmt_server () = default;

void rmt_server::set_streams (std::unique_ptr<rmt_server_streams_t> streams)
{
  bytes_.set_streams (std::move (streams));
}

void rmt_server::set_stop_flag (const rmt_stop_flag_t *flag)
{
  stop_flag = flag;
}

int32_t rmt_server::open_log_file (const std::string &path, std::string *reason)
{
  auto log = std::make_unique<dispatcher_reporter> (true);
  int32_t result = log->open_log (path.empty () ? nullptr : path.c_str (), reason);
  log_ = std::move (log);
  engine_->log = log_.get ();
  if (!path.empty ())
    engine_->add_output_file (path);
  for (const whole_number_reading_t *setting :
       {&unregistered_connection_timeout_setting (), &stalled_reader_timeout_setting ()})
    if (!setting->problem.empty ())
      report (report_message_type_warning, 1, "%s\n", setting->problem.c_str ());
  return result;
}

void rmt_server::report (int type, int verbosity, const char *format, ...)
{
  if (!log_)
    return;
  va_list arguments;
  va_start (arguments, format);
  log_->vreport (type, verbosity, translate_message (format), arguments);
  va_end (arguments);
}

void rmt_server::log_warning (const char *text)
{
  std::string system_text = last_socket_error_text ();
  report (report_message_type_warning, 1, "Warning: %s: %s\n", text, system_text.c_str ());
}

std::string rmt_server::actor_description (const rmt_server_connection_t &record)
{
  std::string user;
  engine_->get_actor_user (record.actor_id, user);
  return rmt_actor_description (record, user);
}

rmt_actor_id_t rmt_server::take_next_actor_id ()
{
  actor_id_counter_ = actor_id_counter_ == -1 ? -4 : actor_id_counter_ - 1;
  return actor_id_counter_;
}

void rmt_server::add_connection (int32_t connection_id, std::unique_ptr<rmt_server_connection_t> record)
{
  record->added_us = monotonic_microseconds ();
  if (connections_.try_emplace (connection_id, std::move (record)).second)
    bytes_.add (connection_id);
}

void rmt_server::set_registration_timeout_ms (int32_t milliseconds)
{
  registration_timeout_ms = std::max (milliseconds, 1);
}

void rmt_server::set_stalled_reader_timeout_ms (int32_t milliseconds)
{
  stalled_reader_timeout_ms = std::max (milliseconds, 1);
}

int32_t rmt_server::close_overdue (rmt_close_list_t &close_list)
{
  const int64_t now_us = monotonic_microseconds ();
  bytes_.release_idle_spare (now_us);
  const int32_t unregistered_ms = close_unregistered (now_us, close_list);
  const int32_t stalled_ms = close_stalled_readers (now_us, close_list);
  if (unregistered_ms < 0 || stalled_ms < 0)
    return std::max (unregistered_ms, stalled_ms);
  return std::min (unregistered_ms, stalled_ms);
}

namespace
{

// The milliseconds, rounded up, of the earlier of two times left in
// microseconds (-1: none).
int64_t earlier_us (int64_t a_us, int64_t b_us)
{
  return a_us < 0 ? b_us : b_us < 0 ? a_us : std::min (a_us, b_us);
}

int32_t rounded_up_ms (int64_t left_us)
{
  return left_us < 0 ? -1 : static_cast<int32_t> ((left_us + 999) / 1000);
}

}

int32_t rmt_server::close_unregistered (int64_t now_us, rmt_close_list_t &close_list)
{
  const int64_t timeout_us = int64_t (registration_timeout_ms) * 1000;
  int64_t next_us = -1;
  for (const auto &[connection_id, record] : connections_)
    {
      if (record->registered || close_list.count (connection_id))
        continue;
      const int64_t left_us = record->added_us + timeout_us - now_us;
      if (left_us > 0)
        {
          next_us = earlier_us (next_us, left_us);
          continue;
        }
      report (report_message_type_warning, 1, "closed connection %d from %s: it did not register within %d ms\n",
              connection_id, peer_of (*record).c_str (), registration_timeout_ms);
      close_list.insert (connection_id);
    }
  return rounded_up_ms (next_us);
}

int32_t rmt_server::close_stalled_readers (int64_t now_us, rmt_close_list_t &close_list)
{
  const int64_t timeout_us = int64_t (stalled_reader_timeout_ms) * 1000;
  int64_t next_us = -1;
  for (const auto &[connection_id, record] : connections_)
    {
      int64_t since_us = bytes_.waiting_since_us (connection_id);
      if (since_us < 0 || serves_many_peers (record->actor_type) || close_list.count (connection_id))
        continue;
      // Before a client is closed, a last look for what it took that no
      // send has shown yet: a send that moves bytes now, or less held for
      // it in its socket than when the time started (bytes its system
      // acknowledged, pieces its program read; see the header).
      if (since_us + timeout_us <= now_us)
        {
          flush_connection (connection_id);
          bytes_.peer_took_from_stream (connection_id);
          since_us = bytes_.waiting_since_us (connection_id);
          if (since_us < 0)
            continue;
        }
      const int64_t left_us = since_us + timeout_us - now_us;
      if (left_us > 0)
        {
          next_us = earlier_us (next_us, left_us);
          continue;
        }
      report (report_message_type_error, 1,
              "closing connection with id %s: %s has taken nothing of what is sent to it for %d ms (%s bytes wait)\n",
              id_text (connection_id).c_str (), actor_description (*record).c_str (), stalled_reader_timeout_ms,
              std::to_string (bytes_.pending (connection_id)).c_str ());
      close_list.insert (connection_id);
    }
  return rounded_up_ms (next_us);
}

rmt_server_connection_t *rmt_server::find_connection (int32_t connection_id)
{
  auto entry = connections_.find (connection_id);
  return entry == connections_.end () ? nullptr : entry->second.get ();
}

bool rmt_server::has_pending_output (int32_t connection_id) const
{
  return bytes_.has_pending_output (connection_id);
}

rmt_server_connection_t *rmt_server::find_actor (rmt_actor_id_t actor_id)
{
  if (actor_id == rmt_no_actor_id)
    return nullptr;
  for (auto &[connection_id, record] : connections_)
    if (record->actor_id == actor_id)
      return record.get ();
  return nullptr;
}

void rmt_server::write_held ()
{
  for (int32_t connection_id : bytes_.end_hold ())
    flush_connection (connection_id);
}

void rmt_server::flush_connection (int32_t connection_id)
{
  (void) bytes_.flush (connection_id);
  report_send_failures ();
}

void rmt_server::report_send_failures ()
{
  for (int32_t connection_id : bytes_.take_newly_broken ())
    {
      const rmt_server_connection_t *record = find_connection (connection_id);
      const std::string failure = bytes_.output_failure (connection_id).description ();
      report (report_message_type_message, 1,
              "requesting to close connection with id %s because of send error (%s): %s closes once what it sent "
              "has been read\n",
              id_text (connection_id).c_str (), failure.c_str (),
              record ? actor_description (*record).c_str () : "its peer");
    }
}

void rmt_server::receive_from_connection (int32_t connection_id, rmt_close_list_t &close_list)
{
  rmt_server_connection_t *sender = find_connection (connection_id);
  if (!sender || !bytes_.knows (connection_id))
    {
      report (report_message_type_warning, 1,
              "Ignoring event: could not find sender actor with connection id %s\n", id_text (connection_id).c_str ());
      return;
    }
  // What the frames of this receive send goes out at its end: one write per
  // connection for all of them.
  bytes_.hold_output ();
  bool drained = false;
  rmt_error_t failure = bytes_.receive (
    connection_id, stop_flag,
    [&] (const rmt_frame_reader_t &reader) { return input_flow (*sender, reader, &close_list); },
    [&] (rmt_frame_reader_t &reader) { return route_frame (*sender, reader, close_list); }, &drained);
  if (!failure.ok ())
    {
      report_receive_failure (*sender, failure);
      close_list.insert (connection_id);
    }
  // A connection whose output broke goes once all that its peer sent has
  // been routed.
  else if (drained && bytes_.is_broken (connection_id))
    close_list.insert (connection_id);
  write_held ();
  report_send_failures ();
}

uint64_t rmt_server::max_waiting () const
{
  return max_pending_output + frame_header_size + uint64_t (default_max_frame_body_length);
}

uint64_t rmt_server::serving_peer_bound () const
{
  return 2 * max_waiting ();
}

bool rmt_server::fits (int32_t connection_id, uint64_t size, uint64_t bound) const
{
  const uint64_t waiting = bytes_.pending (connection_id);
  return waiting == 0 || waiting + size <= bound;
}

rmt_server_byte_io_t::flow_t rmt_server::input_flow (const rmt_server_connection_t &sender,
                                                     const rmt_frame_reader_t &reader, rmt_close_list_t *close_list)
{
  using flow_t = rmt_server_byte_io_t::flow_t;
  const bool serving = serves_many_peers (sender.actor_type);
  // A client that does not take what waits for it asks for nothing more.
  if (!serving && bytes_.pending (sender.connection_id) > max_pending_output)
    return flow_t::hold;
  if (reader.state () == rmt_frame_reader_t::state_t::header)
    return flow_t::take;
  const frame_header_t &header = reader.header ();
  if (close_list && reader.state () == rmt_frame_reader_t::state_t::body
      && reader.bytes_done () == frame_header_size && !admit_frame (sender, header, *close_list))
    return flow_t::close;
  rmt_actor_id_t receiver = header.peer_actor_id;
  if (receiver == rmt_main_window_actor_id)
    receiver = engine_->main_window_actor_id ();
  // The dispatcher answers to the sender: a serving peer holds only itself.
  if (receiver == rmt_dispatcher_actor_id)
    return serving && bytes_.pending (sender.connection_id) > serving_peer_bound () ? flow_t::hold : flow_t::take;
  // What a serving peer sends to others is always read; what its receiver
  // has no room for is refused or dropped in routing (forward_from).
  if (serving)
    return flow_t::take;
  return client_flow (sender, find_actor (receiver), close_list != nullptr);
}

rmt_server_byte_io_t::flow_t rmt_server::client_flow (const rmt_server_connection_t &sender,
                                                      const rmt_server_connection_t *target, bool noted)
{
  using flow_t = rmt_server_byte_io_t::flow_t;
  const int32_t connection_id = sender.connection_id;
  if (!target)
    {
      if (noted)
        held_senders.release (connection_id);
      return flow_t::take;
    }
  // Room for the client when the target has little waiting and no other
  // client held for it has waited longer with what it needs to go on at
  // hand (a whole frame, or bytes read past a header: not one that merely
  // stopped sending).
  const int32_t target_id = target->connection_id;
  const bool room = bytes_.pending (target_id) <= max_pending_output && within_share (sender, target_id)
                    && !held_senders.another_goes_first (connection_id, target_id, [&] (int32_t other) {
                         const rmt_server_connection_t *record = find_connection (other);
                         return record && bytes_.pending (other) <= max_pending_output
                                && bytes_.has_buffered_input (other) && within_share (*record, target_id);
                       });
  if (room)
    {
      if (noted)
        held_senders.release (connection_id);
      return flow_t::take;
    }
  if (noted)
    held_senders.hold (connection_id, target->connection_id);
  return flow_t::hold;
}

bool rmt_server::within_share (const rmt_server_connection_t &client, int32_t target) const
{
  return client.last_frame_target != target
         || bytes_.waiting_before (target, client.last_frame_end) <= max_client_share;
}

bool rmt_server::wants_input (int32_t connection_id)
{
  const rmt_server_connection_t *record = find_connection (connection_id);
  const rmt_frame_reader_t *reader = bytes_.reader (connection_id);
  return !record || !reader || input_flow (*record, *reader, nullptr) == rmt_server_byte_io_t::flow_t::take;
}

bool rmt_server::has_input_ready (int32_t connection_id)
{
  return (bytes_.has_buffered_input (connection_id) || bytes_.is_broken (connection_id)) && wants_input (connection_id);
}

bool rmt_server::watches_hang_up (int32_t connection_id) const
{
  return !bytes_.is_broken (connection_id);
}

void rmt_server::peer_hung_up (int32_t connection_id)
{
  const rmt_server_connection_t *record = find_connection (connection_id);
  if (!record || bytes_.is_broken (connection_id))
    return;
  report (report_message_type_message, 1,
          "%s have closed connection while its input was held back: what it sent goes on when it may\n",
          actor_description (*record).c_str ());
  bytes_.end_output (connection_id);
}

bool rmt_server::admit_frame (const rmt_server_connection_t &sender, const frame_header_t &header,
                              rmt_close_list_t &close_list)
{
  if (sender.registered || header.body_length <= max_unregistered_body_length)
    return true;
  report (report_message_type_warning, 1,
          "closed connection %d from %s: before registering it announced a frame body of %d bytes (at most %d)\n",
          sender.connection_id, peer_of (sender).c_str (), header.body_length, max_unregistered_body_length);
  close_list.insert (sender.connection_id);
  return false;
}

bool rmt_server::route_frame (rmt_server_connection_t &sender, rmt_frame_reader_t &reader, rmt_close_list_t &close_list)
{
  int32_t connection_id = sender.connection_id;
  rmt_message_t message;
  // A frame for another actor goes on as it came: its value block is not
  // copied out unless something needs it (or it must be packed again).
  const bool goes_on = reader.header ().peer_actor_id != rmt_dispatcher_actor_id;
  rmt_error_t read = reader.read_message (message, message.peer_actor_id, !goes_on);
  if (read.ok () && goes_on && !reader.frame_is_exact ())
    read = reader.read_message (message, message.peer_actor_id);
  if (!read.ok ())
    {
      reader.next_frame ();
      report_receive_failure (sender, read);
      close_list.insert (connection_id);
      return false;
    }
  // The frame stays in the reader while it is routed, to be forwarded as it
  // came.
  raw_frame_t raw {reader.frame (), static_cast<uint64_t> (reader.frame_size ()), goes_on ? &reader : nullptr};
  route (sender, message, reader.frame_is_exact () ? &raw : nullptr, raw.size, close_list);
  reader.next_frame ();
  return close_list.count (connection_id) == 0;
}

void rmt_server::report_receive_failure (rmt_server_connection_t &sender, const rmt_error_t &failure)
{
  std::string description = actor_description (sender);
  if (failure.code == RMT_ERROR_CONNECTION_LOST)
    report (report_message_type_message, 1, "%s have closed connection\n", description.c_str ());
  else
    report (report_message_type_error, 1, "failed to receive message from: %s: %s\n", description.c_str (),
            failure.description ());
}

void rmt_server::route (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw,
                        uint64_t frame_size, rmt_close_list_t &close_list)
{
  if (message.peer_actor_id == rmt_main_window_actor_id)
    message.peer_actor_id = engine_->main_window_actor_id ();
  if (message.peer_actor_id == rmt_dispatcher_actor_id)
    answer_own_request (sender, message, close_list);
  else
    forward_from (sender, message, raw, frame_size);
}

void rmt_server::answer_own_request (rmt_server_connection_t &sender, rmt_message_t &message,
                                     rmt_close_list_t &close_list)
{
  int32_t connection_id = sender.connection_id;
  bool close = false;
  rmt_error_t result = process_event (sender, message, close);
  send_delayed_events (close_list);
  if (result.ok ())
    return;
  report (report_message_type_warning, 1, "failed to process request from %s: %s\n",
          actor_description (sender).c_str (), result.description ());
  if (close)
    {
      close_list.insert (connection_id);
      return;
    }
  std::unique_ptr<rmt_message_t> answer = message.make_error_answer (result);
  (void) bytes_.send_message (connection_id, *answer);
}

rmt_error_t rmt_server::process_event (rmt_server_connection_t &sender, rmt_message_t &message, bool &close)
{
  rmt_error_t parsed = message.parse_xml ();
  if (!parsed.ok ())
    return parsed;
  rmt_event_p event = create_event_by_id (static_cast<int32_t> (message.get_event_id (nullptr)));
  if (!event)
    return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
  rmt_error_t read = event->read (message);
  if (!read.ok ())
    return read;
  if (event->id == RMT_EVENT_ERROR)
    {
      close = true;
      const rmt_error_t &carried = static_cast<rmt_event_error &> (*event).error;
      return make_error_with_text (
        RMT_ERROR_CUSTOM,
        fmt::format (fmt::runtime (translate_message ("internal protocol error from: {}: received RMT_EVENT_ERROR. "
                                                      "Error message is {}")),
                     actor_description (sender), carried.description ()));
    }
  rmt_error_t handled = rmt_has_role_bit (event->role_bits, 1)
                          ? engine_->answer_own_event (*event, sender, *own_events)
                          : engine_->handle_event (*event, sender);
  if (handled.code == RMT_ERROR_DISPATCHER_SKIP_MSG)
    return rmt_error_t ();
  if (!handled.ok ())
    return make_error_with_text (
      handled.code, fmt::format (fmt::runtime (translate_message ("event {}: ")), rmt_event_name (event->id))
                      + handled.description ());
  return answer_event (sender, *event);
}

rmt_error_t rmt_server::answer_event (rmt_server_connection_t &sender, rmt_event_t &event)
{
  if (event.has_answer_flag)
    static_cast<rmt_answer_flag_event_t &> (event).is_answer = true;
  rmt_message_t answer;
  rmt_error_t written = event.write (answer);
  if (!written.ok ())
    return written;
  rmt_error_t sent = bytes_.send_message (sender.connection_id, answer);
  // An answer too large for a frame was not queued: the sender gets a
  // refusal in its place and the connection stays. A failed send broke the
  // sender's output: it closes once what it sent has been read.
  if (sent.code == RMT_ERROR_INVALID_SIZE)
    return rmt_error_t (sent.code, std::string ("the answer is too large to send: ") + sent.description ());
  return rmt_error_t ();
}

void rmt_server::forward_from (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw,
                               uint64_t frame_size)
{
  if (sender.actor_id == rmt_no_actor_id)
    {
      (void) message.parse_xml (); // only for the name in the warning
      std::string name = message.event_name ();
      report (report_message_type_warning, 1, "Ignoring event '%s' from not registered sender\n", name.c_str ());
      return;
    }
  rmt_actor_id_t receiver = message.peer_actor_id;
  rmt_server_connection_t *target = find_actor (receiver);
  const bool answers_open_request
    = target && forwarded.take_answer (sender.connection_id, target->connection_id, message.request_number);
  // Without a request number nothing can answer it: the header alone
  // tells that it awaits nothing. Told before the frame goes, which may
  // take its bytes along.
  const frame_ends_t ends {sender.actor_type, !target || !is_client_program (target->actor_type)};
  bool past_bound = false;
  const bool awaited = !answers_open_request && message.request_number != -1
                       && is_awaited_request (message, ends, raw ? raw->reader : nullptr);
  if (target && serves_many_peers (sender.actor_type)
      && !fits (target->connection_id, frame_size, bound_of (*target)))
    {
      const frame_kind_t kind = answers_open_request ? frame_kind_t::answer
                                : awaited            ? frame_kind_t::request
                                                     : frame_kind_t::other;
      if (!without_room (sender, *target, message.request_number, kind, frame_size))
        return;
      past_bound = true;
    }
  if (target && awaited)
    {
      rmt_error_t refused = admission_error (sender, *target, message.request_number);
      if (!refused.ok ())
        {
          answer_with_error (sender, receiver, message.request_number, refused);
          return;
        }
    }
  message.peer_actor_id = sender.actor_id;
  rmt_error_t result = forward_event (receiver, message, raw);
  if (result.ok () && target)
    {
      if (!serves_many_peers (sender.actor_type))
        {
          sender.last_frame_target = target->connection_id;
          sender.last_frame_end = bytes_.queue_end (target->connection_id);
        }
      if (!past_bound)
        note_room (*target);
    }
  if (!awaited)
    return;
  if (result.ok ())
    forwarded.add (sender.connection_id, message.request_number, target->connection_id, receiver);
  else
    answer_with_error (sender, receiver, message.request_number, result);
}

uint64_t rmt_server::bound_of (const rmt_server_connection_t &receiver) const
{
  return serves_many_peers (receiver.actor_type) ? serving_peer_bound () : max_waiting ();
}

rmt_error_t rmt_server::admission_error (const rmt_server_connection_t &sender, const rmt_server_connection_t &target,
                                         int32_t request_number)
{
  using admission_t = rmt_forwarded_requests_t::admission_t;
  switch (forwarded.admit (sender.connection_id, request_number, target.connection_id))
    {
    case admission_t::admitted:
      return rmt_error_t ();
    case admission_t::number_open:
      return make_error_with_text (
        RMT_ERROR_WRONG_REQUEST,
        fmt::format (fmt::runtime (translate_message ("the dispatcher did not forward request {}: a request of that "
                                                      "number from {} is still open at {}")),
                     request_number, actor_description (sender), actor_description (target)));
    case admission_t::at_bound:
      break;
    }
  return make_error_with_text (
    RMT_ERROR_DISPATCHER_SEND_ERROR,
    fmt::format (fmt::runtime (translate_message ("the dispatcher did not forward request {}: {} has {} requests "
                                                  "open, as many as the dispatcher keeps for one connection")),
                 request_number, actor_description (sender), rmt_forwarded_requests_t::max_open_per_sender));
}

void rmt_server::answer_with_error (const rmt_server_connection_t &asker, rmt_actor_id_t answering,
                                    int32_t request_number, const rmt_error_t &error)
{
  std::unique_ptr<rmt_message_t> answer = make_bounded_error_answer (error, answering, request_number);
  (void) bytes_.send_message (asker.connection_id, *answer);
}

bool rmt_server::without_room (const rmt_server_connection_t &sender, rmt_server_connection_t &receiver,
                               int32_t request_number, frame_kind_t kind, uint64_t size)
{
  static const char *const kinds[] = {"an answer", "a request", "a frame"};
  const std::string text = fmt::format (
    fmt::runtime (translate_message ("the dispatcher did not keep {} of {} bytes from {} for {}, which has {} bytes "
                                     "waiting for it already")),
    kinds[static_cast<int> (kind)], size, actor_description (sender), actor_description (receiver),
    bytes_.pending (receiver.connection_id));
  const rmt_error_t refusal = make_error_with_text (RMT_ERROR_DISPATCHER_SEND_ERROR, text);
  switch (kind)
    {
    case frame_kind_t::answer:
      {
        // The refusal would wait for the receiver in the answer's place: an
        // answer no larger goes instead.
        std::unique_ptr<rmt_message_t> answer = make_bounded_error_answer (refusal, sender.actor_id, request_number);
        if (size <= frame_size_of (*answer))
          return true;
        report (report_message_type_warning, 1, "%s\n", text.c_str ());
        (void) bytes_.send_message (receiver.connection_id, *answer);
        return false;
      }
    case frame_kind_t::request:
      report (report_message_type_warning, 1, "%s\n", text.c_str ());
      answer_with_error (sender, receiver.actor_id, request_number, refusal);
      return false;
    case frame_kind_t::other:
      break;
    }
  note_dropped (receiver, text);
  return false;
}

void rmt_server::note_dropped (rmt_server_connection_t &receiver, const std::string &text)
{
  if (receiver.dropped_frames++ == 0)
    report (report_message_type_warning, 1, "%s: dropped (until it has room, further frames for it are dropped "
            "with no line of their own)\n", text.c_str ());
}

void rmt_server::note_room (rmt_server_connection_t &receiver)
{
  if (receiver.dropped_frames == 0)
    return;
  report (report_message_type_warning, 1, "%s has room again: %s frames for it were dropped\n",
          actor_description (receiver).c_str (), std::to_string (receiver.dropped_frames).c_str ());
  receiver.dropped_frames = 0;
}

rmt_error_t rmt_server::forward_event (rmt_actor_id_t receiver, rmt_message_t &message, const raw_frame_t *raw)
{
  rmt_server_connection_t *target = find_actor (receiver);
  if (!target)
    return missing_receiver_error (receiver);
  rmt_error_t sent;
  if (raw)
    set_frame_peer_actor_id (raw->bytes, message.peer_actor_id);
  // A buffer that its reader would not keep goes with its frame, so that a
  // large frame is not copied; a smaller one stays with the reader for its
  // next frames.
  if (raw && raw->reader && raw->reader->capacity () > rmt_frame_reader_t::kept_capacity)
    {
      packed_buffer frame;
      raw->reader->release_frame (frame);
      sent = bytes_.send_frame_buffer (target->connection_id, std::move (frame));
    }
  else
    sent = raw ? bytes_.send_frame_bytes (target->connection_id, raw->bytes, raw->size)
               : bytes_.send_message (target->connection_id, message);
  // A message too large for a frame was not queued: the receiver's
  // connection is as it was. A failed send broke the receiver's output
  // (report_send_failures).
  return sent;
}

rmt_error_t rmt_server::missing_receiver_error (rmt_actor_id_t receiver)
{
  if (receiver == rmt_no_actor_id)
    return rmt_error_t (RMT_ERROR_NO_SUCH_TASK);
  // Counter ids run -4, -5, ... down to the counter: one of them has been
  // handed out, and its actor has gone, exactly when it lies in that range.
  // Any other id belongs to a job (-2 for job 0) or names the main window
  // (-3); such an actor has ended only when it was here before.
  const bool handed_out = receiver <= -4 ? receiver >= actor_id_counter_ : departed_job_actors.count (receiver) != 0;
  if (!handed_out)
    return rmt_error_t (RMT_ERROR_TASK_NOT_STARTED);
  std::string user;
  engine_->get_actor_user (receiver, user);
  if (user.empty ())
    return rmt_error_t (RMT_ERROR_TASK_ENDED);
  return make_error_with_text (RMT_ERROR_TASK_ENDED,
                               fmt::format (fmt::runtime (translate_message ("Receiver: {}")), user) + ": "
                                 + rmt_error_message (RMT_ERROR_TASK_ENDED));
}

void rmt_server::send_delayed_events (rmt_close_list_t &)
{
  rmt_server_delayed_events_t pending;
  pending.swap (delayed_events);
  for (rmt_server_delayed_event_t &delayed : pending)
    {
      rmt_actor_id_t target = delayed.event->peer_actor_id;
      delayed.event->peer_actor_id = delayed.shown_sender;
      rmt_message_t message;
      rmt_error_t result = delayed.event->write (message);
      if (result.ok ())
        result = forward_event (target, message, nullptr);
      if (!result.ok ())
        report (report_message_type_error, 1, "Error sending delayed event %s to actor with id %s: %s\n",
                rmt_event_name (delayed.event->id), id_text (target).c_str (), result.description ());
    }
  rmt_server_notifications_t queued;
  queued.swap (notifications);
  for (const rmt_server_notification_t &notification : queued)
    broadcast_notification (notification);
  report_send_failures ();
}

void rmt_server::broadcast_notification (const rmt_server_notification_t &notification)
{
  if (notification.job_id < 0)
    return;
  evaluation_timer timer (log_.get (), "sending notification", 1000000);
  rmt_event_notification event;
  event.notification = static_cast<rmt_notification_type_t> (notification.type);
  event.request_number = -1;
  event.peer_actor_id = rmt_actor_id_of_job (notification.job_id);
  rmt_message_t message;
  packed_buffer frame;
  frame.growth_mode = 1;
  if (!event.write (message).ok () || !append_frame (frame, message, message.peer_actor_id).ok ())
    return;
  for (auto &[connection_id, record] : connections_)
    {
      if (!is_client_type (record->actor_type) || bytes_.is_broken (connection_id))
        continue;
      if (fits (connection_id, frame.size, bound_of (*record)))
        {
          note_room (*record);
          if (record->kept_notices.size () > 0)
            record->kept_notices.passed (notification.job_id, sent_to (connection_id));
          (void) bytes_.send_frame_bytes (connection_id, frame.storage, frame.size);
        }
      else
        keep_notice (*record, notification, frame);
    }
}

uint64_t rmt_server::sent_to (int32_t connection_id) const
{
  return bytes_.queue_end (connection_id) - bytes_.pending (connection_id);
}

void rmt_server::keep_notice (rmt_server_connection_t &client, const rmt_server_notification_t &notification,
                              const packed_buffer &frame)
{
  const int32_t connection_id = client.connection_id;
  const rmt_kept_notices_t::kind_t kind
    = rmt_kept_notices_t::kind_of (notification.type, notification.told_by_dispatcher);
  switch (client.kept_notices.verdict (notification.job_id, notification.type, kind, sent_to (connection_id)))
    {
    case rmt_kept_notices_t::verdict_t::keep:
      (void) bytes_.send_frame_bytes (connection_id, frame.storage, frame.size);
      client.kept_notices.add (notification.job_id, notification.type, kind, bytes_.queue_end (connection_id));
      return;
    case rmt_kept_notices_t::verdict_t::merged:
      return;
    case rmt_kept_notices_t::verdict_t::full:
      break;
    }
  const char *kind_name = kind == rmt_kept_notices_t::kind_t::life ? "starts and ends" : "other notices";
  note_dropped (client, fmt::format (fmt::runtime (translate_message (
                                       "the dispatcher did not keep a notice of job {} for {}, which has {} bytes "
                                       "and {} {} past its bound waiting for it already")),
                                     notification.job_id, actor_description (client), bytes_.pending (connection_id),
                                     client.kept_notices.size_of_kind (kind), translate_message (kind_name)));
}

void rmt_server::close_connection (int32_t connection_id)
{
  auto entry = connections_.find (connection_id);
  if (entry == connections_.end ())
    {
      report (report_message_type_error, 1, "couldn't find connection with id %s\n", id_text (connection_id).c_str ());
      return;
    }
  rmt_server_connection_t &record = *entry->second;
  report (report_message_type_message, 1, "%s: connection with id %s closed\n", actor_description (record).c_str (),
          id_text (connection_id).c_str ());
  if (record.actor_id != rmt_no_actor_id)
    engine_->on_actor_disconnected (record);
  if (record.actor_id == -2 || record.actor_id > 0)
    departed_job_actors.insert (record.actor_id);
  // The requesters' own connections hold: the text says whose was lost.
  std::string gone = rmt_actor_type_display_name (record.actor_type);
  if (gone.empty ())
    gone = "actor";
  if (rmt_is_job_actor_type (record.actor_type))
    gone += " with id " + std::to_string (record.job_id);
  connections_.erase (entry);
  bytes_.remove (connection_id);
  held_senders.release (connection_id);
  answer_orphaned_requests (connection_id,
                            rmt_error_t (RMT_ERROR_CONNECTION_LOST,
                                         fmt::format ("Connection lost: the connection of the {} closed before it "
                                                      "answered",
                                                      gone)));
}

void rmt_server::answer_orphaned_requests (int32_t closed_connection, const rmt_error_t &why)
{
  for (rmt_forwarded_requests_t::orphan_t &orphan : forwarded.drop_connection (closed_connection))
    {
      if (const rmt_server_connection_t *sender = find_connection (orphan.sender_connection))
        answer_with_error (*sender, orphan.receiver, orphan.request_number, why);
    }
}
