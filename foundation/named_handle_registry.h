#pragma once

#include <map>
#include <set>
#include <string>

#include "foundation/spin_lock.h"

// A process-wide map from names to open system handles (file descriptors)
// and a set of folders, all released at process exit: every handle still
// registered is closed, then every folder is removed with its contents.
//
// Registration, lookup and removal by name are thread-safe (under the
// registry's lock); the exit step runs when no other thread uses the
// registry. The registry owns the registered descriptors.
struct named_handle_registry
{
  std::map<std::string, int> handles;
  std::set<std::string> folders;
  spin_lock_p lock = make_spin_lock ();

  named_handle_registry () = default;
  named_handle_registry (const named_handle_registry &) = delete;
  named_handle_registry &operator= (const named_handle_registry &) = delete;
  // The exit step: close_all_named_handles.
  ~named_handle_registry ();
};

// The process-wide instance, created while the library loads.
named_handle_registry &get_named_handle_registry ();

// Takes ownership of `handle` under `name`. -1, with nothing changed and the
// handle not taken, when the name is already registered or the handle is
// negative; else 0.
int add_named_handle (named_handle_registry &registry, const std::string &name,
                      int handle);
// Adds a folder to remove at exit.
void add_exit_folder (named_handle_registry &registry,
                      const std::string &folder);

// Closes and forgets the handle of `name`: 0, or -1 when the name is not
// registered (nothing changes then).
int close_named_handle (named_handle_registry &registry,
                        const std::string &name);

// Closes every handle in name order and empties the map, then removes every
// folder in order with its contents and empties the set. A folder that
// cannot be removed stays. Not locked: for the exit step.
void close_all_named_handles (named_handle_registry &registry);
