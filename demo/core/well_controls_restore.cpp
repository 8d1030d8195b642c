/*
 * Undoes an Ok that the job refused part-way. restore_well_controls walks
 * parts_sent_for(sent.status) in order and, for each part whose bit is set in changed, sends the
 * loaded value again with send_control_part through put_back_part, which first gives newly enabled
 * limits their loaded values. Parts no call can restore, such as a newly set thermal parameter or
 * a part with no loaded value, go into left, and so do those whose put-back failed, along with the
 * first error. A changed status may have given the well a first active status, which is read back,
 * and restored_controls_text turns the whole outcome into the message shown.
 */
#include "core/well_controls_restore.h"

#include <QStringList>

#include "core/api_text.h"

namespace
{
// Whether the sending set a thermal parameter that the loaded controls had
// not set.
bool newly_set_thermal (const well_controls_t &loaded, const well_controls_t &sent, int math_model_type)
{
  // Only rows the model shows count, since only those were sent.
  for (std::size_t i = 0; i < thermal_rows.size (); ++i)
    if (sent.thermal[i].enabled && !loaded.thermal[i].enabled
        && thermal_row_shown (math_model_type, thermal_rows[i].kind))
      return true;
  return false;
}

// Gives the limits of a table that the sending enabled with another value,
// and that were disabled when loaded, their loaded value again: enabled
// with it (the put-back of the part then disables them).
template <class Kind, std::size_t N>
Orvapi_error_t restore_disabled_values (
  well_control_access_t *access, int well, const std::array<control_row_spec_t, N> &specs,
  const std::array<control_row_t, N> &loaded, const std::array<control_row_t, N> &sent,
  Orvapi_error_t (well_control_access_t::*enable) (const int *, int, const Kind *, int, const double *))
{
  std::vector<Kind> kinds;
  std::vector<double> values;
  for (std::size_t i = 0; i < N; ++i)
    if (sent[i].enabled && !loaded[i].enabled && sent[i].value != loaded[i].value)
      {
        kinds.push_back (static_cast<Kind> (specs[i].kind));
        values.push_back (loaded[i].value);
      }
  // Nothing to restore counts as success.
  if (kinds.empty ())
    return Orvapi_error_t ();
  return (access->*enable) (&well, 1, kinds.data (), static_cast<int> (kinds.size ()), values.data ());
}

// Sends one part again with its loaded value; limits get back the values
// of those the sending enabled too. Every call is made; the first failure.
Orvapi_error_t put_back_part (well_control_access_t *access, int well, int math_model_type,
                              const well_controls_t &loaded, const well_controls_t &sent, control_part_t part)
{
  Orvapi_error_t values;
  // The values go back before the part itself, whose disable call then disables these limits
  // again.
  if (part == control_part_producer_limits)
    values = restore_disabled_values (access, well, producer_rows, loaded.producer, sent.producer,
                                      &well_control_access_t::enable_producer_limits);
  if (part == control_part_injector_limits)
    values = restore_disabled_values (access, well, injector_rows, loaded.injector, sent.injector,
                                      &well_control_access_t::enable_injector_limits);
  control_parts_t put_back = 0;
  // The bits that send_control_part sets are not needed here, so put_back is discarded.
  const Orvapi_error_t error = send_control_part (access, well, math_model_type, loaded, part, &put_back);
  // A failure of the values call wins; otherwise the result of the part's own put-back is
  // returned.
  return values.ok () ? error : values;
}

const char *part_name (control_part_t part)
{
  switch (part)
    {
    case control_part_status:
      return "status";
    case control_part_producer_target:
      return "producer target";
    case control_part_producer_limits:
      return "producer limits";
    case control_part_injector_target:
      return "injector target";
    case control_part_injector_limits:
      return "injector limits";
    case control_part_efficiency:
      return "efficiency factor";
    case control_part_injector_phase:
      return "injection phase";
    case control_part_thermal:
      return "thermal parameters";
    case control_part_composition:
      return "injected gas composition";
    }
  // Reached only for a value that is not a single part.
  return "";
}

bool is_open (int status)
{
  return status == ORVN_WELL_STATUS__PRODUCER || status == ORVN_WELL_STATUS__INJECTOR;
}

// A well that had no first active status may have got one from the status
// sent: read it again.
void check_first_active_status (well_control_access_t *access, int well, const well_controls_t &loaded,
                                restored_controls_t *restored)
{
  Orvapi_well_status_t now = ORVN_WELL_STATUS__INVALID;
  const Orvapi_error_t error = access->get_well_first_active_statuses (&well, 1, &now);
  // A failed read or a status other than the loaded one is reported as left; a read failure takes
  // restored->error only when no earlier error was recorded.
  if (error.ok () && int (now) == loaded.first_active_status)
    return;
  restored->first_active_left = true;
  if (error.ok ())
    restored->first_active_status = now;
  else if (restored->error.ok ())
    restored->error = error;
}

const char *open_status_word (int status)
{
  return status == ORVN_WELL_STATUS__PRODUCER ? "producer" : status == ORVN_WELL_STATUS__INJECTOR ? "injector" : "";
}

// What is said of the first active status (the empty text when it is as
// loaded).
QString first_active_text (const restored_controls_t &restored)
{
  if (!restored.first_active_left)
    return {};
  // An open status is named; any other value, including one left unread, only says it may have
  // been set.
  if (is_open (restored.first_active_status))
    return QString ("its first active status is now %1: no call undoes that")
      .arg (open_status_word (restored.first_active_status));
  return QString ("its first active status may have been set: no call undoes that");
}
} // namespace

