/*
 * Builds the fixed, ordered list of quantities the well table shows for a model type, and gives
 * each item its column header and cell texts. Items of the three value-group types get a
 * value_index counted from 0 within their group, in list order; well_data_struct_t reads each
 * well's value at that index. Texts come from arrays indexed by enum value, with a fallback text
 * for anything out of range.
 */
#include "core/well_param_item.h"

#include <cstring>

#include "core/api_text.h"

namespace
{
// These are the 24 parameters every model shows, in column order.
const Orvapi_well_parameter_t table_well_parameters[] = {
  ORVN_API_WELL_PARAMETER__WATER_RATE,
  ORVN_API_WELL_PARAMETER__OIL_RATE,
  ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE,
  ORVN_API_WELL_PARAMETER__GAS_RATE,
  ORVN_API_WELL_PARAMETER__WATER_INJ,
  ORVN_API_WELL_PARAMETER__OIL_INJ,
  ORVN_API_WELL_PARAMETER__RC_LIQUID_INJ,
  ORVN_API_WELL_PARAMETER__GAS_INJ,
  ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE,
  ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE,
  ORVN_API_WELL_PARAMETER__ACCUM_RC_LIQUID_RATE,
  ORVN_API_WELL_PARAMETER__ACCUM_GAS_RATE,
  ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ,
  ORVN_API_WELL_PARAMETER__ACCUM_OIL_INJ,
  ORVN_API_WELL_PARAMETER__ACCUM_RC_LIQUID_INJ,
  ORVN_API_WELL_PARAMETER__ACCUM_GAS_INJ,
  ORVN_API_WELL_PARAMETER__BHP,
  ORVN_API_WELL_PARAMETER__THP,
  ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY,
  ORVN_API_WELL_PARAMETER__OIL_SC_DENSITY,
  ORVN_API_WELL_PARAMETER__GAS_SC_DENSITY,
  ORVN_API_WELL_PARAMETER__WBP9,
  ORVN_API_WELL_PARAMETER__PI,
  ORVN_API_WELL_PARAMETER__EFAC,
};

const Orvapi_component_well_parameter_t table_component_parameters[] = {
  ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE,
  ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_RATE,
  ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_ACCUM_RATE,
  ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_ACCUM_RATE,
};

// well_parameter_text looks these up by the parameter's integer value, not by position in
// table_well_parameters, so their order follows the enum numbering; there are 25 texts, one more
// than that table.
const char *const well_parameter_texts[] = {
  "Water Rate",
  "Oil Rate",
  "RC Liquid Rate",
  "Gas Rate",
  "Water Injection",
  "Oil Injection",
  "RC Liquid Injection",
  "Gas Injection",
  "Water Total",
  "Oil Total",
  "RC Liquid Total",
  "Gas Total",
  "Water Total Inj",
  "Oil Total Inj",
  "RC Liquid Total Inj",
  "Gas Total Inj",
  "BHP",
  "THP",
  "Bottom Hole Temperature",
  "Produced Water Density",
  "Produced Oil Density",
  "Produced Gas Density",
  "Nine-point Average pressure",
  "Well Productivity Index",
  "Well Efficiency Factor",
};

const char *const component_parameter_texts[] = {
  "Oil Molar Rate",
  "Gas Molar Rate",
  "Oil Molar Acc. Rate",
  "Gas Molar Acc. Rate",
};

// These are indexed by status and phase values; anything outside falls back to the text passed to
// text_at.
const char *const status_texts[] = {"NONE", "PRODUCER", "INJECTOR", "SHUT", "STOP"};
const char *const phase_texts[] = {"Water", "Oil", "Gas"};

template <std::size_t N>
QString text_at (const char *const (&texts)[N], int index, const char *other)
{
  return QString (index >= 0 && static_cast<std::size_t> (index) < N ? texts[index] : other);
}

well_param_item make_item (int type)
{
  // Only the type is set; value_index stays -1 and the other fields keep their unset defaults.
  well_param_item item;
  item.type = type;
  return item;
}

void add_well_parameter (well_item_list_t &list, Orvapi_well_parameter_t parameter)
{
  well_param_item item = make_item (WELL_ITEM_WELL_PARAMETER);
  item.well_parameter = parameter;
  // The item takes the current count, which is then incremented. The first parameter gets 0 and
  // the 24th gets 23; a thermal model's bottom-hole temperature gets 24, making param_count 25.
  item.value_index = list.param_count++;
  list.items.push_back (item);
}
} // namespace

