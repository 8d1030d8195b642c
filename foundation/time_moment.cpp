/*
 * Checks, orders and converts time moment records, and wraps one record in orvn_api_time_moment_p.
 * time_moment_check validates the fields in a fixed order, time_moment_to_seconds turns a record
 * into seconds since the base plus microseconds, and time_moment_order compares two records only
 * after both pass the check. All six relational operators of the class go through that order, so
 * each of them, == and != included, gives false when either moment is invalid.
 */
#include "foundation/time_moment.h"

#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

constexpr int base_year = 1900;
constexpr std::int64_t seconds_per_day = 86400;
constexpr int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool is_leap_year (std::int64_t year)
{
  // year is the real year, not the stored offset: 1904 is leap, while 1900 and 1901 are not.
  return year % 4 == 0 && year != base_year;
}

bool in_range (std::int32_t value, std::int32_t low, std::int32_t high)
{
  return value >= low && value <= high;
}

// Days from 1 January 1900 to 1 January of the stored year.
std::int64_t days_before_year (std::int64_t stored_year)
{
  // Counts the leap years from 1900 to year - 1 with 1900 left out. For example, stored 5 gives 5
  // * 365 + 4 / 4 = 1826 (1904 only). Before 1900, truncation toward zero gives the same count:
  // stored -4 gives -1460 + -1 = -1461, because 1896 is leap.
  if (stored_year > 0)
    return stored_year * 365 + (stored_year - 1) / 4;
  return stored_year * 365 + stored_year / 4;
}

// value + offset, wrapping around at the ends of the int32 range.
std::int32_t offset_value (std::int32_t value, std::int32_t offset)
{
  // The 64-bit sum is cut to int32 by modular conversion, so offset_value (INT32_MAX, 1) gives
  // INT32_MIN.
  return static_cast<std::int32_t> (std::int64_t (value) + offset);
}

// Relational operators of both moment classes, one definition each.
template <typename Compare>
bool ordered (const time_moment_record &a, const time_moment_record &b, Compare compare)
{
  std::optional<std::strong_ordering> order = time_moment_order (a, b);
  return order && compare (*order);
}

}

int time_moment_check (const time_moment_record &r)
{
  // Stored offsets are compared in 64 bits: adding 1900 to any int32 fits.
  std::int64_t year = std::int64_t (r.year) + base_year;
  std::int64_t day = std::int64_t (r.day) + 1;
  if (year < 1 || year > 9999)
    return RMT_ERROR_WRONG_YEAR;
  if (!in_range (r.month, 0, 11))
    return RMT_ERROR_WRONG_MONTH;
  // February (month 1) gets a 29th day in leap years; year here is already the real year.
  int month_length = days_in_month[r.month] + (r.month == 1 && is_leap_year (year) ? 1 : 0);
  if (day < 1 || day > month_length)
    return RMT_ERROR_WRONG_DAY_IN_MONTH;
  if (!in_range (r.hour, 0, 23))
    return RMT_ERROR_WRONG_HOUR;
  if (!in_range (r.minute, 0, 59))
    return RMT_ERROR_WRONG_MINUTE;
  if (!in_range (r.second, 0, 59))
    return RMT_ERROR_WRONG_SECOND;
  return 0;
}

std::pair<std::int64_t, std::int64_t> time_moment_to_seconds (const time_moment_record &r)
{
  // Only called on checked records in the library; the arithmetic is 64-bit
  // so that any stored values stay defined.
  std::int64_t days = days_before_year (r.year);
  // Guards the table index, so an unchecked month adds no month days instead of reading outside
  // the table.
  if (in_range (r.month, 0, 11))
    {
      days += days_before_month[r.month];
      if (r.month > 1 && is_leap_year (std::int64_t (r.year) + base_year))
        days += 1;
    }
  // Example: stored year 4, month 2, day 0 (1 March 1904) gives 1460 + 59 + 1 + 0 = 1520 days,
  // which is 131328000 seconds.
  days += r.day;
  std::int64_t seconds = days * seconds_per_day + std::int64_t (r.hour) * 3600
                         + std::int64_t (r.minute) * 60 + r.second;
  return {seconds, r.microseconds};
}

std::optional<std::strong_ordering> time_moment_order (const time_moment_record &a,
                                                       const time_moment_record &b)
{
  if (time_moment_check (a) != 0 || time_moment_check (b) != 0)
    return std::nullopt;
  auto [a_seconds, a_micro] = time_moment_to_seconds (a);
  auto [b_seconds, b_micro] = time_moment_to_seconds (b);
  // Seconds decide first. Microseconds only break ties, and they are not range-checked.
  if (a_seconds != b_seconds)
    return a_seconds <=> b_seconds;
  return a_micro <=> b_micro;
}

orvn_api_time_moment_p::orvn_api_time_moment_p () : date (std::make_unique<time_moment_record> ()) {}

// Delegates first so that the record exists before the setters write through date.
orvn_api_time_moment_p::orvn_api_time_moment_p (int year, int month, int day)
  : orvn_api_time_moment_p ()
{
  set_year (year);
  set_month (month);
  set_day (day);
}

orvn_api_time_moment_p::orvn_api_time_moment_p (const orvn_api_time_moment_p &other)
  : date (std::make_unique<time_moment_record> (*other.date))
{
}

orvn_api_time_moment_p &orvn_api_time_moment_p::operator= (const orvn_api_time_moment_p &other)
{
  *date = *other.date;
  return *this;
}

orvn_api_time_moment_p::~orvn_api_time_moment_p () = default;

int orvn_api_time_moment_p::get_year () const
{
  return offset_value (date->year, base_year);
}

int orvn_api_time_moment_p::get_month () const
{
  return offset_value (date->month, 1);
}

int orvn_api_time_moment_p::get_day () const
{
  return offset_value (date->day, 1);
}

void orvn_api_time_moment_p::set_year (int year)
{
  date->year = offset_value (year, -base_year);
}

void orvn_api_time_moment_p::set_month (int month)
{
  date->month = offset_value (month, -1);
}

void orvn_api_time_moment_p::set_day (int day)
{
  date->day = offset_value (day, -1);
}

rmt_error_t orvn_api_time_moment_p::is_valid () const
{
  return rmt_error_t (time_moment_check (*date));
}

bool orvn_api_time_moment_p::operator== (const orvn_api_time_moment_p &other) const
{
  return ordered (*date, *other.date, [] (auto o) { return o == 0; });
}

bool orvn_api_time_moment_p::operator!= (const orvn_api_time_moment_p &other) const
{
  return ordered (*date, *other.date, [] (auto o) { return o != 0; });
}

bool orvn_api_time_moment_p::operator< (const orvn_api_time_moment_p &other) const
{
  return ordered (*date, *other.date, [] (auto o) { return o < 0; });
}

bool orvn_api_time_moment_p::operator<= (const orvn_api_time_moment_p &other) const
{
  return ordered (*date, *other.date, [] (auto o) { return o <= 0; });
}

bool orvn_api_time_moment_p::operator> (const orvn_api_time_moment_p &other) const
{
  return ordered (*date, *other.date, [] (auto o) { return o > 0; });
}

bool orvn_api_time_moment_p::operator>= (const orvn_api_time_moment_p &other) const
{
  return ordered (*date, *other.date, [] (auto o) { return o >= 0; });
}
