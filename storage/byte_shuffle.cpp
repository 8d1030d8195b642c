/*
 * Dispatches the byte-plane shuffle between a plain loop and the SSE4.1 kernel. The processor
 * check runs once and is cached. Each public entry point picks its kernel on its first call
 * through a function-local static, so later calls go straight through the stored pointer. The two
 * scalar loops use the same index formula in opposite directions, so unshuffle undoes shuffle.
 */
#include "storage/byte_shuffle.h"

namespace
{
constexpr std::size_t element_bytes = 8;
// Elements per block: 8192 / 8 = 1024, which is also the length of each byte plane.
constexpr std::size_t elements = byte_shuffle_block_size / element_bytes;

using kernel = void (*) (const unsigned char *, unsigned char *);

kernel choose (kernel vector_form, kernel plain_form)
{
  return byte_shuffle_sse41_supported () ? vector_form : plain_form;
}
}

bool byte_shuffle_sse41_supported ()
{
#if defined(__x86_64__) || defined(__i386__)
  static const bool supported = __builtin_cpu_supports ("sse4.1");
  return supported;
#else
  return false;
#endif
}

void byte_shuffle_8_scalar (const unsigned char *source,
                            unsigned char *destination)
{
  // Example: byte 3 of element 5 (source[43]) lands at destination[3 * 1024 + 5] =
  // destination[3077].
  for (std::size_t i = 0; i < element_bytes; ++i)
    for (std::size_t j = 0; j < elements; ++j)
      destination[i * elements + j] = source[j * element_bytes + i];
}

void byte_unshuffle_8_scalar (const unsigned char *source,
                              unsigned char *destination)
{
  for (std::size_t i = 0; i < element_bytes; ++i)
    for (std::size_t j = 0; j < elements; ++j)
      destination[j * element_bytes + i] = source[i * elements + j];
}

void byte_shuffle_8 (const unsigned char *source, unsigned char *destination)
{
  static const kernel chosen
    = choose (byte_shuffle_8_sse41, byte_shuffle_8_scalar);
  chosen (source, destination);
}

void byte_unshuffle_8 (const unsigned char *source, unsigned char *destination)
{
  static const kernel chosen
    = choose (byte_unshuffle_8_sse41, byte_unshuffle_8_scalar);
  chosen (source, destination);
}
