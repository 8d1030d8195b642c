#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A growable byte buffer with a single cursor used for appends and reads
// alike: the value block of a message, the body of a wire frame and the fixed
// headers of compressed chunk files.
//
// Layout: `storage` holds `capacity` bytes (array new, owned); `size` bytes
// from the start are valid; `position` is the cursor. An append writes at
// `position`, advances it and sets `size` to it (so an append made below the
// end cuts the valid data there). A read checks against `size`, takes the
// value at `position` and advances it; a failed read changes nothing. A
// reader may put `position` anywhere, also past `size`.
//
// Multi-byte values are little-endian; integers travel as two's-complement
// bytes and doubles as their raw IEEE-754 bytes (through append_int64).
//
// Growth for an append that needs `need` = position + k bytes:
//   growth_mode 1 (message value blocks): max (2 * need, need + 4);
//   any other mode (frame bodies, file headers): max (need + need / 10,
//   need + 1 MiB).
//
// Allocation failure is not turned into an error value: it propagates as
// std::bad_alloc (a length that cannot be represented at all as
// std::length_error). Nothing a peer sends can make the buffer grow: only
// appends grow it, and `resize` is called with lengths already checked
// against bytes at hand.
//
// A counting buffer (counts_only set) stores nothing: an append moves
// `position` and `size` as it would, but allocates nothing and writes no
// byte, so that writing a value into it tells how many bytes the value
// takes; append_room returns null (its caller writes nothing), and reads
// find no byte. Writing a large list into one costs no memory.
//
// Callers read and set the fields directly. A buffer belongs to one thread
// at a time. Movable, not copyable.
class packed_buffer
{
public:
  unsigned char *storage = nullptr;
  uint64_t position = 0;
  uint64_t capacity = 0;
  uint64_t size = 0;
  // 1: doubling growth; anything else: proportional growth.
  uint32_t growth_mode = 0;
  // Appends only count (see the class comment). Set on an empty buffer.
  bool counts_only = false;

  packed_buffer () = default;
  packed_buffer (const packed_buffer &) = delete;
  packed_buffer &operator= (const packed_buffer &) = delete;
  packed_buffer (packed_buffer &&other) noexcept;
  packed_buffer &operator= (packed_buffer &&other) noexcept;
  virtual ~packed_buffer ();

  // Grows the array to exactly n bytes when `capacity` is below n, keeping
  // the contents; `position` and `size` stay.
  void reserve (uint64_t n);
  // reserve (n), then `size` = n; `position` stays.
  void resize (uint64_t n);
  // Frees the array; every field but `growth_mode` becomes 0.
  void release ();
  // Keeps the array for reuse; `position` and `size` become 0.
  void clear ();

  void append_byte (uint8_t value);
  void append_int32 (int32_t value);
  void append_int64 (int64_t value);
  void append_bytes (const void *bytes, uint64_t count);
  // Makes room for `count` bytes at `position`, moves the cursor past them
  // and returns where they go: the caller writes all of them. Null in a
  // counting buffer: the caller writes none.
  unsigned char *append_room (uint64_t count);
  // u32 L = length + 1, then the text and its NUL; a null text gives L = 0
  // and nothing else. Returns the new `size`.
  uint64_t append_string (const char *text);
  // u32 L = text size + 1, the text's bytes (NULs inside included) and a
  // NUL. Returns the new `size`.
  uint64_t append_counted_text (std::string_view text);

  // False (and nothing changed) when the value does not lie before `size`.
  bool read_byte (uint8_t &value);
  bool read_int32 (int32_t &value);
  bool read_int64 (int64_t &value);
  bool read_bytes (void *out, uint64_t count);
  // -1 when fewer than 4 bytes remain (nothing changes). Otherwise reads the
  // u32 length L and moves past it; when L is 0 or runs past `size`, `out`
  // stays and the cursor rests after the length field; else `out` becomes
  // the L - 1 bytes before the final one and the cursor moves past all L.
  // Returns 0 in these cases.
  int read_string (std::string &out);

  // Valid bytes from `position` to `size`; 0 when the cursor is past it.
  uint64_t remaining () const
  {
    return !counts_only && position < size ? size - position : 0;
  }

private:
  // Makes room for count bytes at `position` and returns where they go.
  unsigned char *make_room (uint64_t count);
  // Moves the cursor past count freshly written bytes.
  void finish_append (uint64_t count);
};
