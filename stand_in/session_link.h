#pragma once

#include <chrono>
#include <cstdio>
#include <functional>

#include "foundation/error_record.h"
#include "protocol/events/rmt_event.h"
#include "protocol/wire/api_enumerations.h"

// What a simulation session (simulation_session.h) asks of the link it is
// served on: the requests that come, a way to answer them and to tell the
// dispatcher of changes, and when the link's traffic was last large. A job
// runs on peer_link_t (peer_link.h says how it keeps these promises); a
// test may put another in its place.
//
// One owner thread calls everything but what the inline server does.
class session_link_t
{
public:
  using clock = std::chrono::steady_clock;
  // Serves a request on another thread while the owner waits in
  // next_request (answer included) and returns true, or leaves it
  // untouched and returns false, so that the owner gets it. It may call
  // answer and notify.
  using inline_server_t = std::function<bool (rmt_event_p &request)>;

  virtual ~session_link_t () = default;

  // Sets the inline server (an empty function: none).
  virtual void serve_while_waiting (inline_server_t server) = 0;
  // The next request, waiting for one until `deadline` and no longer; null
  // when none came by then, or when the inline server served what came.
  // Never null before `deadline` unless something came (a wait ended
  // early would make its owner turn without sleeping).
  virtual rmt_event_p next_request (clock::time_point deadline) = 0;
  // Sends the answer (or the error answer) to a request that next_request
  // gave, and writes a line about it to `log`, unflushed.
  virtual void answer (rmt_event_p request, const rmt_error_t &error, std::FILE *log) = 0;
  // Tells the dispatcher of a change; nobody answers.
  virtual void notify (rmt_notification_type_t type) = 0;
  // Connected, and not closed.
  virtual bool connected () const = 0;
  // The last moment the link's traffic was large (traffic_clock.h).
  virtual clock::time_point last_large_traffic () const = 0;
  // Sends what is queued and closes; nothing goes out afterwards.
  virtual void close () = 0;
};
