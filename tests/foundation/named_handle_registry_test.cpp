/*
 * Checks a registry that maps names to open descriptors and also records folders to delete. Each
 * name holds one handle, and closing by name works once. One exit step closes every handle and
 * removes the recorded folders, and destroying the registry runs that same step.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/named_handle_registry.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace
{

bool
is_open (int fd)
{
  // F_GETFD fails with -1 once the descriptor is closed, so this tells whether the registry really
  // closed a handle it held.
  return fcntl (fd, F_GETFD) != -1;
}

int
open_null ()
{
  return open ("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

TEST (named_handle_registry, close_by_name_once)
{
  named_handle_registry registry;
  // Closing a name that was never added fails with -1 rather than doing nothing silently.
  EXPECT_EQ (close_named_handle (registry, "never"), -1);

  int fd = open_null ();
  ASSERT_EQ (add_named_handle (registry, "log", fd), 0);
  int other = open_null ();
  // A second handle under a name already taken is refused, and the registry does not take
  // ownership of it.
  EXPECT_EQ (add_named_handle (registry, "log", other), -1);
  EXPECT_TRUE (is_open (other)) << "a refused handle stays the caller's";
  close (other);
  // A negative descriptor is refused even under a new name.
  EXPECT_EQ (add_named_handle (registry, "bad", -1), -1);

  EXPECT_EQ (close_named_handle (registry, "log"), 0);
  EXPECT_FALSE (is_open (fd));
  // The first close removed the entry, so closing the same name again fails instead of closing the
  // descriptor twice.
  EXPECT_EQ (close_named_handle (registry, "log"), -1);
  EXPECT_TRUE (registry.handles.empty ());
}

TEST (named_handle_registry, exit_step_closes_handles_and_removes_folders)
{
  temp_folder root;
  fs::create_directories (root / "work/deep");
  root.write ("work/deep/file", "x");

  int fd = open_null ();
  named_handle_registry registry;
  ASSERT_EQ (add_named_handle (registry, "a", fd), 0);
  add_exit_folder (registry, root / "work");
  // A folder that does not exist may still be recorded; the exit step below still empties both
  // lists.
  add_exit_folder (registry, root / "missing");
  close_all_named_handles (registry);
  EXPECT_TRUE (registry.handles.empty ());
  EXPECT_TRUE (registry.folders.empty ());
  EXPECT_FALSE (is_open (fd));
  EXPECT_FALSE (fs::exists (root / "work"));
}

TEST (named_handle_registry, destroying_the_registry_is_the_exit_step)
{
  int fd = open_null ();
  {
    named_handle_registry registry;
    ASSERT_EQ (add_named_handle (registry, "kept", fd), 0);
  }
  // The registry went out of scope without an explicit exit call, yet its handle is closed.
  EXPECT_FALSE (is_open (fd));
}
