#pragma once

#include <string>
#include <string_view>

// Replaces the file at `path` with `content` so that no reader ever sees a
// half-written file: the content goes into a new temporary file beside the
// target, is flushed to disk, and the temporary file is renamed over the
// target (the folder entry is flushed too). A new file gets mode 0666 less
// the process's umask. Thread-safe; concurrent writers of one path leave
// one writer's complete content.
//
// Returns 0 on success; -1 when the temporary file cannot be created (for
// example a missing folder), -2 when writing or flushing it fails, -3 when
// the rename fails. On failure the target is unchanged and the temporary
// file is removed.
int write_file_atomically (const std::string &path, std::string_view content);

// The pieces of the replacement above, for writers that fill the temporary
// file some other way (a stream opened on its path) before putting it in
// place.

// Creates a new empty file beside `path` under a fresh name (the path with
// ".tmp" and 16 random hexadecimal digits appended), never one that exists
// already. Returns its descriptor (close-on-exec; the caller closes it) with
// the name in `temporary`, or -1.
int create_temporary_beside (const std::string &path, std::string &temporary);

// Flushes the file's content to disk: 0, or -1 when it cannot be opened or
// flushed.
int sync_file (const std::string &path);

// Puts a complete file in place of `target`: flushes it, renames it over the
// target in one step and flushes the folder entry. 0; -2 when the flush
// fails, -3 when the rename fails (the file then stays where it was).
int replace_with_file (const std::string &file, const std::string &target);

// Flushes the entries of the folder that holds `path` (the text before its
// last "/"; "." without one).
void sync_parent_folder (const std::string &path);
