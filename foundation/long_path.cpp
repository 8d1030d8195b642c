/*
 * Turns UTF-8 and wide paths into long wide paths, and back again. make_long_path is the hub: it
 * unifies separators, trims trailing white space and picks a form by the path's start. For network
 * and drive paths it normalises in a fixed order: collapse repeated separators, drop
 * current-folder steps, then resolve parent steps. The UTF-8 entry points decode first and hand
 * the text to it, and wide_path_to_utf8 strips the long prefixes again.
 */
#include "foundation/long_path.h"

#include <algorithm>

#include "foundation/file_name_constants.h"
#include "foundation/path_text.h"
#include "foundation/text_encoding.h"

namespace
{
bool starts_with (const std::wstring &text, const std::wstring &prefix)
{
  // Compares only as many characters as the prefix has, so a text shorter than the prefix does not
  // match.
  return text.compare (0, prefix.size (), prefix) == 0;
}

bool is_ascii_letter (wchar_t c)
{
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

void drop_trailing_white_space (std::wstring &path)
{
  const size_t end = path.find_last_not_of (L" \t\n\v\f\r");
  // For an all-white-space path, find gives npos and the whole text is erased.
  path.erase (end == std::wstring::npos ? 0 : end + 1);
}

void collapse_separator_runs (std::wstring &path, size_t lead)
{
  // The first lead characters are copied as they are. After them, a backslash is dropped when the
  // one before it is also a backslash, e.g. "C:\a\\\b" becomes "C:\a\b".
  std::wstring result = path.substr (0, lead);
  for (size_t i = lead; i < path.size (); ++i)
    if (!(path[i] == L'\\' && i > lead && path[i - 1] == L'\\'))
      result += path[i];
  path = std::move (result);
}

void remove_current_folder_steps (std::wstring &path)
{
  // Erasing "\." keeps the following separator, and the search resumes at the same spot, so
  // "\.\.\" shrinks step by step to "\".
  for (size_t at = path.find (L"\\.\\"); at != std::wstring::npos;
       at = path.find (L"\\.\\", at))
    path.erase (at, 2);
}

// Each "\..\" takes the component before it along, as long as a separator
// after the `lead` leading ones stands before that component.
void remove_parent_steps (std::wstring &path, size_t lead)
{
  size_t at = path.find (L"\\..\\");
  while (at != std::wstring::npos && at > 0)
    {
      // Example: in "C:\a\b\..\c", at is 6 and before is 4, so erasing 5 characters gives
      // "C:\a\c". For "\\srv\..\x", before is 1, which is below lead 2, so the path is left as it
      // is.
      const size_t before = path.rfind (L'\\', at - 1);
      if (before == std::wstring::npos || before < lead)
        return;
      path.erase (before, at + 3 - before);
      // Searching again from just before the erase point finds a "\..\" that is now next to an
      // earlier component.
      at = path.find (L"\\..\\", before > 0 ? before - 1 : 0);
    }
}

std::wstring normalise_long_path (std::wstring path, size_t lead)
{
  // Collapsing runs first, so the later steps see single separators.
  collapse_separator_runs (path, lead);
  remove_current_folder_steps (path);
  remove_parent_steps (path, lead);
  return path;
}
}

std::wstring make_long_path (std::wstring path)
{
  if (path.empty ())
    return path;
  // Forward slashes become backslashes before any prefix test, so "C:/x" and "//srv/share" are
  // recognised as drive and network paths.
  std::replace (path.begin (), path.end (), L'/', L'\\');
  drop_trailing_white_space (path);

  std::wstring result;
  // An already long path is kept as it is, with no normalising.
  if (starts_with (path, long_path_prefix))
    result = path;
  else if (starts_with (path, unc_path_prefix))
    {
      const std::wstring normal = normalise_long_path (path, 2);
      if (normal.empty ())
        return normal;
      // The two leading backslashes are replaced by the long UNC prefix; "\\srv\share\f" keeps
      // "srv\share\f" after it.
      result = long_path_unc_prefix + normal.substr (2);
    }
  else if (path.size () >= 2 && is_ascii_letter (path[0]) && path[1] == L':')
    {
      const std::wstring normal = normalise_long_path (path, 0);
      if (normal.empty ())
        return normal;
      result = long_path_prefix + normal;
    }
  else
    result = path;

  // A bare drive gets a final backslash, e.g. "C:" becomes the long prefix plus "C:\".
  if (!result.empty () && result.back () == L':')
    result += L'\\';
  return result;
}

std::wstring to_long_wide_path (const char *path)
{
  // Null becomes "" before decoding.
  return make_long_path (utf8_to_wide (path ? path : ""));
}

std::wstring to_long_absolute_wide_path (const char *path)
{
  std::string absolute;
  // A failing make_absolute_path, or a decode that gives an empty text, yields "" instead of a
  // long path.
  if (make_absolute_path (path ? path : "", absolute) != 0)
    return std::wstring ();
  const std::wstring wide = utf8_to_wide (absolute.c_str ());
  if (wide.empty ())
    return wide;
  return make_long_path (wide);
}

std::string wide_path_to_utf8 (const std::wstring &path, bool forward_slashes)
{
  std::wstring text = path;
  // The UNC form is tested first because it begins with the plain long prefix.
  if (starts_with (text, long_path_unc_prefix))
    text = unc_path_prefix + text.substr (long_path_unc_prefix.size ());
  else if (starts_with (text, long_path_prefix))
    text.erase (0, long_path_prefix.size ());
  std::string result = wide_to_utf8 (text.c_str ());
  // An empty conversion, including a text that was only a long prefix, is reported as ".".
  if (result.empty ())
    return ".";
  if (forward_slashes)
    std::replace (result.begin (), result.end (), '\\', '/');
  return result;
}

std::string os_path (const char *path)
{
  // Null becomes "".
  std::string text = path ? path : "";
  std::replace (text.begin (), text.end (), '\\', '/');
  return text;
}
