#pragma once

#include <string>

#include "foundation/error_record.h"
#include "protocol/events/rmt_event.h"

// The one check of the numbers a request brings, made before anything else
// looks at them: every floating-point value of the request (each double
// and each entry of a list of doubles of its class, request and answer
// values alike) must be a finite number. A request of the event groups the
// stand-in registers with a NaN or an infinity anywhere is refused with
// RMT_ERROR_WRONG_REQUEST_DATA (102) and a text that names the first such
// value and what it is: "producer limit value nan is not a number"; a
// value the stand-in has no words for is named by its variable's wire name
// ("'param_values' value inf is not a number").
//
// The stand-in answers on its link's receiver thread, which runs with
// floating-point traps on: an ordered comparison with a NaN there, or any
// arithmetic or comparison at all with a signalling NaN, ends the process.
// So the check reads each value's bits and never the value as a number.
// Requests of classes outside those groups pass. Pure; safe from any
// thread.
rmt_error_t check_request_numbers (const rmt_event_t &request);

// Whether the bits of `value` are those of a finite number; raises no
// floating-point exception, whatever the bits are.
bool is_finite_number (double value);

// How a refusal writes a value that is_finite_number refuses: "nan", "inf"
// or "-inf", read from its bits.
std::string non_finite_word (double value);
