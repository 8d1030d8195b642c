// A client program that uses the call that release 0.2.0 gave a version node
// of its own, Orvapi::encrypt_password_checked, besides a call of the first
// releases. Built twice: linked against the library as the releases 0.1
// exported it, and against this one (check_symbol_versions.sh). Exit status
// 0 when both calls crypted the password.

#include <cstdio>
#include <cstring>

#include "Orvapi.h"

int main ()
{
  Orvapi_string checked, unchecked;
  const Orvapi_error_t error = Orvapi::encrypt_password_checked (Orvapi_string ("Sw0rdfish-9"), checked);
  Orvapi::encrypt_password (Orvapi_string ("Sw0rdfish-9"), unchecked);
  if (!error.ok ())
    {
      std::printf ("%d %s\n", error.id (), error.description ());
      return 1;
    }
  std::printf ("crypted: %zu and %zu bytes\n", std::strlen (checked.c_str ()), std::strlen (unchecked.c_str ()));
  return *checked.c_str () && *unchecked.c_str () ? 0 : 1;
}