restored_controls_t restore_well_controls (well_control_access_t *access, int well, int math_model_type,
                                           const well_controls_t &loaded, const well_controls_t &sent,
                                           control_parts_t changed)
{
  restored_controls_t restored;
  // Parts follow sent.status, the status whose parts were sent, not the loaded one.
  for (const control_part_t part : parts_sent_for (sent.status))
    {
      if ((changed & part) == 0)
        continue;
      // A newly set thermal parameter is reported as left even when the loaded ones are put back,
      // since sending them again does not unset it.
      if (part == control_part_thermal && newly_set_thermal (loaded, sent, math_model_type))
        restored.left |= part;
      if (!part_has_value (loaded, part, math_model_type))
        {
          // A thermal part with no loaded value was already reported above if it was newly set;
          // otherwise there is nothing to undo.
          if (part != control_part_thermal) // none loaded set: none to set again
            restored.left |= part;
          continue;
        }
      const Orvapi_error_t error = put_back_part (access, well, math_model_type, loaded, sent, part);
      if (error.ok ())
        continue;
      // A failed put-back leaves the part as sent; only the first such error is kept.
      restored.left |= part;
      if (restored.error.ok ())
        restored.error = error;
    }
  // Only a changed status, on a well whose loaded first active status is not open, can have set
  // one.
  if ((changed & control_part_status) != 0 && !is_open (loaded.first_active_status))
    check_first_active_status (access, well, loaded, &restored);
  return restored;
}

QString restored_controls_text (const QString &well_name, const restored_controls_t &restored)
{
  const QString first_active = first_active_text (restored);
  // Nothing is left as sent: the message then depends only on the first active status.
  if (restored.left == 0)
    return first_active.isEmpty ()
             ? QString ("Nothing was changed: well '%1' keeps the controls it had.").arg (well_name)
             : QString ("Well '%1' is back on the controls it had, but %2.").arg (well_name, first_active);
  QStringList left;
  // Bits are walked from 1 up to composition, so the names follow the enum's bit order, not the
  // sending order.
  for (control_parts_t bit = 1; bit <= control_part_composition; bit <<= 1)
    if ((restored.left & bit) != 0)
      left.append (part_name (static_cast<control_part_t> (bit)));
  const QString why =
    restored.error.ok () ? QString (" (no call undoes them)") : QString (": %1").arg (description_of (restored.error));
  QString text = QString ("Putting well '%1' back on the controls it had failed too%2. These may be left as sent: %3.")
                   .arg (well_name, why, left.join (", "));
  if (!first_active.isEmpty ())
    text += QString (" Also, %1.").arg (first_active);
  return text;
}
