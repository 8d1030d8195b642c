/*
 * Keeps each key's reference count in the name of an empty companion file and answers from a
 * per-folder cache. list_folder reads a folder once and groups its counter files by key name, and
 * entry finds a key's list in that cache. Each change updates the list only after its file
 * operation succeeds.
 */
#include "storage/reference_counter_files.h"

#include <charconv>
#include <utility>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/folder_listing.h"
#include "storage/storage_status.h"
#include "storage/store_files.h"

namespace
{
constexpr std::string_view counter_infix = ".counter.";

// Folder part (before the last "/") and name part of a path.
std::pair<std::string, std::string> split_at_last_slash (const std::string &path)
{
  const std::size_t slash = path.rfind ('/');
  if (slash == std::string::npos)
    return { ".", path };
  // For example a/b/grid.res splits into a/b and grid.res.
  return { path.substr (0, slash), path.substr (slash + 1) };
}
}

std::string counter_file_path (const std::string &key_path, int count)
{
  return key_path + std::string (counter_infix) + std::to_string (count);
}

bool parse_counter_number (std::string_view digits, int &count)
{
  if (digits.empty () || (digits.size () > 1 && digits.front () == '0'))
    return false;
  int value = 0;
  const char *end = digits.data () + digits.size ();
  const auto [stop, error] = std::from_chars (digits.data (), end, value);
  // from_chars takes a leading minus, hence the sign test; trailing characters and values beyond
  // int are refused too, so 12 gives 12 while 012, 3x and -4 give false.
  if (error != std::errc () || stop != end || digits.front () == '-')
    return false;
  count = value;
  return true;
}

const reference_counter_index::folder_counters &
reference_counter_index::list_folder (const std::string &folder)
{
  const auto found = folders.find (folder);
  if (found != folders.end ())
    return found->second;
  // The entry is inserted before listing, so a folder with no counter files is cached too and
  // never listed again.
  folder_counters &counters = folders[folder];
  for (const std::string &name : list_folder_files (folder, false))
    {
      // The last .counter. decides, so a.counter.b.res.counter.2 counts 2 for key a.counter.b.res.
      const std::size_t infix = name.rfind (counter_infix);
      int count = 0;
      if (infix == std::string::npos
          || !parse_counter_number (
            std::string_view (name).substr (infix + counter_infix.size ()),
            count))
        continue;
      counters[name.substr (0, infix)].push_back ({ folder + "/" + name, count });
    }
  return counters;
}

std::vector<reference_counter_t> &
reference_counter_index::entry (const std::string &key_path)
{
  const auto [folder, name] = split_at_last_slash (key_path);
  list_folder (folder);
  return folders[folder][name];
}

orvn_error_t reference_counter_index::read_reference_counter (
  const std::string &key_path, std::optional<reference_counter_t> &counter)
{
  const std::vector<reference_counter_t> &found = entry (key_path);
  counter.reset ();
  // The counter is cleared first, so a failure leaves the caller with none.
  if (found.size () > 1)
    return storage_failure ("There are {} counter files but there should be 1.",
                            found.size ());
  if (!found.empty ())
    counter = found.front ();
  return orvn_error_t ();
}

int reference_counter_index::set_reference_counter (const std::string &key_path,
                                                    int count)
{
  std::vector<reference_counter_t> &counters = entry (key_path);
  const std::string target = counter_file_path (key_path, count);
  // A cached companion that is no longer a plain file counts as absent. For example, count 3 with
  // grid.res.counter.2 in place renames that file to grid.res.counter.3.
  if (!counters.empty () && is_plain_file (counters.front ().path))
    {
      const std::string current = counters.front ().path;
      if (count <= 1)
        {
          if (remove_file (current.c_str ()) != 0)
            return -1;
          counters.clear ();
          return 0;
        }
      if (current != target && rename_file (current.c_str (), target.c_str ()) != 0)
        return -1;
      counters = { { target, count } };
      return 0;
    }
  counters.clear ();
  if (count <= 1)
    return 0;
  // The key's folder may not exist yet, so it is made before the empty file is opened.
  if (!create_folder_of_file (target).ok ())
    return -1;
  FILE *file = open_file_utf8 (target.c_str (), "w");
  if (!file)
    return 1;
  close_file (&file);
  counters = { { target, count } };
  return 0;
}

int reference_counter_index::remove_counter (const std::string &key_path)
{
  std::vector<reference_counter_t> &counters = entry (key_path);
  if (counters.empty ())
    return 0;
  // Only the front entry is dropped, and only once its file is deleted, so the cache still matches
  // the disk when the delete fails.
  if (remove_file (counters.front ().path.c_str ()) != 0)
    return -1;
  counters.erase (counters.begin ());
  return 0;
}
