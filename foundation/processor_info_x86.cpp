/*
 * Reads the x86 processor's identity and feature level through CPUID and XGETBV.
 * read_processor_info decodes family, model and stepping from leaf 1, copies the brand string from
 * the extended leaves and ranks the instruction set. get_processor_info builds that record once in
 * a function-local static. instruction_set_level_from works only on captured words, so it can rank
 * any cpu_feature_words, not just those of the running processor.
 */
#include "foundation/processor_info.h"

#include <cpuid.h>

#include <cstring>

#include "foundation/processor_count.h"

namespace
{

struct cpuid_result
{
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

cpuid_result cpuid (uint32_t leaf, uint32_t subleaf = 0)
{
  cpuid_result r;
  __cpuid_count (leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

uint64_t xgetbv0 ()
{
  uint32_t low, high;
  __asm__ volatile ("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t (high) << 32) | low;
}

bool has_bit (uint64_t word, int bit)
{
  return (word >> bit) & 1;
}

cpu_feature_words read_feature_words ()
{
  cpu_feature_words words;
  // Leaves above max_leaf are not queried. Their words stay 0, which the ranking reads as missing
  // features.
  words.max_leaf = cpuid (0).eax;
  if (words.max_leaf >= 1)
    {
      cpuid_result leaf1 = cpuid (1);
      words.leaf1_ecx = leaf1.ecx;
      words.leaf1_edx = leaf1.edx;
      // XGETBV runs only when leaf 1 ECX bit 27, OSXSAVE, says it is available.
      if (has_bit (words.leaf1_ecx, 27))
        words.xcr0 = xgetbv0 ();
    }
  if (words.max_leaf >= 7)
    words.leaf7_ebx = cpuid (7).ebx;
  if (words.max_leaf >= 13)
    words.leaf13_eax = cpuid (13).eax;
  return words;
}

std::string brand_text ()
{
  // Older processors without extended leaves up to 0x80000004 get an empty brand.
  if (cpuid (0x80000000u).eax < 0x80000004u)
    return std::string ();
  // Three leaves of 16 bytes fill 48 bytes. The 49th byte stays zero, so the string is always
  // terminated.
  char brand[49] = {};
  for (uint32_t i = 0; i < 3; ++i)
    {
      cpuid_result part = cpuid (0x80000002u + i);
      std::memcpy (brand + 16 * i, &part, 16);
    }
  return std::string (brand);
}

processor_info read_processor_info ()
{
  processor_info info;
  info.active_processor_count = get_processor_count ();
  uint32_t signature = cpuid (1).eax;
  uint32_t family = (signature >> 8) & 0xF;
  uint32_t model = (signature >> 4) & 0xF;
  // Example: signature 0x000906EA gives family 6, model 0xE | 0x9 << 4 = 0x9E, and stepping 0xA.
  // The extended family is added only when the base family is 0xF.
  if (family == 0xF)
    family += (signature >> 20) & 0xFF;
  if (family == 0x6 || family >= 0xF)
    model |= ((signature >> 16) & 0xF) << 4;
  info.level = static_cast<int32_t> (family);
  info.revision_high = static_cast<int32_t> (model);
  info.revision_low = static_cast<int32_t> (signature & 0xF);
  info.valid = 1;
  info.brand = brand_text ();
  info.instruction_set = instruction_set_level ();
  return info;
}

}

int32_t instruction_set_level_from (const cpu_feature_words &w)
{
  const uint32_t baseline_edx = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25);
  // Each check raises the level by one, and the first missing feature stops it. Example:
  // everything through SSE4.2 and POPCNT without usable AVX gives 6.
  if (w.max_leaf == 0 || (w.leaf1_edx & baseline_edx) != baseline_edx)
    return 0;
  if (!has_bit (w.leaf1_edx, 26))
    return 1;
  if (!has_bit (w.leaf1_ecx, 0))
    return 2;
  if (!has_bit (w.leaf1_ecx, 9))
    return 3;
  if (!has_bit (w.leaf1_ecx, 19))
    return 4;
  if (!has_bit (w.leaf1_ecx, 20) || !has_bit (w.leaf1_ecx, 23))
    return 5;
  // AVX counts only when the operating system saves its state: OSXSAVE, XCR0 bits 1 and 2, and the
  // AVX flag itself must all be set.
  bool avx_usable = has_bit (w.leaf1_ecx, 27) && has_bit (w.xcr0, 1)
                    && has_bit (w.xcr0, 2) && has_bit (w.leaf1_ecx, 28);
  if (!avx_usable)
    return 6;
  if (!has_bit (w.leaf7_ebx, 5))
    return 7;
  if (!has_bit (w.leaf7_ebx, 16) || !has_bit (w.leaf13_eax, 5) || !has_bit (w.leaf13_eax, 6))
    return 8;
  if (!has_bit (w.leaf7_ebx, 31))
    return 9;
  if (has_bit (w.leaf7_ebx, 30) && has_bit (w.leaf7_ebx, 17))
    return 11;
  return 10;
}

int32_t instruction_set_level ()
{
  return instruction_set_level_from (read_feature_words ());
}

const processor_info &get_processor_info ()
{
  static const processor_info info = read_processor_info ();
  return info;
}
