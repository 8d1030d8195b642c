#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/error_record.h"

// Time moments: a calendar date and time of day with microseconds. The
// record stores offsets (year - 1900, month - 1, day - 1); a zeroed record is
// 1 January 1900, 00:00:00. Every year divisible by 4 except 1900 counts as
// a leap year. Value types, not thread-safe.

struct time_moment_record
{
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int64_t microseconds = 0;
};

// 0 for a valid moment, otherwise the code of the first failing check:
// RMT_ERROR_WRONG_YEAR (87, year outside 1..9999), _MONTH (88), _DAY_IN_MONTH
// (89), _HOUR (90), _MINUTE (91), _SECOND (92). Microseconds are not checked.
int time_moment_check (const time_moment_record &record);

// Seconds since 1 January 1900, 00:00:00, and the microseconds unchanged.
std::pair<std::int64_t, std::int64_t> time_moment_to_seconds (const time_moment_record &record);

// The order of two moments, or nothing when either is not valid.
std::optional<std::strong_ordering> time_moment_order (const time_moment_record &a,
                                                       const time_moment_record &b);

// The library's time moment: owns one record, never null. Copies copy the
// record.
class orvn_api_time_moment_p
{
public:
  orvn_api_time_moment_p ();
  // The date at 00:00:00; month 1..12.
  orvn_api_time_moment_p (int year, int month, int day);
  orvn_api_time_moment_p (const orvn_api_time_moment_p &other);
  orvn_api_time_moment_p &operator= (const orvn_api_time_moment_p &other);
  ~orvn_api_time_moment_p ();

  time_moment_record &record () { return *date; }
  const time_moment_record &record () const { return *date; }

  // The stored offsets undone: year + 1900, month + 1 (1 is January) and
  // day + 1.
  int get_year () const;
  int get_month () const;
  int get_day () const;
  // Store year - 1900, month - 1 and day - 1; nothing is checked. Offsets
  // wrap around at the ends of the int range instead of overflowing.
  void set_year (int year);
  void set_month (int month);
  void set_day (int day);

  // The check of time_moment_check as a record without text.
  rmt_error_t is_valid () const;

  bool operator== (const orvn_api_time_moment_p &other) const;
  bool operator!= (const orvn_api_time_moment_p &other) const;
  bool operator< (const orvn_api_time_moment_p &other) const;
  bool operator<= (const orvn_api_time_moment_p &other) const;
  bool operator> (const orvn_api_time_moment_p &other) const;
  bool operator>= (const orvn_api_time_moment_p &other) const;

private:
  std::unique_ptr<time_moment_record> date;
};

class Orvapi_time_moment_t;
// The library's moment inside an exported one.
orvn_api_time_moment_p &time_moment_of (Orvapi_time_moment_t &moment);
const orvn_api_time_moment_p &time_moment_of (const Orvapi_time_moment_t &moment);
