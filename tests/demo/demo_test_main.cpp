// Entry point of the demo tests: every test process gets a private runtime
// and config folder (0700), removed at the end, so that settings, local
// sockets and Qt's runtime files never touch the user's, and runs under the
// offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/demo_resources.h"

namespace
{
std::string make_private_folder ()
{
  std::string pattern = (std::filesystem::temp_directory_path () / "orvapi_demo_test.XXXXXX").string ();
  if (mkdtemp (pattern.data ()) == nullptr)
    return {};
  for (const char *part : {"runtime", "config"})
    {
      const std::string path = pattern + "/" + part;
      if (mkdir (path.c_str (), 0700) != 0)
        return {};
    }
  return pattern;
}

// Listing the tests (test discovery) needs no application.
bool only_lists_tests (int argc, char **argv)
{
  for (int i = 1; i < argc; ++i)
    if (std::string (argv[i]).rfind ("--gtest_list_tests", 0) == 0)
      return true;
  return false;
}
} // namespace

int main (int argc, char **argv)
{
  if (only_lists_tests (argc, argv))
    {
      testing::InitGoogleTest (&argc, argv);
      return RUN_ALL_TESTS ();
    }
  const std::string folder = make_private_folder ();
  if (folder.empty ())
    {
      perror ("demo tests: cannot make a private folder");
      return 1;
    }
  setenv ("XDG_RUNTIME_DIR", (folder + "/runtime").c_str (), 1);
  setenv ("XDG_CONFIG_HOME", (folder + "/config").c_str (), 1);
  setenv ("QT_QPA_PLATFORM", "offscreen", 0);

  int result = 0;
  {
    enable_high_dpi_scaling (); // as the program does
    QApplication app (argc, argv);
    init_demo_resources ();
    testing::InitGoogleTest (&argc, argv);
    result = RUN_ALL_TESTS ();
  }
  std::error_code ignored;
  std::filesystem::remove_all (folder, ignored);
  return result;
}
