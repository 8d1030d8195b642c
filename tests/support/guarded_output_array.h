#pragma once

// A caller's array behind an rmt_output_array binding, followed by guard
// cells: every cell starts at a marker value that sample answers do not
// carry, so a write past the bound capacity shows as a changed guard cell
// even where the sanitizers see nothing (the cells are allocated). Header
// only; no gtest. Owns its cells; not thread-safe.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Orvapi.h"
#include "protocol/events/output_binding.h"

namespace output_guard
{

inline void set_marker (int32_t &cell) { cell = -777; }
inline void set_marker (double &cell) { cell = -777.5; }
inline void set_marker (bool &cell) { cell = true; }
inline void set_marker (Orvapi_string &cell) { cell = Orvapi_string ("guard"); }

inline bool is_marker (int32_t cell) { return cell == -777; }
inline bool is_marker (double cell) { return cell == -777.5; }
inline bool is_marker (bool cell) { return cell; }
inline bool is_marker (const Orvapi_string &cell) { return std::strcmp (cell.c_str (), "guard") == 0; }

template <class U>
struct guarded_output_array
{
  static constexpr size_t guard_cells = 4;

  std::unique_ptr<U[]> cells;
  size_t capacity = 0;

  // A new array of that capacity, every cell (guards included) at the marker.
  rmt_output_array<U> bind (size_t capacity_)
  {
    capacity = capacity_;
    cells.reset (new U[capacity + guard_cells] ());
    for (size_t i = 0; i < capacity + guard_cells; i++)
      set_marker (cells[i]);
    return rmt_output_array<U> (cells.get (), capacity);
  }

  bool guards_intact () const
  {
    for (size_t i = capacity; i < capacity + guard_cells; i++)
      if (!is_marker (cells[i]))
        return false;
    return true;
  }
};

}
