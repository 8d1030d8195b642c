#pragma once

#include <cstdint>
#include <string>

#include "dispatcher/kept_notices.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/wire/actor_type.h"

class rmt_server_engine;

// The dispatcher's record of one connected peer (an actor). The loop makes
// it when it accepts a connection (unregistered: actor id -1, type INVALID);
// registration fills in who the actor is. The dispatcher core owns the
// records and deletes one when its connection closes. Dispatcher thread
// only.
struct rmt_server_connection_t
{
  // Given by the loop, never reused within one loop.
  int32_t connection_id = -1;
  rmt_actor_id_t actor_id = rmt_no_actor_id;
  // The external job id the actor registered with.
  int32_t job_id = -1;
  rmt_actor_type_t actor_type = rmt_actor_type_t::INVALID;
  uint8_t registered = 0;
  // The actor's own API version; 0.0 until it registers.
  Orvapi_version_t api_version;
  // The far end: host name and address for TCP, "local" for the local socket.
  std::string peer_text;
  // The far end in full, for log lines about the connection itself: the
  // address and port for TCP, the process for the local socket; may be
  // empty.
  std::string peer_endpoint;
  // When the core took the record (monotonic microseconds): a connection
  // that has not registered within the core's registration time-out of it
  // is closed.
  int64_t added_us = 0;
  // A client's last frame to another actor: that actor's connection, and
  // where the frame ends in what that connection sends
  // (rmt_server_byte_io_t::queue_end). -1 before any.
  int32_t last_frame_target = -1;
  uint64_t last_frame_end = 0;
  // Frames for this peer dropped since it last had room (see
  // rmt_server::note_dropped).
  uint64_t dropped_frames = 0;
  // A client's notices kept past its bound (rmt_server::keep_notice).
  rmt_kept_notices_t kept_notices;
  // The core's engine (not owned).
  rmt_server_engine *engine = nullptr;
};

// "<type>[ with id <job id>][ (user <user>)] on <peer>": how log lines and
// error texts name the actor of a record.
std::string rmt_actor_description (const rmt_server_connection_t &record, const std::string &user);
