/*
 * Tests for lock_storages, which takes over a vector of storages, returns each one wrapped in a
 * storage that forwards every call to it, and holds one lock on the given shared_mutex until the
 * last wrapper is destroyed. text_storage is an in-memory fake whose results are easy to predict,
 * including a fixed finish error, so the test can tell that each call really reaches it.
 * exclusively_lockable checks whether anyone still holds the mutex. The second test shows that
 * lock_storages waits while another owner holds the mutex exclusively.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "storage/vx_locked_abstract_storage.h"

namespace
{
// Reads from a fixed text; records what reaches it.
class text_storage : public vx_abstract_storage
{
public:
  // The whole text is readable from offset 0; a mark is at plus the offset as a std::uint64_t, and
  // restoring one just sets at.
  explicit text_storage (std::string text_) : text (std::move (text_)) {}
  bool is_open () override { return true; }
  std::uint64_t position () override { return at; }
  std::any save_position (std::uint64_t offset) const override
  {
    return at + offset;
  }
  bool restore_position (const std::any *mark) override
  {
    at = std::any_cast<std::uint64_t> (*mark);
    return true;
  }
  std::uint64_t remaining () override { return text.size () - at; }
  std::uint64_t write (const void *, std::uint64_t) override { return 0; }
  std::uint64_t read (void *buffer, std::uint64_t n) override
  {
    // Reads are clamped to what is left: at offset 2 of "abcdef", a request for 10 copies 4 bytes.
    n = std::min<std::uint64_t> (n, remaining ());
    std::memcpy (buffer, text.data () + at, n);
    at += n;
    return n;
  }
  std::uint64_t size () override { return text.size (); }
  bool skip (std::uint64_t n) override
  {
    at += n;
    return true;
  }
  orvn_error_t finish () override { return orvn_error_t ("inner finish"); }

  std::string text;
  std::uint64_t at = 0;
};

// try_lock succeeds only if no shared or exclusive owner holds the mutex; unlocking at once leaves
// it as it was.
bool exclusively_lockable (std::shared_mutex &mutex)
{
  if (!mutex.try_lock ())
    return false;
  mutex.unlock ();
  return true;
}
}

TEST (lock_storages, wrappers_forward_and_share_one_lock_until_the_last_goes)
{
  std::shared_mutex mutex;
  std::vector<std::unique_ptr<vx_abstract_storage>> inner;
  inner.push_back (std::make_unique<text_storage> ("abcdef"));
  // A null entry is still given a wrapper, so wrapped keeps the same three slots.
  inner.push_back (nullptr);
  inner.push_back (std::make_unique<text_storage> ("xyz"));
  std::vector<std::unique_ptr<vx_abstract_storage>> wrapped;
  lock_storages (std::move (inner), mutex, wrapped);
  EXPECT_TRUE (inner.empty ());
  ASSERT_EQ (wrapped.size (), 3u);
  EXPECT_FALSE (exclusively_lockable (mutex));

  vx_abstract_storage &first = *wrapped[0];
  char buffer[4] = {};
  EXPECT_EQ (first.read (buffer, 2), 2u);
  const std::any mark = first.save_position (1);
  // After 2 bytes have been read the position is 2, so an offset of 1 gives mark 3; restoring it
  // leaves 3 of the 6 bytes.
  EXPECT_EQ (std::any_cast<std::uint64_t> (mark), 3u);
  EXPECT_EQ (first.read (buffer, 3), 3u);
  EXPECT_EQ (std::string (buffer, 3), "cde");
  EXPECT_TRUE (first.restore_position (&mark));
  EXPECT_EQ (first.position (), 3u);
  EXPECT_EQ (first.remaining (), 3u);
  EXPECT_EQ (first.size (), 6u);
  // The inner storage's finish error comes back through the wrapper unchanged.
  EXPECT_EQ (first.finish ().message, "inner finish");

  // The empty entry is wrapped as a closed storage.
  vx_abstract_storage &empty = *wrapped[1];
  EXPECT_FALSE (empty.is_open ());
  EXPECT_EQ (empty.read (buffer, 1), 0u);
  EXPECT_FALSE (empty.skip (1));
  EXPECT_TRUE (empty.finish ().ok ());

  // Destroying two of the three wrappers is not enough; the mutex frees up only when the last one
  // goes.
  wrapped[0].reset ();
  wrapped[1].reset ();
  EXPECT_FALSE (exclusively_lockable (mutex));
  wrapped[2].reset ();
  EXPECT_TRUE (exclusively_lockable (mutex));
}

TEST (lock_storages, waits_while_an_exclusive_owner_holds_the_store)
{
  std::shared_mutex mutex;
  // The main thread takes the exclusive lock before the thread starts, so lock_storages inside it
  // must wait until the unlock.
  std::unique_lock exclusive (mutex);
  std::atomic<bool> locked{ false };
  std::thread reader ([&] {
    std::vector<std::unique_ptr<vx_abstract_storage>> inner, wrapped;
    inner.push_back (std::make_unique<text_storage> ("a"));
    lock_storages (std::move (inner), mutex, wrapped);
    locked = true;
  });
  EXPECT_FALSE (locked.load ());
  exclusive.unlock ();
  reader.join ();
  EXPECT_TRUE (locked.load ());
}
