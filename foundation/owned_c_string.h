#pragma once

// Heap texts owned through a plain char pointer. Every buffer is allocated
// with new[] and released with delete[].

// An array-new copy of text; null gives null. The caller owns the result.
char *duplicate_c_string (const char *text);

// Releases what *slot holds, then stores a copy of text there (null leaves
// the slot null). Always returns 0.
int replace_c_string (char **slot, const char *text);

// An array-new copy of text; null gives a fresh empty text. Never null.
char *duplicate_c_string_or_empty (const char *text);
