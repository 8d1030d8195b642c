#pragma once

#include <sys/types.h>

// Starting a program as a child process with an argument vector, never
// through a shell. Every child is forked by one long-lived thread of the
// library, so that the parent-death signal (SIGKILL) of an owned child fires
// when the library's process ends and not when the calling thread does; an
// owned child also leads a process group of its own. The child starts with
// default signal dispositions and an empty signal mask. Thread-safe:
// concurrent requests are served one after the other.

struct spawn_plan
{
  // Path of the program to execute (used as it is).
  const char *path = nullptr;
  // Null-terminated argument vector; argv[0] names the program.
  char *const *argv = nullptr;
  // Null-terminated "name=value" list, or null to inherit the environment.
  char *const *envp = nullptr;
  // Folder to change to before the program starts, or null.
  const char *working_directory = nullptr;
  // Descriptors that become the child's standard input, output and error;
  // each must be 3 or above (close-on-exec in this process is fine).
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  // Parent-death signal and an own process group.
  bool owned = true;
};

struct spawn_result
{
  pid_t pid = -1;
  // 0, or the errno of the step that failed (in this process or in the
  // child before the program took over).
  int error = 0;
};

spawn_result spawn_child (const spawn_plan &plan);

// A copy of fd at number 3 or above, close-on-exec; the original is closed.
// fd itself when it is already 3 or above; -1 (fd closed) on failure.
int move_above_standard_streams (int fd);
