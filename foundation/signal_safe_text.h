#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Text assembled in a caller's fixed array without allocating, locking or
// calling the C library's formatted output: for code that runs inside a
// signal handler (the fatal-error report). What does not fit is cut off;
// the text stays NUL-terminated. Not thread-safe (one writer per array).
//
// format understands the printf conversions %s, %d and %p and "%%"; any
// other conversion is copied as it stands and takes no argument. Each
// conversion takes the next argument and writes it as what it is (a text, a
// number or a pointer), so a pattern cannot make it read the wrong thing. A
// pointer is written as the C library's %p does: "(nil)" for null, else "0x"
// and lowercase hex digits.
class signal_safe_text
{
public:
  // One argument of format.
  struct argument
  {
    enum class kind
    {
      text,
      number,
      pointer
    };
    kind what;
    const char *text = nullptr;
    long long number = 0;
    const void *pointer = nullptr;

    argument () : what (kind::text) {}
    argument (const char *t) : what (kind::text), text (t) {}
    argument (int n) : what (kind::number), number (n) {}
    argument (long n) : what (kind::number), number (n) {}
    argument (long long n) : what (kind::number), number (n) {}
    argument (const void *p) : what (kind::pointer), pointer (p) {}
  };

  // capacity counts the terminating NUL and must be at least 1.
  signal_safe_text (char *buffer, std::size_t capacity);

  // A null text appends "(null)", as %s does.
  void append (const char *text);
  void append (std::string_view text);
  void append_decimal (long long number);
  void append_pointer (const void *pointer);
  // Appends pattern with its conversions filled from the arguments, in
  // order; a conversion without an argument left writes nothing.
  template <class... A>
  void format (const char *pattern, const A &...arguments)
  {
    // One more entry than arguments, so that the array is never empty.
    const argument list[] = {argument (arguments)..., argument ()};
    format_list (pattern, list, sizeof...(A));
  }

  const char *c_str () const { return buffer; }
  std::size_t size () const { return length; }

private:
  void format_list (const char *pattern, const argument *list, std::size_t count);
  void append_char (char c);

  char *buffer;
  std::size_t capacity;
  std::size_t length = 0;
};

// Writes all of the bytes to standard error with write(2), again after an
// interruption; gives up silently on any other failure. Async-signal-safe.
void write_to_standard_error (const char *bytes, std::size_t count);
void write_to_standard_error (const signal_safe_text &text);
