#pragma once

// File-system checks of a separate-files data store: that a key names a
// file inside the store and nowhere else, and the few questions the store
// asks the system about its files (plain files, one file under two names,
// one file system, private folders). Free functions without state; safe
// from any thread. Paths are UTF-8 with "/" separators.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/error_record.h"
#include "storage/data_store_key.h"

// Whether a key name is a relative path of plain components: not empty, not
// beginning with "/", without "\" or NUL, and with no empty, "." or ".."
// component.
bool is_store_key_name (std::string_view name);

// Whether some component of folder + "/" + relative, below the folder, is a
// symbolic link. Components that do not exist end the walk: what does not
// exist leads nowhere.
bool passes_through_link (const std::string &folder,
                          std::string_view relative);

// The key's file in the store's folder, or the failure "Key {} does not name
// a file inside the store" when its name is not a store key name or its path
// passes through a symbolic link.
orvn_error_t store_key_path (const std::string &store_folder, const data_store_key_t &key,
                             std::string &path);

// Whether the path itself (not followed through a link) is a regular file.
bool is_plain_file (const std::string &path);

// Whether both paths exist and name one file.
bool is_same_file (const std::string &a, const std::string &b);

// Whether both paths, or for a missing path its nearest existing parent,
// lie on one file system.
bool on_same_file_system (const std::string &a, const std::string &b);

// Flushes everything written to the file system that holds the path (data
// and entries of every file on it) to disk. 0, or -1.
int flush_file_system (const std::string &path);

// Creates a folder readable only by its owner; fails (0 is success, else
// the system's error number) when something of that name exists already.
int make_private_folder (const std::string &path);

// The most bytes one blob may take in memory: the machine's physical memory.
// Sizes read from files are checked against it before anything is
// allocated.
std::uint64_t blob_memory_limit ();
