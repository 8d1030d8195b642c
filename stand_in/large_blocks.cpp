#include "stand_in/large_blocks.h"

#include <malloc.h>

void map_large_blocks_alone ()
{
  // A threshold that is set is never raised by the library again.
  (void) mallopt (M_MMAP_THRESHOLD, static_cast<int> (large_block_bytes));
}
