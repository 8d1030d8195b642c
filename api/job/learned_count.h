#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/error_record.h"

// A count of the job's model that stays the same while the job runs: its
// number of water components and of hydrocarbon components. The first value
// the job answers, through either requester, is kept; a caller sizes its
// arrays by what it was given, so every later answer must say the same.
//
// An answer that differs is a lie of the peer (a model's components do not
// change during a job): learn refuses it with RMT_ERROR_ARRAY_LENGHT_MISMATCH
// (97), and the caller does not use it to size, read or write anything.
//
// Thread safety: answers are applied in whichever thread waits for them;
// the kept value is atomic and the first answer wins.
class learned_count_t
{
public:
  static constexpr int32_t unknown = -1;

  // The kept value; `unknown` until the job has answered one.
  int32_t value () const { return kept.load (std::memory_order_acquire); }

  // Keeps `answered` (0 or more, checked by the caller) when nothing is
  // kept yet. 97 naming `what` ("number of hydrocarbon components") when a different
  // value is kept; nothing changes then.
  rmt_error_t learn (const char *what, int32_t answered);

private:
  std::atomic<int32_t> kept {unknown};
};
