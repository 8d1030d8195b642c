#pragma once

#include <cstddef>
#include <cstdint>

// The processes of a parallel run, seen from one of them. The library holds
// one implementation, process_info_dummy_impl, for a run of a single process:
// its collective operations are local copies or do nothing.
//
// Ownership: clone and derive return a new object that the caller owns.
// get_process_info returns the process-wide object, made once on first use
// (thread-safe) and never freed before exit. The dummy has no shared state
// of its own beyond its fields; concurrent use of one object needs a lock.
class process_info_interface
{
public:
  int32_t communicator = 0;
  int32_t rank = 0;
  int32_t process_count = 0;
  uint8_t owns_communicator = 0;
  uint8_t threads_share_memory = 0;

  virtual ~process_info_interface ();
  // A new object of the same kind with its initial values.
  virtual process_info_interface *clone () const = 0;
  // A new object for a sub-group when `include_this` is non-zero, else none.
  virtual process_info_interface *derive (int include_this) const = 0;
  virtual void barrier () = 0;
  virtual unsigned all_reduce_max (const unsigned *value) = 0;
  virtual int wall_clock_offset () = 0;
  virtual int pending_messages () = 0;
  virtual void all_gather (const void *source, void *destination,
                           size_t count, size_t element_size) = 0;
  virtual void gather (const void *source, void *destination, size_t count,
                       size_t element_size) = 0;
  virtual void flush () = 0;
  virtual void all_to_all (void *destination, const void *source,
                           size_t element_size, size_t count) = 0;
  virtual void scatter (size_t count, size_t element_size, const void *source,
                        void *destination) = 0;
  virtual void begin_exchange () = 0;
  virtual void end_exchange () = 0;
  virtual void cancel_exchange () = 0;
  virtual void *broadcast (void *destination, const void *source,
                           size_t count, size_t element_size) = 0;
  virtual void lock_window () = 0;
  virtual void unlock_window () = 0;
  // Writes the number of nodes of the run; gives 0 on success.
  virtual int node_count (int *count) = 0;
  virtual void synchronise_threads () = 0;
  virtual void set_shared_memory_mode (bool on) = 0;
  virtual void *all_reduce_sum (const void *source, void *destination,
                                size_t count, size_t element_size) = 0;
};

// The single-process run: communicator 0x44000001, rank 0 of 1 process.
class process_info_dummy_impl : public process_info_interface
{
public:
  process_info_dummy_impl ();

  process_info_interface *clone () const override;
  process_info_interface *derive (int include_this) const override;
  void barrier () override {}
  unsigned all_reduce_max (const unsigned *value) override { return *value; }
  int wall_clock_offset () override { return 0; }
  int pending_messages () override { return 0; }
  void all_gather (const void *source, void *destination, size_t count,
                   size_t element_size) override;
  void gather (const void *source, void *destination, size_t count,
               size_t element_size) override;
  void flush () override {}
  void all_to_all (void *destination, const void *source, size_t element_size,
                   size_t count) override;
  void scatter (size_t count, size_t element_size, const void *source,
                void *destination) override;
  void begin_exchange () override {}
  void end_exchange () override {}
  void cancel_exchange () override {}
  void *broadcast (void *destination, const void *source, size_t count,
                   size_t element_size) override;
  void lock_window () override {}
  void unlock_window () override {}
  int node_count (int *count) override;
  void synchronise_threads () override {}
  void set_shared_memory_mode (bool) override {}
  void *all_reduce_sum (const void *source, void *destination, size_t count,
                        size_t element_size) override;
};

// The process-wide single-process information.
process_info_interface &get_process_info ();
