// Any bytes as one connection's input to the dispatcher core, arriving in
// pieces cut at arbitrary points, the way a loop hands a readable connection
// to the core turn after turn. Two well-behaved actors share the dispatcher:
// a client (-4) and a job (12).
//
// The first input byte chooses how the rest is used:
//   bit 0 clear: the rest is the byte stream itself (frames, torn frames,
//                garbage);
//   bit 0 set:   the rest is a list of records, each made into a frame (or
//                raw bytes) by the library, so that frames with any XML text
//                and value block, registrations, requests, answers,
//                notifications, kills and error events reach the routing;
//   bit 1:       the fuzzed peer takes only a few bytes per send;
//   bit 2:       the fuzzed peer never reads;
//   bit 3:       a peer with more than 4 KiB waiting holds back those who
//                send to it;
//   bits 4-7:    seed of the cut points.
// A connection that the core closes is replaced by a new one that gets the
// rest of the stream; at the end the peer closes.
//
// Nothing may crash, hang or grow without bound; the two others stay
// connected, everything the core sent them is whole frames, and afterwards
// the client's request still reaches the job and its answer the client.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dispatcher/rmt_server.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/frame_reader.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/wire/wire_frame.h"
#include "support/memory_streams.h"

namespace
{

void require (bool condition)
{
  if (!condition)
    std::abort ();
}

constexpr rmt_actor_id_t client_id = -4;
constexpr rmt_actor_id_t job_id = 12;
constexpr int32_t probe_number = 424242;

// Answers "local dispatcher features"; "kill job" later (an "actor
// finished" event to the main window and a notification); refuses the rest.
class fuzz_engine final : public rmt_server_engine
{
public:
  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &) override
  {
    if (auto *features = dynamic_cast<rmt_event_get_local_dispatcher_features *> (&event))
      {
        features->features = {"fuzz"};
        return rmt_error_t ();
      }
    if (auto *kill = dynamic_cast<rmt_event_kill_job *> (&event))
      {
        auto finished = std::make_unique<rmt_event_actor_finished> ();
        finished->finished_actor_id = kill->job_id_to_kill;
        finished->peer_actor_id = main_window;
        queue_delayed_event (std::move (finished), rmt_dispatcher_actor_id);
        queue_notification (RMT_NOTIFICATION_TASK_ENDED, kill->job_id_to_kill);
        return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
      }
    return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE);
  }
  rmt_error_t list_job_ids (std::set<int32_t> &) override { return rmt_error_t (); }
  rmt_error_t start_job (rmt_server_connection_t &, const rmt_start_params &, int32_t &, std::string &,
                         std::string &) override
  {
    return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE);
  }
  rmt_error_t kill_job (rmt_event_t &, int32_t) override { return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE); }
  void on_actor_registered (rmt_server_connection_t &record) override
  {
    if (record.actor_type == rmt_actor_type_t::MAIN_WINDOW)
      main_window = record.actor_id;
  }
  void on_actor_disconnected (rmt_server_connection_t &record) override
  {
    if (record.actor_id == main_window)
      main_window = rmt_no_actor_id;
  }
  rmt_actor_id_t main_window_actor_id () override { return main_window; }

private:
  rmt_actor_id_t main_window = rmt_no_actor_id;
};

std::string frame_of_message (const xml_message_t &message, rmt_actor_id_t receiver)
{
  packed_buffer frame;
  frame.growth_mode = 1;
  require (append_frame (frame, message, receiver).ok ());
  return std::string (reinterpret_cast<const char *> (frame.storage), frame.size);
}

// The frame of the event; empty when the event cannot be written (a
// registration with an actor type that has no name, say).
std::string frame_of (rmt_event_t &event, rmt_actor_id_t receiver, int32_t number)
{
  event.request_number = number;
  event.peer_actor_id = receiver;
  rmt_message_t message;
  if (!event.write (message).ok ())
    return std::string ();
  return frame_of_message (message, receiver);
}

