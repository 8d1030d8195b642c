#pragma once

#include "orvapi/Orvapi_export.h"

// Result of every exported operation: a code (0 is success) and an optional
// owned text, never to be dropped unread. Copies never share the text. Not
// thread-safe; a value type.
class ORVAPI_EXPORT_NODISCARD Orvapi_error_t
{
public:
  Orvapi_error_t ();
  explicit Orvapi_error_t (int id);
  Orvapi_error_t (int id, const char *description);
  Orvapi_error_t (const Orvapi_error_t &other);
  Orvapi_error_t &operator= (const Orvapi_error_t &other);
  ~Orvapi_error_t ();

  // 1 when the code is 0, else 0.
  int ok () const;
  int id () const;
  // The record's own text, or the catalogue message of its code when it has
  // none. The pointer stays owned by the record (or is static text).
  const char *description () const;

private:
  int code;
  char *text;
};
