#pragma once

// One item of a combo box that offers enumerator values: the text shown and
// the value it carries as item data (Qt::UserRole). Tables of them are
// constant data, in display order.
struct combo_entry_t
{
  const char *text;
  int value;
};
