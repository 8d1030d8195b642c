#pragma once

#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_month.h"

class orvn_api_time_moment_p;

// A calendar date and time of day. The setters store any value; is_valid
// tells whether the value is a real date and time, and every comparison is
// false when either side is not valid. Copies are deep. A value type, not
// thread-safe.
class ORVAPI_EXPORT Orvapi_time_moment_t
{
public:
  // 1 January 1900, 00:00:00.
  Orvapi_time_moment_t ();
  // The date at 00:00:00.
  Orvapi_time_moment_t (int year, Orvapi_month_t month, int day);
  Orvapi_time_moment_t (const Orvapi_time_moment_t &other);
  Orvapi_time_moment_t &operator= (const Orvapi_time_moment_t &other);
  ~Orvapi_time_moment_t ();

  int get_year () const;
  Orvapi_month_t get_month () const;
  int get_day () const;
  int get_hour () const;
  int get_minute () const;
  int get_second () const;

  void set_year (int year);
  void set_month (Orvapi_month_t month);
  void set_day (int day);
  void set_hour (int hour);
  void set_minute (int minute);
  void set_second (int second);

  // Code 0 for a valid moment; otherwise the first failing check: 87 year
  // outside 1..9999, 88 month, 89 day not in the month, 90 hour, 91 minute,
  // 92 second. The record has no text.
  Orvapi_error_t is_valid () const;

  bool operator== (const Orvapi_time_moment_t &other) const;
  bool operator!= (const Orvapi_time_moment_t &other) const;
  bool operator< (const Orvapi_time_moment_t &other) const;
  bool operator<= (const Orvapi_time_moment_t &other) const;
  bool operator> (const Orvapi_time_moment_t &other) const;
  bool operator>= (const Orvapi_time_moment_t &other) const;

private:
  friend orvn_api_time_moment_p &time_moment_of (Orvapi_time_moment_t &moment);
  friend const orvn_api_time_moment_p &time_moment_of (const Orvapi_time_moment_t &moment);

  orvn_api_time_moment_p *moment;
};
