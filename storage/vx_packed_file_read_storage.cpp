/*
 * The first read or skip calls start_reading, which reads the header and chooses how chunks
 * arrive. One mode reads sequentially on the calling thread, one pulls chunks on demand, and one
 * runs a reader thread that feeds the bounded queue through the receiver. read appends each
 * arriving chunk to kept and walks it with current, offset and at. trim frees chunks that lie
 * behind both the position and every live mark, and a mark's deleter calls trim again through the
 * weak self pointer.
 */
#include "storage/vx_packed_file_read_storage.h"

#include <algorithm>
#include <cstring>

#include "foundation/system_info.h"
#include "storage/chunk_file_settings.h"
#include "storage/storage_status.h"

namespace
{
constexpr std::uint64_t queue_capacity = 4;
}

void vx_packed_file_read_storage_chunk_receiver::receive_chunk (
  decompressed_chunk_t &chunk)
{
  // Data and status are moved out of the caller's chunk into a heap record, so the queue only ever
  // moves an owning pointer.
  auto record = std::make_unique<decompressed_chunk_t> ();
  record->data = std::move (chunk.data);
  record->size = chunk.size;
  record->status = std::move (chunk.status);
  put (std::move (record));
}

void vx_packed_file_read_storage_chunk_receiver::end_of_data ()
{
  // A null record marks the end of the data. next_chunk returns it as null, and read then fails as
  // truncated if bytes are still owed.
  put (nullptr);
}

// A closed queue refuses the record, which is dropped.
void vx_packed_file_read_storage_chunk_receiver::put (
  std::unique_ptr<decompressed_chunk_t> &&record)
{
  // Once cancelled, records are dropped before they reach the queue, so a reader thread is never
  // held by a full queue.
  if (!cancel)
    queue->push (std::move (record));
}

vx_packed_file_read_storage::vx_packed_file_read_storage (
  flexible_ptr<compressed_chunk_reader> source_)
  : source (std::move (source_)), queue (queue_capacity), receiver (&queue),
    self (std::make_shared<const vx_packed_file_read_storage *> (this))
{
}

vx_packed_file_read_storage::~vx_packed_file_read_storage ()
{
  // The reset comes first, so any mark released from here on finds the storage gone and only frees
  // its number.
  self.reset ();
  stop_reading ();
}

void vx_packed_file_read_storage::stop_reading ()
{
  // The flag is set before the close so the receiver stops pushing; the close then wakes a push
  // blocked on room, which lets the join finish.
  receiver.cancel = true;
  queue.close ();
  if (reader_thread.joinable ())
    reader_thread.join ();
}

orvn_error_t vx_packed_file_read_storage::start_reading ()
{
  // Every read calls this, but only the first call does any work. If the header fails, read stores
  // the status, and later reads stop at the status check.
  if (started)
    return orvn_error_t ();
  started = true;
  compressed_file_info header;
  orvn_error_t result = source->read_header (header);
  if (!result.ok ())
    return result;
  total = header.original_size;
  // Once the reading is over nothing more comes: the queue is closed, so
  // a read beyond what it holds finds the end instead of waiting.
  if (header.chunk_count == 1)
    {
      // A single chunk fits within the queue's 4 slots, so filling it on this thread never waits
      // for room.
      result = reader.read_sequential (source.get (), &receiver, header);
      queue.close ();
      return result;
    }
  if (!get_chunk_file_settings ().background_reading)
    {
      // Here no thread or queue is used: next_chunk calls pull_chunk each time read needs another
      // chunk.
      reader.start_pulling (header);
      pulling = true;
      return orvn_error_t ();
    }
  // The header is captured by value because the local dies when start_reading returns. Because
  // this is captured, stop_reading must join the thread before the members go; the destructor does
  // that.
  reader_thread = std::thread ([this, header] {
    set_thread_name_for_debugger ("Chunk reader");
    reader.read_continue (source.get (), &receiver, header);
    queue.close ();
  });
  return orvn_error_t ();
}

// The chunks ended before the header's total: the bytes copied so far are
// delivered, nothing after them.
orvn_error_t vx_packed_file_read_storage::truncated ()
{
  return storage_failure (
    "Invalid compressed file: can't get file original size");
}

std::uint64_t vx_packed_file_read_storage::remaining ()
{
  // For example, total 100 and at 40 give 60. Before the start, or once at reaches total, the
  // result is 0.
  return started && at < total ? total - at : 0;
}

