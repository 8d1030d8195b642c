#pragma once

// Marks the classes and functions that the shared library exports. Everything
// else in the library is built with hidden visibility.
#if defined(_WIN32)
#  if defined(ORVAPI_BUILDING_LIBRARY)
#    define ORVAPI_EXPORT __declspec(dllexport)
#  else
#    define ORVAPI_EXPORT __declspec(dllimport)
#  endif
#else
#  define ORVAPI_EXPORT __attribute__((visibility("default")))
#endif
