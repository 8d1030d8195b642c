#pragma once

#include "foundation/error_record.h"
#include "protocol/events/rmt_event.h"
#include "stand_in/tank_simulation.h"

// The answers of a stand-in job to the data requests of its clients: step
// counts and dates, object counts and names, well data, well controls, IPR,
// thermal and region requests and the model's static data. Each fills the
// request's answer values from the simulation (or changes its controls) and
// returns the outcome; a request that fails changes nothing (changes of
// several wells are tried on a copy first). A request past the bounds of
// request_size.h is refused before anything is computed. Events of other
// ids give RMT_ERROR_UNSUPPORTED_EVENT. Run, stop and state belong to the
// caller.
//
// Called on the thread that owns the simulation; nothing is locked.
rmt_error_t answer_job_request (tank_simulation_t &simulation, rmt_event_t &request);
