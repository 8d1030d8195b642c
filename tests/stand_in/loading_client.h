#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "events/well_query_events.h"
#include "protocol/wire/frame_reader.h"
#include "protocol/wire/wire_frame.h"
#include "size_bound_cases.h"
#include "stand_in_process_support.h"

// A client that loads a job with requests at their bounds, pipelined over
// a raw connection to a dispatcher, reading what comes back at once, slowly
// or never. Header only.
namespace stand_in_test
{

// Generous bound on what takes seconds at most unless something is held up.
inline constexpr auto watchdog = std::chrono::seconds (120);

template <class Condition>
bool in_the_end (Condition condition)
{
  return eventually (condition, watchdog);
}

// The frame of the event addressed to the job, with request number 0.
inline std::vector<unsigned char> frame_of (rmt_event_t &event, rmt_actor_id_t job)
{
  event.request_number = 0;
  event.peer_actor_id = job;
  rmt_message_t message;
  EXPECT_TRUE (event.write (message).ok ());
  packed_buffer frame;
  frame.growth_mode = 1;
  EXPECT_TRUE (append_frame (frame, message, job).ok ());
  return std::vector<unsigned char> (frame.storage, frame.storage + frame.size);
}

// Requests at their bounds on black_oil.data: one as long as a frame may be
// (16,777,000 well ids: the job refuses it with 12), and `statuses` times
// the statuses of 2,097,150 wells (an answer of 8 MiB each).
struct load_t
{
  std::vector<std::vector<unsigned char>> frames;
  // How each is to be answered: 0, or the code of its refusal.
  std::vector<int> codes;
};

inline load_t load_at_the_bounds (rmt_actor_id_t job, int statuses)
{
  load_t load;
  rmt_event_get_well_statuses longest;
  longest.well_ids.assign (16777000, 0);
  load.frames.push_back (frame_of (longest, job));
  EXPECT_LE (load.frames.back ().size (), size_t (frame_header_size + default_max_frame_body_length));
  load.codes.push_back (RMT_ERROR_INVALID_SIZE);
  if (statuses == 0)
    return load;
  rmt_event_get_well_statuses at_bound;
  at_bound.well_ids.assign (2097150, 0);
  std::vector<unsigned char> statuses_frame = frame_of (at_bound, job);
  for (int i = 0; i < statuses; ++i)
    {
      load.frames.push_back (statuses_frame);
      load.codes.push_back (0);
    }
  return load;
}

// Every request kind at its bound (tests/stand_in/size_bound_cases.h) on
// black_oil.data, after 1000 IPR points were set; each answered.
inline load_t every_kind_at_its_bound (rmt_actor_id_t job)
{
  load_t load;
  rmt_event_set_number_of_ipr_points points;
  points.n_points = 1000;
  load.frames.push_back (frame_of (points, job));
  load.codes.push_back (0);
  for (const size_bound_cases::size_case &c : size_bound_cases::cases ())
    if (std::string (c.example) == "black_oil.data")
      {
        rmt_event_p request = c.request (c.under);
        load.frames.push_back (frame_of (*request, job));
        load.codes.push_back (0);
      }
  return load;
}

// How the loading client reads.
struct reading_t
{
  bool reads = true;
  // Bytes per read, and the pause after each.
  int32_t chunk = 1024 * 1024;
  std::chrono::milliseconds pause {0};
};

// The second client on a raw connection: it sends the load's frames one
// after the other on one thread (each with its next request number) and
// reads on another, noting the error code of each answer by request number
// (0 for an answer that is not an error).
class loading_client
{
public:
  loading_client (running_dispatcher &dispatcher, const load_t &load_, reading_t reading_)
    : actor (dispatcher.connect ()), load (load_), reading (reading_)
  {
    EXPECT_EQ (actor->register_as (rmt_actor_type_t::CLIENT), 0);
    id = actor->self_id ();
    for (size_t i = 0; i < load.frames.size (); ++i)
      numbers.push_back (actor->next_request++);
  }
  ~loading_client ()
  {
    actor->transport->close ();
    if (sending.joinable ())
      sending.join ();
    if (receiving.joinable ())
      receiving.join ();
  }

