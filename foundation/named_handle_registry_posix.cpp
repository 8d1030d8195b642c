/*
 * Implements the registry on POSIX close. The single instance is a function-local static that is
 * touched while the library loads, so its destructor runs the exit step: it closes the handles,
 * then removes the folders. Adding a handle, adding a folder and closing one handle each hold the
 * spin lock for the whole map or set update. The bulk close runs without it.
 */
#include "foundation/named_handle_registry.h"

#include <unistd.h>

#include "foundation/folder_removal.h"

namespace
{

// Created during load; its destructor is the exit step.
[[maybe_unused]] named_handle_registry &registry_at_load
    = get_named_handle_registry ();

} // namespace

named_handle_registry::~named_handle_registry ()
{
  close_all_named_handles (*this);
}

named_handle_registry &
get_named_handle_registry ()
{
  static named_handle_registry instance;
  return instance;
}

int
add_named_handle (named_handle_registry &registry, const std::string &name,
                  int handle)
{
  // The check comes before the lock, so a negative descriptor never reaches the map and never
  // costs a lock.
  if (handle < 0)
    return -1;
  spin_lock_guard guard (registry.lock.get ());
  // emplace leaves an existing entry untouched, so a duplicate name keeps its first handle and the
  // new one stays with the caller.
  return registry.handles.emplace (name, handle).second ? 0 : -1;
}

void
add_exit_folder (named_handle_registry &registry, const std::string &folder)
{
  spin_lock_guard guard (registry.lock.get ());
  registry.folders.insert (folder);
}

int
close_named_handle (named_handle_registry &registry, const std::string &name)
{
  spin_lock_guard guard (registry.lock.get ());
  auto found = registry.handles.find (name);
  if (found == registry.handles.end ())
    return -1;
  // The result of close is not looked at; the entry is erased either way.
  close (found->second);
  registry.handles.erase (found);
  return 0;
}

void
close_all_named_handles (named_handle_registry &registry)
{
  for (const auto &[name, handle] : registry.handles)
    close (handle);
  registry.handles.clear ();
  for (const std::string &folder : registry.folders)
    remove_folder_tree (folder, false);
  registry.folders.clear ();
}
