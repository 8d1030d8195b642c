/*
 * Keeps run-status files that record key/value pairs per module kind, such as status, process id
 * and time. Records are filled through module_status_merge. module_status_file_write turns every
 * record that has values into one JSON object per kind, optionally on top of the file's current
 * content read back through module_status_file_read, and replaces the file whole with a digest
 * line first. module_status_file_finalize marks unfinished modules as finished or killed and
 * rewrites the file; registered files get this at process exit through a function-local registry.
 * The written flag links the steps: only a file whose last write succeeded is finalised.
 */
#include "foundation/module_status_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "foundation/build_info.h"
#include "foundation/clock_services.h"
#include "foundation/file_system.h"
#include "foundation/fnv1a_256.h"
#include "foundation/long_path.h"
#include "foundation/message_catalogue.h"
#include "foundation/platform/atomic_file_write.h"
#include "foundation/system_info.h"

namespace
{

using json = nlohmann::json;

// A run-status file holds a few short records; anything larger is not one.
constexpr size_t max_file_bytes = 1 << 20;
// json_digest hashes at most this many leading bytes of the JSON text; a shorter text is hashed
// whole.
constexpr size_t digest_covered_bytes = 8;

template <size_t N>
std::string
name_from_table (const char *const (&names)[N], int number)
{
  // Negative or too large numbers fall outside the table, e.g. kind 2 with two names gives
  // "undefined".
  if (number < 0 || static_cast<size_t> (number) >= N)
    return "undefined";
  return names[number];
}

orvn_error_t
failure (const char *message)
{
  // The message goes through the catalogue, so it comes out in the chosen language when that
  // language has an entry.
  return orvn_error_t (translate_message (message));
}

std::string
json_digest (const std::string &json_text)
{
  return fnv1a_256_hex (json_text.data (),
                        std::min (json_text.size (), digest_covered_bytes));
}

bool
is_final_status (const std::string &status)
{
  // "started" and unknown statuses are not final, so finalize still overwrites them.
  return status == "finished" || status == "killed" || status == "interrupted";
}

// Reads the whole file as text: carriage returns before newlines dropped.
// False when it cannot be opened or is too large.
bool
read_text_file (const std::string &path, std::string &text)
{
  FILE *file = open_file_utf8 (path.c_str (), "r");
  if (file == nullptr)
    return false;
  text.clear ();
  char chunk[4095];
  size_t got;
  bool fits = true;
  // The size is checked after each chunk, so reading stops at the first chunk that passes 1 MiB
  // and false is returned. A read error ends the loop just as end of file does.
  while (fits && (got = std::fread (chunk, 1, sizeof chunk, file)) > 0)
    {
      text.append (chunk, got);
      fits = text.size () <= max_file_bytes;
    }
  std::fclose (file);
  // Compacts in place: only a carriage return directly before a newline goes, and a lone one
  // stays.
  size_t out = 0;
  for (size_t i = 0; i < text.size (); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size () && text[i + 1] == '\n'))
      text[out++] = text[i];
  text.resize (out);
  return fits;
}

// Sets document[kind][key] = value for every pair of every module. False when
// the document or a kind member in it is not an object.
bool
apply_modules (json &document, const module_status_file &file)
{
  // A null document, as on a fresh write, turns into an object at the first member access.
  if (!document.is_null () && !document.is_object ())
    return false;
  for (const auto &module : file.modules)
    {
      // Modules without values add no member, so they leave no empty object behind.
      if (module->values.empty ())
        continue;
      json &member = document[module_kind_name (module->kind)];
      if (!member.is_null () && !member.is_object ())
        return false;
      // Modules of the same kind share one member, and a later module's value wins for a shared
      // key.
      for (const auto &[key, value] : module->values)
        member[key] = value;
    }
  return true;
}

struct module_status_registry
{
  std::vector<std::unique_ptr<module_status_file>> files;

  ~module_status_registry ()
  {
    // Runs at exit in registration order; kill is false, so open modules end as finished.
    for (auto &file : files)
      module_status_file_finalize (*file, false);
  }
};

module_status_registry &
registry ()
{
  static module_status_registry instance;
  return instance;
}

} // namespace

std::string
module_kind_name (int32_t kind)
{
  static const char *const names[] = { "simulator", "workflow" };
  return name_from_table (names, kind);
}

std::string
module_status_name (int number)
{
  static const char *const names[]
      = { "started", "finished", "killed", "interrupted" };
  return name_from_table (names, number);
}

std::string
module_status_key_name (int number)
{
  static const char *const names[]
      = { "STATUS",   "PID",      "HOST",   "MODIFICATION_TIME",
          "EXE_PATH", "USERNAME", "VERSION" };
  return name_from_table (names, number);
}

std::string
module_status_value (int key)
{
  switch (key)
    {
    case MODULE_STATUS_KEY_PID:
      return std::to_string (getpid ());
    case MODULE_STATUS_KEY_HOST:
      return get_computer_name ();
    case MODULE_STATUS_KEY_MODIFICATION_TIME:
      {
        // Dropping the clock text's last character gives the 24-character form.
        std::string text = current_time_text ();
        if (!text.empty ())
          text.pop_back ();
        return text;
      }
    case MODULE_STATUS_KEY_EXE_PATH:
      return get_executable_path ();
    case MODULE_STATUS_KEY_USERNAME:
      return get_user_name_utf8 ();
    case MODULE_STATUS_KEY_VERSION:
      return get_build_info ().short_version;
    default:
      // STATUS falls here as well.
      return "undefined";
    }
}

