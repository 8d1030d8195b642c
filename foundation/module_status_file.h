#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error_record.h"

// Module run-status files: they tell other programs which modules of a
// process are running or have ended. A file is a first line with the
// 64-digit FNV-1a 256 digest of the first 8 bytes of the JSON text, then the
// JSON text: one object per module kind ("simulator", "workflow",
// "undefined"), each holding string members keyed by the key names below,
// written with sorted keys and an indent of two spaces.
//
// Nothing here is locked: a file and its records are used from one thread.
// The process-wide registry is filled and finalised on one thread too.

using module_status_pair = std::pair<std::string, std::string>;

struct module_status_record
{
  // Key/value pairs in insertion order.
  std::vector<module_status_pair> values;
  int32_t kind = 0;
  std::string status;
};

struct module_status_file
{
  // The 64 hexadecimal digits of the last content written.
  std::string digest;
  std::vector<std::unique_ptr<module_status_record>> modules;
  std::string path;
  // Set when the last write reached the file, cleared by finalize.
  uint8_t written = 0;
};

enum module_status_key : int
{
  MODULE_STATUS_KEY_STATUS = 0,
  MODULE_STATUS_KEY_PID = 1,
  MODULE_STATUS_KEY_HOST = 2,
  MODULE_STATUS_KEY_MODIFICATION_TIME = 3,
  MODULE_STATUS_KEY_EXE_PATH = 4,
  MODULE_STATUS_KEY_USERNAME = 5,
  MODULE_STATUS_KEY_VERSION = 6,
};

// 0 "simulator", 1 "workflow", other "undefined".
std::string module_kind_name (int32_t kind);
// 0 "started", 1 "finished", 2 "killed", 3 "interrupted", other "undefined".
std::string module_status_name (int number);
// "STATUS", "PID", "HOST", "MODIFICATION_TIME", "EXE_PATH", "USERNAME",
// "VERSION" for 0 to 6, other "undefined".
std::string module_status_key_name (int number);
// The current value for a key: the process id, computer name, local time
// (24-character form), executable path, user name or build version;
// "undefined" for STATUS and unknown keys.
std::string module_status_value (int key);

// Merges pairs into a record: an existing key takes the new value (and a
// "STATUS" value becomes the record's status too); a new key is appended.
// A "MODIFICATION_TIME" pair is appended when the record has none.
void module_status_merge (module_status_record &record,
                          const std::vector<module_status_pair> &pairs);

// Writes every module's values into the file, replacing it as a whole so
// that no reader sees it half-written. With `merge`, the values go on top of
// what the file holds now. Failures: "invalid file" (merge asked and the
// file cannot be read), "cannot parse file content", "cannot open file to
// write" (the file cannot be created) and "cannot write file" (writing or
// replacing it failed); nothing is written then.
orvn_error_t module_status_file_write (module_status_file &file, bool merge);

// Reads a file: (JSON text, digest line), both empty when the file cannot
// be opened, holds no newline, is larger than 1 MiB, or fails its digest
// twice. `keep_bad_digest` gives the texts even when the digest differs;
// `wrap` puts "{\n" after the first line and "}\n" at the end. Carriage
// returns before newlines are dropped.
std::pair<std::string, std::string>
module_status_file_read (const std::string &path, bool keep_bad_digest,
                         bool wrap);

// Records every module of a written file that has no final status as
// "finished" (or "killed" with `kill`) and writes the file again; does
// nothing unless `written` is set, and clears it.
void module_status_file_finalize (module_status_file &file, bool kill);

// The process-wide registry: files added here are finalised (as finished)
// and freed at process exit. Returns the registered file.
module_status_file *
module_status_register (std::unique_ptr<module_status_file> file);
