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
