#pragma once

#include <cstdint>
#include <string>

// The processor the library runs on, read once with CPUID and XGETBV.
// get_processor_info builds its record on the first call (thread-safe) and
// the record is read-only afterwards.

struct processor_info
{
  // Processors this process may run on.
  int32_t active_processor_count = 0;
  // The processor family.
  int32_t level = 0;
  // The model and the stepping.
  int32_t revision_high = 0;
  int32_t revision_low = 0;
  uint8_t valid = 0;
  // CPUID brand string, up to its first zero byte.
  std::string brand;
  int32_t instruction_set = 0;
};

const processor_info &get_processor_info ();

// 0 none, 1 SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1, 6 SSE4.2 with POPCNT,
// 7 AVX with operating-system support, 8 AVX2, 9 AVX-512F, 10 AVX-512VL,
// 11 AVX-512VL with BW and DQ.
int32_t instruction_set_level ();

// The CPUID and XGETBV words that the instruction-set level is read from.
struct cpu_feature_words
{
  uint32_t max_leaf = 0;   // leaf 0 EAX
  uint32_t leaf1_ecx = 0;
  uint32_t leaf1_edx = 0;
  uint64_t xcr0 = 0;       // XGETBV(0), read only when OSXSAVE is set
  uint32_t leaf7_ebx = 0;  // leaf 7 sub-leaf 0
  uint32_t leaf13_eax = 0; // leaf 13 sub-leaf 0
};

int32_t instruction_set_level_from (const cpu_feature_words &words);
