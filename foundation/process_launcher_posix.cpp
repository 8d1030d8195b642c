/*
 * Starts child programs on POSIX, connects their standard streams to files, pipes or the null
 * device, and tracks each child in a started_process_info_p record until it is reaped. launch
 * resolves the executable, builds argv and envp, calls spawn_child, and then can start reader
 * threads, wait with a timeout, or check that the child survives a short start-up window. Waiting
 * uses a pid descriptor when the kernel provides one and short sleeps otherwise. In this file,
 * reap is where a record learns its exit code and drops that descriptor. The record destructor
 * reaps the child, or for detached children hands reaping and reading to a background thread.
 */
#include "foundation/process_launcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "foundation/child_spawn.h"
#include "foundation/clock_services.h"
#include "foundation/file_system.h"
#include "foundation/long_path.h"
#include "foundation/message_catalogue.h"
#include "foundation/path_text.h"
#include "foundation/platform/unique_descriptor.h"
#include "foundation/reporter.h"
#include "foundation/string_utils.h"
#include "foundation/system_info.h"

extern char **environ;

namespace
{
constexpr size_t read_chunk_bytes = 4096;
// Without a pid descriptor a wait looks again after this long.
constexpr int poll_step_ms = 5;

template <class... arguments>
orvn_error_t failure (const char *format, const arguments &...values)
{
  return orvn_error_t (
    fmt::format (fmt::runtime (translate_message (format)), values...));
}

orvn_error_t launch_failure (const std::string &program, const std::string &why)
{
  return failure ("failed to launch process '{}': {}", program, why);
}

void close_descriptor (int &fd)
{
  unique_descriptor::close_descriptor (fd);
}

int open_null_device (int flags)
{
  // O_CLOEXEC keeps this descriptor out of any program the process executes. launch treats a
  // negative result as failure.
  return move_above_standard_streams (
    ::open ("/dev/null", flags | O_CLOEXEC));
}

int open_pid_handle (pid_t pid)
{
  // pidfd_open returns -1 on kernels without it. A negative handle makes waiting fall back to
  // timed sleeps and termination fall back to kill by pid.
  return static_cast<int> (::syscall (SYS_pidfd_open, pid, 0));
}

bool is_abnormal (int32_t code)
{
  // A status from a normal exit, 0 to 255, is never flagged. Only codes outside -255..255 are.
  return code < -255 || code > 255;
}

void record_exit (started_process_info_p &record, int32_t code)
{
  record.exit_code = code;
  record.abnormal = is_abnormal (code) ? 1 : 0;
  record.finished = 1;
  // The pid descriptor is closed as soon as the exit is known, so a finished record holds no
  // descriptor for its process.
  close_descriptor (record.process.handle);
}

// Reaps the child with the waitpid options; true once it has ended. After a
// kill of ours, a death by SIGKILL is recorded as the terminated code.
bool reap (started_process_info_p &record, int options, bool killed = false)
{
  int status = 0;
  pid_t got;
  do
    got = ::waitpid (static_cast<pid_t> (record.process.process_id), &status,
                     options);
  while (got < 0 && errno == EINTR);
  // With WNOHANG, a child that is still running gives 0. Nothing is recorded and the caller keeps
  // waiting.
  if (got == 0)
    return false;
  if (got < 0)
    {
      // Reaped elsewhere (the host ignores SIGCHLD): the code is lost.
      record_exit (record, terminated_exit_code);
      return true;
    }
  // Starts as terminated_exit_code so that a status matching neither test below still ends the
  // record.
  int32_t code = terminated_exit_code;
  if (WIFEXITED (status))
    code = WEXITSTATUS (status);
  else if (WIFSIGNALED (status))
    code = killed && WTERMSIG (status) == SIGKILL
             ? terminated_exit_code
             : killed_by_signal_base + WTERMSIG (status);
  record_exit (record, code);
  return true;
}

// Sleeps until the child may have ended, at most timeout_ms (-1: no limit).
void wait_for_process_event (const started_process_info_p &record,
                             int timeout_ms)
{
  if (record.process.handle >= 0)
    {
      // A pid descriptor polls readable once the process exits, so this returns early. The poll
      // result is ignored because the caller reaps to find out.
      pollfd watch = { record.process.handle, POLLIN, 0 };
      ::poll (&watch, 1, timeout_ms);
      return;
    }
  // Without a descriptor, sleep in steps of at most 5 ms: a timeout of 3 sleeps 3 ms, while -1 or
  // 20 sleeps 5 ms, and the caller loops.
  const int step = timeout_ms < 0 || timeout_ms > poll_step_ms ? poll_step_ms
                                                                : timeout_ms;
  std::this_thread::sleep_for (std::chrono::milliseconds (step));
}

bool poll_record (started_process_info_p &record, int32_t *exit_code)
{
  if (!record.started)
    return false;
  // A finished record returns its stored code without calling waitpid again, since the pid may
  // belong to another process after reaping.
  if (!record.finished && !reap (record, WNOHANG))
    return false;
  if (exit_code)
    *exit_code = record.exit_code;
  return true;
}

void terminate_record (started_process_info_p &record)
{
  if (!record.started || record.finished)
    return;
  // The child is not reaped yet, so its pid is still its own; the pid
  // descriptor also guards against a reaper outside this record.
  const bool sent
    = record.process.handle >= 0
      && (::syscall (SYS_pidfd_send_signal, record.process.handle, SIGKILL,
                     nullptr, 0)
            == 0
          || errno == ESRCH);
  // Without a pid descriptor, or when pidfd_send_signal fails for another reason, the signal goes
  // by pid.
  if (!sent)
    ::kill (static_cast<pid_t> (record.process.process_id), SIGKILL);
  // A blocking reap. killed=true records the SIGKILL death as terminated_exit_code.
  reap (record, 0, true);
}

// Hands the launcher's end of an output pipe to a thread that reads and
// drops what the child still writes, so that the child never meets a
// closed pipe. The record sees the end as closed.
void keep_draining (child_pipe &pipe)
{
  if (!pipe.open)
    return;
  const int fd = pipe.parent_end ();
  try
    {
      // The thread owns fd: it reads until end of file or an error other than EINTR, then closes
      // it. If no thread can be started, the end is closed at once instead.
      std::thread ([fd] {
        char buffer[read_chunk_bytes];
        for (;;)
          {
            const ssize_t got = ::read (fd, buffer, sizeof buffer);
            if (got <= 0 && !(got < 0 && errno == EINTR))
              break;
          }
        ::close (fd);
      }).detach ();
    }
  catch (const std::system_error &)
    {
      ::close (fd);
    }
  // fds[0] is the parent end for pipes made with parent_side 0, which is the only kind launch
  // hands here. Clearing it and open keeps close_parent_end from closing a descriptor the thread
  // now owns.
  pipe.fds[0] = -1;
  pipe.open = 0;
}

void close_pipe (child_pipe &pipe)
{
  close_parent_end (pipe);
  close_child_end (pipe);
}

// Waits for the readers, then closes every pipe end of the streams.
void release_streams (child_stream (&streams)[2])
{
  // Readers are waited for before any end is closed, so no reader thread is still using a
  // descriptor while it is being closed.
  for (child_stream &stream : streams)
    if (stream.collected_text.valid ())
      stream.collected_text.wait ();
  for (child_stream &stream : streams)
    close_pipe (*stream.pipe);
}

// What a record keeps of a detached child that still runs when the record
// goes: reaped, and its readers finished, on a thread of its own.
void release_in_background (started_process_info_p &record)
{
  struct leftovers
  {
    pid_t pid;
    int handle;
    child_stream streams[2];
  };
  // Shared ownership keeps the pid, handle and streams alive for the lambda, whichever thread ends
  // up running it.
  auto rest = std::make_shared<leftovers> ();
  rest->pid = static_cast<pid_t> (record.process.process_id);
  // The record is left with -1, so the background task is the descriptor's single owner.
  rest->handle = std::exchange (record.process.handle, -1);
  for (int i = 0; i < 2; ++i)
    rest->streams[i] = std::move (record.streams[i]);
  const auto release = [rest] {
    // Blocks until the child exits, retrying on EINTR, so the child does not linger as a zombie.
    while (::waitpid (rest->pid, nullptr, 0) < 0 && errno == EINTR)
      ;
    close_descriptor (rest->handle);
    release_streams (rest->streams);
  };
  try
    {
      std::thread (release).detach ();
    }
  catch (const std::system_error &)
    {
      // When no thread can be made, the release runs here, and the destructor blocks until the
      // child exits.
      release ();
    }
}

// The file to execute: a program name without folder is looked up along
// PATH; any other path is made absolute, so that the child's working
// directory does not change what it names.
std::string executable_path (const std::string &program, bool search)
{
  const std::string path = os_path (program.c_str ());
  // Example: 'tool' with PATH '/opt/bin::/usr/bin' tries /opt/bin/tool, skips the empty entry,
  // then tries /usr/bin/tool. The first regular file the process may execute wins. If none
  // qualifies, the bare name is returned unchanged.
  if (search && path.find ('/') == std::string::npos)
    {
      const char *search_list = ::getenv ("PATH");
      std::vector<std::string> folders;
      split_text (search_list ? search_list : "/usr/bin:/bin", ':', folders);
      for (const std::string &folder : folders)
        {
          if (folder.empty ())
            continue;
          const std::string candidate = folder + "/" + path;
          if (path_is_file (candidate.c_str ())
              && ::access (candidate.c_str (), X_OK) == 0)
            return candidate;
        }
      return path;
    }
  // A relative name such as 'bin/tool' is joined to the current folder now, rather than being
  // resolved in the child's working directory.
  if (is_absolute_path (path.c_str ()))
    return path;
  return with_trailing_slash (current_folder ()) + path;
}

std::vector<char *> pointers_to (std::vector<std::string> &texts)
{
  // The pointers alias the strings' buffers, so texts must stay alive and unresized while they are
  // used. The trailing null ends the array as argv and envp arrays require.
  std::vector<char *> pointers;
  for (std::string &text : texts)
    pointers.push_back (text.data ());
  pointers.push_back (nullptr);
  return pointers;
}

std::string argument_text (const std::vector<std::string> &arguments)
{
  std::string text;
  // Each argument gets a leading space so the text can follow a program name: {'-a','b'} gives '
  // -a b'.
  for (const std::string &argument : arguments)
    text += " " + argument;
  return text;
}
}

