#pragma once

#include <array>
#include <string>

// Build version texts such as "v22.1-976-gab72bbd0dcd" taken apart.
// Stateless and thread-safe; the known versions are built once and
// read-only.

// A version text taken apart. Numbers not given are -1; a rejected text has
// every number and commit_count at -1, both flags false and no hash.
struct parsed_version
{
  int major = -1;
  int minor = -1;
  int third = -1;
  int fourth = -1;
  bool m_suffix = false;
  int commit_count = -1;
  std::string commit_hash;
  bool develop = false;
};

// Reads "v" + two to four numbers joined by "." (optionally ending in "m"),
// then optionally "-" commit count "-g" hash (eight characters at least,
// lower-case hexadecimal), then optionally "-develop".
parsed_version parse_version_text (const std::string &text);

// The versions of earlier releases, parsed from their texts on first use.
constexpr int known_version_count = 12;
const std::array<parsed_version, known_version_count> &known_versions ();
