#pragma once

// Byte-plane shuffle of 8-byte elements over blocks of 8192 bytes (1024
// elements): plane i (0..7) of the shuffled block holds byte i of every
// element in element order, shuffled[i * 1024 + j] = raw[j * 8 + i].
// Source and destination are different blocks of byte_shuffle_block_size
// bytes. Pure functions; thread-safe.

#include <cstddef>

inline constexpr std::size_t byte_shuffle_block_size = 8192;

// The fastest form the processor supports (chosen once, at first use).
void byte_shuffle_8 (const unsigned char *source, unsigned char *destination);
void byte_unshuffle_8 (const unsigned char *source,
                       unsigned char *destination);

// The plain form: one byte at a time.
void byte_shuffle_8_scalar (const unsigned char *source,
                            unsigned char *destination);
void byte_unshuffle_8_scalar (const unsigned char *source,
                              unsigned char *destination);

// The vector form; call only when byte_shuffle_sse41_supported is true.
void byte_shuffle_8_sse41 (const unsigned char *source,
                           unsigned char *destination);
void byte_unshuffle_8_sse41 (const unsigned char *source,
                             unsigned char *destination);

// Whether the processor runs the vector form (SSE4.1).
bool byte_shuffle_sse41_supported ();
