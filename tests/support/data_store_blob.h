#pragma once

// The blobs that the data store crash test writes: every blob tells its key
// and generation in a first line, and its length and every byte follow from
// those two, so a blob that mixes two writes is recognised.

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string data_store_blob (int key, std::uint64_t generation)
{
  const std::size_t length
    = 1000 + (generation * 7919 + static_cast<std::uint64_t> (key) * 104729)
               % 60000;
  char head[64];
  std::snprintf (head, sizeof head, "key %d generation %llu\n", key,
                 static_cast<unsigned long long> (generation));
  std::string blob (head);
  const std::size_t start = blob.size ();
  blob.resize (start + length);
  const std::uint64_t seed = generation * 31 + static_cast<std::uint64_t> (key) * 7;
  for (std::size_t i = 0; i < length; ++i)
    blob[start + i] = static_cast<char> ((seed + i) % 251);
  return blob;
}

// The generation of a whole blob of the key, or -1 when the blob is not one.
inline long long data_store_blob_generation (int key, const std::string &blob)
{
  int read_key = -1;
  unsigned long long generation = 0;
  if (std::sscanf (blob.c_str (), "key %d generation %llu\n", &read_key,
                   &generation)
        != 2
      || read_key != key || blob != data_store_blob (key, generation))
    return -1;
  return static_cast<long long> (generation);
}
