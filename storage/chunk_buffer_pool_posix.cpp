// Blocks of the chunk buffer pool as private anonymous mappings aligned to
// huge pages, with the advice to back them by huge pages (taken only where
// the system's transparent huge pages allow it).

#include "storage/chunk_buffer_pool.h"

#include <sys/mman.h>

#include <cstdint>

namespace
{
constexpr std::uintptr_t alignment = 2 << 20;
}

unsigned char *chunk_buffer_pool::map_block (std::uint64_t mapped_size)
{
  // Mapped with room to spare, then trimmed to an aligned block.
  const std::uint64_t spare = mapped_size + alignment;
  void *area = mmap (nullptr, spare, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED)
    return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t> (area);
  const std::uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
  if (aligned > start)
    munmap (area, aligned - start);
  const std::uintptr_t end = aligned + mapped_size;
  if (start + spare > end)
    munmap (reinterpret_cast<void *> (end), start + spare - end);
#ifdef MADV_HUGEPAGE
  madvise (reinterpret_cast<void *> (aligned), mapped_size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<unsigned char *> (aligned);
}

void chunk_buffer_pool::unmap_block (unsigned char *block,
                                     std::uint64_t mapped_size)
{
  munmap (block, mapped_size);
}
