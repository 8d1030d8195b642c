#pragma once

// Months of a time moment, January 1 to December 12. Any int converts to
// the type, so out-of-range months can be stored and are refused by the
// time moment's validation.
enum Orvapi_month_t : int
{
  JAN = 1,
  FEB = 2,
  MAR = 3,
  APR = 4,
  MAY = 5,
  JUN = 6,
  JUL = 7,
  AUG = 8,
  SEP = 9,
  OCT = 10,
  NOV = 11,
  DEC = 12,
};
