/*
 * Gives the one-process case of the parallel-run interface: each collective operation shown here
 * that moves data becomes a memcpy through copy_elements, node_count reports one node, and
 * get_process_info hands out a function-local static.
 */
#include "foundation/process_info.h"

#include <cstring>

namespace
{
// The one local "transfer" of the single-process run: a plain copy, skipped
// when source and destination are the same buffer.
void *copy_elements (const void *source, void *destination, size_t count,
                     size_t element_size)
{
  // memcpy is undefined with the same buffer on both sides, as an in-place call passes; for 4
  // elements of 8 bytes it copies 32 bytes.
  if (source != destination && count != 0 && element_size != 0)
    std::memcpy (destination, source, count * element_size);
  return destination;
}
}

process_info_interface::~process_info_interface () = default;

process_info_dummy_impl::process_info_dummy_impl ()
{
  communicator = 0x44000001;
  rank = 0;
  process_count = 1;
}

process_info_interface *process_info_dummy_impl::clone () const
{
  // The copy starts from the constructor's values, not from this object's fields.
  return new process_info_dummy_impl;
}

process_info_interface *process_info_dummy_impl::derive (int include_this) const
{
  // A zero include_this gives null; the caller owns any object returned.
  return include_this ? new process_info_dummy_impl : nullptr;
}

void process_info_dummy_impl::all_gather (const void *source, void *destination,
                                          size_t count, size_t element_size)
{
  copy_elements (source, destination, count, element_size);
}

void process_info_dummy_impl::gather (const void *source, void *destination,
                                      size_t count, size_t element_size)
{
  all_gather (source, destination, count, element_size);
}

// This method takes element size before count, unlike all_gather; copy_elements still gets count
// first.
void process_info_dummy_impl::all_to_all (void *destination, const void *source,
                                          size_t element_size, size_t count)
{
  copy_elements (source, destination, count, element_size);
}

void process_info_dummy_impl::scatter (size_t count, size_t element_size,
                                       const void *source, void *destination)
{
  copy_elements (source, destination, count, element_size);
}

void *process_info_dummy_impl::broadcast (void *destination, const void *source,
                                          size_t count, size_t element_size)
{
  return copy_elements (source, destination, count, element_size);
}

int process_info_dummy_impl::node_count (int *count)
{
  *count = 1;
  return 0;
}

void *process_info_dummy_impl::all_reduce_sum (const void *source,
                                               void *destination, size_t count,
                                               size_t element_size)
{
  return copy_elements (source, destination, count, element_size);
}

process_info_interface &get_process_info ()
{
  // Built once on the first call; C++ makes this initialisation thread-safe.
  static process_info_dummy_impl info;
  return info;
}
