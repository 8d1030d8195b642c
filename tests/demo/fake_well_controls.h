/*
 * Keeps each well as a fake_well_t and serves the well control calls from it, reading and writing
 * only the well named by the first index of each call's well array. Every call passes through
 * call, which logs it with what it sent, copies the wells before the first write since the last
 * check, and decides whether it fails. Reads hand back fields, forced answers or stored limits,
 * and a kind never stored reads as disabled with value 0; writes change the same fields and limit
 * maps in place. check_new_controls closes each batch of writes: when it fails it restores the
 * copy, and either way it drops it so the next write starts a new batch.
 */
#pragma once

// Wells made of hand-made controls behind the well control calls, for
// tests of the well control dialog without a job. Every call is logged by
// name (with what it sent); a call named in `failing` fails with code 46, a
// refusal (or its code in `failure_codes`: 33 or 5 say that the job is
// lost), and its text in `failure_texts` ("<name> failed" when none is
// given), and neither writes nor changes anything; so does a call named in
// `failing_at` at the listed occurrences of its name (1: its first call).
// Writing calls change the tables the way a job does, so a test can compare
// the wells before and after; a failing check_new_controls puts the wells
// back as they were before the writes since the last check, as a job that
// refuses them does.
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/well_control_access.h"

struct fake_limit_t
{
  bool enabled = false;
  double value = 0.0;
  // Values are compared exactly, so a test expects the very doubles that were sent.
  bool operator== (const fake_limit_t &other) const { return enabled == other.enabled && value == other.value; }
};

struct fake_well_t
{
  int status = ORVN_WELL_STATUS__PRODUCER;
  // Set as a job does: by the first status set that opens a well without
  // one. No call unsets it; a refused check puts it back with the rest.
  int first_active_status = ORVN_WELL_STATUS__PRODUCER;
  int producer_target = ORVN_API_PRODUCER_LIMIT__ORAT;
  int injector_target = ORVN_API_INJECTOR_LIMIT__RATE;
  int phase = ORVN_API_PHASE__WATER;
  // Limit tables keyed by the kind's integer value; a kind with no entry reads as disabled with
  // value 0.
  std::map<int, fake_limit_t> producer, injector, thermal;
  double efficiency = 1.0;
  // Empty until set_injected_gas_composition stores component_count values.
  std::vector<double> composition;

  bool operator== (const fake_well_t &o) const
  {
    // All fields take part; the limit maps compare entry by entry, so a kind stored as disabled
    // differs from a kind never stored.
    return std::tie (status, first_active_status, producer_target, injector_target, phase, producer, injector, thermal,
                     efficiency, composition)
           == std::tie (o.status, o.first_active_status, o.producer_target, o.injector_target, o.phase, o.producer,
                        o.injector, o.thermal, o.efficiency, o.composition);
  }
};

// Google Test's printer hook for fake_well_t, used when an equality check on wells fails; limits
// print as kind, then + or - for enabled, then value.
inline void PrintTo (const fake_well_t &w, std::ostream *out)
{
  const auto limits = [out] (const char *name, const std::map<int, fake_limit_t> &table) {
    *out << " " << name << "{";
    for (const auto &[kind, limit] : table)
      *out << kind << (limit.enabled ? "+" : "-") << limit.value << " ";
    *out << "}";
  };
  // Seventeen significant digits make doubles that differ only in their last bits print
  // differently.
  out->precision (17);
  *out << "status " << w.status << " first active " << w.first_active_status << " targets " << w.producer_target << "/" << w.injector_target << " phase " << w.phase;
  limits ("producer", w.producer);
  limits ("injector", w.injector);
  limits ("thermal", w.thermal);
  *out << " efficiency " << w.efficiency << " composition";
  for (double value : w.composition)
    *out << " " << value;
}

struct sent_call_t
{
  std::string name;
  std::vector<int> kinds;     // kinds, or the single status / target / phase sent
  std::vector<double> values; // values sent
};