std::string registration (rmt_actor_type_t type, int32_t external_job_id)
{
  rmt_event_register_actor event;
  event.actor_type = type;
  event.self_api_version = Orvapi_version_t (0, 9);
  event.self_orvn_version = "fuzz";
  event.required_dispatcher_api_version = Orvapi_version_t (0, 3);
  event.external_job_id = external_job_id;
  return frame_of (event, rmt_dispatcher_actor_id, 1);
}

// Every frame in the bytes; aborts on anything else.
std::vector<rmt_message_t> whole_frames (const std::string &bytes)
{
  std::vector<rmt_message_t> messages;
  rmt_frame_reader_t reader;
  size_t done = 0;
  while (done < bytes.size ())
    {
      int32_t room = 0;
      unsigned char *at = reader.space (room);
      size_t count = std::min (static_cast<size_t> (room), bytes.size () - done);
      std::memcpy (at, bytes.data () + done, count);
      done += count;
      rmt_frame_reader_t::state_t state = reader.took (static_cast<int32_t> (count));
      require (state != rmt_frame_reader_t::state_t::corrupted);
      if (state == rmt_frame_reader_t::state_t::ready)
        {
          messages.emplace_back ();
          require (reader.read_message (messages.back (), messages.back ().peer_actor_id).ok ());
          reader.next_frame ();
        }
    }
  require (reader.state () == rmt_frame_reader_t::state_t::header && reader.bytes_done () == 0);
  return messages;
}

// The dispatcher core over in-memory streams, driven as a loop drives it.
class harness_t
{
public:
  harness_t ()
    : core (std::make_unique<rmt_server> (std::make_unique<fuzz_engine> ()))
  {
    auto owned = std::make_unique<memory_streams_t> ();
    streams = owned.get ();
    // No log is opened: the core then writes none.
    core->set_streams (std::move (owned));
  }

  int32_t connect ()
  {
    int32_t id = next_id++;
    streams->streams[id];
    auto record = std::make_unique<rmt_server_connection_t> ();
    record->connection_id = id;
    record->peer_text = "fuzz";
    record->engine = &core->engine ();
    core->add_connection (id, std::move (record));
    return id;
  }

  bool connected (int32_t id) const { return streams->streams.count (id) != 0; }
  memory_streams_t::stream_t &stream (int32_t id) { return streams->streams.at (id); }

  // The peer sends the bytes; then one loop turn.
  void send (int32_t id, const std::string &bytes)
  {
    stream (id).input += bytes;
    turn (id);
  }

  // A turn with the connection readable: the core reads until it takes no
  // more, then the turn's end, then every connection with bytes waiting
  // sends what its peer takes, and input held back that may go on now is
  // served.
  void turn (int32_t readable)
  {
    rmt_close_list_t close_list;
    serve (readable, close_list);
    core->send_delayed_events (close_list);
    close_listed (close_list);
    for (int32_t id : ids ())
      if (core->has_pending_output (id))
        {
          core->flush_connection (id);
        }
    for (int round = 0; round < 100; ++round)
      {
        bool served = false;
        for (int32_t id : ids ())
          if (connected (id) && core->has_input_ready (id))
            {
              serve (id, close_list);
              served = true;
            }
        if (!served)
          break;
      }
  }

  std::unique_ptr<rmt_server> core;
  memory_streams_t *streams = nullptr;

private:
  int32_t next_id = 0;

  std::vector<int32_t> ids () const
  {
    std::vector<int32_t> all;
    for (const auto &[id, stream] : streams->streams)
      all.push_back (id);
    return all;
  }

