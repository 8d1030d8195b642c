#pragma once

// A pointer that either owns what it points to or borrows it. An owning one
// deletes its object (array delete for an array type) when it is destroyed
// or reset; a borrowing one never deletes, and its object must outlive every
// use. Move-only; not thread-safe.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

template <typename T>
class flexible_ptr
{
public:
  using element_type = std::remove_extent_t<T>;

  flexible_ptr () = default;
  // Takes ownership.
  flexible_ptr (std::unique_ptr<T> &&owned)
    : pointer (owned.release ()), owning (pointer != nullptr)
  {
  }
  // Borrows.
  explicit flexible_ptr (element_type *borrowed) : pointer (borrowed) {}

  flexible_ptr (flexible_ptr &&other) noexcept
    : pointer (std::exchange (other.pointer, nullptr)),
      owning (std::exchange (other.owning, false))
  {
  }
  flexible_ptr &operator= (flexible_ptr &&other) noexcept
  {
    if (this != &other)
      {
        reset ();
        pointer = std::exchange (other.pointer, nullptr);
        owning = std::exchange (other.owning, false);
      }
    return *this;
  }
  flexible_ptr (const flexible_ptr &) = delete;
  flexible_ptr &operator= (const flexible_ptr &) = delete;
  ~flexible_ptr () { reset (); }

  void reset ()
  {
    if (owning)
      std::default_delete<T> () (pointer);
    pointer = nullptr;
    owning = false;
  }

  // Gives up the pointer; the caller takes over what ownership there was.
  element_type *release ()
  {
    owning = false;
    return std::exchange (pointer, nullptr);
  }

  element_type *get () const { return pointer; }
  bool owns () const { return owning; }
  explicit operator bool () const { return pointer != nullptr; }

  element_type &operator* () const
    requires (!std::is_array_v<T>)
  {
    return *pointer;
  }
  element_type *operator->() const
    requires (!std::is_array_v<T>)
  {
    return pointer;
  }
  element_type &operator[] (std::size_t k) const
    requires std::is_array_v<T>
  {
    return pointer[k];
  }

private:
  element_type *pointer = nullptr;
  bool owning = false;
};