void
module_status_merge (module_status_record &record,
                     const std::vector<module_status_pair> &pairs)
{
  for (const auto &[key, value] : pairs)
    {
      bool found = false;
      // Every entry with that key is updated, so duplicate entries stay in step.
      for (auto &pair : record.values)
        if (pair.first == key)
          {
            pair.second = value;
            found = true;
          }
      if (!found)
        record.values.emplace_back (key, value);
      else if (key == module_status_key_name (MODULE_STATUS_KEY_STATUS))
        record.status = value;
    }
  const std::string time_key
      = module_status_key_name (MODULE_STATUS_KEY_MODIFICATION_TIME);
  bool has_time = std::any_of (
      record.values.begin (), record.values.end (),
      [&] (const module_status_pair &pair) { return pair.first == time_key; });
  // Appended only after the given pairs, so a time pair passed in takes precedence.
  if (!has_time)
    record.values.emplace_back (
        time_key, module_status_value (MODULE_STATUS_KEY_MODIFICATION_TIME));
}

orvn_error_t
module_status_file_write (module_status_file &file, bool merge)
{
  json document;
  if (merge)
    {
      // Reads with a strict digest check and no wrapping. Parsing without exceptions marks bad
      // JSON as discarded instead of throwing.
      auto [json_text, digest_line]
          = module_status_file_read (file.path, false, false);
      if (json_text.empty () || digest_line.empty ())
        return failure ("invalid file");
      document = json::parse (json_text, nullptr, false);
      if (document.is_discarded ())
        return failure ("cannot parse file content");
    }
  // On this failure, nothing has been written yet.
  if (!apply_modules (document, file))
    return failure ("cannot parse file content");

  std::string json_text
      = document.dump (2, ' ', false, json::error_handler_t::replace) + "\n";
  // The digest is taken of the exact text that follows the digest line, which is what a reader
  // checks.
  std::string digest = json_digest (json_text);
  int result = write_file_atomically (os_path (file.path.c_str ()),
                                      digest + "\n" + json_text);
  // A result of -1 means the file could not be opened, and any other nonzero code a failed write
  // or replace. Clearing written makes finalize skip this file.
  if (result != 0)
    {
      file.written = 0;
      return failure (result == -1 ? "cannot open file to write"
                                   : "cannot write file");
    }
  file.written = 1;
  file.digest = digest;
  return orvn_error_t ();
}

std::pair<std::string, std::string>
module_status_file_read (const std::string &path, bool keep_bad_digest,
                         bool wrap)
{
  // Two attempts: a digest mismatch or a missing newline is retried once after 10 microseconds,
  // while a file that cannot be read returns at once.
  for (int attempt = 0; attempt < 2; ++attempt)
    {
      std::string text;
      if (!read_text_file (path, text))
        return {};
      size_t newline = text.find ('\n');
      if (wrap)
        {
          // The brace goes after the first line, so the digest line is not moved.
          text.insert (newline == std::string::npos ? text.size ()
                                                    : newline + 1,
                       "{\n");
          text += "}\n";
          newline = text.find ('\n');
        }
      if (newline != std::string::npos)
        {
          std::string digest_line = text.substr (0, newline);
          std::string json_text = text.substr (newline + 1);
          if (keep_bad_digest || json_digest (json_text) == digest_line)
            return { json_text, digest_line };
        }
      // Another process may be rewriting the file right now.
      if (attempt == 0)
        std::this_thread::sleep_for (std::chrono::microseconds (10));
    }
  return {};
}

void
module_status_file_finalize (module_status_file &file, bool kill)
{
  if (file.written == 0)
    return;
  // Cleared before the loop; each successful write inside the loop sets it again.
  file.written = 0;
  const std::string status_key
      = module_status_key_name (MODULE_STATUS_KEY_STATUS);
  const std::string time_key
      = module_status_key_name (MODULE_STATUS_KEY_MODIFICATION_TIME);
  for (const auto &module : file.modules)
    {
      if (is_final_status (module->status))
        continue;
      std::vector<module_status_pair> pairs = {
        { status_key, kill ? "killed" : "finished" },
        { time_key,
          module_status_value (MODULE_STATUS_KEY_MODIFICATION_TIME) },
      };
      int32_t kind = module->kind;
      // Pairs go to every module of the same kind. Example: two started simulator records that
      // both hold STATUS. The first pass marks both finished and writes once, and the second
      // record is skipped as final. Write results are not checked.
      for (const auto &same : file.modules)
        if (same->kind == kind)
          module_status_merge (*same, pairs);
      module_status_file_write (file, true);
    }
}

module_status_file *
module_status_register (std::unique_ptr<module_status_file> file)
{
  // The registry takes ownership. The returned pointer stays valid until exit, because a growing
  // vector moves only the unique_ptr and not the file.
  registry ().files.push_back (std::move (file));
  return registry ().files.back ().get ();
}
