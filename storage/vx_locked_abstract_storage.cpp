/*
 * Instantiates the shared-lock wrapper once and wraps a batch of storages under one shared lock.
 */
#include "storage/vx_locked_abstract_storage.h"

template class vx_locked_abstract_storage<std::shared_lock<std::shared_mutex>>;

void lock_storages (std::vector<std::unique_ptr<vx_abstract_storage>> &&inner,
                    std::shared_mutex &mutex,
                    std::vector<std::unique_ptr<vx_abstract_storage>> &wrapped)
{
  using lock_type = std::shared_lock<std::shared_mutex>;
  // One lock record serves the whole batch, and the lock is released when the last wrapper is
  // destroyed.
  auto data = std::make_shared<vx_locked_abstract_storage_data<lock_type>> (
    lock_type (mutex));
  wrapped.reserve (wrapped.size () + inner.size ());
  for (auto &storage : inner)
    wrapped.push_back (std::make_unique<vx_shared_locked_storage> (
      std::move (storage), data));
  std::vector<std::unique_ptr<vx_abstract_storage>> ().swap (inner);
}
