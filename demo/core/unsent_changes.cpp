/*
 * Compares the controls an Ok would send for each status with those loaded, to find edits the
 * chosen status leaves behind and to phrase the warning about them. changed_on_page walks one page
 * in the order it is shown, using the row helpers here. unsent_changes_of runs it for each page
 * the status does not send. The equality operators let the dialog tell whether the edits it warned
 * about are still the ones present, and unsent_changes_text turns them into the message. Nothing
 * is stored between calls.
 */
#include "core/unsent_changes.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace
{
// Equal values; two NaNs too (a value the job answered as NaN, left as it
// was).
bool same_value (double a, double b)
{
  // a == b alone is false for two NaNs, so an untouched NaN would otherwise count as changed.
  return a == b || (std::isnan (a) && std::isnan (b));
}

// A target or phase chosen other than the loaded one (none chosen: kept).
bool chosen_other (int shown, int loaded, int none)
{
  return shown != none && shown != loaded;
}

// Adds each changed row with its tick and, when ticked, its value;
// math_model_type: only the thermal rows the model shows, -1 for every row.
template <std::size_t N>
void add_changed_rows (const std::array<control_row_spec_t, N> &specs, const std::array<control_row_t, N> &loaded,
                       const std::array<control_row_t, N> &shown, int math_model_type,
                       std::vector<unsent_edit_t> *changed)
{
  for (std::size_t i = 0; i < N; ++i)
    {
      // -1 turns this filter off; producer and injector rows pass -1, while thermal rows pass the
      // model type.
      if (math_model_type >= 0 && !thermal_row_shown (math_model_type, specs[i].kind))
        continue;
      const control_row_t &row = shown[i];
      // An unticked row whose hidden value moved counts as no change, since it sends no value.
      if (row.enabled == loaded[i].enabled && (!row.enabled || same_value (row.value, loaded[i].value)))
        continue;
      // A ticked row holds {1, value} and an unticked one holds {0}, so two edits of one row are
      // equal only with the same tick and value.
      changed->push_back (
        {specs[i].text, row.enabled ? std::vector<double> {1.0, row.value} : std::vector<double> {0.0}});
    }
}

QString as_sent (int status)
{
  // The empty text returned for any other status is also what unsent_changes_of takes as no status
  // chosen.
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

QString names_of (const std::vector<unsent_edit_t> &edits)
{
  QStringList names;
  for (const unsent_edit_t &edit : edits)
    names.append (edit.control);
  return names.join (", ");
}
} // namespace

bool unsent_edit_t::operator== (const unsent_edit_t &other) const
{
  // The four-iterator std::equal also compares lengths, so {0} and {1, v} differ.
  return control == other.control
         && std::equal (holds.begin (), holds.end (), other.holds.begin (), other.holds.end (), same_value);
}

bool unsent_changes_t::operator== (const unsent_changes_t &other) const
{
  // Vector equality compares edits pairwise in order, so the same edits in another order are not
  // equal.
  return status == other.status && producer == other.producer && injector == other.injector;
}

std::vector<unsent_edit_t> changed_on_page (int page, const well_controls_t &loaded, const well_controls_t &shown,
                                            int math_model_type)
{
  std::vector<unsent_edit_t> changed;
  // Any page other than producer or injector returns no edits.
  if (page == ORVN_WELL_STATUS__PRODUCER)
    {
      if (chosen_other (shown.producer_target, loaded.producer_target, ORVN_API_PRODUCER_LIMIT__INVALID))
        changed.push_back ({"Target", {double (shown.producer_target)}});
      add_changed_rows (producer_rows, loaded.producer, shown.producer, -1, &changed);
    }
  else if (page == ORVN_WELL_STATUS__INJECTOR)
    {
      if (chosen_other (shown.injector_target, loaded.injector_target, ORVN_API_INJECTOR_LIMIT__INVALID))
        changed.push_back ({"Target", {double (shown.injector_target)}});
      if (chosen_other (shown.injector_phase, loaded.injector_phase, ORVN_API_PHASE__INVALID))
        changed.push_back ({"Phase", {double (shown.injector_phase)}});
      add_changed_rows (injector_rows, loaded.injector, shown.injector, -1, &changed);
      add_changed_rows (thermal_rows, loaded.thermal, shown.thermal, math_model_type, &changed);
    }
  else
    return changed;
  // Checked on both pages, after the page's own rows.
  if (!same_value (shown.efficiency, loaded.efficiency))
    changed.push_back ({"WEFAC", {shown.efficiency}});
  // Any composition at all counts, since none is loaded to compare it with.
  if (page == ORVN_WELL_STATUS__INJECTOR && !shown.composition.empty ())
    changed.push_back ({"Injected Gas Composition", shown.composition});
  return changed;
}

unsent_changes_t unsent_changes_of (int status, const well_controls_t &loaded, const well_controls_t &as_producer,
                                    const well_controls_t &as_injector, int math_model_type)
{
  unsent_changes_t changes;
  changes.status = status;
  if (as_sent (status).isEmpty ())
    return changes; // no status chosen: nothing is sent, and no page was shown
  // The status's own page is sent, so only the other page is examined; a producer Ok, for example,
  // checks only the injector page.
  if (status != ORVN_WELL_STATUS__PRODUCER)
    changes.producer = changed_on_page (ORVN_WELL_STATUS__PRODUCER, loaded, as_producer, math_model_type);
  if (status != ORVN_WELL_STATUS__INJECTOR)
    changes.injector = changed_on_page (ORVN_WELL_STATUS__INJECTOR, loaded, as_injector, math_model_type);
  return changes;
}

QString unsent_changes_text (const QString &well_name, const unsent_changes_t &changes)
{
  QStringList pages;
  if (!changes.producer.empty ())
    pages.append (QString ("the producer page (%1)").arg (names_of (changes.producer)));
  if (!changes.injector.empty ())
    pages.append (QString ("the injector page (%1)").arg (names_of (changes.injector)));
  if (pages.isEmpty ())
    return {};
  // The message for edits left on two pages reads, for example, "...the changes on the producer
  // page (Target, WEFAC) and on the injector page (Phase) are not sent."
  return QString ("Well '%1' is sent as %2: the changes on %3 are not sent.\nPress OK again to send it without them.")
    .arg (well_name, as_sent (changes.status), pages.join (" and on "));
}
