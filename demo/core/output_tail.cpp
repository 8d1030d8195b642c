/*
 * Reads at most max_bytes from the end of a file. A seekable file longer than the limit is read
 * from size minus max_bytes. Any data still unread after that read also marks the start as
 * omitted. An omitted start drops leading UTF-8 continuation bytes and puts the omitted line in
 * front.
 */
#include "core/output_tail.h"

#include <QFile>

output_tail_t read_output_tail (const QString &path, std::int64_t max_bytes)
{
  output_tail_t tail;
  QFile file (path);
  if (path.isEmpty () || !file.open (QIODevice::ReadOnly))
    return tail;
  tail.opened = true;
  // A negative limit is clamped to 0, which reads nothing and marks any non-empty file as omitted.
  if (max_bytes < 0)
    max_bytes = 0;
  const qint64 size = file.size ();
  // Sequential devices cannot seek, so they are read from the start and count as omitted only if
  // data remains after the read.
  if (size > max_bytes && file.isSequential () == false)
    {
      tail.omitted = true;
      file.seek (size - max_bytes);
    }
  QByteArray bytes = file.read (max_bytes);
  if (!file.atEnd ())
    tail.omitted = true;
  if (tail.omitted)
    {
      // Skip continuation bytes of a character cut at the start.
      int skip = 0;
      // At most three bytes are skipped, the most a cut UTF-8 character can leave. For example, a
      // four-byte character cut after its first byte leaves three bytes of the form 10xxxxxx,
      // caught by the 0xC0 mask.
      while (skip < bytes.size () && skip < 3 && (static_cast<unsigned char> (bytes[skip]) & 0xC0) == 0x80)
        ++skip;
      bytes.remove (0, skip);
      tail.text = QString (earlier_output_omitted) + "\n";
    }
  tail.text += QString::fromUtf8 (bytes);
  return tail;
}