struct fake_well_controls_t : well_control_access_t
{
  // Indexed by the first well index of each call; at() throws std::out_of_range for an index past
  // the end.
  std::vector<fake_well_t> wells;
  // Number of values set_injected_gas_composition reads from its input array.
  int component_count = 3;
  std::set<std::string> failing;
  // Per call name, the occurrences that fail; the current call is counted, so {1} fails the first
  // call and {2} lets the first succeed and fails the second.
  std::map<std::string, std::set<int>> failing_at;
  std::map<std::string, std::string> failure_texts;
  std::map<std::string, int> failure_codes;
  std::vector<sent_call_t> calls;
  // The wells before the first write since the last check.
  std::optional<std::vector<fake_well_t>> before_writes;
  // Answers of the target and phase reads, when set (to hand out values a
  // job should not send).
  std::map<std::string, int> forced_answers;

  std::vector<std::string> call_names () const
  {
    std::vector<std::string> names;
    for (const sent_call_t &call : calls)
      names.push_back (call.name);
    return names;
  }
  int count_of (const std::string &name) const
  {
    int n = 0;
    for (const sent_call_t &call : calls)
      n += call.name == name;
    return n;
  }
  // Returns the first call with that name; the pointer is into calls and may dangle once another
  // call is logged.
  const sent_call_t *find (const std::string &name) const
  {
    for (const sent_call_t &call : calls)
      if (call.name == name)
        return &call;
    return nullptr;
  }

  // Every reading and writing method goes through here before touching the wells; true means go
  // ahead, and false means the error is set and nothing may change.
  bool call (const char *name, Orvapi_error_t *error, std::vector<int> kinds = {}, std::vector<double> values = {})
  {
    calls.push_back ({name, std::move (kinds), std::move (values)});
    const std::string called = name;
    // Any call not named get_ other than check_new_controls counts as a write. The copy is taken
    // once per batch, before that write applies, and even a failing write takes it.
    if (called.rfind ("get_", 0) != 0 && called != "check_new_controls" && !before_writes)
      before_writes = wells;
    const auto at = failing_at.find (called);
    // The call is already logged, so count_of includes it: its first occurrence counts as 1.
    if (failing.count (called) == 0 && (at == failing_at.end () || at->second.count (count_of (called)) == 0))
      return true;
    const auto text = failure_texts.find (called);
    const auto code = failure_codes.find (called);
    *error = Orvapi_error_t (code != failure_codes.end () ? code->second : 46,
                             text != failure_texts.end () ? text->second.c_str () : (called + " failed").c_str ());
    return false;
  }
  // Only wells[0] is read, so the fake serves one well per call.
  fake_well_t &well (const int *wells) { return wells_at (wells[0]); }
  fake_well_t &wells_at (int i) { return wells.at (static_cast<std::size_t> (i)); }

