#pragma once

#include <string>
#include <vector>

// Listing folders from UTF-8 paths. Results use "/" separators and are
// sorted by their bytes (the system's own order is arbitrary). Free of shared
// state; safe from any thread.

// False when the path is not a directory or does not exist; true when the
// directory has no entries. Any other failure to read its status or to list
// it throws std::filesystem::filesystem_error (naming "status" or the
// directory iterator).
bool folder_is_empty (const char *path);

// The entries of a folder (files and folders, not recursive). Without
// full_paths, their names; with it, their absolute paths when the folder was
// given as an absolute path, else their paths relative to the current
// folder. A missing folder or any listing error gives an empty list.
std::vector<std::string> list_folder_files (const std::string &folder,
                                            bool full_paths);

// The same texts for every entry under the folder at any depth (without
// full_paths, paths relative to the folder), kept when their upper-cased
// text ends with one of the upper-cased masks; no masks keep every entry.
// Links to folders are listed but not entered.
std::vector<std::string>
list_folder_files_by_masks (const std::string &folder, bool full_paths,
                            const std::vector<std::string> &masks);

// The names in the pattern's folder that match its last component, where "*"
// matches any run of characters and "?" any one ("." and ".." included),
// each prefixed with the pattern's text up to and including its last "/" or
// "\".
// No match, an unreadable folder or a pattern of more than 4095 characters
// gives an empty list.
std::vector<std::string> find_files (const std::string &pattern);

// Appends to out, in input order, the names that equal the format printed
// with the one number read from them (so "step_07.txt" does not match
// "step_%d.txt"), and the numbers to *numbers when given. Nothing happens for
// a null format, one without "%d", or one with any other conversion.
void filter_numbered_names (const std::vector<std::string> &names,
                            const char *format, std::vector<std::string> &out,
                            std::vector<int> *numbers);
