/*
 * Maps input-type and physics numbers to their texts through two static tables, giving a fallback
 * text instead of null for values outside them.
 */
#include "dispatcher/run_layout/simulator_input_types.h"

#include <iterator>

#include "foundation/message_catalogue.h"

namespace
{
struct input_type_texts_t
{
  const char *option;
  const char *display;
};

// Indexed by type - simulator_input_kq_studio.
constexpr input_type_texts_t input_types[] = {
  { "kq_studio", "KQ" }, { "qn_studio", "QN" }, { "", "Auto" }, { "e1", "E1" },
  { "e3", "E3" },        { "im", "IM" },        { "ge", "GE" },   { "st", "ST" },
  { "mo", "MO" },        { "ne", "NE" },        { "ix", "IX" },   { "", "Auto" },
};

const input_type_texts_t *find_input_type (int type)
{
  // Shifts the type so kq_studio (-3) lands on index 0 and auto (8) on index 11, the table's last
  // entry.
  const long index = long (type) - simulator_input_kq_studio;
  if (index < 0 || index >= long (std::size (input_types)))
    return nullptr;
  return &input_types[index];
}

constexpr const char *physics_names[] = { "auto", "blackoil", "thermal", "compositional" };
}

const char *simulator_input_type_option (int type)
{
  const input_type_texts_t *texts = find_input_type (type);
  return texts ? texts->option : "e100";
}

const char *simulator_input_type_display_name (int type)
{
  const input_type_texts_t *texts = find_input_type (type);
  // Only table texts pass through translate_message; an unknown type gets an untranslated empty
  // string.
  return texts ? translate_message (texts->display) : "";
}

const char *simulator_physics_name (int physics)
{
  // simulator_physics_not_set (4) lies past the table's end, so it gets an empty name.
  if (physics < 0 || physics >= int (std::size (physics_names)))
    return "";
  return physics_names[physics];
}

bool is_e1_or_e3_input (int type)
{
  return type == simulator_input_e1 || type == simulator_input_e3;
}
