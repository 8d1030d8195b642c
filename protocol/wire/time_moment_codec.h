#pragma once

#include "foundation/time_moment.h"
#include "protocol/wire/value_codec.h"

// "orvn_api_time_moment_p" in the value block: a whole nested message in
// packed form whose variables are, in this order, "year" (int, the calendar
// year), "month" (string, "JAN" to "DEC", "INVALID" for any other month),
// "day" (int, day of the month), "hour", "minute" and "second" (int). The
// microseconds do not travel.
//
// A read fails with the variable-read error of the first of the six that
// cannot be read (a nested message that does not unpack or parse shows up
// this way) and then leaves the record untouched. Otherwise it stores the
// six fields (a month name it does not know, case included, as month 13)
// and returns the record's validation: 0 or one of the codes 87 to 92, with
// the fields stored either way. Other fields keep their values.
//
// The month-name table is built once on first use; thread-safe.
RMT_DECLARE_VALUE_CODEC (orvn_api_time_moment_p)
