#pragma once

#include <QString>

#include <cstdint>

// The end of a job's output file as the error dialog shows it: at most
// max_bytes from the end of the file, decoded as UTF-8 (a character cut at
// the start is dropped), with the line "[earlier output omitted]" in front
// when the file is longer. Never reads more than max_bytes, whatever the
// file's size. Any thread.
inline constexpr std::int64_t output_tail_bytes = 256 * 1024;
inline constexpr const char *earlier_output_omitted = "[earlier output omitted]";

struct output_tail_t
{
  bool opened = false;  // false: the file could not be opened
  bool omitted = false; // true: the start of the file was left out
  QString text;         // the text shown (with the omitted line)
};

output_tail_t read_output_tail (const QString &path, std::int64_t max_bytes = output_tail_bytes);
