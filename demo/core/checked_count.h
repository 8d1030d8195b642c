#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Orvapi.h"

// Counts answered by a job size the demo's arrays. They are checked before
// anything is allocated: a count below 0 or above its bound is refused, and
// the size of an array made of several counts is computed in 64 bits and
// refused above max_array_elements. Refusals are error records with code
// demo_error_code and a text naming the count. Pure functions, any thread.

// Code of the errors that the demo makes itself (never a library code).
inline constexpr int demo_error_code = -1;

// Bounds of the counts a job answers.
inline constexpr int max_well_count = 1000000;
inline constexpr int max_region_count = 100000;
inline constexpr int max_component_count = 10000;
// Elements of one array of values.
inline constexpr std::int64_t max_array_elements = std::int64_t (1) << 24;

// Ok when 0 <= count <= limit; else "the job answered <count> <what>; at most
// <limit> are accepted" (or "...; a count cannot be negative").
Orvapi_error_t check_count (const char *what, int count, int limit);

// The product of the factors into *size when every factor is 0 or more and
// the product is at most max_array_elements; else an error naming what and
// *size untouched.
Orvapi_error_t checked_array_size (const char *what, std::initializer_list<std::int64_t> factors, std::size_t *size);
