/*
 * Shortens API enumeration names, and looks a value up by its short name by scanning every value
 * from 0 upward.
 */
#include "stand_in/enumeration_names.h"

std::string_view short_enumeration_name (enumeration_name_function_t name_of, int32_t value)
{
  std::string_view name = name_of (value);
  size_t separator = name.rfind ("__");
  if (separator != std::string_view::npos)
    name.remove_prefix (separator + 2);
  while (!name.empty () && name.back () == ' ')
    name.remove_suffix (1);
  return name;
}

std::optional<int32_t> enumeration_value (enumeration_name_function_t name_of, int32_t count,
                                          std::string_view short_name)
{
  // An empty text matches nothing, not even a name that shortens to empty.
  for (int32_t value = 0; value < count; value++)
    if (!short_name.empty () && short_enumeration_name (name_of, value) == short_name)
      return value;
  return std::nullopt;
}