  void start ()
  {
    sending = std::thread ([this] { send_all (); });
    if (reading.reads)
      receiving = std::thread ([this] { read_all (); });
  }

  // Whether every request got its answer, or its refusal, as the load says.
  // Waits as long as the job's work on the load takes: on a loaded machine
  // under the sanitizers that is minutes, and no bound of its own here would
  // tell a slow job from a stuck one. The test program's watchdog ends a
  // hang, with the stacks of its threads.
  bool all_answered ()
  {
    while (answered.load () < numbers.size () && !read_failed)
      std::this_thread::sleep_for (std::chrono::milliseconds (10));
    receiving.join ();
    bool right = true;
    for (size_t i = 0; i < numbers.size (); ++i)
      {
        auto code = codes.find (numbers[i]);
        EXPECT_NE (code, codes.end ()) << "no answer to request " << i;
        if (code == codes.end ())
          right = false;
        else
          {
            EXPECT_EQ (code->second, load.codes[i]) << "request " << i;
            right = right && code->second == load.codes[i];
          }
      }
    return right;
  }

  std::unique_ptr<test_actor> actor;
  rmt_actor_id_t id = rmt_no_actor_id;

private:
  const load_t &load;
  reading_t reading;
  std::vector<int32_t> numbers;
  std::map<int32_t, int> codes;
  std::atomic<size_t> answered {0};
  std::atomic<bool> read_failed {false};
  std::thread sending;
  std::thread receiving;

  // Each frame goes out as its header, with this client's request number,
  // and then the rest of the load's bytes: the frames are shared by every
  // client and never copied.
  void send_all ()
  {
    for (size_t i = 0; i < load.frames.size (); ++i)
      {
        const std::vector<unsigned char> &frame = load.frames[i];
        unsigned char header[frame_header_size];
        frame_header_t fields;
        EXPECT_TRUE (read_frame_header (frame.data (), default_max_frame_body_length, fields));
        fields.request_number = numbers[i];
        write_frame_header (header, fields);
        if (!send_bytes (header, frame_header_size)
            || !send_bytes (frame.data () + frame_header_size, frame.size () - frame_header_size))
          return;
      }
  }

  // False when the transport failed.
  bool send_bytes (const unsigned char *bytes, size_t length)
  {
    for (size_t done = 0; done < length;)
      {
        int32_t sent = 0;
        rmt_error_t result
          = actor->transport->send (bytes + done, int32_t (std::min<size_t> (length - done, 1 << 24)), sent);
        if (!result.ok () && result.code != transport_nothing_moved)
          return false;
        done += size_t (sent);
      }
    return true;
  }

  // Reads `chunk` bytes at a time, pausing after each, and notes each
  // answer as its frame completes.
  void read_all ()
  {
    rmt_frame_reader_t reader;
    std::vector<unsigned char> bytes (size_t (reading.chunk));
    while (answered < numbers.size ())
      {
        int32_t got = 0;
        rmt_error_t result = actor->transport->receive (bytes.data (), reading.chunk, got);
        if (!result.ok () && result.code != transport_nothing_moved)
          {
            read_failed = true;
            return;
          }
        bool going = reader.feed (bytes.data (), got, [&] (rmt_frame_reader_t::state_t state) {
                       if (state == rmt_frame_reader_t::state_t::corrupted)
                         return false;
                       if (state == rmt_frame_reader_t::state_t::ready)
                         note (reader);
                       return true;
                     })
                     == got;
        if (!going)
          {
            read_failed = true;
            return;
          }
        std::this_thread::sleep_for (reading.pause);
      }
  }

  void note (rmt_frame_reader_t &reader)
  {
    rmt_message_t message;
    int32_t peer = 0;
    const bool read = reader.read_message (message, peer).ok () && message.parse_xml ().ok ();
    reader.next_frame ();
    EXPECT_TRUE (read);
    if (!read || message.request_number == -1)
      return;
    rmt_event_p event = create_event_by_id (static_cast<int32_t> (message.get_event_id (nullptr)));
    auto *error = dynamic_cast<rmt_event_error *> (event.get ());
    int code = 0;
    if (error)
      code = error->read (message).ok () ? error->error.code : -1;
    codes[message.request_number] = code;
    ++answered;
  }
};

}
