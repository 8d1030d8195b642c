#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Short names of the API enumerations as the model file writes them: the
// part of the wire name after its last "__" (the whole name when it has
// none), without trailing blanks: "ORVN_API_PRODUCER_LIMIT__BHP " is "BHP".
// Pure functions, safe from any thread.

using enumeration_name_function_t = const char *(*) (int32_t);

std::string_view short_enumeration_name (enumeration_name_function_t name_of, int32_t value);

// The value among 0 .. count - 1 whose short name is the text, compared
// exactly.
std::optional<int32_t> enumeration_value (enumeration_name_function_t name_of, int32_t count,
                                          std::string_view short_name);
