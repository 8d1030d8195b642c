#pragma once

#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_string.h"

// A version of two numbers, major and minor, compared major first and shown
// as "major.minor". Holds no resources; a value type, not thread-safe.
class ORVAPI_EXPORT Orvapi_version_t
{
public:
  Orvapi_version_t ();
  Orvapi_version_t (int major, int minor);
  Orvapi_version_t (const Orvapi_version_t &other);
  Orvapi_version_t &operator= (const Orvapi_version_t &other);
  ~Orvapi_version_t ();

  int major_version () const;
  int minor_version () const;

  bool operator== (const Orvapi_version_t &other) const;
  bool operator< (const Orvapi_version_t &other) const;
  bool operator> (const Orvapi_version_t &other) const;
  bool operator<= (const Orvapi_version_t &other) const;
  bool operator>= (const Orvapi_version_t &other) const;

  // "%d.%d" of major and minor, for example "0.6".
  Orvapi_string to_string () const;

private:
  // Minor first: the layout is shared with peers of the same library.
  int minor_number;
  int major_number;
};
