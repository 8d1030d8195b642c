#pragma once

#include <string>

// Long wide paths, the form in which Windows hosts hand paths to their file
// calls ("\\?\C:\dir\f", "\\?\UNC\server\share\f"), and the form in which
// this library hands paths to its own file calls (os_path). The long forms
// are pure text functions: they keep the wire- and file-level texts that
// such paths take. Free of shared state; safe from any thread.

// "" stays ""; "/" becomes "\" and trailing white space goes. A network path
// ("\\" first) is normalised and gets "\\?\UNC\" for its two leading
// backslashes; a drive path ("X:" first) is normalised and gets "\\?\"; any
// other path stays relative and unnormalised; a path that is already long
// ("\\?\" first) keeps its form. A result ending in ":" gets a final "\".
// Normalising collapses repeated "\", removes "\.\" and resolves "\..\"
// against the component before it while a separator stands before that one.
std::wstring make_long_path (std::wstring path);

// make_long_path of the strictly decoded UTF-8 text (null counts as "").
std::wstring to_long_wide_path (const char *path);
// The same after making the path absolute (make_absolute_path); "" when the
// path does not decode.
std::wstring to_long_absolute_wide_path (const char *path);

// A long path back as UTF-8: "\\?\UNC\" becomes "\\", "\\?\" is removed;
// with forward_slashes every "\" becomes "/". "" or a failed conversion gives
// ".".
std::string wide_path_to_utf8 (const std::wstring &path, bool forward_slashes);

// The text that this library passes to the operating system for a UTF-8
// path: the bytes unchanged but for "\", which becomes "/". Null gives "".
std::string os_path (const char *path);
