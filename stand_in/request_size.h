#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/error_record.h"
#include "protocol/events/rmt_event.h"
#include "stand_in/tank_simulation.h"

// How much one request may make a job hold and do, judged before any of it
// is done.
//
// An answer carries the lists of its request back (every variable of a
// plain event class travels both ways; a flag class carries its answer
// variables) and the lists the job computes for it. Together they hold at
// most max_answer_values values: every element of a list, every bit of a
// bit set and every string of a list of strings counts one. A request that
// changes limits or thermal parameters changes at most max_answer_values
// (well, kind) entries, however short its lists are. Past either bound the
// request is refused with RMT_ERROR_INVALID_SIZE (12) before anything is
// computed or changed, with a text that gives the count.
//
// The bound keeps an answer of doubles within half a frame; an answer that
// would still not fit into a frame (long strings) is refused where frames
// are written.
constexpr std::size_t max_answer_values = std::size_t (1) << 22;

// The values of every list that an answer to `event` would carry back
// unchanged (its request lists, and any answer list a peer filled in).
std::uint64_t carried_list_values (const rmt_event_t &event);

// Success, or 12 as above. Requests of other kinds than the job's data
// requests are judged by the lists they carry alone.
rmt_error_t check_request_size (const tank_simulation_t &simulation, const rmt_event_t &request);
