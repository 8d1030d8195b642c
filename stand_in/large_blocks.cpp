#include "stand_in/large_blocks.h"

#include <malloc.h>

void map_large_blocks_alone ()
{
  // Thresholds that are set are never raised by the library again.
  (void) mallopt (M_MMAP_THRESHOLD, static_cast<int> (large_block_bytes));
  (void) mallopt (M_TRIM_THRESHOLD, static_cast<int> (2 * large_block_bytes));
}
