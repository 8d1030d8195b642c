#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error_record.h"

// The child-process launcher. A program (UTF-8 path) starts with a vector of
// UTF-8 arguments that reach it verbatim (no shell, no command line to
// parse); its standard input reads /dev/null; its standard output and error
// go to two redirect files or to pipes whose text the launcher collects.
// Unless detached, a child belongs to its record's owner: it is killed when
// the launching process ends, and destroying its record waits for it.
//
// Ownership: a started_process_info holder owns one record; the record owns
// the child's handles and the launcher's pipe ends. Thread safety: a record
// has no lock; one owner uses it at a time. Readers of output pipes run on
// threads of their own and hand their text over through a future.

// The exit code of a child that still runs.
inline constexpr int32_t still_active_exit_code = 259;
// The exit code recorded for a child ended by terminate_process.
inline constexpr int32_t terminated_exit_code = -1;
// A child killed by signal s has the exit code killed_by_signal_base + s,
// which lies outside -255..255 and so counts as abnormal.
inline constexpr int32_t killed_by_signal_base = 1000;

// One anonymous pipe between the launcher and a child. fds[0] is the read
// end and fds[1] the write end; parent_side is 0 when the launcher reads, 1
// when it writes, 2 before the pipe exists. `open` says whether the
// launcher's end is open.
struct child_pipe
{
  int fds[2] = { -1, -1 };
  uint8_t open = 0;
  int32_t parent_side = 2;

  int parent_end () const { return parent_side == 0 ? fds[0] : fds[1]; }
  int child_end () const { return parent_side == 0 ? fds[1] : fds[0]; }
};

// Creates the pipe, both ends close-on-exec (the child gets its end as a
// standard stream only).
orvn_error_t create_child_pipe (child_pipe &pipe, int32_t parent_side);
void close_parent_end (child_pipe &pipe);
void close_child_end (child_pipe &pipe);

class reporter_t;

// Everything the launcher's end of the pipe gives until end of file. With a
// reporter, each run of complete lines read is also reported as one message
// as it arrives; a last line without a line end is not reported.
std::string read_stream (child_pipe &pipe, reporter_t *reporter = nullptr);

// One output stream of a child: its pipe and, once a reader runs, the
// future of the text it collects.
struct child_stream
{
  std::unique_ptr<child_pipe> pipe = std::make_unique<child_pipe> ();
  std::future<std::string> collected_text;
};

// The process of a child: a pid file descriptor (-1 when the system has
// none) and the process id.
struct child_process_handle
{
  int handle = -1;
  uint32_t process_id = 0;
};

// One started (or about to be started) child.
struct started_process_info_p
{
  child_process_handle process;
  // The child's own process group, -1 for none (detached or not started).
  int32_t job = -1;
  int32_t exit_code = still_active_exit_code;
  uint8_t started = 0;
  // The exit code is final (the child has been reaped).
  uint8_t finished = 0;
  // The final exit code lies outside -255..255.
  uint8_t abnormal = 0;
  std::string stdout_file;
  std::string stderr_file;
  // Index 0 the output stream, index 1 the error stream (which also carries
  // the output in the default mode).
  child_stream streams[2];
  uint8_t detached = 0;

  started_process_info_p () = default;
  started_process_info_p (const started_process_info_p &) = delete;
  started_process_info_p &operator= (const started_process_info_p &) = delete;
  // Waits for a child that belongs to the record (not detached) to end;
  // leaves a detached child running and reaps it in the background.
  ~started_process_info_p ();
};

// The holder of one record; empty when `record` is null. Destroying the
// holder destroys the record.
struct started_process_info
{
  std::unique_ptr<started_process_info_p> record;
};

// Places a new empty record into the holder (replacing what it held).
void create_started_process (started_process_info *holder);
// Destroys the holder's record, waiting for a child that is not detached;
// the holder becomes empty.
void destroy_started_process (started_process_info *holder);
// The child's process id; 0 without a started child.
int32_t get_process_id (const started_process_info *holder);
// One look without waiting: true when the child has ended, with its exit
// code in *exit_code when given; false while it runs or was never started.
bool poll_process_exit (started_process_info *holder, int32_t *exit_code);
// The child's pid descriptor, which becomes readable when the child ends,
// for waiting on it together with other descriptors; -1 when there is none
// (no child started, the child already reaped, or a system without pid
// descriptors: then only poll_process_exit tells).
int process_wait_handle (const started_process_info *holder);
// Kills the child (SIGKILL) and waits for it; its exit code becomes -1
// unless it had ended before. A record without a started child is left
// alone.
void terminate_process (started_process_info *holder);
// The text of stream 1 (get_stream_output).
std::string get_process_stdout (started_process_info *holder);

// The text of a stream: the collected text when a reader ran (once; the
// future is spent), else both redirect files one after the other, else what
// the stream's pipe gives until end of file.
std::string get_stream_output (started_process_info_p &record, int index);
// Waits for the child at most timeout_ms (-1: without limit). The exit code
// once the child has ended; 0 when the time ran out (tell the two apart with
// poll_process_exit).
int32_t wait_for_exit (started_process_info_p &record, int32_t timeout_ms);
// Starts a reader for every output pipe of the record.
void start_read_stdouterr (started_process_info_p &record);
// Creates (or empties) a redirect file, opened for appending.
orvn_error_t open_redirect_file (const char *name, int &descriptor);

// A logon token under which a child would run as another user. Not
// available on this system: a launch given a token fails.
struct logon_token_record
{
  intptr_t user_token = -1;
};

// The settings of one launch.
struct process_launch_options
{
  // Wait for the child to end before launch returns.
  uint8_t wait;
  // Without wait: fail when the child has already ended check_start_ms
  // after the start.
  uint8_t check_start = 1;
  // Where standard output goes with pipes: 0 nowhere (/dev/null), 1 its own
  // pipe (stream 0), 2 the pipe of standard error (stream 1).
  int32_t stdout_mode = 2;
  // Read the output pipes while the child runs.
  uint8_t collect_output = 0;
  // Arguments travel as a vector and reach the child verbatim; the flag is
  // kept with the option set and changes nothing.
  uint8_t quote_arguments = 1;
  // Find a program name without a folder along PATH instead of testing it.
  uint8_t search_path = 0;
  // The child's environment, "name=value" per entry; empty: the launcher's
  // own environment. Starts as a copy of the process environment.
  std::vector<std::string> environment;
  // Time-out of the wait in milliseconds; -1 waits without limit.
  int32_t timeout_ms = -1;
  std::optional<std::string> working_directory;
  // The child does not belong to the record's owner.
  uint8_t detached = 0;
  // The caller reads the output pipes itself: no readers are started and
  // the launcher's ends stay open.
  uint8_t manual_pipes = 0;
  // The environment as built by the last launch: every entry with its NUL,
  // then one more NUL.
  std::vector<char> environment_block;
  // How long after the start check_start looks.
  int32_t check_start_ms = 60;

  explicit process_launch_options (bool wait);

  // Starts the program into the holder's record (made when the holder is
  // empty). With both file names the child's output and error go to those
  // files; otherwise to pipes. A failure status carries the message for the
  // user; what was made before it stays in the record.
  orvn_error_t launch (const std::string &program,
                       const std::vector<std::string> &arguments,
                       const logon_token_record *token,
                       started_process_info *holder, const char *stdout_file,
                       const char *stderr_file);
};
