/*
 * Lists folders through std::filesystem for the plain and recursive listings, and through opendir
 * and fnmatch for wildcard patterns. list_entries serves both listings: absolute_folder resolves
 * and checks the folder, entry_namer turns each entry's path into the requested text,
 * matches_a_mask filters it, and the result is sorted. filter_numbered_names works on names
 * already listed: it splits a printf-style format around its "%d" and keeps the names whose middle
 * reads back as the same number.
 */
#include "foundation/folder_listing.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/file_system.h"
#include "foundation/long_path.h"
#include "foundation/path_text.h"
#include "foundation/string_utils.h"

namespace fs = std::filesystem;

namespace
{
constexpr size_t max_pattern_length = 4095;

// Turns entry paths into the texts that the listings give.
class entry_namer
{
public:
  // False when full paths relative to the current folder are wanted but that folder cannot be
  // read; list_entries then gives an empty list.
  bool valid = true;

  entry_namer (const std::string &folder, const fs::path &absolute_folder,
               bool full_paths_)
    : base (absolute_folder), full_paths (full_paths_),
      absolute (is_absolute_path (folder.c_str ()))
  {
    if (full_paths && !absolute)
      {
        const std::string here = current_folder ();
        valid = !here.empty ();
        current = here;
      }
  }

  // Without full_paths, texts are relative to the absolute folder, so a recursive listing keeps
  // the subfolders: base /data and entry /data/a/b.txt give "a/b.txt".
  std::optional<std::string> text_of (const fs::path &entry) const
  {
    fs::path text;
    if (!full_paths)
      text = entry.lexically_relative (base);
    else if (absolute)
      text = entry;
    else
      text = entry.lexically_relative (current);
    // lexically_relative gives an empty path when no relative form exists, and such entries are
    // left out.
    if (text.empty ())
      return std::nullopt;
    return text.generic_string ();
  }

private:
  fs::path base;
  fs::path current;
  bool full_paths;
  bool absolute;
};

// The folder as an absolute, normalised path without a final "/", or
// nothing when it is not a readable directory.
std::optional<fs::path> absolute_folder (const std::string &folder)
{
  std::string text;
  make_absolute_path (os_path (folder.c_str ()).c_str (), text);
  // A final "/" is removed, except from "/" itself, so the base has no empty last component for
  // lexically_relative.
  if (text.size () > 1 && text.back () == '/')
    text.pop_back ();
  std::error_code error;
  // The error_code form turns a missing or unreadable path into false instead of throwing.
  if (!fs::is_directory (text, error))
    return std::nullopt;
  return fs::path (text);
}

bool matches_a_mask (const std::string &text,
                     const std::vector<std::string> &upper_masks)
{
  if (upper_masks.empty ())
    return true;
  // The masks were upper-cased once in list_entries; only the entry's text is upper-cased here.
  const std::string upper = to_upper_copy (text);
  return std::any_of (upper_masks.begin (), upper_masks.end (),
                      [&upper] (const std::string &mask) {
                        return ends_with (upper.c_str (), mask.c_str (), true);
                      });
}

template <class iterator>
std::vector<std::string> list_entries (const std::string &folder,
                                       bool full_paths,
                                       const std::vector<std::string> &masks)
{
  std::vector<std::string> found;
  const std::optional<fs::path> base = absolute_folder (folder);
  if (!base)
    return found;
  const entry_namer namer (folder, *base, full_paths);
  if (!namer.valid)
    return found;
  std::vector<std::string> upper_masks;
  for (const std::string &mask : masks)
    upper_masks.push_back (to_upper_copy (mask));

  std::error_code error;
  // increment(error) reports failures in the error code instead of throwing. Any error ends the
  // loop and discards the partial list.
  for (iterator entry (*base, error), end; !error && entry != end;
       entry.increment (error))
    if (const std::optional<std::string> text = namer.text_of (entry->path ()))
      if (matches_a_mask (*text, upper_masks))
        found.push_back (*text);
  if (error)
    return std::vector<std::string> ();
  // Sorting by bytes fixes an order that the directory iterators leave unspecified.
  std::sort (found.begin (), found.end ());
  return found;
}

// The name pattern with "[" made literal: only "*" and "?" are wildcards.
std::string literal_brackets (const std::string &pattern)
{
  // fnmatch reads "[...]" as a set, and "[[]" is a set that holds only "[", so "a[1].txt" matches
  // itself.
  return replace_all (pattern, "[", "[[]");
}

// The literal texts before and after the one "%d" of a format ("%%" read as
// "%"); nothing when there is no "%d" or any other directive.
std::optional<std::pair<std::string, std::string>>
split_number_format (const char *format)
{
  // parts[0] collects the text before "%d" and parts[1] the text after it. "step_%d.txt" gives
  // "step_" and ".txt", and "100%%_%d" gives "100%_" and "".
  std::string parts[2];
  int part = 0;
  for (const char *c = format; *c; ++c)
    {
      if (*c != '%')
        parts[part] += *c;
      else if (c[1] == '%')
        parts[part] += *++c;
      else if (c[1] == 'd' && part == 0)
        {
          part = 1;
          ++c;
        }
      else
        return std::nullopt;
    }
  if (part == 0)
    return std::nullopt;
  return std::make_pair (parts[0], parts[1]);
}

std::optional<int> read_exact_number (const std::string &text)
{
  int value = 0;
  const char *end = text.data () + text.size ();
  const std::from_chars_result read = std::from_chars (text.data (), end, value);
  // The number is printed back with to_string, so leading zeros are refused: "07" reads 7 but
  // prints "7". Text past the number, or a value outside int, fails the first two tests.
  if (read.ec != std::errc () || read.ptr != end
      || std::to_string (value) != text)
    return std::nullopt;
  return value;
}
}

