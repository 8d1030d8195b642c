// A helper program that tests start as a child process, for what a test
// process cannot watch from inside itself.
//
//   launch_probe orphan owned|detached
//     Starts "sleep 30" through the launcher from a middle process that then
//     ends at once, and prints how the sleeper ended: "signal 9" when its
//     owner's end killed it, "signal 15" when it lived on until this probe
//     stopped it.
//   launch_probe remove-as <uid> <folder>
//     Removes the folder tree as that user and prints the status message.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/folder_removal.h"
#include "foundation/process_launcher.h"

namespace
{
int orphan (bool detached)
{
  ::prctl (PR_SET_CHILD_SUBREAPER, 1);
  ::alarm (20);
  int report[2];
  if (::pipe (report) != 0)
    return 2;
  const pid_t middle = ::fork ();
  if (middle == 0)
    {
      process_launch_options options (false);
      options.detached = detached;
      auto *holder = new started_process_info;
      const orvn_error_t status
        = options.launch ("/bin/sleep", { "30" }, nullptr, holder, nullptr, nullptr);
      const pid_t pid = status.ok () ? get_process_id (holder) : -1;
      (void) !::write (report[1], &pid, sizeof pid);
      ::_exit (0);
    }
  ::close (report[1]);
  pid_t sleeper = -1;
  if (::read (report[0], &sleeper, sizeof sleeper) != sizeof sleeper || sleeper <= 0)
    return 3;
  ::waitpid (middle, nullptr, 0);
  ::kill (sleeper, SIGTERM);
  int status = 0;
  if (::waitpid (sleeper, &status, 0) != sleeper || !WIFSIGNALED (status))
    return 4;
  std::printf ("signal %d\n", WTERMSIG (status));
  return 0;
}

int remove_as (uid_t user, const char *folder)
{
  if (::setgid (user) != 0 || ::setuid (user) != 0)
    return 2;
  std::printf ("%s\n", remove_folder_tree (folder, false).message.c_str ());
  return 0;
}
}

int main (int argc, char **argv)
{
  if (argc == 3 && std::strcmp (argv[1], "orphan") == 0)
    return orphan (std::strcmp (argv[2], "detached") == 0);
  if (argc == 4 && std::strcmp (argv[1], "remove-as") == 0)
    return remove_as (static_cast<uid_t> (std::atoi (argv[2])), argv[3]);
  return 1;
}