std::uint64_t vx_packed_file_read_storage::read (void *buffer,
                                                 std::uint64_t n)
{
  // A failed or finished storage returns 0 without touching the queue or the reader.
  if (!status.ok () || finished)
    return 0;
  if (orvn_error_t start = start_reading (); !start.ok ())
    {
      status = std::move (start);
      return 0;
    }
  auto *out = static_cast<unsigned char *> (buffer);
  std::uint64_t copied = 0;
  while (copied < n && remaining () > 0)
    {
      // All kept chunks have been consumed, so the next one must be fetched; after a backward
      // restore, the chunks already kept are replayed first.
      if (current == kept.size ())
        {
          if (data_ended)
            break;
          std::unique_ptr<decompressed_chunk_t> next = next_chunk ();
          if (!next)
            {
              data_ended = true;
              status = truncated ();
              break;
            }
          status = next->status;
          if (!status.ok ())
            return 0;
          // The chunk is only appended when at stands at the end of the last kept chunk, so at is
          // this chunk's first byte.
          kept.push_back (kept_chunk{ std::move (next), at });
        }
      const decompressed_chunk_t &chunk = *kept[current].chunk;
      // For example, a 10-byte chunk at offset 7, with 5 bytes still wanted and 100 remaining,
      // gives take 3.
      const std::uint64_t take
        = std::min ({ chunk.size - offset, n - copied, remaining () });
      // With a null buffer the counters still advance, which is how skip moves forward.
      if (out && take > 0)
        {
          std::memcpy (out, chunk.data.get () + offset, take);
          out += take;
        }
      offset += take;
      at += take;
      copied += take;
      if (offset == chunk.size)
        {
          offset = 0;
          ++current;
          // The trim happens on leaving a chunk, so the chunk just finished is freed unless a mark
          // still points into it.
          trim ();
        }
    }
  return copied;
}

std::unique_ptr<decompressed_chunk_t> vx_packed_file_read_storage::next_chunk ()
{
  if (!pulling)
    {
      std::optional<std::unique_ptr<decompressed_chunk_t>> taken = queue.pop ();
      return taken ? std::move (*taken) : nullptr;
    }
  decompressed_chunk_t pulled = reader.pull_chunk (source.get ());
  // A zero-size chunk with an ok status is the end. A zero-size chunk that failed is returned, and
  // read reports its status.
  if (pulled.size == 0 && pulled.status.ok ())
    return nullptr;
  return std::make_unique<decompressed_chunk_t> (std::move (pulled));
}

void vx_packed_file_read_storage::trim () const
{
  std::erase_if (marks, [] (const auto &mark) { return mark.expired (); });
  // For example, with chunks [0,10) and [10,20), at 25 and a mark at 12, the limit is 12 and only
  // the first chunk is dropped.
  std::uint64_t limit = at;
  for (const std::weak_ptr<std::uint64_t> &mark : marks)
    if (auto marked = mark.lock ())
      limit = std::min (limit, *marked);
  std::size_t drop = 0;
  // The drop < current test keeps the chunk being read and every chunk after it.
  while (drop < current && drop < kept.size ()
         && kept[drop].start + kept[drop].chunk->size <= limit)
    ++drop;
  kept.erase (kept.begin (), kept.begin () + drop);
  // current is shifted so it still names the same chunk.
  current -= drop;
}

std::any vx_packed_file_read_storage::save_position (
  std::uint64_t offset_) const
{
  std::weak_ptr<const vx_packed_file_read_storage *> owner = self;
  // When the last copy of the mark goes, the deleter frees the number and, if the storage still
  // lives, trims away chunks kept only for this mark.
  std::shared_ptr<std::uint64_t> mark (
    new std::uint64_t (at + offset_), [owner] (std::uint64_t *number) {
      delete number;
      if (auto storage = owner.lock ())
        (*storage)->trim ();
    });
  marks.push_back (mark);
  return mark;
}

bool vx_packed_file_read_storage::restore_position (const std::any *mark)
{
  if (!mark)
    throw std::bad_any_cast ();
  // A mark of another type, or an empty pointer, throws std::bad_any_cast.
  const auto marked = std::any_cast<std::shared_ptr<std::uint64_t>> (*mark);
  if (!marked)
    throw std::bad_any_cast ();
  const std::uint64_t target = *marked;
  // A forward target reads ahead, and the result is false if the data ends first.
  if (target > at)
    return skip (target - at);
  // A target that lies in no kept chunk leaves the position unchanged, and the result is still
  // true.
  for (std::size_t k = 0; k < kept.size (); ++k)
    {
      const kept_chunk &candidate = kept[k];
      if (candidate.start <= target
          && target < candidate.start + candidate.chunk->size)
        {
          current = k;
          at = target;
          offset = target - candidate.start;
          break;
        }
    }
  return true;
}

orvn_error_t vx_packed_file_read_storage::finish ()
{
  // The flag is set first, so any later read returns 0 at once.
  finished = true;
  stop_reading ();
  return status;
}