bool well_param_item::same_item (const well_param_item &other) const
{
  // Mnemonics are compared by their characters, not by pointer.
  return type == other.type && well_parameter == other.well_parameter
         && component_parameter == other.component_parameter && component_index == other.component_index
         && std::strcmp (mnemonic.c_str (), other.mnemonic.c_str ()) == 0;
}

bool is_compositional_model (int math_model_type)
{
  return math_model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL
         || math_model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
}

bool is_thermal_model (int math_model_type)
{
  return math_model_type == ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL
         || math_model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
}

well_item_list_t build_well_items (int math_model_type, int component_count)
{
  const bool compositional = is_compositional_model (math_model_type);
  well_item_list_t list;
  // Status, phase and region items have no value_index; their values live in the per-well vectors.
  list.items.push_back (make_item (WELL_ITEM_STATUS));
  list.items.push_back (make_item (WELL_ITEM_INJECTED_PHASE));
  list.items.push_back (make_item (WELL_ITEM_PVT_REGION));
  if (compositional)
    list.items.push_back (make_item (WELL_ITEM_EOS_REGION));
  for (const Orvapi_well_parameter_t parameter : table_well_parameters)
    add_well_parameter (list, parameter);
  if (is_thermal_model (math_model_type))
    add_well_parameter (list, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE);
  // Components form the outer loop and parameters the inner, so value_index is component × 4 +
  // parameter position; component 2's gas molar rate gets 9. A negative count, or a model that is
  // not compositional, adds nothing. An isothermal compositional model with 3 components has 4 +
  // 24 + 12 + 5 = 45 items.
  for (int component = 0; compositional && component < component_count; ++component)
    for (const Orvapi_component_well_parameter_t parameter : table_component_parameters)
      {
        well_param_item item = make_item (WELL_ITEM_COMPONENT_PARAMETER);
        item.component_parameter = parameter;
        item.component_index = component;
        item.value_index = list.component_item_count++;
        list.items.push_back (item);
      }
  for (const char *mnemonic : well_table_mnemonics)
    {
      well_param_item item = make_item (WELL_ITEM_MNEMONIC);
      item.mnemonic = Orvapi_string (mnemonic);
      item.value_index = list.mnemonic_count++;
      list.items.push_back (item);
    }
  return list;
}

QString well_parameter_text (int parameter)
{
  return text_at (well_parameter_texts, parameter, "");
}

QString component_parameter_text (int parameter)
{
  return text_at (component_parameter_texts, parameter, "");
}

QString well_item_display_name (const well_param_item &item, const Orvapi_string *component_names, int component_count)
{
  switch (item.type)
    {
    case WELL_ITEM_STATUS:
      return "Status";
    case WELL_ITEM_INJECTED_PHASE:
      return "Injected phase";
    case WELL_ITEM_PVT_REGION:
      return "PVT region";
    case WELL_ITEM_EOS_REGION:
      return "EOS region";
    case WELL_ITEM_WELL_PARAMETER:
      return well_parameter_text (item.well_parameter);
    case WELL_ITEM_COMPONENT_PARAMETER:
      {
        // Without a name in range, the header still reads the parameter text followed by empty
        // parentheses.
        const bool named =
          component_names != nullptr && item.component_index >= 0 && item.component_index < component_count;
        return QString ("%1 (%2)").arg (component_parameter_text (item.component_parameter),
                                        named ? text_of (component_names[item.component_index]) : QString ());
      }
    case WELL_ITEM_MNEMONIC:
      return text_of (item.mnemonic);
    // Unknown or unset types get an empty header.
    default:
      return QString ();
    }
}

QStringList well_item_display_names (const std::vector<well_param_item> &items, const Orvapi_string *component_names,
                                     int component_count)
{
  QStringList names;
  names.reserve (static_cast<int> (items.size ()));
  for (const well_param_item &item : items)
    names.append (well_item_display_name (item, component_names, component_count));
  return names;
}

QString well_status_text (int status)
{
  // Statuses outside 0..4 read "INVALID", and phases outside 0..2 read "--".
  return text_at (status_texts, status, "INVALID");
}

QString injected_phase_text (int phase)
{
  return text_at (phase_texts, phase, "--");
}
