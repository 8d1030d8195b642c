#pragma once

// A step of a benchmark through Orvapi.h that fails ends the run with its
// error (std::runtime_error, "<what> failed: <description>"), so that no
// figure is taken over a failed call. Header-only, for bench programs.

#include <stdexcept>
#include <string>

#include "Orvapi.h"

namespace bench_support
{

inline void check (const Orvapi_error_t &result, const char *what)
{
  if (!result.ok ())
    throw std::runtime_error (std::string (what) + " failed: " + result.description ());
}

} // namespace bench_support
