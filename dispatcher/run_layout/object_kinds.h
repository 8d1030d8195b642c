#pragma once

// The kinds of simulation objects that get their own output files, and the
// texts those file names are built from. Static texts; safe from any thread.

// Kinds are 0 to object_kind_count - 1.
inline constexpr int object_kind_count = 31;

// "well", "segment", ... "block"; kinds 26 to 28 share "qn_studio". "" for
// any other value. Never null.
const char *object_kind_name (int kind);