  // forced_answers is looked up by the call's name and, when present, is cast to the output type
  // in place of the well's value.
  template <class Out>
  Orvapi_error_t read_one (const char *name, const int *w, Out *out, int value)
  {
    Orvapi_error_t error;
    if (call (name, &error))
      {
        const auto forced = forced_answers.find (name);
        *out = static_cast<Out> (forced != forced_answers.end () ? forced->second : value);
      }
    (void) w;
    return error;
  }
  // With flags, the output gets each kind's enabled flag, otherwise its value, in the order the
  // kinds are given.
  template <class Kind, class Out>
  Orvapi_error_t read_limits (const char *name, const int *w, const Kind *kinds, int m,
                              const std::map<int, fake_limit_t> &table, Out *out, bool flags)
  {
    Orvapi_error_t error;
    if (call (name, &error, std::vector<int> (kinds, kinds + m)))
      for (int j = 0; j < m; ++j)
        {
          const auto found = table.find (kinds[j]);
          // A kind absent from the table reads as a default limit: disabled, value 0.
          const fake_limit_t limit = found != table.end () ? found->second : fake_limit_t {};
          out[j] = flags ? Out (limit.enabled) : Out (limit.value);
        }
    (void) w;
    return error;
  }
  // A null values pointer means disable: the call logs no values, and each stored kind keeps its
  // value with its flag cleared. Otherwise each kind is stored enabled with its value.
  template <class Kind>
  Orvapi_error_t write_limits (const char *name, const int *w, const Kind *kinds, int m, const double *values,
                               std::map<int, fake_limit_t> *table)
  {
    Orvapi_error_t error;
    std::vector<double> sent = values != nullptr ? std::vector<double> (values, values + m) : std::vector<double> {};
    if (call (name, &error, std::vector<int> (kinds, kinds + m), sent))
      for (int j = 0; j < m; ++j)
        {
          // Creating a disabled entry here would make the well unequal to an untouched one, since
          // equality compares map entries.
          if (values == nullptr && table->count (kinds[j]) == 0)
            continue; // disabling a limit never set leaves it unset
          fake_limit_t &limit = (*table)[kinds[j]];
          limit.enabled = values != nullptr;
          if (values != nullptr)
            limit.value = values[j];
        }
    (void) w;
    return error;
  }
  // Logs in[0] and stores it as an int; the well field is left as is when the call fails.
  template <class In>
  Orvapi_error_t write_one (const char *name, const In *in, int *field)
  {
    Orvapi_error_t error;
    if (call (name, &error, {static_cast<int> (in[0])}))
      *field = static_cast<int> (in[0]);
    return error;
  }

  Orvapi_error_t get_well_statuses (const int *w, int, Orvapi_well_status_t *out) override
  {
    return read_one ("get_well_statuses", w, out, well (w).status);
  }
  Orvapi_error_t get_well_first_active_statuses (const int *w, int, Orvapi_well_status_t *out) override
  {
    return read_one ("get_well_first_active_statuses", w, out, well (w).first_active_status);
  }
  Orvapi_error_t get_producer_targets (const int *w, int, Orvapi_producer_limit_t *out) override
  {
    return read_one ("get_producer_targets", w, out, well (w).producer_target);
  }
  Orvapi_error_t get_producer_enabled_limits (const int *w, int, const Orvapi_producer_limit_t *k, int m,
                                              bool *out) override
  {
    return read_limits ("get_producer_enabled_limits", w, k, m, well (w).producer, out, true);
  }
  Orvapi_error_t get_producer_limit_values (const int *w, int, const Orvapi_producer_limit_t *k, int m,
                                            double *out) override
  {
    return read_limits ("get_producer_limit_values", w, k, m, well (w).producer, out, false);
  }
  Orvapi_error_t get_injector_phases (const int *w, int, Orvapi_phase_t *out) override
  {
    return read_one ("get_injector_phases", w, out, well (w).phase);
  }
  Orvapi_error_t get_injector_targets (const int *w, int, Orvapi_injector_limit_t *out) override
  {
    return read_one ("get_injector_targets", w, out, well (w).injector_target);
  }
  Orvapi_error_t get_injector_enabled_limits (const int *w, int, const Orvapi_injector_limit_t *k, int m,
                                              bool *out) override
  {
    return read_limits ("get_injector_enabled_limits", w, k, m, well (w).injector, out, true);
  }
  Orvapi_error_t get_injector_limit_values (const int *w, int, const Orvapi_injector_limit_t *k, int m,
                                            double *out) override
  {
    return read_limits ("get_injector_limit_values", w, k, m, well (w).injector, out, false);
  }
  Orvapi_error_t get_injector_set_thermal_parameters (const int *w, int, const Orvapi_thermal_injection_parameter_t *k,
                                                      int m, bool *out) override
  {
    return read_limits ("get_injector_set_thermal_parameters", w, k, m, well (w).thermal, out, true);
  }
  Orvapi_error_t get_injector_thermal_parameter_values (const int *w, int,
                                                        const Orvapi_thermal_injection_parameter_t *k, int m,
                                                        double *out) override
  {
    return read_limits ("get_injector_thermal_parameter_values", w, k, m, well (w).thermal, out, false);
  }
  Orvapi_error_t get_well_efficiency_factors (const int *w, int, double *out) override
  {
    Orvapi_error_t error;
    if (call ("get_well_efficiency_factors", &error))
      *out = well (w).efficiency;
    return error;
  }

