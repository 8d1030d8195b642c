/*
 * Text-only path handling that takes '/' and '\\' as separators in most places, but splits
 * components for normalising only at '/'. Normalising splits the text after the root into
 * components, resolves "." and ".." in resolve_components and writes the rebuilt text back in
 * place. make_absolute_path prefixes the current folder and normalises. relative_path_of compares
 * two absolute forms up to their last shared separator. flatten_path turns a relative path into
 * one text with no slashes.
 */
#include "foundation/path_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/owned_c_string.h"
#include "foundation/string_utils.h"

namespace
{
// A path with more '/' after its root than this makes normalize_path_in_place return -1.
constexpr size_t max_separators = 255;
// The longest text relative_path_of returns; a longer one gives -3.
constexpr size_t max_relative_path_bytes = 4095;

bool is_separator (char c)
{
  return c == '/' || c == '\\';
}

size_t last_separator (std::string_view text)
{
  return text.find_last_of ("/\\");
}

// Length of the root that normalising keeps: "/", "//" or "X:/".
size_t root_length (std::string_view path)
{
  // "//x" keeps both slashes. "///x" keeps two, and the third starts an empty component that is
  // dropped. The drive form is recognised only with '/', not '\\', after the colon.
  if (!path.empty () && path[0] == '/')
    return path.size () > 1 && path[1] == '/' ? 2 : 1;
  if (path.size () >= 3 && path[1] == ':' && path[2] == '/')
    return 3;
  return 0;
}

struct path_component
{
  std::string_view text;
  // The rebuild writes a '/' after a part only when this is set.
  bool followed_by_separator;
  // Set for kept parts other than ".."; only these can be cancelled by a later "..".
  bool counts;
};

// Splits at every '/', so doubled and trailing slashes give empty parts: "a//b/" gives "a", "",
// "b" and a last "" that has no separator after it.
std::vector<path_component> split_components (std::string_view rest)
{
  std::vector<path_component> parts;
  size_t start = 0;
  for (;;)
    {
      const size_t end = rest.find ('/', start);
      if (end == std::string_view::npos)
        {
          parts.push_back ({ rest.substr (start), false, false });
          return parts;
        }
      parts.push_back ({ rest.substr (start, end - start), true, false });
      start = end + 1;
    }
}

// Resolves "." and ".." as normalize_path_in_place describes; gives whether
// any component was dropped.
bool resolve_components (const std::vector<path_component> &parts, bool rooted,
                         std::vector<path_component> &kept)
{
  bool dropped = false;
  size_t counted = 0;
  for (size_t i = 0; i < parts.size (); ++i)
    {
      path_component part = parts[i];
      const bool next_is_up = i + 1 < parts.size () && parts[i + 1].text == "..";
      // Empty parts always go. A "." stays only at the start of an unrooted path, with nothing
      // counted and no ".." next: "./a" keeps it, "a/./b" loses it.
      if (part.text.empty ()
          || (part.text == "." && (counted > 0 || rooted || next_is_up)))
        {
          dropped = true;
          continue;
        }
      // ".." cancels the last counted part. With nothing counted it stays, so "a/b/../c" gives
      // "a/c" but "a/../.." gives "..".
      if (part.text == ".." && counted > 0)
        {
          dropped = true;
          // Worked case: ".//.." keeps ".", drops the empty part, then the ".." replaces the "."
          // and the result is "..".
          const bool was_current = kept.back ().text == ".";
          kept.pop_back ();
          --counted;
          // "./.." is "..": the "." gives way instead of being cancelled.
          if (was_current)
            kept.push_back (part);
          continue;
        }
      part.counts = part.text != "..";
      if (part.counts)
        ++counted;
      kept.push_back (part);
    }
  return dropped;
}
}

bool is_absolute_path (const char *path)
{
  if (!path)
    return false;
  if (is_separator (path[0]))
    return true;
  // A colon as second character marks a drive path only in texts longer than 2 bytes, so "C:"
  // alone is not absolute but "C:x" is.
  return std::strlen (path) > 2 && path[1] == ':';
}

std::string with_trailing_slash (const std::string &text)
{
  std::string copy = text;
  add_trailing_slash (copy);
  return copy;
}

void add_trailing_slash (std::string &text)
{
  // Adds only '/' and leaves the empty text empty; a trailing backslash still gets a '/' after it.
  if (!text.empty () && text.back () != '/')
    text += '/';
}

void drop_trailing_slash (std::string &text)
{
  if (text.size () <= 1 || !is_separator (text.back ()))
    return;
  // A drive root such as "C:/" keeps its separator, and "/" alone is kept by the size check.
  const bool drive_root = text.size () == 3 && text[1] == ':'
                          && std::isalpha (static_cast<unsigned char> (text[0]));
  if (!drive_root)
    text.pop_back ();
}

int split_path (const char *path, std::string &folder, std::string &name)
{
  if (!path || !*path)
    return -1;
  const std::string_view text (path);
  const size_t cut = last_separator (text);
  // With no separator, the folder is "./" and the whole text is the name. Otherwise the folder
  // keeps its separator: "a/b.txt" gives "a/" and "b.txt".
  if (cut == std::string_view::npos)
    {
      folder = "./";
      name = text;
      return 0;
    }
  folder = text.substr (0, cut + 1);
  name = text.substr (cut + 1);
  return 0;
}

std::string folder_of_path (const std::string &path)
{
  std::string folder, name;
  // An empty path makes split_path fail and leaves folder empty, so the result is "".
  split_path (path.c_str (), folder, name);
  return folder;
}

std::string parent_folder_of (const std::string &path)
{
  std::string copy = path;
  // Dropping the trailing slash first makes "a/b/" give "a/" instead of "a/b/".
  drop_trailing_slash (copy);
  return folder_of_path (copy);
}

