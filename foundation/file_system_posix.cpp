/*
 * Implements the single-file operations with POSIX calls. Every path passes through os_path before
 * it reaches the system, and every open adds close-on-exec, either as O_CLOEXEC or as the "e"
 * fopen flag. Private helpers do the shared work: stat_path serves the status queries, read_fully
 * and write_fully loop over short transfers and EINTR, and names_same_file guards the copy against
 * a target that is its own source. Descriptors opened here are held in unique_descriptor objects
 * for the length of the function.
 */
#include "foundation/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/long_path.h"
#include "foundation/platform/unique_descriptor.h"

namespace
{
bool stat_path (const char *path, struct stat &info)
{
  // A null path fails before os_path is called, which is how the status queries give false or 0
  // for null.
  return path && ::stat (os_path (path).c_str (), &info) == 0;
}

// Reads until the buffer is full or the file ends; -1 on a read error.
ssize_t read_fully (int fd, char *buffer, size_t size)
{
  // A short count from read(2) is not the end, so the loop asks again for the rest. Only a zero
  // return (end of file) stops early: a 1048576-byte request served as 600000 and then 448576
  // bytes still returns 1048576.
  size_t done = 0;
  while (done < size)
    {
      const ssize_t got = ::read (fd, buffer + done, size - done);
      if (got == 0)
        break;
      if (got < 0)
        {
          // An interrupted read is retried without losing what was already read.
          if (errno == EINTR)
            continue;
          return -1;
        }
      done += static_cast<size_t> (got);
    }
  return static_cast<ssize_t> (done);
}

bool write_fully (int fd, const char *buffer, size_t size)
{
  size_t done = 0;
  while (done < size)
    {
      const ssize_t put = ::write (fd, buffer + done, size - done);
      if (put < 0 && errno == EINTR)
        continue;
      // A zero-byte write counts as a failure, which keeps the loop from spinning when no progress
      // is made.
      if (put <= 0)
        return false;
      done += static_cast<size_t> (put);
    }
  return true;
}

// Same device and inode mean one file, whatever the two names look like (links, relative paths);
// any failure to stat gives false, and the copy then goes on.
bool names_same_file (int fd, const char *path)
{
  struct stat open_info, path_info;
  return ::fstat (fd, &open_info) == 0 && stat_path (path, path_info)
         && open_info.st_dev == path_info.st_dev
         && open_info.st_ino == path_info.st_ino;
}
}

std::string current_folder ()
{
  std::vector<char> buffer (256);
  // getcwd fails with ERANGE when the buffer is too small. The buffer doubles from 256 bytes up to
  // 1 MiB (twelve doublings); at that size, or on any other error, the result is "".
  while (::getcwd (buffer.data (), buffer.size ()) == nullptr)
    {
      if (errno != ERANGE || buffer.size () >= (1u << 20))
        return std::string ();
      buffer.resize (buffer.size () * 2);
    }
  return buffer.data ();
}

bool path_is_directory (const char *path)
{
  struct stat info;
  return stat_path (path, info) && S_ISDIR (info.st_mode);
}

bool path_is_file (const char *path)
{
  struct stat info;
  return stat_path (path, info) && S_ISREG (info.st_mode);
}

int64_t path_file_size (const char *path)
{
  struct stat info;
  return stat_path (path, info) ? static_cast<int64_t> (info.st_size) : 0;
}

int64_t open_file_size (int descriptor)
{
  struct stat info;
  if (::fstat (descriptor, &info) != 0 || !S_ISREG (info.st_mode))
    return -1;
  const int flags = ::fcntl (descriptor, F_GETFL);
  // O_ACCMODE isolates the access mode because O_RDONLY is zero and cannot be tested as a bit; a
  // write-only descriptor gives -1, like a pipe or a directory.
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
    return -1;
  return static_cast<int64_t> (info.st_size);
}

FILE *open_file_utf8 (const char *path, const char *mode)
{
  if (!path || !mode || !*mode)
    return nullptr;
  // The glibc "e" flag opens the stream with O_CLOEXEC, so "rb" becomes "rbe".
  const std::string close_on_exec_mode = std::string (mode) + "e";
  return std::fopen (os_path (path).c_str (), close_on_exec_mode.c_str ());
}

int open_file_share (const char *path, int flags)
{
  if (!path)
    return -1;
  // 0666 applies only when the flags create the file, and the umask trims it: 0666 with umask 022
  // gives 0644.
  return ::open (os_path (path).c_str (), flags | O_CLOEXEC, 0666);
}

void close_file (FILE **slot)
{
  close_file_checked (slot);
}

bool close_file_checked (FILE **slot)
{
  if (!slot || !*slot)
    return true;
  // The slot is cleared even when fclose fails, since the stream may not be used after any fclose
  // call.
  const bool closed = std::fclose (*slot) == 0;
  *slot = nullptr;
  return closed;
}

FILE *reopen_file (FILE **slot, const std::string &path, const char *mode)
{
  // The old stream is closed first, so a failed open leaves the slot null rather than holding the
  // stale stream.
  close_file (slot);
  *slot = open_file_utf8 (path.c_str (), mode);
  return *slot;
}

int copy_file_chunked (const char *source, const char *target, bool append,
                       copy_chunk_callback callback, void *user_value)
{
  // The source is opened before the target is touched, so a source that cannot be opened leaves
  // the target as it was.
  unique_descriptor from (open_file_share (source, O_RDONLY));
  if (from.fd < 0)
    return -2;
  // Opening the source itself as the target would truncate it, or make an
  // appending copy chase its own writes.
  if (!target || names_same_file (from.fd, target))
    return -1;
  unique_descriptor to (open_file_share (
    target, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC)));
  if (to.fd < 0)
    return -1;

  // One heap buffer serves every chunk. Only the last chunk can be shorter, since read_fully fills
  // the buffer unless the file ends.
  std::unique_ptr<char[]> buffer (new char[copy_chunk_bytes]);
  for (;;)
    {
      const ssize_t got = read_fully (from.fd, buffer.get (), copy_chunk_bytes);
      if (got < 0)
        return -2;
      if (got == 0)
        return 0;
      // The callback sees each chunk before it is written, so a stop leaves the target without
      // that chunk.
      if (callback)
        if (const int stop = callback (buffer.get (), got, user_value))
          return stop;
      if (!write_fully (to.fd, buffer.get (), got))
        return -3;
    }
}

std::string read_whole_file (const char *path)
{
  unique_descriptor file (open_file_share (path, O_RDONLY));
  struct stat info;
  // A null path also lands here, because open_file_share gives -1 for it.
  if (file.fd < 0 || ::fstat (file.fd, &info) != 0 || S_ISDIR (info.st_mode))
    return std::string ();
  std::string bytes (static_cast<size_t> (info.st_size), '\0');
  // The string is sized from fstat, so one read fills it. A file that shrinks after fstat gives
  // "", while bytes added after fstat are not read.
  if (read_fully (file.fd, bytes.data (), bytes.size ())
      != static_cast<ssize_t> (bytes.size ()))
    return std::string ();
  return bytes;
}

int rename_file (const char *from, const char *to)
{
  if (!from || !to)
    return -1;
  return std::rename (os_path (from).c_str (), os_path (to).c_str ()) == 0 ? 0
                                                                            : -1;
}

int remove_file (const char *path)
{
  if (!path)
    return -1;
  // unlink(2) removes a symbolic link rather than its target and fails on a directory.
  return ::unlink (os_path (path).c_str ()) == 0 ? 0 : -1;
}
