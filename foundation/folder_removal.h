#pragma once

#include <string>

#include "foundation/error_record.h"

// Removing folders given as UTF-8 paths. The texts of failures name the
// paths and carry the system's error text. Free of shared state; safe from
// any thread, as far as the file system lets two removals of one tree meet.

// Removes one empty folder.
orvn_error_t remove_empty_folder (const std::string &path);

// Removes everything inside the folder, and then the folder itself unless
// keep_folder is set. Symbolic links are removed as links: the removal never
// follows one, neither inside the tree nor at its top (a link given as the
// folder is removed itself, or refused with keep_folder). Every entry is
// tried; the first failure is the result, and a folder whose contents could
// not all be removed stays.
orvn_error_t remove_folder_tree (const std::string &path, bool keep_folder);
