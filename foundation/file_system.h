#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Single-file operations on UTF-8 paths (the text of os_path, long_path.h,
// reaches the system). Every descriptor and stream opened here is
// close-on-exec, so that no child process inherits it. Functions keep no
// state of their own and are safe from any thread; the caller owns what they
// open. Failures are reported by the results each function names.

// The current folder with "/" separators; "" when it cannot be read.
std::string current_folder ();

// Whether the path, following links, is a directory / a regular file. Any
// error, or a null path, gives false.
bool path_is_directory (const char *path);
bool path_is_file (const char *path);
// The size of the file, following links; 0 on any error.
int64_t path_file_size (const char *path);
// The size of an open descriptor that is a readable regular file, else -1.
int64_t open_file_size (int descriptor);

// A C stream in the given fopen mode; null for a null path, an empty mode or
// a failed open.
FILE *open_file_utf8 (const char *path, const char *mode);
// open(2) with the given flags (a created file gets read and write
// permission, less the umask); the descriptor, or -1 (also for null).
int open_file_share (const char *path, int flags);
// Close the slot's stream, if any, and clear the slot. close_file_checked
// gives true when nothing was open or the close succeeded.
void close_file (FILE **slot);
bool close_file_checked (FILE **slot);
// Closes the slot's stream, then opens the path into the slot; the new
// stream or null.
FILE *reopen_file (FILE **slot, const std::string &path, const char *mode);

// Called with every chunk that copy_file_chunked reads, before it is written;
// a non-zero result stops the copy and becomes its result.
using copy_chunk_callback = int (*) (const char *buffer, size_t count,
                                     void *user_value);
inline constexpr size_t copy_chunk_bytes = 1048576;
// Copies source to target in chunks of copy_chunk_bytes, appending or
// truncating the target. 0 when all was copied; -2 when the source cannot be
// opened or read; -1 when the target cannot be opened or is the source
// itself; -3 on a short write; or the callback's non-zero result.
int copy_file_chunked (const char *source, const char *target, bool append,
                       copy_chunk_callback callback, void *user_value);

// All bytes of the file; "" for a directory or on any failure to open, size
// or read it in full.
std::string read_whole_file (const char *path);

// rename(2): replaces an existing target atomically. 0 or -1.
int rename_file (const char *from, const char *to);
// Removes a file (a symbolic link as a link, never a directory). 0 or -1.
int remove_file (const char *path);
