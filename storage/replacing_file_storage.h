#pragma once

// A storage for writing that builds a complete new file beside its target
// and puts it in place only when it is finished: the inner storage finishes
// (closing the file), the file is flushed to disk, renamed over the target
// in one step, and the folder entry is flushed. Until then the target keeps
// its old content. A storage destroyed without finish, or whose finish
// fails, deletes its temporary file and leaves the target as it was.
//
// Owns the inner storage and the temporary file. One thread at a time.

#include <memory>
#include <string>

#include "storage/vx_abstract_storage.h"

class replacing_file_storage : public vx_abstract_storage
{
public:
  // `inner` writes the file `temporary`, which lies beside `target` on the
  // same file system. An inner storage that is not open makes finish fail.
  replacing_file_storage (std::unique_ptr<vx_abstract_storage> inner,
                          std::string temporary, std::string target);
  replacing_file_storage (const replacing_file_storage &) = delete;
  replacing_file_storage &operator= (const replacing_file_storage &) = delete;
  ~replacing_file_storage () override;

  bool is_open () override { return inner && inner->is_open (); }
  std::uint64_t position () override { return inner ? inner->position () : 0; }
  std::any save_position (std::uint64_t offset) const override
  {
    return inner ? inner->save_position (offset) : std::any ();
  }
  bool restore_position (const std::any *mark) override
  {
    return inner && inner->restore_position (mark);
  }
  std::uint64_t remaining () override { return 0; }
  std::uint64_t write (const void *data, std::uint64_t n) override
  {
    return inner ? inner->write (data, n) : 0;
  }
  std::uint64_t read (void *, std::uint64_t) override { return 0; }
  std::uint64_t size () override { return inner ? inner->size () : 0; }
  bool skip (std::uint64_t n) override { return inner && inner->skip (n); }
  orvn_error_t finish () override;

private:
  orvn_error_t put_in_place ();

  std::unique_ptr<vx_abstract_storage> inner;
  const std::string temporary;
  const std::string target;
  const bool opened;
  bool finished = false;
  orvn_error_t outcome;
};
