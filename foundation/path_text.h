#pragma once

#include <string>

// Text operations on UTF-8 paths; no file-system access except where a
// function says it reads the current folder. "/" and "\" both separate
// components in the input unless a function says otherwise; separators that
// these functions add are "/". Every function is free of shared state and
// safe from any thread. Results are new strings owned by the caller, except
// relative_path_of, whose text the caller releases with delete[].

// False for null; true when the path begins with "/" or "\", or when it is
// longer than two characters and its second character is ":".
bool is_absolute_path (const char *path);

// A copy with "/" appended unless it already ends in "/"; "" stays "".
std::string with_trailing_slash (const std::string &text);
void add_trailing_slash (std::string &text);
// Removes one final "/" or "\", except from a three-character drive root
// (letter, ":", separator) and from a one-character path.
void drop_trailing_slash (std::string &text);

// -1 for null or "" (outputs untouched); otherwise 0 with folder = the text up
// to and including the last separator and name = the rest. Without a
// separator the folder is "./".
int split_path (const char *path, std::string &folder, std::string &name);
// The folder that split_path gives; "" for "".
std::string folder_of_path (const std::string &path);
// The parent of a folder path, with its trailing separator.
std::string parent_folder_of (const std::string &path);
// -1 for ""; otherwise 0 with out = the text before the last separator, or
// the whole text when there is none.
int folder_part (const std::string &path, std::string &out);

// The path without its extension; the extension (without ".") goes to
// *extension when given. The file name begins after the last "/"; the
// extension starts at its first "." with first_dot, else at its last ".".
std::string split_extension (const std::string &path, std::string *extension,
                             bool first_dot);

// Normalises a "/"-separated path in place: drops empty and "." components
// and resolves ".." against the components before it, keeping a root ("/",
// "//" or a drive root "X:/"), leading ".." of a relative path and a final
// "/". -1 for null or for more than 255 separators after the root (text
// unchanged); else 0.
int normalize_path_in_place (char *path);
// A normalised copy; the unchanged copy when normalising fails.
std::string normalize_path (const std::string &path);

// -1 for null. Otherwise 0, with out = the path made absolute against the
// current folder ("." when the current folder cannot be read) and
// normalised.
int make_absolute_path (const char *path, std::string &out);

// The target relative to the base (a file path, or a folder path ending in a
// separator); both are made absolute first. 0 with *out replaced by a new[]
// text; -1 for a null argument, -2 when they share no folder and the target
// is not absolute, -3 when the result would exceed 4095 bytes.
int relative_path_of (const char *base, const char *target, char **out);
int relative_path_c (const char *base, const char *target, std::string &out);
// Also stores flatten_path of the result in flat_out.
int relative_path (const std::string &base, const std::string &target,
                   std::string &out, std::string &flat_out);

// A relative path as one file name: "../" becomes "=-=", "./" "=_=" and "/"
// "===" after normalising and dropping a final "/" and a leading "./".
std::string flatten_path (const std::string &path);

// Every "\" replaced by "/".
std::string to_forward_slashes (const std::string &text);