orvn_error_t create_child_pipe (child_pipe &pipe, int32_t parent_side)
{
  // With parent_side 0, the launcher reads fds[0] and the child writes fds[1]. Otherwise the roles
  // are swapped.
  pipe.parent_side = parent_side;
  int fds[2];
  if (::pipe2 (fds, O_CLOEXEC) != 0)
    {
      const int error = errno;
      return orvn_error_t (translate_message ("failed to create pipe: ")
                           + system_error_text (error));
    }
  pipe.fds[0] = fds[0];
  pipe.fds[1] = fds[1];
  int &child = parent_side == 0 ? pipe.fds[1] : pipe.fds[0];
  // Only the child's end is moved. If the move fails, both ends are closed and open stays 0.
  child = move_above_standard_streams (child);
  if (child < 0)
    {
      const int error = errno;
      close_descriptor (pipe.fds[0]);
      close_descriptor (pipe.fds[1]);
      return orvn_error_t (translate_message ("failed to create pipe: ")
                           + system_error_text (error));
    }
  // open marks the parent end as live for close_parent_end, read_stream and keep_draining.
  pipe.open = 1;
  return orvn_error_t ();
}

void close_parent_end (child_pipe &pipe)
{
  if (!pipe.open)
    return;
  // Picks the parent's end by the same rule create_child_pipe used.
  close_descriptor (pipe.fds[pipe.parent_side == 0 ? 0 : 1]);
  pipe.open = 0;
}

