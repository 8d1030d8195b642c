#pragma once

// A positioned byte storage: a one-way stream of bytes, read or written from
// its start, that counts its position and can mark a position and come back
// to it. Owned through one std::unique_ptr; the destructor releases whatever
// the storage owns (a stream, an inner storage, a chunk source or sink).
// Used by one thread at a time; no storage has a lock of its own.
//
// A position mark is a std::any whose content belongs to the storage that
// made it; it is given back only to that storage. A mark of another kind
// makes restore_position throw std::bad_any_cast.

#include <any>
#include <cstdint>

#include "foundation/error_record.h"

class vx_abstract_storage
{
public:
  virtual ~vx_abstract_storage () = default;

  // Whether the storage can be used.
  virtual bool is_open () = 0;
  // Bytes read, written or skipped since the start.
  virtual std::uint64_t position () = 0;
  // A mark for position () + offset.
  virtual std::any save_position (std::uint64_t offset) const = 0;
  virtual bool restore_position (const std::any *mark) = 0;
  // Bytes left to read.
  virtual std::uint64_t remaining () = 0;
  // Counts of bytes moved; a short count is the only report of a failure.
  virtual std::uint64_t write (const void *data, std::uint64_t n) = 0;
  virtual std::uint64_t read (void *buffer, std::uint64_t n) = 0;
  virtual std::uint64_t size () = 0;
  // Passes over n bytes; true when all of them were passed over.
  virtual bool skip (std::uint64_t n) = 0;
  // The outcome of the whole transfer. Call once, after the last transfer.
  virtual orvn_error_t finish () = 0;
};
