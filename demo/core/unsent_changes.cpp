#include "core/unsent_changes.h"

#include <cmath>

namespace
{
// Equal values; two NaNs too (a value the job answered as NaN, left as it
// was).
bool same_value (double a, double b)
{
  return a == b || (std::isnan (a) && std::isnan (b));
}

// A target or phase chosen other than the loaded one (none chosen: kept).
bool chosen_other (int shown, int loaded, int none)
{
  return shown != none && shown != loaded;
}

// Adds the text of each changed row; math_model_type: only the thermal
// rows the model shows, -1 for every row.
template <std::size_t N>
void add_changed_rows (const std::array<control_row_spec_t, N> &specs, const std::array<control_row_t, N> &loaded,
                       const std::array<control_row_t, N> &shown, int math_model_type, QStringList *changed)
{
  for (std::size_t i = 0; i < N; ++i)
    {
      if (math_model_type >= 0 && !thermal_row_shown (math_model_type, specs[i].kind))
        continue;
      if (shown[i].enabled != loaded[i].enabled || (shown[i].enabled && !same_value (shown[i].value, loaded[i].value)))
        changed->append (specs[i].text);
    }
}

QString as_sent (int status)
{
  switch (status)
    {
    case ORVN_WELL_STATUS__PRODUCER:
      return "a producer";
    case ORVN_WELL_STATUS__INJECTOR:
      return "an injector";
    case ORVN_WELL_STATUS__SHUT:
      return "shut";
    case ORVN_WELL_STATUS__STOP:
      return "stopped";
    default:
      return {};
    }
}
} // namespace

QStringList changed_on_page (int page, const well_controls_t &loaded, const well_controls_t &shown, int math_model_type)
{
  QStringList changed;
  if (page == ORVN_WELL_STATUS__PRODUCER)
    {
      if (chosen_other (shown.producer_target, loaded.producer_target, ORVN_API_PRODUCER_LIMIT__INVALID))
        changed.append ("Target");
      add_changed_rows (producer_rows, loaded.producer, shown.producer, -1, &changed);
    }
  else if (page == ORVN_WELL_STATUS__INJECTOR)
    {
      if (chosen_other (shown.injector_target, loaded.injector_target, ORVN_API_INJECTOR_LIMIT__INVALID))
        changed.append ("Target");
      if (chosen_other (shown.injector_phase, loaded.injector_phase, ORVN_API_PHASE__INVALID))
        changed.append ("Phase");
      add_changed_rows (injector_rows, loaded.injector, shown.injector, -1, &changed);
      add_changed_rows (thermal_rows, loaded.thermal, shown.thermal, math_model_type, &changed);
    }
  else
    return changed;
  if (!same_value (shown.efficiency, loaded.efficiency))
    changed.append ("WEFAC");
  if (page == ORVN_WELL_STATUS__INJECTOR && !shown.composition.empty ())
    changed.append ("Injected Gas Composition");
  return changed;
}

QString unsent_changes_text (const QString &well_name, int status, const QStringList &producer_changes,
                             const QStringList &injector_changes)
{
  const QString sent_as = as_sent (status);
  if (sent_as.isEmpty ())
    return {}; // no status chosen: nothing is sent, and no page was shown
  QStringList pages;
  if (status != ORVN_WELL_STATUS__PRODUCER && !producer_changes.isEmpty ())
    pages.append (QString ("the producer page (%1)").arg (producer_changes.join (", ")));
  if (status != ORVN_WELL_STATUS__INJECTOR && !injector_changes.isEmpty ())
    pages.append (QString ("the injector page (%1)").arg (injector_changes.join (", ")));
  if (pages.isEmpty ())
    return {};
  return QString ("Well '%1' is sent as %2: the changes on %3 are not sent.\nPress OK again to send it without them.")
    .arg (well_name, sent_as, pages.join (" and on "));
}
