#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "protocol/wire/actor_type.h"

// The requests that the dispatcher has forwarded from one actor to another
// and that have not been answered yet, by connection. When the answering
// actor's connection closes first, the dispatcher answers each of its open
// requests with "connection lost" so that no sender waits forever.
//
// Each answer must match exactly one open request, so a request is let
// through only when admit says so: not while a request of the same number
// from the same sender is open at the same connection, and not while the
// sender has max_open_per_sender open requests. Nothing open is ever
// forgotten but by its answer or the close of a connection. Dispatcher
// thread only.
class rmt_forwarded_requests_t
{
public:
  static constexpr size_t max_open_per_sender = 4096;

  // Whether a request may be forwarded (and added).
  enum class admission_t
  {
    admitted,
    // A request of that number from that sender is open at that connection.
    number_open,
    // The sender has max_open_per_sender open requests.
    at_bound,
  };

  // A request left unanswered by a closed connection.
  struct orphan_t
  {
    int32_t sender_connection;
    int32_t request_number;
    // The actor id the answer would have come from.
    rmt_actor_id_t receiver;
  };

  // Whether the request `request_number` of sender_connection may go to
  // target_connection.
  admission_t admit (int32_t sender_connection, int32_t request_number, int32_t target_connection) const;
  // The request `request_number` of sender_connection went to the actor
  // `receiver` on target_connection; admit said so.
  void add (int32_t sender_connection, int32_t request_number, int32_t target_connection,
            rmt_actor_id_t receiver);
  // A message numbered request_number goes from from_connection to
  // to_connection: true when it answers an open request, which is closed.
  bool take_answer (int32_t from_connection, int32_t to_connection, int32_t request_number);
  // The connection closes: the requests it sent are forgotten, and those it
  // was asked are returned (by sender connection and request number) and
  // forgotten.
  std::vector<orphan_t> drop_connection (int32_t connection_id);

  size_t size () const { return open.size (); }

private:
  // (sender connection, request number, target connection).
  using key_t = std::tuple<int32_t, int32_t, int32_t>;

  std::map<key_t, rmt_actor_id_t> open;
  std::map<int32_t, size_t> open_per_sender;

  size_t open_of (int32_t sender_connection) const;
  void erase (std::map<key_t, rmt_actor_id_t>::iterator entry);
};
