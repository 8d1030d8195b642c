#pragma once

// Marks the classes and functions that the shared library exports. Everything
// else in the library is built with hidden visibility.
#if defined(_WIN32)
#  if defined(ORVAPI_BUILDING_LIBRARY)
#    define ORVAPI_EXPORT __declspec(dllexport)
#  else
#    define ORVAPI_EXPORT __declspec(dllimport)
#  endif
#  define ORVAPI_EXPORT_NODISCARD [[nodiscard]] ORVAPI_EXPORT
#else
#  define ORVAPI_EXPORT __attribute__((visibility("default")))
// An exported class whose values must not be dropped unread (a GNU attribute
// cannot follow a standard one in a class head, so both are written here in
// the standard form).
#  define ORVAPI_EXPORT_NODISCARD [[nodiscard, gnu::visibility ("default")]]
#endif
