#include <gtest/gtest.h>

#include <string>

#include "foundation/file_system.h"
#include "foundation/long_path.h"

TEST (long_path, make_long_path)
{
  struct long_case
  {
    const wchar_t *input;
    const wchar_t *expected;
  } cases[] = {
    { L"", L"" },
    { L"C:/dir//sub/./f", L"\\\\?\\C:\\dir\\sub\\f" },
    { L"//srv/share/x", L"\\\\?\\UNC\\srv\\share\\x" },
    { L"rel/./a", L"rel\\.\\a" },
    { L"C:", L"\\\\?\\C:\\" },
    { L"c:/a/b/../../x", L"\\\\?\\c:\\x" },
    { L"C:/a/./././b", L"\\\\?\\C:\\a\\b" },
    // The first ".." above the drive stays, and so does every later one.
    { L"C:/../a/../b", L"\\\\?\\C:\\..\\a\\..\\b" },
    { L"C:/a/ \t", L"\\\\?\\C:\\a\\" },
    { L"//srv/share/a/../b", L"\\\\?\\UNC\\srv\\share\\b" },
    { L"\\\\?\\C:\\x", L"\\\\?\\C:\\x" },
    { L"\\\\?\\UNC\\srv\\s", L"\\\\?\\UNC\\srv\\s" },
  };
  for (const long_case &c : cases)
    EXPECT_EQ (make_long_path (c.input), c.expected);
}

TEST (long_path, utf8_paths_to_wide_and_back)
{
  EXPECT_EQ (to_long_wide_path (nullptr), L"");
  EXPECT_EQ (to_long_wide_path ("C:/\xd0\xbf\xd1\x83\xd1\x82\xd1\x8c"),
             L"\\\\?\\C:\\\x43f\x443\x442\x44c");
  // Invalid UTF-8 input gives an empty result instead of a partial path.
  EXPECT_EQ (to_long_wide_path ("C:/bad\xc0\xaf"), L"");

  // With false, backslashes stay and the UNC prefix turns back into a leading double backslash.
  // With true, separators become forward slashes.
  EXPECT_EQ (wide_path_to_utf8 (L"\\\\?\\UNC\\srv\\s", false), "\\\\srv\\s");
  EXPECT_EQ (wide_path_to_utf8 (L"\\\\?\\C:\\a\\b", true), "C:/a/b");
  // An empty path, a bare prefix and an unpaired surrogate all give ".".
  EXPECT_EQ (wide_path_to_utf8 (L"", true), ".");
  EXPECT_EQ (wide_path_to_utf8 (L"\\\\?\\", true), ".");
  EXPECT_EQ (wide_path_to_utf8 (std::wstring (1, wchar_t (0xD800)), true), ".");
  EXPECT_EQ (wide_path_to_utf8 (L"\x43f\x443\x442\x44c", false),
             "\xd0\xbf\xd1\x83\xd1\x82\xd1\x8c");
  EXPECT_EQ (wide_path_to_utf8 (L"\x6587\x4ef6", false), "\xe6\x96\x87\xe4\xbb\xb6");

  const std::wstring absolute = to_long_absolute_wide_path ("x/../y");
  // A relative path is made absolute against the current folder, with x/.. collapsed.
  EXPECT_EQ (wide_path_to_utf8 (absolute, true), current_folder () + "/y");
  EXPECT_EQ (to_long_absolute_wide_path ("bad\xff"), L"");
}

TEST (long_path, os_path_only_turns_backslashes)
{
  EXPECT_EQ (os_path (nullptr), "");
  EXPECT_EQ (os_path ("a\\b/c d "), "a/b/c d ");
  EXPECT_EQ (os_path ("C:/x"), "C:/x");
}
