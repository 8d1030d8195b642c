#pragma once

#include "storage/chunk_file_settings.h"

// Sets the chunk file settings for one test and restores the defaults when
// it goes.
class scoped_chunk_file_settings
{
public:
  explicit scoped_chunk_file_settings (const chunk_file_settings &settings)
  {
    set_chunk_file_settings (settings);
  }
  ~scoped_chunk_file_settings () { set_chunk_file_settings ({}); }
  scoped_chunk_file_settings (const scoped_chunk_file_settings &) = delete;
  scoped_chunk_file_settings &operator= (const scoped_chunk_file_settings &) = delete;
};

// Multi-chunk reading both ways: on the storage's reader thread (the
// default) and on the calling thread.
inline chunk_file_settings reading_in_background (bool background)
{
  chunk_file_settings settings;
  settings.background_reading = background;
  return settings;
}