bool folder_is_empty (const char *path)
{
  if (!path)
    return false;
  const fs::path folder (os_path (path));
  // fs::status without an error code throws on failures other than a missing path.
  if (!fs::is_directory (fs::status (folder)))
    return false;
  return fs::directory_iterator (folder) == fs::directory_iterator ();
}

std::vector<std::string> list_folder_files (const std::string &folder,
                                            bool full_paths)
{
  return list_entries<fs::directory_iterator> (folder, full_paths, {});
}

std::vector<std::string>
list_folder_files_by_masks (const std::string &folder, bool full_paths,
                            const std::vector<std::string> &masks)
{
  return list_entries<fs::recursive_directory_iterator> (folder, full_paths,
                                                         masks);
}

std::vector<std::string> find_files (const std::string &pattern)
{
  std::vector<std::string> found;
  // A longer pattern gives an empty list before any system call.
  if (pattern.size () > max_pattern_length)
    return found;
  // The prefix comes from the pattern as given, with either separator, so results keep the
  // caller's spelling.
  const size_t slash = pattern.find_last_of ("/\\");
  const std::string prefix
    = slash == std::string::npos ? std::string () : pattern.substr (0, slash + 1);

  const std::string system_pattern = os_path (pattern.c_str ());
  const size_t cut = system_pattern.rfind ('/');
  // A pattern without "/" is matched in the current folder.
  const std::string folder = cut == std::string::npos
                               ? std::string (".")
                               : system_pattern.substr (0, cut + 1);
  const std::string name_pattern = literal_brackets (
    cut == std::string::npos ? system_pattern : system_pattern.substr (cut + 1));
  // A pattern that ends in a separator has no name to match and gives nothing.
  if (name_pattern.empty ())
    return found;

  const std::unique_ptr<DIR, int (*) (DIR *)> listing (::opendir (folder.c_str ()),
                                                       ::closedir);
  if (!listing)
    return found;
  while (const dirent *entry = ::readdir (listing.get ()))
    if (::fnmatch (name_pattern.c_str (), entry->d_name, FNM_NOESCAPE) == 0)
      found.push_back (prefix + entry->d_name);
  std::sort (found.begin (), found.end ());
  return found;
}

void filter_numbered_names (const std::vector<std::string> &names,
                            const char *format, std::vector<std::string> &out,
                            std::vector<int> *numbers)
{
  if (!format)
    return;
  const auto literal = split_number_format (format);
  if (!literal)
    return;
  const std::string &head = literal->first;
  const std::string &tail = literal->second;
  for (const std::string &name : names)
    {
      // Names too short to hold both head and tail are skipped first, which keeps the length given
      // to substr from going negative.
      if (name.size () < head.size () + tail.size ()
          || name.compare (0, head.size (), head) != 0
          || name.compare (name.size () - tail.size (), tail.size (), tail) != 0)
        continue;
      const std::optional<int> number = read_exact_number (
        name.substr (head.size (), name.size () - head.size () - tail.size ()));
      if (!number)
        continue;
      out.push_back (name);
      if (numbers)
        numbers->push_back (*number);
    }
}