  Orvapi_error_t set_new_well_statuses (const int *w, int, const Orvapi_well_status_t *in) override
  {
    // The first active status is set after this only if the write succeeded, the well had none,
    // and the new status is producer or injector.
    const Orvapi_error_t error = write_one ("set_new_well_statuses", in, &well (w).status);
    fake_well_t &set = well (w);
    if (error.ok () && set.first_active_status == ORVN_WELL_STATUS__NONE
        && (set.status == ORVN_WELL_STATUS__PRODUCER || set.status == ORVN_WELL_STATUS__INJECTOR))
      set.first_active_status = set.status;
    return error;
  }
  Orvapi_error_t set_producer_targets (const int *w, int, const Orvapi_producer_limit_t *in) override
  {
    return write_one ("set_producer_targets", in, &well (w).producer_target);
  }
  Orvapi_error_t enable_producer_limits (const int *w, int, const Orvapi_producer_limit_t *k, int m,
                                         const double *v) override
  {
    return write_limits ("enable_producer_limits", w, k, m, v, &well (w).producer);
  }
  Orvapi_error_t disable_producer_limits (const int *w, int, const Orvapi_producer_limit_t *k, int m) override
  {
    return write_limits ("disable_producer_limits", w, k, m, nullptr, &well (w).producer);
  }
  Orvapi_error_t set_injector_phases (const int *w, int, const Orvapi_phase_t *in) override
  {
    return write_one ("set_injector_phases", in, &well (w).phase);
  }
  Orvapi_error_t set_injector_targets (const int *w, int, const Orvapi_injector_limit_t *in) override
  {
    return write_one ("set_injector_targets", in, &well (w).injector_target);
  }
  Orvapi_error_t enable_injector_limits (const int *w, int, const Orvapi_injector_limit_t *k, int m,
                                         const double *v) override
  {
    return write_limits ("enable_injector_limits", w, k, m, v, &well (w).injector);
  }
  Orvapi_error_t disable_injector_limits (const int *w, int, const Orvapi_injector_limit_t *k, int m) override
  {
    return write_limits ("disable_injector_limits", w, k, m, nullptr, &well (w).injector);
  }
  Orvapi_error_t set_injector_thermal_parameters (const int *w, int, const Orvapi_thermal_injection_parameter_t *k,
                                                  int m, const double *v) override
  {
    return write_limits ("set_injector_thermal_parameters", w, k, m, v, &well (w).thermal);
  }
  Orvapi_error_t set_injected_gas_composition (const int *w, int, const double *in) override
  {
    Orvapi_error_t error;
    // Reads component_count values from the input even when the call then fails, and logs them as
    // the values sent.
    std::vector<double> sent (in, in + component_count);
    if (call ("set_injected_gas_composition", &error, {}, sent))
      well (w).composition = sent;
    return error;
  }
  Orvapi_error_t set_well_efficiency_factors (const int *w, int, const double *in) override
  {
    Orvapi_error_t error;
    // Only the first efficiency factor is logged and stored.
    if (call ("set_well_efficiency_factors", &error, {}, {in[0]}))
      well (w).efficiency = in[0];
    return error;
  }
  Orvapi_error_t check_new_controls () override
  {
    Orvapi_error_t error;
    // A failing check restores the copy only if a write came since the last check; with no copy,
    // the wells stay as they are.
    if (!call ("check_new_controls", &error) && before_writes)
      wells = *before_writes;
    // Cleared after success or failure, so each check ends a batch.
    before_writes.reset ();
    return error;
  }
};
