/*
 * Drives a POSIX process launcher end to end. Launch options choose waiting, output collection or
 * splitting, redirect files, environment, working folder, program search, start checks, time-outs
 * and detaching. A started_process_info holder owns the record that tracks the child, its pipes
 * and its exit state. The tests check exact error texts, that arguments and environment reach the
 * child unchanged, exit-code and signal mapping, termination, descriptor inheritance,
 * process-group ownership and what destroying a record does.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/process_launcher.h"
#include "foundation/reporter.h"
#include "foundation/string_utils.h"
#include "support/temp_folder.h"

namespace
{
using strings = std::vector<std::string>;

// Keeps each reported message text so a test can see exactly what was passed on.
class recording_reporter : public simple_reporter
{
public:
  strings texts;

protected:
  void write_message (const report_message_t &message) override
  {
    texts.push_back (message.text);
  }
};

// One launch into a fresh holder; the holder waits for or terminates its
// child when the test ends.
struct launched
{
  std::unique_ptr<started_process_info> holder = std::make_unique<started_process_info> ();
  // The launch result; its message is compared verbatim by the tests.
  orvn_error_t status;

  launched (process_launch_options &options, const std::string &program,
            const strings &arguments, const char *stdout_file = nullptr,
            const char *stderr_file = nullptr)
  {
    // The holder's record must be created before launching; every launch here passes no logon
    // token.
    create_started_process (holder.get ());
    status = options.launch (program, arguments, nullptr, holder.get (),
                             stdout_file, stderr_file);
  }
  ~launched ()
  {
    // Runs at scope end so no test leaves a running child behind, whether it finished, timed out
    // or failed to start.
    terminate_process (holder.get ());
  }
  // Valid only while the holder still has a record; destroy_started_process sets it to null.
  started_process_info_p &record () { return *holder->record; }
  std::string output () { return get_process_stdout (holder.get ()); }
};

// Adds output collection to the wait flag so output() has text to return.
process_launch_options collecting (bool wait)
{
  process_launch_options options (wait);
  options.collect_output = 1;
  return options;
}

// Runs a shell script (the shell is the program under test's child, given
// by path with its arguments) to its end and gives its merged output.
std::string run_script (const std::string &script, process_launch_options options)
{
  launched child (options, "/bin/sh", { "-c", script });
  EXPECT_TRUE (child.status.ok ()) << child.status.message;
  // With the default output mode, stdout and stderr come back merged in one text.
  return child.output ();
}
}

TEST (process_launcher, program_must_be_a_file_unless_searched)
{
  temp_folder tmp;
  process_launch_options options (true);
  // Without search, a folder, a missing path and a bare name all fail the file check before
  // anything starts.
  for (const std::string &program : { tmp.root, tmp / "missing", std::string ("true") })
    {
      launched child (options, program, {});
      EXPECT_EQ (child.status.message, "Cannot find file '" + program + "'");
      EXPECT_EQ (child.status.flag2, 0);
      EXPECT_EQ (child.record ().started, 0);
    }
  options.search_path = 1;
  launched searched (options, "true", {});
  EXPECT_TRUE (searched.status.ok ()) << searched.status.message;

  // With search on, an unknown name fails at launch with the system error text for a missing file.
  launched unknown (options, "no-such-program-anywhere", {});
  EXPECT_EQ (unknown.status.message,
             "failed to launch process 'no-such-program-anywhere': No such file or directory");

  // The written file is not executable, so launching it fails with the permission error text.
  const std::string not_executable = tmp.write ("plain", "#!/bin/sh\n");
  options.search_path = 0;
  launched refused (options, not_executable, {});
  EXPECT_EQ (refused.status.message,
             "failed to launch process '" + not_executable + "': Permission denied");
}

TEST (process_launcher, arguments_reach_the_child_verbatim)
{
  // "sh" becomes $0. The rest cover spaces, a trailing backslash, a quote, an empty string,
  // command substitution and shell metacharacters; each must reach printf as one untouched
  // argument.
  const strings arguments = { "-c", "printf '[%s]\\n' \"$@\"", "sh", "plain", "two words",
                              "tail\\", "q\"uote", "", "$(id)", ";", "*" };
  process_launch_options options = collecting (true);
  launched child (options, "/bin/sh", arguments);
  ASSERT_TRUE (child.status.ok ()) << child.status.message;
  EXPECT_EQ (child.output (),
             "[plain]\n[two words]\n[tail\\]\n[q\"uote]\n[]\n[$(id)]\n[;]\n[*]\n");
}

TEST (process_launcher, output_modes)
{
  const std::string script = "echo out; echo err >&2";
  // Merged output puts stdout's text before stderr's.
  EXPECT_EQ (run_script (script, collecting (true)), "out\nerr\n");

  process_launch_options separate = collecting (true);
  // Mode 1 keeps the streams apart: index 0 is stdout and index 1 is stderr.
  separate.stdout_mode = 1;
  launched split (separate, "/bin/sh", { "-c", script });
  EXPECT_EQ (get_stream_output (split.record (), 0), "out\n");
  EXPECT_EQ (get_stream_output (split.record (), 1), "err\n");

  process_launch_options silent = collecting (true);
  // Mode 0 drops stdout, but stderr is still collected.
  silent.stdout_mode = 0;
  EXPECT_EQ (run_script (script, silent), "err\n");
}

TEST (process_launcher, collected_text_is_handed_over_once)
{
  process_launch_options options = collecting (true);
  launched child (options, "/bin/echo", { "once" });
  EXPECT_EQ (child.output (), "once\n");
  // The collected text is handed over, not copied, so a second request returns empty.
  EXPECT_EQ (child.output (), "");
}

TEST (process_launcher, read_stream_reports_complete_lines)
{
  child_pipe pipe;
  ASSERT_TRUE (create_child_pipe (pipe, 0).ok ());
  // The child's end is never one of the three standard descriptors.
  EXPECT_GE (pipe.child_end (), 3);
  recording_reporter reporter;
  auto write_and_close = [&pipe] (const std::string &text) {
    ASSERT_EQ (::write (pipe.child_end (), text.data (), text.size ()),
               static_cast<ssize_t> (text.size ()));
    close_child_end (pipe);
  };
  write_and_close ("one\ntwo\nthree");
  // read_stream returns everything up to end of file. It reports only complete lines, so "three",
  // which has no newline, never reaches the reporter.
  EXPECT_EQ (read_stream (pipe, &reporter), "one\ntwo\nthree");
  EXPECT_EQ (reporter.texts, strings { "one\ntwo\n" });
  close_parent_end (pipe);
  // After the parent end is closed the pipe is marked closed, and reading it returns empty.
  EXPECT_EQ (pipe.open, 0);
  EXPECT_EQ (read_stream (pipe), "");
}

TEST (process_launcher, pipes_are_read_while_the_child_waits)
{
  // Far more than a pipe holds: the child would block if nobody read.
  process_launch_options options (true);
  options.stdout_mode = 1;
  launched child (options, "/bin/sh",
                  { "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2" });
  EXPECT_TRUE (child.status.ok ()) << child.status.message;
  // 300000 bytes arrive complete on each stream, so both pipes were read while the launcher
  // waited.
  EXPECT_EQ (get_stream_output (child.record (), 0).size (), 300000u);
  EXPECT_EQ (get_stream_output (child.record (), 1).size (), 300000u);
}

TEST (process_launcher, wait_reports_exit_codes_and_time_outs)
{
  process_launch_options options = collecting (true);
  launched failing (options, "/bin/sh", { "-c", "echo boom; exit 3" });
  // A nonzero exit becomes an error that names the command, with its arguments joined by spaces,
  // along with the exit code and the collected output.
  EXPECT_EQ (failing.status.message,
             "process '/bin/sh -c echo boom; exit 3' exited with not zero return "
             "code (3), output is: boom\n");

  launched crashing (options, "/bin/sh", { "-c", "kill -SEGV $$" });
  // Death by signal is reported as killed_by_signal_base plus the signal number, and the record is
  // marked abnormal.
  EXPECT_EQ (crashing.status.message,
             "process '/bin/sh -c kill -SEGV $$' exited with not zero return code ("
               + std::to_string (killed_by_signal_base + SIGSEGV) + "), output is: ");
  EXPECT_EQ (crashing.record ().abnormal, 1);

  options.timeout_ms = 100;
  launched slow (options, "/bin/sleep", { "30" });
  // The 100 ms limit is reported in whole seconds, hence 0.
  EXPECT_EQ (slow.status.message, "Process '/bin/sleep 30' did not finish in 0 seconds");
  EXPECT_EQ (slow.record ().finished, 1);
  // A timed-out child is terminated and gets terminated_exit_code without being marked abnormal.
  EXPECT_EQ (slow.record ().exit_code, terminated_exit_code);
  EXPECT_EQ (slow.record ().abnormal, 0);
}

TEST (process_launcher, check_start_fails_for_a_child_that_ended)
{
  process_launch_options options (false);
  options.check_start_ms = 10000;
  launched quick (options, "/bin/sh", { "-c", "echo gone; echo err >&2" });
  // Within the start-check window, a child that has already ended counts as a failed start. The
  // error carries its merged output even though it exited with 0.
  EXPECT_EQ (quick.status.message, "Job terminated, output is : gone\nerr\n");
  int32_t code = -5;
  EXPECT_TRUE (poll_process_exit (quick.holder.get (), &code));
  EXPECT_EQ (code, 0);
}

TEST (process_launcher, poll_and_terminate_a_running_child)
{
  process_launch_options options (false);
  launched child (options, "/bin/sleep", { "30" });
  ASSERT_TRUE (child.status.ok ()) << child.status.message;
  EXPECT_GT (get_process_id (child.holder.get ()), 0);
  int32_t code = 12345;
  // Polling a running child returns false and leaves the caller's code as it was.
  EXPECT_FALSE (poll_process_exit (child.holder.get (), &code));
  EXPECT_EQ (code, 12345);
  EXPECT_EQ (child.record ().finished, 0);
  EXPECT_EQ (child.record ().exit_code, still_active_exit_code);

  terminate_process (child.holder.get ());
  // Once terminated, each later poll reports terminated_exit_code again.
  for (int look = 0; look < 2; ++look)
    {
      EXPECT_TRUE (poll_process_exit (child.holder.get (), &code));
      EXPECT_EQ (code, terminated_exit_code);
    }
  EXPECT_EQ (child.record ().abnormal, 0);
  // A second termination keeps the recorded exit code.
  terminate_process (child.holder.get ());
  EXPECT_EQ (child.record ().exit_code, terminated_exit_code);
}

TEST (process_launcher, a_running_child_keeps_writing_after_the_start_check)
{
  // The output pipe is drained, not closed: writing much after the check
  // neither kills nor blocks the child.
  process_launch_options options (false);
  launched child (options, "/bin/sh",
                  { "-c", "sleep 0.2; head -c 300000 /dev/zero; echo err >&2" });
  ASSERT_TRUE (child.status.ok ()) << child.status.message;
  // The child was not launched with collect_output, so output() is empty. Its 300000 bytes written
  // after the check still let it exit within the 20 s wait.
  EXPECT_EQ (wait_for_exit (child.record (), 20000), 0);
  int32_t code = -5;
  EXPECT_TRUE (poll_process_exit (child.holder.get (), &code));
  EXPECT_EQ (code, 0);
  EXPECT_EQ (child.output (), "");
}

TEST (process_launcher, redirect_files)
{
  temp_folder tmp;
  // The file already exists with content; it must be replaced, not appended to.
  const std::string out = tmp.write ("out.txt", "old content that goes away");
  const std::string err = tmp / "err.txt";
  process_launch_options options (true);
  launched child (options, "/bin/sh", { "-c", "echo out; echo err >&2; echo more" },
                  out.c_str (), err.c_str ());
  ASSERT_TRUE (child.status.ok ()) << child.status.message;
  EXPECT_EQ (read_whole_file (out.c_str ()), "out\nmore\n");
  // The collected output holds stdout's text followed by stderr's, read back from the redirect
  // files.
  EXPECT_EQ (child.output (), "out\nmore\nerr\n");
  EXPECT_EQ (child.record ().stdout_file, out);

  // One file for both streams: appends, never overwrites.
  const std::string both = tmp / "both.txt";
  launched shared (options, "/bin/sh", { "-c", "echo 1; echo 2 >&2; echo 3" },
                   both.c_str (), both.c_str ());
  // The shared file keeps the three writes in the order they were made.
  EXPECT_EQ (read_whole_file (both.c_str ()), "1\n2\n3\n");

  // With one name only, pipes are used.
  process_launch_options piped = collecting (true);
  launched one_name (piped, "/bin/echo", { "piped" }, out.c_str (), nullptr);
  EXPECT_EQ (one_name.output (), "piped\n");

  const std::string blocked = tmp / "no/such/folder/f";
  // An unopenable redirect path fails the launch with the create-file error text.
  launched failed (options, "/bin/true", {}, blocked.c_str (), err.c_str ());
  EXPECT_EQ (failed.status.message, "Cannot create file '" + blocked + "'");
}

TEST (process_launcher, standard_input_is_empty_and_nothing_else_is_inherited)
{
  process_launch_options options = collecting (true);
  // Standard input is empty, so cat ends at once and only "end" is printed.
  EXPECT_EQ (run_script ("cat; echo end", options), "end\n");

  // Another child's pipe and process handle are open meanwhile, and the host
  // holds an inheritable descriptor; the child gets its three streams only.
  process_launch_options running (false);
  running.collect_output = 1;
  launched other (running, "/bin/sleep", { "30" });
  ASSERT_TRUE (other.status.ok ()) << other.status.message;
  // Opened without close-on-exec on purpose, so only the launcher can keep it from the child.
  const int inheritable = ::open ("/dev/null", O_RDONLY);
  ASSERT_GE (inheritable, 3);
  std::vector<std::string> inherited;
  // $$ is the shell's own process, so this lists the descriptors it received.
  split_text (run_script ("ls /proc/$$/fd", options), '\n', inherited);
  ::close (inheritable);
  // Drops the last piece split_text returns, the one after ls's final newline.
  inherited.pop_back ();
  EXPECT_EQ (std::set<std::string> (inherited.begin (), inherited.end ()),
             (std::set<std::string>{ "0", "1", "2" }));
}

TEST (process_launcher, environment_and_working_directory)
{
  temp_folder tmp;
  process_launch_options options = collecting (true);
  options.environment = { "ORVAPI_PROBE=set", "OTHER=1" };
  launched chosen (options, "/usr/bin/env", {});
  // A non-empty list replaces the inherited environment, so env prints only these two entries.
  EXPECT_EQ (chosen.output (), "ORVAPI_PROBE=set\nOTHER=1\n");
  // The block joins entries with NUL and ends with one more NUL: 16+1+7+1+1 gives 26 bytes.
  EXPECT_EQ (std::string (options.environment_block.begin (), options.environment_block.end ()),
             std::string ("ORVAPI_PROBE=set\0OTHER=1\0\0", 26));

  ::setenv ("ORVAPI_INHERITED", "yes", 1);
  options.environment.clear ();
  // An empty list means the child inherits the host's environment.
  EXPECT_EQ (run_script ("echo $ORVAPI_INHERITED", options), "yes\n");
  ::unsetenv ("ORVAPI_INHERITED");

  options.working_directory = tmp.root;
  EXPECT_EQ (run_script ("pwd", options), tmp.root + "\n");
}

TEST (process_launcher, owned_children_lead_their_own_process_group)
{
  // In /proc/<pid>/stat the fifth field is the process group, read here into group.
  const std::string script = "read pid comm state ppid group rest < /proc/$$/stat; "
                             "echo $$ $group";
  process_launch_options options = collecting (true);
  const std::string owned = run_script (script, options);
  const std::string pid = owned.substr (0, owned.find (' '));
  // An owned child's group equals its own pid, so it leads its own group.
  EXPECT_EQ (owned, pid + " " + pid + "\n");

  options.detached = 1;
  // A detached child stays in the test process's group.
  EXPECT_EQ (run_script ("read pid comm state ppid group rest < /proc/$$/stat; echo $group",
                         options),
             std::to_string (::getpgrp ()) + "\n");
}

TEST (process_launcher, logon_tokens_are_refused)
{
  process_launch_options options (true);
  started_process_info holder;
  logon_token_record token;
  const orvn_error_t status
    = options.launch ("/bin/true", {}, &token, &holder, nullptr, nullptr);
  // Starting under a logon token is refused and no child is started.
  EXPECT_EQ (status.message, "failed to launch process '/bin/true': starting a "
                             "process under a logon token is not supported on this system");
  EXPECT_EQ (holder.record->started, 0);

  // Launching without a holder fails, and a holder that already tracks a launched child is
  // refused.
  EXPECT_FALSE (options.launch ("/bin/true", {}, nullptr, nullptr, nullptr, nullptr).ok ());
  ASSERT_TRUE (options.launch ("/bin/true", {}, nullptr, &holder, nullptr, nullptr).ok ());
  EXPECT_EQ (options.launch ("/bin/true", {}, nullptr, &holder, nullptr, nullptr).message,
             "failed to launch process '/bin/true': the process record is in use");
}

TEST (process_launcher, destroying_a_record_waits_unless_detached)
{
  process_launch_options options (false);
  launched owned (options, "/bin/sh", { "-c", "sleep 0.2" });
  const pid_t owned_pid = get_process_id (owned.holder.get ());
  destroy_started_process (owned.holder.get ());
  EXPECT_EQ (owned.holder->record, nullptr);
  // Destroying an owned child's record waits for the child and reaps it, so its pid no longer
  // exists.
  EXPECT_NE (::kill (owned_pid, 0), 0) << "the child was not reaped";

  options.detached = 1;
  launched detached (options, "/bin/sleep", { "30" });
  ASSERT_TRUE (detached.status.ok ()) << detached.status.message;
  const pid_t pid = get_process_id (detached.holder.get ());
  // Destruction runs on another thread so a hang would show as a timeout rather than stall the
  // test.
  std::future<void> destroyed = std::async (std::launch::async, [&detached] {
    destroy_started_process (detached.holder.get ());
  });
  ASSERT_EQ (destroyed.wait_for (std::chrono::seconds (20)), std::future_status::ready);
  // A detached child outlives its destroyed record and is killed here by hand.
  EXPECT_EQ (::kill (pid, 0), 0) << "the detached child did not live on";
  ::kill (pid, SIGKILL);
}

#ifdef LAUNCH_PROBE_PATH
TEST (process_launcher, owned_children_die_with_their_owner)
{
  process_launch_options options = collecting (true);
  // The probe reports signal 9 for an owned child and signal 15 for a detached one.
  EXPECT_EQ (run_script (std::string (LAUNCH_PROBE_PATH) + " orphan owned", options),
             "signal 9\n");
  EXPECT_EQ (run_script (std::string (LAUNCH_PROBE_PATH) + " orphan detached", options),
             "signal 15\n");
}
#endif
