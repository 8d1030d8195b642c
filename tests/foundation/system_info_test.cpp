/*
 * Checks the process and host queries of system_info against what POSIX calls and /proc report for
 * the same process, then the error texts, the cut to a thread name, the shared processor_info
 * record, and the rule table that turns feature words into an instruction-set level. The level
 * table passes hand-built words to instruction_set_level_from, so its results do not depend on the
 * machine running the test.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/processor_count.h"
#include "foundation/processor_info.h"
#include "foundation/system_info.h"

TEST (system_info, names_of_user_host_and_executable)
{
  // The effective uid is the reference, so get_user_name must match the passwd entry of geteuid; a
  // null entry means there is no record to compare with, and the test stops there.
  const passwd *entry = getpwuid (geteuid ());
  ASSERT_NE (entry, nullptr);
  EXPECT_STREQ (get_user_name (), entry->pw_name);
  EXPECT_EQ (get_user_name_utf8 (), entry->pw_name);

  char host[256] = {};
  // One byte is kept back from gethostname so that the zeroed array stays NUL-terminated even when
  // the name fills the buffer.
  ASSERT_EQ (gethostname (host, sizeof host - 1), 0);
  EXPECT_EQ (get_computer_name (), host);

  std::string path = get_executable_path ();
  // canonical resolves the /proc link fully, so the paths are equal only if get_executable_path
  // also returns a fully resolved path.
  EXPECT_EQ (std::filesystem::path (path),
             std::filesystem::canonical ("/proc/self/exe"));
  EXPECT_EQ (current_process_id (), static_cast<int32_t> (getpid ()));
}

TEST (system_info, symbolic_link_targets_are_read_whole)
{
  std::filesystem::path folder = std::filesystem::temp_directory_path ()
                                 / ("orvapi_link_test_" + std::to_string (getpid ()));
  std::filesystem::create_directories (folder);
  std::filesystem::path link = folder / "link";
  // A target far longer than any fixed buffer; it need not exist.
  std::string target = "/" + std::string (3000, 'x') + "/end";
  std::filesystem::create_symlink (target, link);
  // The target is 1 + 3000 + 4 = 3005 bytes, so equality shows that read_symbolic_link returns the
  // whole target; a path that does not exist must give an empty string.
  EXPECT_EQ (read_symbolic_link (link.c_str ()), target);
  EXPECT_EQ (read_symbolic_link ((folder / "missing").c_str ()), "");
  std::filesystem::remove_all (folder);
}

TEST (system_info, error_texts)
{
  // An unknown code such as 123456 must still give some non-empty text. errno is set again before
  // the second socket call because the first call may change it.
  EXPECT_EQ (system_error_text (ENOENT), "No such file or directory");
  errno = EACCES;
  EXPECT_EQ (last_socket_error (), EACCES);
  errno = EACCES;
  EXPECT_EQ (last_socket_error_text (), "Permission denied");
  EXPECT_FALSE (system_error_text (123456).empty ());
  // EXPECT_STREQ compares contents, so stack_trace_text must return an empty C string, not null.
  EXPECT_STREQ (stack_trace_text (), "");
}

TEST (system_info, thread_name_is_cut_to_what_the_system_keeps)
{
  // The name is set inside a new thread so the test thread keeps its own name; the system keeps 15
  // bytes plus NUL, so the 29-byte name comes back as its first 15 characters.
  std::thread worker ([] {
    set_thread_name_for_debugger ("RMT Receiver with a long name");
    char name[32] = {};
    pthread_getname_np (pthread_self (), name, sizeof name);
    EXPECT_STREQ (name, "RMT Receiver wi");
  });
  worker.join ();
}

TEST (processor_info, record_of_this_machine)
{
  const processor_info &info = get_processor_info ();
  // The same address on both calls shows that get_processor_info returns one shared record rather
  // than a new one on each call.
  EXPECT_EQ (&info, &get_processor_info ());
  EXPECT_EQ (info.valid, 1);
  EXPECT_EQ (info.active_processor_count, get_processor_count ());
  EXPECT_GE (info.level, 6); // every x86-64 processor family
  // x86-64 always has SSE2.
  EXPECT_GE (info.instruction_set, 2);
  // The record's level must agree with what instruction_set_level reports for this machine.
  EXPECT_EQ (info.instruction_set, instruction_set_level ());
  EXPECT_LE (info.brand.size (), 48u);
}

namespace
{

// These are the first-level EDX bits that the table treats as the baseline; clearing bit 15 alone,
// the "no CMOV" row, drops the level to 0.
constexpr uint32_t baseline_edx = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25);
constexpr uint32_t sse2 = 1u << 26;
constexpr uint32_t sse3 = 1u << 0, ssse3 = 1u << 9, sse41 = 1u << 19, sse42 = 1u << 20,
                   popcnt = 1u << 23, osxsave = 1u << 27, avx = 1u << 28;
constexpr uint32_t up_to_sse42 = sse3 | ssse3 | sse41 | sse42 | popcnt;
constexpr uint32_t avx2 = 1u << 5, avx512f = 1u << 16, avx512dq = 1u << 17,
                   avx512bw = 1u << 30, avx512vl = 1u << 31;
// Both state words must be set in full for the AVX and AVX-512 levels: the partial values 0x2 and
// 0x20 in the "without" rows leave the level at 6 and 8.
constexpr uint64_t ymm_state = 0x6;
constexpr uint32_t zmm_state = 0x60;

// Each row holds a label printed on failure, the feature words passed to
// instruction_set_level_from, and the level expected.
struct level_case
{
  const char *what;
  cpu_feature_words words;
  int32_t level;
};

}

TEST (instruction_set_level, table)
{
  const uint32_t avx_ecx = up_to_sse42 | osxsave | avx;
  // Levels run from 0 to 11, each row adding one feature. A "without" row keeps the level of the
  // row before it, which shows that a feature bit alone is not enough. When the first word is 0
  // the level is 0 even though SSE4.2 bits are set, and the first word grows to 7 and 13 in the
  // rows that fill the AVX2 and AVX-512 words.
  const level_case cases[] = {
    {"no leaves", {0, up_to_sse42, baseline_edx | sse2, 0, 0, 0}, 0},
    {"no CMOV", {1, 0, baseline_edx & ~(1u << 15), 0, 0, 0}, 0},
    {"SSE", {1, 0, baseline_edx, 0, 0, 0}, 1},
    {"SSE2", {1, 0, baseline_edx | sse2, 0, 0, 0}, 2},
    {"SSE3", {1, sse3, baseline_edx | sse2, 0, 0, 0}, 3},
    {"SSSE3", {1, sse3 | ssse3, baseline_edx | sse2, 0, 0, 0}, 4},
    {"SSE4.2 without POPCNT", {1, sse3 | ssse3 | sse41 | sse42, baseline_edx | sse2, 0, 0, 0}, 5},
    {"SSE4.2", {1, up_to_sse42, baseline_edx | sse2, 0, 0, 0}, 6},
    {"AVX without OS support", {7, avx_ecx, baseline_edx | sse2, 0x2, avx2, 0}, 6},
    {"AVX", {7, avx_ecx, baseline_edx | sse2, ymm_state, 0, 0}, 7},
    {"AVX2", {7, avx_ecx, baseline_edx | sse2, ymm_state, avx2, 0}, 8},
    {"AVX-512F without ZMM state", {13, avx_ecx, baseline_edx | sse2, ymm_state,
                                    avx2 | avx512f | avx512vl, 0x20}, 8},
    {"AVX-512F", {13, avx_ecx, baseline_edx | sse2, ymm_state, avx2 | avx512f, zmm_state}, 9},
    {"AVX-512VL", {13, avx_ecx, baseline_edx | sse2, ymm_state,
                   avx2 | avx512f | avx512vl | avx512bw, zmm_state}, 10},
    {"AVX-512VL BW DQ", {13, avx_ecx, baseline_edx | sse2, ymm_state,
                         avx2 | avx512f | avx512vl | avx512bw | avx512dq, zmm_state}, 11},
  };
  // Each row is checked on its own, and c.what names the row in any failure.
  for (const level_case &c : cases)
    EXPECT_EQ (instruction_set_level_from (c.words), c.level) << c.what;
}
