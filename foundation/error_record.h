#pragma once

#include <string>

// The library's internal error record: a code (0 is success, otherwise one of
// the RMT_ERROR_* codes) and an owned text that may be null ("no text of its
// own"). Same fields in the same order as the exported Orvapi_error_t.
// A value type; not thread-safe. Never dropped unread: a caller that means to
// ignore one says so with a (void) cast and the reason.
struct [[nodiscard]] rmt_error_t
{
  int code = 0;
  char *text = nullptr;

  rmt_error_t () = default;
  explicit rmt_error_t (int code, const char *text = nullptr);
  // Copies the characters up to the first NUL; an empty string gives an
  // empty text, not a missing one.
  rmt_error_t (int code, const std::string &text);
  rmt_error_t (const rmt_error_t &other);
  rmt_error_t (rmt_error_t &&other) noexcept;
  rmt_error_t &operator= (const rmt_error_t &other);
  rmt_error_t &operator= (rmt_error_t &&other) noexcept;
  ~rmt_error_t ();

  bool ok () const { return code == 0; }
  // The record's own text, else the catalogue message of the code. Never null.
  const char *description () const;
};

rmt_error_t make_error_with_text (int code, const std::string &text);

// Status record of the common library's file, folder, process and password
// operations. A value type.
struct orvn_error_t
{
  unsigned char success = 1;
  unsigned char flag2 = 0;
  std::string message;

  // Success: empty message.
  orvn_error_t () = default;
  // Failure with the message (taken over; the source is left empty).
  explicit orvn_error_t (std::string &&failure_message);

  bool ok () const { return success != 0; }
};
