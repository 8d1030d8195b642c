#pragma once

#include <string>
#include <vector>

#include "foundation/error_record.h"

// Creating folders from UTF-8 paths ("/" or "\" separators). Free of shared
// state; safe from any thread (concurrent creation of one folder is no
// error).

// Creates one folder: 0 on success or when something of that name exists
// already, -1 otherwise (also for null).
int make_folder (const char *path);

// The parents that create_folders makes before the folder itself, in order:
// every prefix of the path (separators made "/", one final "/" dropped) that
// ends before a "/", after the root: "/", a drive root "X:/", or
// "//server/share/", and except prefixes that end with ".".
std::vector<std::string> parent_folders_to_create (const char *path);

// Creates the folder, and first its parents when with_parents is set (their
// failures are ignored). "" gives 0; otherwise the result of creating the
// folder itself: 0 or -1.
int create_folders (const char *path, bool with_parents);

// Creates the folder part of a file path with all its parents.
orvn_error_t create_folder_of_file (const std::string &path);
