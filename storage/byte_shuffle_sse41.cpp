// Vector form of the byte-plane shuffle. Compiled for SSE4.1 function by
// function (target attribute), so the rest of the library keeps the baseline
// instruction set; callers check byte_shuffle_sse41_supported first.

#include "storage/byte_shuffle.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define SSE41_KERNEL __attribute__ ((target ("sse4.1")))

namespace
{
constexpr std::size_t plane_bytes = byte_shuffle_block_size / 8;
// 16 elements (128 bytes) of the raw block give 16 bytes of every plane.
constexpr std::size_t elements_per_step = 16;

// Transposes an 8 x 8 matrix of 16-bit lanes: lane i of row k becomes lane k
// of row i. Its own inverse.
SSE41_KERNEL void transpose_8x16 (__m128i row[8])
{
  __m128i a[8], b[8];
  for (int k = 0; k < 4; ++k)
    {
      a[2 * k] = _mm_unpacklo_epi16 (row[2 * k], row[2 * k + 1]);
      a[2 * k + 1] = _mm_unpackhi_epi16 (row[2 * k], row[2 * k + 1]);
    }
  for (int h = 0; h < 2; ++h)
    {
      const int o = 4 * h;
      b[o + 0] = _mm_unpacklo_epi32 (a[o + 0], a[o + 2]);
      b[o + 1] = _mm_unpackhi_epi32 (a[o + 0], a[o + 2]);
      b[o + 2] = _mm_unpacklo_epi32 (a[o + 1], a[o + 3]);
      b[o + 3] = _mm_unpackhi_epi32 (a[o + 1], a[o + 3]);
    }
  for (int k = 0; k < 4; ++k)
    {
      row[2 * k] = _mm_unpacklo_epi64 (b[k], b[k + 4]);
      row[2 * k + 1] = _mm_unpackhi_epi64 (b[k], b[k + 4]);
    }
}
}

SSE41_KERNEL void byte_shuffle_8_sse41 (const unsigned char *source,
                                        unsigned char *destination)
{
  // Two elements per register: gather byte i of both into 16-bit lane i.
  const __m128i pair_bytes
    = _mm_setr_epi8 (0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  for (std::size_t j = 0; j < plane_bytes; j += elements_per_step)
    {
      __m128i row[8];
      for (int k = 0; k < 8; ++k)
        row[k] = _mm_shuffle_epi8 (
          _mm_loadu_si128 (
            reinterpret_cast<const __m128i *> (source + j * 8 + 16 * k)),
          pair_bytes);
      transpose_8x16 (row);
      for (int i = 0; i < 8; ++i)
        _mm_storeu_si128 (
          reinterpret_cast<__m128i *> (destination + i * plane_bytes + j),
          row[i]);
    }
}

SSE41_KERNEL void byte_unshuffle_8_sse41 (const unsigned char *source,
                                          unsigned char *destination)
{
  const __m128i split_pairs
    = _mm_setr_epi8 (0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  for (std::size_t j = 0; j < plane_bytes; j += elements_per_step)
    {
      __m128i row[8];
      for (int i = 0; i < 8; ++i)
        row[i] = _mm_loadu_si128 (
          reinterpret_cast<const __m128i *> (source + i * plane_bytes + j));
      transpose_8x16 (row);
      for (int k = 0; k < 8; ++k)
        _mm_storeu_si128 (
          reinterpret_cast<__m128i *> (destination + j * 8 + 16 * k),
          _mm_shuffle_epi8 (row[k], split_pairs));
    }
}

#else

void byte_shuffle_8_sse41 (const unsigned char *source,
                           unsigned char *destination)
{
  byte_shuffle_8_scalar (source, destination);
}

void byte_unshuffle_8_sse41 (const unsigned char *source,
                             unsigned char *destination)
{
  byte_unshuffle_8_scalar (source, destination);
}

#endif
