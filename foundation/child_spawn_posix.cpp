#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include "foundation/child_spawn.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace
{
// Marks every descriptor from `first` upward close-on-exec, so that the
// program gets its three standard streams and nothing else of this process
// (descriptors the host left inheritable included). The report pipe stays
// usable until exec. Async-signal-safe.
int mark_descriptors_close_on_exec (unsigned first)
{
  if (::syscall (SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
    return 0;
  struct rlimit limit;
  if (::getrlimit (RLIMIT_NOFILE, &limit) != 0)
    return -1;
  const rlim_t last = limit.rlim_cur == RLIM_INFINITY ? 65536 : limit.rlim_cur;
  for (rlim_t fd = first; fd < last; ++fd)
    ::fcntl (static_cast<int> (fd), F_SETFD, FD_CLOEXEC);
  return 0;
}

// Between fork and exec only async-signal-safe calls. Reports errno through
// report_fd when a step fails.
[[noreturn]] void become_program (const spawn_plan &plan, int report_fd,
                                  pid_t parent)
{
  int error = 0;
  if (plan.owned)
    {
      if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
        error = errno;
      else if (::getppid () != parent)
        ::_exit (127);
      else if (::setpgid (0, 0) != 0)
        error = errno;
    }
  if (error == 0)
    {
      struct sigaction default_action = {};
      default_action.sa_handler = SIG_DFL;
      for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
          ::sigaction (signal, &default_action, nullptr);
      sigset_t none;
      ::sigemptyset (&none);
      ::sigprocmask (SIG_SETMASK, &none, nullptr);

      if (::dup2 (plan.stdin_fd, 0) < 0 || ::dup2 (plan.stdout_fd, 1) < 0
          || ::dup2 (plan.stderr_fd, 2) < 0)
        error = errno;
      else if (mark_descriptors_close_on_exec (3) != 0)
        error = errno;
      else if (plan.working_directory && ::chdir (plan.working_directory) != 0)
        error = errno;
      else
        {
          ::execve (plan.path, plan.argv, plan.envp ? plan.envp : environ);
          error = errno;
        }
    }
  while (::write (report_fd, &error, sizeof error) < 0 && errno == EINTR)
    ;
  ::_exit (127);
}

// Forks one child for the plan on the calling thread.
spawn_result fork_child (const spawn_plan &plan)
{
  int report[2];
  if (::pipe2 (report, O_CLOEXEC) != 0)
    return { -1, errno };
  const pid_t parent = ::getpid ();
  const pid_t pid = ::fork ();
  if (pid == 0)
    become_program (plan, report[1], parent);
  const int fork_error = errno;
  ::close (report[1]);
  if (pid < 0)
    {
      ::close (report[0]);
      return { -1, fork_error };
    }

  int child_error = 0;
  ssize_t got;
  do
    got = ::read (report[0], &child_error, sizeof child_error);
  while (got < 0 && errno == EINTR);
  ::close (report[0]);
  if (got == static_cast<ssize_t> (sizeof child_error))
    {
      while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
        ;
      return { -1, child_error != 0 ? child_error : ECHILD };
    }
  return { pid, 0 };
}

// The thread that forks every owned child. It lives as long as the process
// (it is never joined), so the children's parent-death signal fires only
// when the process ends. Signals stay blocked on it, so that no handler of
// the host runs in a child between fork and exec.
class spawner_thread
{
public:
  const pid_t owner = ::getpid ();

  spawner_thread ()
  {
    sigset_t all, previous;
    ::sigfillset (&all);
    ::pthread_sigmask (SIG_SETMASK, &all, &previous);
    std::thread (&spawner_thread::serve, this).detach ();
    ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);
  }

  spawn_result spawn (const spawn_plan &plan)
  {
    request job { &plan };
    std::unique_lock<std::mutex> lock (mutex);
    queue.push_back (&job);
    wake.notify_all ();
    wake.wait (lock, [&job] { return job.done; });
    return job.result;
  }

private:
  struct request
  {
    const spawn_plan *plan;
    spawn_result result {};
    bool done = false;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<request *> queue;

  void serve ()
  {
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
      {
        wake.wait (lock, [this] { return !queue.empty (); });
        request *job = queue.front ();
        queue.pop_front ();
        lock.unlock ();
        const spawn_result result = fork_child (*job->plan);
        lock.lock ();
        job->result = result;
        job->done = true;
        wake.notify_all ();
      }
  }
};

// The process's spawner; a process made by fork gets a fresh one, because
// threads do not survive a fork.
spawner_thread &spawner ()
{
  static std::mutex guard;
  static spawner_thread *instance = nullptr;
  std::lock_guard<std::mutex> lock (guard);
  if (!instance || instance->owner != ::getpid ())
    instance = new spawner_thread;
  return *instance;
}
}

spawn_result spawn_child (const spawn_plan &plan)
{
  if (!plan.path || !plan.argv || plan.stdin_fd < 3 || plan.stdout_fd < 3
      || plan.stderr_fd < 3)
    return { -1, EINVAL };
  return spawner ().spawn (plan);
}

int move_above_standard_streams (int fd)
{
  if (fd < 0 || fd > 2)
    return fd;
  const int moved = ::fcntl (fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close (fd);
  errno = error;
  return moved;
}