  // What a loop does with a connection that it found readable, or whose
  // held input may go on: a connection whose input is held is watched for
  // its peer's hang-up only.
  void serve (int32_t id, rmt_close_list_t &close_list)
  {
    if (connected (id) && !core->wants_input (id))
      {
        if (stream (id).peer_closed && core->watches_hang_up (id))
          core->peer_hung_up (id);
        return;
      }
    for (int i = 0; i < 10000 && connected (id); ++i)
      {
        size_t before = streams->unread (id);
        core->receive_from_connection (id, close_list);
        close_listed (close_list);
        if (streams->unread (id) == before && !(connected (id) && core->has_input_ready (id)))
          break;
      }
  }

  void close_listed (rmt_close_list_t &close_list)
  {
    for (int32_t id : close_list)
      {
        core->close_connection (id);
        streams->streams.erase (id);
      }
    close_list.clear ();
  }
};

// A small generator for the cut points and the peer's pace.
class cut_points_t
{
public:
  explicit cut_points_t (uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 1) {}

  uint32_t next ()
  {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t> (state >> 11);
  }

  // 1 to 4096 bytes, small pieces more often.
  size_t piece () { return 1 + next () % (size_t (1) << (1 + next () % 12)); }

private:
  uint64_t state;
};

// Reads the records of the structured form.
class records_t
{
public:
  records_t (const uint8_t *data_, size_t size_) : data (data_), size (size_) {}

  bool done () const { return at >= size; }
  uint8_t byte () { return at < size ? data[at++] : 0; }
  std::string bytes (size_t count)
  {
    count = std::min (count, size - at);
    std::string taken (reinterpret_cast<const char *> (data + at), count);
    at += count;
    return taken;
  }

private:
  const uint8_t *data;
  size_t size;
  size_t at = 0;
};

rmt_actor_id_t receiver_of (uint8_t selector)
{
  static const rmt_actor_id_t receivers[] = {0, -3, client_id, job_id, -1, -2, -5, -6, 7, 100};
  return receivers[selector % std::size (receivers)];
}

// The stream that the structured form describes (the first
// max_records records: enough for every path, few enough to keep each run
// short).
constexpr int max_records = 32;

std::string stream_of_records (records_t records)
{
  std::string stream;
  int32_t number = 1;
  for (int record = 0; record < max_records && !records.done (); ++record)
    {
      uint8_t kind = records.byte ();
      uint8_t argument = records.byte ();
      switch (kind % 9)
        {
        case 0: {
          // Any XML text and value block, framed.
          xml_message_t message;
          message.xml_text = records.bytes (records.byte ());
          std::string block = records.bytes (records.byte () * 4u);
          message.value_block.append_bytes (block.data (), block.size ());
          message.request_number = number++;
          if (!message.xml_text.empty ())
            stream += frame_of_message (message, receiver_of (argument));
          break;
        }
        case 1:
          stream += registration (static_cast<rmt_actor_type_t> (argument % 11),
                                  static_cast<int8_t> (records.byte ()));
          break;
        case 2: {
          rmt_event_get_objects_count request;
          stream += frame_of (request, receiver_of (argument), number++);
          break;
        }
        case 3: {
          rmt_event_notification notification;
          notification.notification = static_cast<rmt_notification_type_t> (argument % 3);
          stream += frame_of (notification, rmt_dispatcher_actor_id, number++);
          break;
        }
        case 4: {
          rmt_event_kill_job kill;
          kill.job_id_to_kill = static_cast<int8_t> (argument);
          stream += frame_of (kill, rmt_dispatcher_actor_id, number++);
          break;
        }
        case 5: {
          rmt_event_error error;
          error.error = rmt_error_t (argument % 120, "fuzz");
          stream += frame_of (error, receiver_of (records.byte ()), number++);
          break;
        }
        case 6: {
          rmt_event_get_self_actor_id self;
          rmt_event_api_version version;
          rmt_event_get_calc_jobs jobs;
          rmt_event_get_local_dispatcher_features features;
          rmt_event_t *queries[] = {&self, &version, &jobs, &features};
          stream += frame_of (*queries[argument % 4], rmt_dispatcher_actor_id, number++);
          break;
        }
        case 7: {
          // An answer to a request that may never have been made.
          rmt_event_get_objects_count answer;
          answer.objects_count = argument;
          stream += frame_of (answer, receiver_of (argument), static_cast<int8_t> (records.byte ()));
          break;
        }
        default:
          stream += records.bytes (argument);
          break;
        }
    }
  return stream;
}