int folder_part (const std::string &path, std::string &out)
{
  if (path.empty ())
    return -1;
  const size_t cut = last_separator (path);
  // Unlike split_path, the result has no trailing separator and no "./": "a/b" gives "a" and "b"
  // gives "b".
  out = cut == std::string::npos ? path : path.substr (0, cut);
  return 0;
}

std::string split_extension (const std::string &path, std::string *extension,
                             bool first_dot)
{
  // Only '/' bounds the name here, so a dot in a folder separated by backslashes still counts.
  const size_t slash = path.rfind ('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // For "d/x.tar.gz", first_dot gives "d/x" with "tar.gz"; otherwise the result is "d/x.tar" with
  // "gz".
  const size_t dot = first_dot ? path.find ('.', name_start) : path.rfind ('.');
  if (dot == std::string::npos || dot < name_start)
    {
      if (extension)
        extension->clear ();
      return path;
    }
  if (extension)
    *extension = path.substr (dot + 1);
  return path.substr (0, dot);
}

int normalize_path_in_place (char *path)
{
  if (!path)
    return -1;
  const std::string_view text (path);
  const size_t root = root_length (text);
  const std::string_view rest = text.substr (root);
  if (static_cast<size_t> (std::count (rest.begin (), rest.end (), '/'))
      > max_separators)
    return -1;
  // A bare root or an empty path is already normal.
  if (rest.empty ())
    return 0;

  std::vector<path_component> kept;
  // When nothing was dropped, the text is left untouched. Every kept part comes from the input in
  // order, so the rebuilt text is never longer and the copy back fits.
  if (!resolve_components (split_components (rest), root > 0, kept))
    return 0;

  std::string result (text.substr (0, root));
  for (const path_component &part : kept)
    {
      result += part.text;
      if (part.followed_by_separator)
        result += '/';
    }
  std::memcpy (path, result.c_str (), result.size () + 1);
  return 0;
}

std::string normalize_path (const std::string &path)
{
  // Works on a writable copy that includes the NUL; with too many separators the input comes back
  // unchanged.
  std::vector<char> buffer (path.c_str (), path.c_str () + path.size () + 1);
  if (normalize_path_in_place (buffer.data ()) != 0)
    return path;
  return buffer.data ();
}

int make_absolute_path (const char *path, std::string &out)
{
  if (!path)
    return -1;
  std::string start;
  if (is_absolute_path (path))
    start = path;
  else
    {
      start = current_folder ();
      // A character, not the literal ".": g++ 12 warns of a bogus overlap
      // (-Wrestrict, GCC bug 105329) when it inlines the assignment of a
      // one-character literal to a std::string.
      if (start.empty ())
        start = '.';
      add_trailing_slash (start);
      // With current folder "/w", "a/../b" becomes "/w/a/../b", which normalises to "/w/b".
      start += path;
    }
  out = normalize_path (start);
  return 0;
}

int relative_path_of (const char *base, const char *target, char **out)
{
  if (!base || !target || !out)
    return -1;
  std::string from, to;
  // The results are not checked: both calls fail only on null, which the test above rules out.
  make_absolute_path (base, from);
  make_absolute_path (target, to);

  size_t shared_separator = std::string::npos;
  // Records the last separator inside the common prefix, so "/ab" against "/ac" cuts at the "/".
  for (size_t i = 0; i < from.size () && i < to.size () && from[i] == to[i];
       ++i)
    if (is_separator (from[i]))
      shared_separator = i;

  std::string result;
  // With no shared separator, only an absolute target can be returned as it is; otherwise the
  // result is -2.
  if (shared_separator == std::string::npos)
    {
      if (!is_absolute_path (to.c_str ()))
        return -2;
      result = to;
    }
  else
    {
      // One "../" for each separator left in base after the cut. Base "/w/a/x" and target "/w/b/y"
      // share "/w/", which leaves "a/x" with one separator, so the result is "../b/y".
      for (size_t i = shared_separator + 1; i < from.size (); ++i)
        if (is_separator (from[i]))
          result += "../";
      result += to.substr (shared_separator + 1);
    }
  if (result.size () > max_relative_path_bytes)
    return -3;
  // *out is released and replaced, so it must be null or a new[] text.
  replace_c_string (out, result.c_str ());
  return 0;
}

int relative_path_c (const char *base, const char *target, std::string &out)
{
  // Starting null gives replace_c_string nothing to free, and delete[] still works on the failure
  // paths where text stays null.
  char *text = nullptr;
  const int result = relative_path_of (base, target, &text);
  if (result == 0)
    out = text;
  delete[] text;
  return result;
}

int relative_path (const std::string &base, const std::string &target,
                   std::string &out, std::string &flat_out)
{
  const int result = relative_path_c (base.c_str (), target.c_str (), out);
  // The flat form is made only on success; on failure both outputs keep their old contents.
  if (result == 0)
    flat_out = flatten_path (out);
  return result;
}

std::string flatten_path (const std::string &path)
{
  // Backslashes become '/' first, so normalising sees them as separators.
  std::string text = replace_all (path, "\\", "/");
  text = normalize_path (text);
  // "../a/./b/" normalises to "../a/b/", loses the trailing slash here and ends as "=-=a===b".
  if (!text.empty () && text.back () == '/')
    text.pop_back ();
  // A leading "./" is removed before the replacements, so it never becomes "=_=".
  if (text.rfind ("./", 0) == 0)
    text.erase (0, 2);
  // "../" is replaced before "./", which is part of it.
  text = replace_all (text, "../", "=-=");
  text = replace_all (text, "./", "=_=");
  return replace_all (text, "/", "===");
}

std::string to_forward_slashes (const std::string &text)
{
  return replace_all (text, "\\", "/");
}
