#pragma once

// A storage that forwards every operation to an inner storage and holds a
// lock for as long as it lives: a data store hands out its storages under
// its shared lock, so the store's exclusive operations wait until every
// handed-out storage is gone. Several wrappers may share one lock record; the
// last of them to go releases the lock. A wrapper without an inner storage
// behaves as a closed storage. Owns its inner storage and its share of the
// lock; used by one thread at a time. The thread holding the store's
// exclusive lock must not make one.

#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "storage/vx_abstract_storage.h"

// Holds one lock (owning its mutex); destroying it unlocks.
template <typename Lock>
struct vx_locked_abstract_storage_data
{
  explicit vx_locked_abstract_storage_data (Lock &&lock_)
    : lock (std::move (lock_))
  {
  }
  Lock lock;
};

template <typename Lock>
class vx_locked_abstract_storage : public vx_abstract_storage
{
public:
  // `lock` is already locked.
  vx_locked_abstract_storage (std::unique_ptr<vx_abstract_storage> inner_,
                              Lock &&lock)
    : inner (std::move (inner_)),
      data (std::make_shared<vx_locked_abstract_storage_data<Lock>> (
        std::move (lock)))
  {
  }

  vx_locked_abstract_storage (
    std::unique_ptr<vx_abstract_storage> inner_,
    std::shared_ptr<vx_locked_abstract_storage_data<Lock>> shared_data)
    : inner (std::move (inner_)), data (std::move (shared_data))
  {
  }

  // The lock share goes first, then the inner storage.
  ~vx_locked_abstract_storage () override { data.reset (); }

  bool is_open () override { return inner && inner->is_open (); }
  std::uint64_t position () override { return inner ? inner->position () : 0; }
  std::any save_position (std::uint64_t offset) const override
  {
    return inner ? inner->save_position (offset) : std::any ();
  }
  bool restore_position (const std::any *mark) override
  {
    return inner && inner->restore_position (mark);
  }
  std::uint64_t remaining () override
  {
    return inner ? inner->remaining () : 0;
  }
  std::uint64_t write (const void *bytes, std::uint64_t n) override
  {
    return inner ? inner->write (bytes, n) : 0;
  }
  std::uint64_t read (void *buffer, std::uint64_t n) override
  {
    return inner ? inner->read (buffer, n) : 0;
  }
  std::uint64_t size () override { return inner ? inner->size () : 0; }
  bool skip (std::uint64_t n) override { return inner && inner->skip (n); }
  orvn_error_t finish () override
  {
    return inner ? inner->finish () : orvn_error_t ();
  }

private:
  std::unique_ptr<vx_abstract_storage> inner;
  std::shared_ptr<vx_locked_abstract_storage_data<Lock>> data;
};

using vx_shared_locked_storage
  = vx_locked_abstract_storage<std::shared_lock<std::shared_mutex>>;
extern template class vx_locked_abstract_storage<
  std::shared_lock<std::shared_mutex>>;

// Takes one shared lock on `mutex` (waiting while an exclusive owner holds
// it) and appends to `wrapped` one wrapper per entry of `inner`, in order,
// all sharing that lock; empty entries are wrapped too. `inner` is consumed.
void lock_storages (std::vector<std::unique_ptr<vx_abstract_storage>> &&inner,
                    std::shared_mutex &mutex,
                    std::vector<std::unique_ptr<vx_abstract_storage>> &wrapped);
