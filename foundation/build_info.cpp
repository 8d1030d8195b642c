#include "foundation/build_info.h"

// The build system passes the version text and, for a release, the date and
// time of the revision; a plain build takes its own date and time.
#ifndef ORVAPI_VERSION_TEXT
#  define ORVAPI_VERSION_TEXT "v0.0"
#endif
#ifndef ORVAPI_REVISION_DATE
#  define ORVAPI_REVISION_DATE __DATE__
#endif
#ifndef ORVAPI_REVISION_TIME
#  define ORVAPI_REVISION_TIME __TIME__
#endif

namespace
{

// "Mmm dd yyyy": the year starts at offset 7.
constexpr int year_offset = 7;

// Built at load, so nothing can see it half-filled.
const build_info library_build = {
  __DATE__,
  __TIME__,
  ORVAPI_VERSION_TEXT,
  ORVAPI_VERSION_TEXT,
  &__DATE__[year_offset],
  ORVAPI_REVISION_DATE,
  ORVAPI_REVISION_TIME,
  0,
};

}

const build_info &get_build_info ()
{
  return library_build;
}

const char *get_build_version (bool long_form)
{
  return long_form ? library_build.long_version : library_build.short_version;
}