void close_child_end (child_pipe &pipe)
{
  if (pipe.parent_side == 2)
    return;
  close_descriptor (pipe.fds[pipe.parent_side == 0 ? 1 : 0]);
}

std::string read_stream (child_pipe &pipe, reporter_t *reporter)
{
  std::string text, pending;
  if (!pipe.open)
    return text;
  char buffer[read_chunk_bytes];
  for (;;)
    {
      // Reads until end of file, which arrives only once every write end is closed: the child's
      // copy when it exits, and the launcher's copy once launch closes it.
      const ssize_t got = ::read (pipe.parent_end (), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return text;
      text.append (buffer, static_cast<size_t> (got));
      if (!reporter)
        continue;
      pending.append (buffer, static_cast<size_t> (got));
      // Complete lines are sent as one message. Example: chunks 'a\nb' then 'c\n' report 'a\n' and
      // then 'bc\n'.
      const size_t line_end = pending.rfind ('\n');
      if (line_end == std::string::npos)
        continue;
      report_message (reporter, "%s", pending.substr (0, line_end + 1).c_str ());
      pending.erase (0, line_end + 1);
    }
}

started_process_info_p::~started_process_info_p ()
{
  // A detached child that is still running is not waited for here. Its reaping and reading move to
  // a background thread.
  if (started && !finished && detached)
    {
      release_in_background (*this);
      return;
    }
  // Any other started child that is still running is reaped with a blocking wait, so destruction
  // returns only after the child exits.
  if (started && !finished)
    reap (*this, 0);
  close_descriptor (process.handle);
  release_streams (streams);
}

void create_started_process (started_process_info *holder)
{
  if (holder)
    holder->record = std::make_unique<started_process_info_p> ();
}

void destroy_started_process (started_process_info *holder)
{
  if (holder)
    holder->record.reset ();
}

int32_t get_process_id (const started_process_info *holder)
{
  // Returns 0 when there is no record to read a pid from.
  if (!holder || !holder->record)
    return 0;
  return static_cast<int32_t> (holder->record->process.process_id);
}

bool poll_process_exit (started_process_info *holder, int32_t *exit_code)
{
  return holder && holder->record && poll_record (*holder->record, exit_code);
}

int process_wait_handle (const started_process_info *holder)
{
  // Returns -1 when no child is running. A running child still gives -1 if no pid descriptor could
  // be opened.
  if (!holder || !holder->record || !holder->record->started || holder->record->finished)
    return -1;
  return holder->record->process.handle;
}

void terminate_process (started_process_info *holder)
{
  if (holder && holder->record)
    terminate_record (*holder->record);
}

std::string get_process_stdout (started_process_info *holder)
{
  if (!holder || !holder->record)
    return std::string ();
  return get_stream_output (*holder->record, 1);
}

std::string get_stream_output (started_process_info_p &record, int index)
{
  // Index 0 is the stdout stream and 1 the stderr stream, as launch sets them up. Any other index
  // gives empty text.
  if (index < 0 || index > 1)
    return std::string ();
  child_stream &stream = record.streams[index];
  // future::get blocks until the reader reaches end of file and then leaves the future invalid, so
  // a second call reads the pipe directly.
  if (stream.collected_text.valid ())
    return stream.collected_text.get ();
  // With output redirected to files, both files are returned together, whichever index is asked
  // for.
  if (!record.stdout_file.empty () && !record.stderr_file.empty ())
    return read_whole_file (record.stdout_file.c_str ())
           + read_whole_file (record.stderr_file.c_str ());
  // With no reader thread, the pipe is read here until end of file, which blocks until the child
  // closes its end.
  return read_stream (*stream.pipe);
}

int32_t wait_for_exit (started_process_info_p &record, int32_t timeout_ms)
{
  if (!record.started)
    return record.exit_code;
  // The deadline uses the monotonic clock, so wall-clock changes neither shorten nor stretch it.
  const int64_t start = monotonic_microseconds ();
  while (!record.finished)
    {
      if (reap (record, WNOHANG))
        break;
      const int64_t elapsed_ms = (monotonic_microseconds () - start) / 1000;
      // A timeout returns 0, the same as a clean exit. Callers tell the two apart with
      // poll_record, as launch does.
      if (timeout_ms != -1 && elapsed_ms >= timeout_ms)
        return 0;
      // Example: a 100 ms timeout with 40 ms elapsed waits at most 60 ms before checking again.
      wait_for_process_event (
        record, timeout_ms == -1 ? -1 : static_cast<int> (timeout_ms - elapsed_ms));
    }
  return record.exit_code;
}

void start_read_stdouterr (started_process_info_p &record)
{
  for (child_stream &stream : record.streams)
    {
      // Closed pipes and streams that already have a reader are skipped, so calling this twice
      // never starts a second reader.
      if (!stream.pipe->open || stream.collected_text.valid ())
        continue;
      child_pipe *pipe = stream.pipe.get ();
      try
        {
          stream.collected_text = std::async (std::launch::async,
                                              [pipe] { return read_stream (*pipe); });
        }
      catch (const std::system_error &)
        {
          // No thread to spare: the text is read when it is asked for.
        }
    }
}

orvn_error_t open_redirect_file (const char *name, int &descriptor)
{
  // O_TRUNC empties an existing file, and O_APPEND keeps every write at the end of the file. The
  // umask reduces mode 0666.
  descriptor = move_above_standard_streams (
    ::open (os_path (name).c_str (),
            O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666));
  if (descriptor < 0)
    return failure ("Cannot create file '{}'", name ? name : "");
  return orvn_error_t ();
}

process_launch_options::process_launch_options (bool wait_)
  : wait (wait_ ? 1 : 0)
{
  // The environment is copied when the options are made. Later changes to environ reach the child
  // only through edits to environment.
  for (char **entry = environ; entry && *entry; ++entry)
    environment.emplace_back (*entry);
}

orvn_error_t process_launch_options::launch (
  const std::string &program, const std::vector<std::string> &arguments,
  const logon_token_record *token, started_process_info *holder,
  const char *stdout_file, const char *stderr_file)
{
  if (!holder)
    return launch_failure (program, translate_message ("no process record"));
  if (!holder->record)
    create_started_process (holder);
  started_process_info_p &record = *holder->record;
  // A record that already tracks a child is refused, so each record tracks one process.
  if (record.started)
    return launch_failure (program,
                           translate_message ("the process record is in use"));

  // A name is searched along PATH only if search_path is set and the name is not absolute.
  // Otherwise the file must exist before anything is opened.
  const bool searched = search_path && !is_absolute_path (program.c_str ());
  if (!searched && !path_is_file (program.c_str ()))
    return failure ("Cannot find file '{}'", program);

  // Standard streams.
  const bool to_files = stdout_file && stderr_file;
  unique_descriptor output_file, error_file, null_input, null_output;
  child_pipe &error_pipe = *record.streams[1].pipe;
  child_pipe &output_pipe = *record.streams[0].pipe;
  if (to_files)
    {
      orvn_error_t status = open_redirect_file (stdout_file, output_file.fd);
      if (status.ok ())
        status = open_redirect_file (stderr_file, error_file.fd);
      if (!status.ok ())
        return status;
      record.stdout_file = stdout_file;
      record.stderr_file = stderr_file;
    }
  else
    {
      // Without files, stderr always gets a pipe, and stdout gets its own pipe only in mode 1.
      orvn_error_t status = create_child_pipe (error_pipe, 0);
      if (status.ok () && stdout_mode == 1)
        status = create_child_pipe (output_pipe, 0);
      if (!status.ok ())
        return status;
    }
  null_input.fd = open_null_device (O_RDONLY);
  int stdout_fd = output_file.fd;
  int stderr_fd = error_file.fd;
  if (!to_files)
    {
      // stdout_mode 2 sends stdout into the stderr pipe. Any mode other than 1 or 2 sends it to
      // /dev/null.
      stderr_fd = error_pipe.child_end ();
      if (stdout_mode == 1)
        stdout_fd = output_pipe.child_end ();
      else if (stdout_mode == 2)
        stdout_fd = stderr_fd;
      else
        stdout_fd = null_output.fd = open_null_device (O_WRONLY);
    }
  if (null_input.fd < 0 || stdout_fd < 0)
    {
      // errno is read at once, before later calls can change it.
      const int error = errno;
      return launch_failure (program, system_error_text (error));
    }

  // Program, arguments and environment.
  const std::string path = executable_path (program, searched);
  // argv[0] is the program name as the caller gave it, not the resolved path.
  std::vector<std::string> argument_texts { program };
  argument_texts.insert (argument_texts.end (), arguments.begin (), arguments.end ());
  std::vector<char *> argv = pointers_to (argument_texts);
  std::vector<char *> envp;
  if (!environment.empty ())
    {
      // Example: {'A=1','B=2'} builds 'A=1\0B=2\0\0' with starts 0 and 4. Pointers are taken only
      // after the block stops growing, since a reallocation would move them.
      environment_block.clear ();
      std::vector<size_t> starts;
      for (const std::string &entry : environment)
        {
          starts.push_back (environment_block.size ());
          environment_block.insert (environment_block.end (), entry.c_str (),
                                    entry.c_str () + entry.size () + 1);
        }
      environment_block.push_back ('\0');
      for (const size_t start : starts)
        envp.push_back (&environment_block[start]);
      envp.push_back (nullptr);
    }

  if (token)
    return launch_failure (
      program, translate_message ("starting a process under a logon token is "
                                  "not supported on this system"));

  spawn_plan plan;
  plan.path = path.c_str ();
  plan.argv = argv.data ();
  // An empty environment list passes a null envp.
  plan.envp = envp.empty () ? nullptr : envp.data ();
  plan.working_directory = working_directory && !working_directory->empty ()
                             ? working_directory->c_str ()
                             : nullptr;
  plan.stdin_fd = null_input.fd;
  plan.stdout_fd = stdout_fd;
  plan.stderr_fd = stderr_fd;
  plan.owned = !detached;
  const spawn_result spawned = spawn_child (plan);
  if (spawned.pid < 0)
    return launch_failure (program, system_error_text (spawned.error));

  record.started = 1;
  record.process.process_id = static_cast<uint32_t> (spawned.pid);
  record.process.handle = open_pid_handle (spawned.pid);
  // Only children that are not detached are marked owned and given a job equal to their pid.
  // Detached children get job -1.
  record.job = detached ? -1 : spawned.pid;
  record.detached = detached;
  // The launcher drops its copies of the child ends, so readers see end of file once the child's
  // copies close.
  close_child_end (error_pipe);
  close_child_end (output_pipe);
  // Readers start before any wait, so a child that writes more than a pipe can buffer is not
  // stalled while the launcher waits.
  if (!to_files && !manual_pipes && (collect_output || wait))
    start_read_stdouterr (record);

  if (wait)
    {
      // A nonzero code is a real exit, and its stderr text goes into the error.
      const int32_t code = wait_for_exit (record, timeout_ms);
      if (code != 0)
        return failure (
          "process '{}{}' exited with not zero return code ({}), output is: {}",
          program, argument_text (arguments), code, get_stream_output (record, 1));
      // poll_record tells success from timeout. On timeout, the child is killed and reaped. The
      // seconds are truncated: 2500 ms reports 2.
      if (poll_record (record, nullptr))
        return orvn_error_t ();
      terminate_record (record);
      return failure ("Process '{}{}' did not finish in {} seconds", program,
                      argument_text (arguments), timeout_ms / 1000);
    }
  if (check_start)
    {
      // A child that ended within check_start_ms is reported as an error, whatever its exit code.
      wait_for_exit (record, check_start_ms);
      if (poll_record (record, nullptr))
        return orvn_error_t (translate_message ("Job terminated, output is : ")
                             + get_stream_output (record, 1));
      // Nobody will read these pipes, so drainer threads take them over and discard what the child
      // writes.
      if (!collect_output && !manual_pipes)
        {
          keep_draining (error_pipe);
          keep_draining (output_pipe);
        }
    }
  return orvn_error_t ();
}