void register_every_group ()
{
  static const bool registered = [] {
    register_gui_ext_api_event_group ();
    register_dispatcher_event_group ();
    register_gui_con_ext_api_event_group ();
    register_base_event_group ();
    return true;
  }();
  (void) registered;
}

// The frames of the two well-behaved actors, made once.
struct fixed_frames_t
{
  std::string client_registration = registration (rmt_actor_type_t::CLIENT, -1);
  std::string job_registration = registration (rmt_actor_type_t::JOB, job_id);
  std::string probe_request = probe (job_id, 0);
  std::string probe_answer = probe (client_id, 9);

  static std::string probe (rmt_actor_id_t receiver, int32_t count)
  {
    rmt_event_get_objects_count event;
    event.objects_count = count;
    return frame_of (event, receiver, probe_number);
  }
};

const fixed_frames_t &fixed_frames ()
{
  static const fixed_frames_t frames;
  return frames;
}

// The client asks the job and the job answers: both must arrive.
void check_exchange (harness_t &harness, int32_t client, int32_t job)
{
  size_t job_seen = harness.stream (job).output.size ();
  harness.send (client, fixed_frames ().probe_request);
  bool delivered = false;
  for (rmt_message_t &message : whole_frames (harness.stream (job).output.substr (job_seen)))
    delivered = delivered || (message.request_number == probe_number && message.peer_actor_id == client_id);
  require (delivered);

  size_t client_seen = harness.stream (client).output.size ();
  harness.send (job, fixed_frames ().probe_answer);
  bool answered = false;
  for (rmt_message_t &message : whole_frames (harness.stream (client).output.substr (client_seen)))
    {
      if (message.request_number != probe_number || message.peer_actor_id != job_id || !message.parse_xml ().ok ())
        continue;
      rmt_event_get_objects_count received;
      answered = answered || (received.read (message).ok () && received.objects_count == 9);
    }
  require (answered);
}

}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  register_every_group ();
  const uint8_t flags = size > 0 ? data[0] : 0;
  const uint8_t *rest = size > 0 ? data + 1 : data;
  const size_t rest_size = size > 0 ? size - 1 : 0;

  harness_t harness;
  int32_t client = harness.connect ();
  int32_t job = harness.connect ();
  harness.send (client, fixed_frames ().client_registration);
  harness.send (job, fixed_frames ().job_registration);
  if (flags & 8)
    harness.core->set_max_pending_output (4096);

  std::string stream = (flags & 1) ? stream_of_records (records_t (rest, rest_size))
                                   : std::string (reinterpret_cast<const char *> (rest), rest_size);
  cut_points_t cuts (flags >> 4);
  auto fuzzed_peer = [&] {
    int32_t id = harness.connect ();
    if (flags & 4)
      harness.stream (id).takes_per_send = 0;
    else if (flags & 2)
      harness.stream (id).takes_per_send = 1 + cuts.next () % 16;
    return id;
  };
  int32_t peer = fuzzed_peer ();
  for (size_t done = 0; done < stream.size ();)
    {
      if (!harness.connected (peer))
        peer = fuzzed_peer ();
      size_t piece = std::min (cuts.piece (), stream.size () - done);
      harness.send (peer, stream.substr (done, piece));
      done += piece;
    }
  if (harness.connected (peer))
    {
      harness.stream (peer).peer_closed = true;
      harness.turn (peer);
    }
  require (!harness.connected (peer));

  require (harness.connected (client) && harness.connected (job));
  whole_frames (harness.stream (client).output);
  whole_frames (harness.stream (job).output);
  check_exchange (harness, client, job);
  return 0;
}
