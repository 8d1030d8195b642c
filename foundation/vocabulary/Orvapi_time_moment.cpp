/*
 * An exported time moment that owns a heap orvn_api_time_moment_p through a raw pointer and
 * forwards calls to it. Year, month and day go through that class's offsets, while hour, minute
 * and second are read and written directly in its record, with no offset or check. Copies make a
 * new inner moment, and assignment copies into the existing one, so the pointer changes only at
 * construction and destruction.
 */
#include "orvapi/Orvapi_time_moment.h"

#include "foundation/time_moment.h"

Orvapi_time_moment_t::Orvapi_time_moment_t () : moment (new orvn_api_time_moment_p ()) {}

Orvapi_time_moment_t::Orvapi_time_moment_t (int year, Orvapi_month_t month, int day)
  : moment (new orvn_api_time_moment_p (year, month, day))
{
}

Orvapi_time_moment_t::Orvapi_time_moment_t (const Orvapi_time_moment_t &other)
  : moment (new orvn_api_time_moment_p (*other.moment))
{
}

Orvapi_time_moment_t &Orvapi_time_moment_t::operator= (const Orvapi_time_moment_t &other)
{
  *moment = *other.moment;
  return *this;
}

Orvapi_time_moment_t::~Orvapi_time_moment_t ()
{
  delete moment;
}

int Orvapi_time_moment_t::get_year () const
{
  return moment->get_year ();
}

Orvapi_month_t Orvapi_time_moment_t::get_month () const
{
  // The stored month plus 1 is cast back, so stored offset 0 yields the Orvapi_month_t of value 1.
  return static_cast<Orvapi_month_t> (moment->get_month ());
}

int Orvapi_time_moment_t::get_day () const
{
  return moment->get_day ();
}

int Orvapi_time_moment_t::get_hour () const
{
  return moment->record ().hour;
}

int Orvapi_time_moment_t::get_minute () const
{
  return moment->record ().minute;
}

int Orvapi_time_moment_t::get_second () const
{
  return moment->record ().second;
}

void Orvapi_time_moment_t::set_year (int year)
{
  moment->set_year (year);
}

void Orvapi_time_moment_t::set_month (Orvapi_month_t month)
{
  // The enum converts to int and is stored minus 1, so Orvapi_month_t values count from 1 for
  // January.
  moment->set_month (month);
}

void Orvapi_time_moment_t::set_day (int day)
{
  moment->set_day (day);
}

void Orvapi_time_moment_t::set_hour (int hour)
{
  moment->record ().hour = hour;
}

void Orvapi_time_moment_t::set_minute (int minute)
{
  moment->record ().minute = minute;
}

void Orvapi_time_moment_t::set_second (int second)
{
  moment->record ().second = second;
}

Orvapi_error_t Orvapi_time_moment_t::is_valid () const
{
  // Only the code is wrapped, so the error's description comes from the catalogue.
  return Orvapi_error_t (time_moment_check (moment->record ()));
}

bool Orvapi_time_moment_t::operator== (const Orvapi_time_moment_t &other) const
{
  // Every comparison goes through the inner moments, so it gives false when either moment fails
  // the check.
  return *moment == *other.moment;
}

bool Orvapi_time_moment_t::operator!= (const Orvapi_time_moment_t &other) const
{
  return *moment != *other.moment;
}

bool Orvapi_time_moment_t::operator< (const Orvapi_time_moment_t &other) const
{
  return *moment < *other.moment;
}

bool Orvapi_time_moment_t::operator<= (const Orvapi_time_moment_t &other) const
{
  return *moment <= *other.moment;
}

bool Orvapi_time_moment_t::operator> (const Orvapi_time_moment_t &other) const
{
  return *moment > *other.moment;
}

bool Orvapi_time_moment_t::operator>= (const Orvapi_time_moment_t &other) const
{
  return *moment >= *other.moment;
}

orvn_api_time_moment_p &time_moment_of (Orvapi_time_moment_t &moment)
{
  return *moment.moment;
}

const orvn_api_time_moment_p &time_moment_of (const Orvapi_time_moment_t &moment)
{
  return *moment.moment;
}
