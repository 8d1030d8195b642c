/*
 * Implements the system wrappers with POSIX and Linux calls. User names come from the password
 * database. /proc supplies the executable path and the tracer, pthreads names threads, and
 * strerror_r gives error texts. Host names, user names and error texts pass through to_utf8_text,
 * so bytes that are not UTF-8 are read in a legacy code page.
 */
#include "foundation/system_info.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "foundation/text_encoding.h"

namespace
{

constexpr size_t user_name_buffer_size = 257;
constexpr size_t computer_name_limit = 128;
// Longest symbolic-link target read.
constexpr size_t symbolic_link_limit = 1 << 16;

// Starts at the size sysconf suggests, or 1024 when it gives none. The buffer doubles on ERANGE up
// to 1 MiB (1024, 2048, …). Any other error or a missing entry gives false.
bool effective_user_name (std::string *name)
{
  long suggested = sysconf (_SC_GETPW_R_SIZE_MAX);
  size_t size = suggested > 0 ? static_cast<size_t> (suggested) : 1024;
  for (; size <= (1 << 20); size *= 2)
    {
      std::vector<char> buffer (size);
      passwd entry;
      passwd *found = nullptr;
      int error = getpwuid_r (geteuid (), &entry, buffer.data (), buffer.size (), &found);
      if (error == ERANGE)
        continue;
      if (error != 0 || !found || !found->pw_name)
        return false;
      name->assign (found->pw_name);
      return true;
    }
  return false;
}

}

void sleep_ms (uint32_t milliseconds)
{
  timespec remaining {static_cast<time_t> (milliseconds / 1000),
                      static_cast<long> (milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still left into remaining, so a sleep cut short by a signal resumes
  // for the remainder instead of starting over.
  while (nanosleep (&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

const char *get_user_name ()
{
  static char buffer[user_name_buffer_size];
  static std::mutex buffer_lock;
  std::string name;
  std::lock_guard<std::mutex> hold (buffer_lock);
  // A name of 257 bytes or more is not copied and the buffer keeps its older content; an identical
  // name is not rewritten.
  if (effective_user_name (&name) && name.size () < user_name_buffer_size
      && name != buffer)
    std::memcpy (buffer, name.c_str (), name.size () + 1);
  return buffer;
}

std::string get_user_name_utf8 ()
{
  std::string name;
  if (!effective_user_name (&name))
    return std::string ();
  return to_utf8_text (name.c_str (), false);
}

std::string get_computer_name ()
{
  char buffer[256];
  if (gethostname (buffer, sizeof buffer) != 0)
    return std::string ();
  // gethostname may leave a name that fills the buffer unterminated, so the last byte is forced to
  // NUL.
  buffer[sizeof buffer - 1] = '\0';
  std::string name = to_utf8_text (buffer, false);
  if (name.size () > computer_name_limit)
    return std::string ();
  return name;
}

std::string read_symbolic_link (const char *path)
{
  // readlink cuts the target silently when the buffer is too small: grow
  // until the whole target fits.
  for (size_t size = 256; size <= symbolic_link_limit; size *= 2)
    {
      std::string target (size, '\0');
      ssize_t length = readlink (path, target.data (), target.size ());
      if (length < 0)
        return std::string ();
      // A length equal to the buffer size may mean the target was cut, so only a shorter result
      // counts as whole. For example, a 300-byte target fails at 256 and fits at 512.
      if (static_cast<size_t> (length) < target.size ())
        {
          target.resize (static_cast<size_t> (length));
          return target;
        }
    }
  return std::string ();
}

std::string get_executable_path ()
{
  return read_symbolic_link ("/proc/self/exe");
}

int32_t current_process_id ()
{
  return static_cast<int32_t> (getpid ());
}

bool debugger_present ()
{
  // Plain system calls only: the fatal-error filter asks from a signal
  // handler.
  int status = open ("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (status < 0)
    return false;
  char text[4096];
  size_t length = 0;
  ssize_t got;
  while (length < sizeof text - 1
         && (got = read (status, text + length, sizeof text - 1 - length)) != 0)
    {
      if (got < 0)
        {
          if (errno == EINTR)
            continue;
          break;
        }
      length += static_cast<size_t> (got);
    }
  close (status);
  text[length] = '\0';
  const char *field = std::strstr (text, "TracerPid:");
  if (!field)
    return false;
  field += std::strlen ("TracerPid:");
  while (*field == ' ' || *field == '\t')
    ++field;
  // TracerPid is 0 without a tracer, so a leading digit from 1 to 9 means one is attached.
  return *field >= '1' && *field <= '9';
}

void set_thread_name_for_debugger (const char *name)
{
  if (!name)
    return;
  char cut[16];
  // snprintf keeps at most 15 bytes plus NUL, the 16-byte limit pthread_setname_np has on Linux.
  std::snprintf (cut, sizeof cut, "%s", name);
  pthread_setname_np (pthread_self (), cut);
}

std::string system_error_text (int code)
{
  char buffer[4096];
  errno = 0;
  // The pointer-returning GNU strerror_r may give a static message instead of filling buffer, so
  // its result is used rather than buffer.
  const char *text = strerror_r (code, buffer, sizeof buffer);
  if (!text || !*text)
    return fmt::format ("System error occured (code is {}). Also, failed to "
                        "retrieve human readable message (error code {})",
                        code, static_cast<unsigned long> (errno));
  std::string utf8 = to_utf8_text (text, false);
  if (!utf8.empty () && utf8.back () == '\n')
    utf8.pop_back ();
  return utf8;
}

std::string last_socket_error_text ()
{
  return system_error_text (errno);
}

int last_socket_error ()
{
  return errno;
}

const char *stack_trace_text ()
{
  return "";
}
