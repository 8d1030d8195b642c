#pragma once

#include <cstddef>

#include "protocol/transport/message_channel.h"

// The stand-in's rule for large blocks of memory: every block of
// large_block_bytes or more is mapped on its own and given back to the
// system as soon as it is freed, so that a job's resident memory follows
// what it holds (stand_in/README.md, "How much a job holds").
//
// Left to itself the C library raises that threshold, up to 32 MiB, each
// time a mapped block is freed, and from then on keeps freed blocks below
// it in the pool (arena) of the thread that allocated them, where other
// threads do not reuse them: the frames the receiver thread reads, the
// answers the serving thread builds and the frames the sender thread
// writes then stay resident beside those in use.
//
// The size is that of the largest buffer a connection keeps between the
// frames it receives: a larger one is allocated for each frame anyway.
// A pool gives the free memory at its end back only beyond twice that size
// (the C library's own ratio of the two thresholds), so that an answer of
// a few hundred KB does not give its pages back and fault them in again
// each time.
inline constexpr std::size_t large_block_bytes = rmt_message_channel_t::kept_receive_capacity;

// Sets the rule; to be called once at start-up, before any thread starts.
// An allocator that does not take it (a sanitizer's own) stays as it is.
void map_large_blocks_alone ();
