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
// Each sender connection keeps at most max_open_per_sender open requests;
// beyond that its oldest (lowest request number) is forgotten. Dispatcher
// thread only.
class rmt_forwarded_requests_t
{
public:
  static constexpr size_t max_open_per_sender = 4096;

  // A request left unanswered by a closed connection.
  struct orphan_t
  {
    int32_t sender_connection;
    int32_t request_number;
    // The actor id the answer would have come from.
    rmt_actor_id_t receiver;
  };

  // The request `request_number` of sender_connection went to the actor
  // `receiver` on target_connection.
  void add (int32_t sender_connection, int32_t request_number, int32_t target_connection,
            rmt_actor_id_t receiver);
  // A message numbered request_number goes from from_connection to
  // to_connection: true when it answers an open request, which is closed.
  bool take_answer (int32_t from_connection, int32_t to_connection, int32_t request_number);
  // Whether such a message would answer an open request (nothing changes).
  bool answers_open_request (int32_t from_connection, int32_t to_connection, int32_t request_number) const;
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

  void erase (std::map<key_t, rmt_actor_id_t>::iterator entry);
};
