#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "Orvapi.h"

// One quantity the well table can show, and the fixed list of them for a
// model type. Plain values; any thread.

enum well_item_type_t : int
{
  WELL_ITEM_STATUS = 0,
  WELL_ITEM_PVT_REGION = 1,
  WELL_ITEM_EOS_REGION = 2,
  WELL_ITEM_INJECTED_PHASE = 3,
  WELL_ITEM_WELL_PARAMETER = 4,
  WELL_ITEM_COMPONENT_PARAMETER = 5,
  WELL_ITEM_MNEMONIC = 6,
  WELL_ITEM_UNSET = 7,
};

struct well_param_item
{
  int type = WELL_ITEM_UNSET;
  Orvapi_well_parameter_t well_parameter = ORVN_API_WELL_PARAMETER__INVALID;
  Orvapi_component_well_parameter_t component_parameter = ORVN_API_COMPONENT_WELL_PARAMETER__INVALID;
  // Position of the value within a well's block of its group's values
  // (types 4, 5, 6); -1 otherwise.
  int value_index = -1;
  int component_index = -1;
  Orvapi_string mnemonic;

  // Same type, parameters, component and mnemonic; the value index does not
  // take part.
  bool same_item (const well_param_item &other) const;
};

// The items of a model, in table order, and the size of each value group.
struct well_item_list_t
{
  std::vector<well_param_item> items;
  int param_count = 0;
  int component_item_count = 0;
  int mnemonic_count = 0;
};

bool is_compositional_model (int math_model_type);
bool is_thermal_model (int math_model_type);

// Status, injected phase, PVT region, [EOS region], 24 well parameters,
// [bottom-hole temperature], [4 per component], 5 mnemonics; the bracketed
// parts by model type. component_count is used for compositional models only
// (a negative count counts as 0).
well_item_list_t build_well_items (int math_model_type, int component_count);

// The mnemonics of the table, in item order.
inline constexpr const char *well_table_mnemonics[] = {"WOPR", "WOPT", "WBP9", "WEFF", "WPI"};

QString well_parameter_text (int parameter);
QString component_parameter_text (int parameter);
// The item's column header. component_names holds component_count names.
QString well_item_display_name (const well_param_item &item, const Orvapi_string *component_names, int component_count);
QStringList well_item_display_names (const std::vector<well_param_item> &items, const Orvapi_string *component_names,
                                     int component_count);

// Cell texts of statuses and injected phases.
QString well_status_text (int status);
QString injected_phase_text (int phase);
