#pragma once

#include <cstdio>
#include <string>

// Opens the in-process dispatcher's log file for appending: a regular file,
// new (created 0666 less the umask) or existing, on an ordinary file
// system. Never blocks: a FIFO without a reader, a device or a socket is
// refused without being opened for good. A file of one of the kernel's own
// file systems (proc, sysfs, debugfs, cgroup, mqueue, hugetlbfs, configfs,
// ...), which may look regular but holds the kernel's settings, queues or
// memory, is refused before anything is opened or made (for a new file, by
// the folder it would be made in, also through a link to a file that does
// not exist yet), and so is a file that takes no writes.
//
// The stream (close-on-exec, so that no started process inherits it), or
// null with `reason` saying why ("not a regular file but a FIFO", "not a
// regular file but a file of the kernel (proc file system)", or the
// system's text: "No such file or directory", "Permission denied", ...).
std::FILE *open_dispatcher_log_file (const std::string &path, std::string &reason);
