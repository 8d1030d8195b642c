// The request methods of the six peer interfaces, over a recording peer:
// for every method the event it hands over (class, peer id, request values,
// the caller's outputs bound with their capacities, the callback, the
// handle), then the count checks that refuse a request before anything is
// sent.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api/iface/rmt_peer_interfaces.h"
#include "events/ipr_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"
#include "support/event_class_lists.h"
#include "support/guarded_output_array.h"

namespace
{

// One call to send_request: the target peer id, the event (now owned here), and the caller's
// handle pointer, stored only for comparison.
struct recorded_request
{
  rmt_actor_id_t peer;
  rmt_event_p event;
  rmt_request_handle_t *handle;
};

// Keeps every event handed to it and answers with `result`.
class recording_peer final : public rmt_request_sender_t
{
public:
  // Kept in call order. Each test builds a fresh peers_t, so the first element belongs to the call
  // under test.
  std::vector<recorded_request> sent;
  // Handed back unchanged by every send_request. It keeps its default value unless a test sets it,
  // as the null-handle test does to see it returned by the interface call.
  rmt_error_t result;

  rmt_error_t send_request (rmt_actor_id_t peer, rmt_event_p event, rmt_request_handle_t *handle) override
  {
    // Taking ownership of the event keeps it alive after the interface method returns, so the test
    // can read its fields, call its callback and apply an answer to it.
    sent.push_back ({peer, std::move (event), handle});
    return result;
  }
};

// Every interface sends through the same recorder. The builder rows expect these peer ids: 7 for
// `job`, -2 for `job_zero`, -1 for `job_negative`, -4 for `document`, -3 for `main_window`, and 0
// for both queue managers and the server.
struct peers_t
{
  recording_peer recorder;
  rmt_iface_to_job_for_external_client_t job {&recorder, 7};
  rmt_iface_to_job_for_external_client_t job_zero {&recorder, 0};
  rmt_iface_to_job_for_external_client_t job_negative {&recorder, -5};
  rmt_iface_to_viz_document_for_external_client_t document {&recorder, -4};
  rmt_iface_to_main_window_for_external_client_t main_window {&recorder};
  rmt_iface_to_local_queue_manager_for_external_client_t local_queue {&recorder};
  rmt_iface_to_remote_queue_manager_for_external_client_t remote_queue {&recorder};
  rmt_iface_to_rmt_server_for_external_client_t server {&recorder};
};

// ---- What an event holds, as text: request values by name, bindings as
// (address, capacity), and whether it carries a callback.

std::string text_of (int32_t value) { return std::to_string (value); }
// %g gives the shortest form, e.g. 1.5 becomes "1.5", so a list of doubles compares as
// "[1.5,2.5,3.5]".
std::string text_of (double value)
{
  char buffer[32];
  std::snprintf (buffer, sizeof buffer, "%g", value);
  return buffer;
}
std::string text_of (const orvn_string &value) { return value.c_str (); }
std::string text_of (const std::string &value) { return value; }
// Major and minor joined by a dot, e.g. Orvapi_version_t (0, 6) becomes "0.6".
std::string text_of (const Orvapi_version_t &value)
{
  return std::to_string (value.major_version ()) + "." + std::to_string (value.minor_version ());
}
// Year, month and day with no zero padding, e.g. (2024, 3, 15) becomes "2024-3-15".
std::string text_of (const orvn_api_time_moment_p &value)
{
  return std::to_string (value.get_year ()) + "-" + std::to_string (value.get_month ()) + "-"
         + std::to_string (value.get_day ());
}
// Any enum is shown as its int32_t value, e.g. static_cast<orvn_api_producer_limit_t> (5) becomes
// "5".
template <class E>
  requires std::is_enum_v<E>
std::string text_of (E value)
{
  return std::to_string (static_cast<int32_t> (value));
}
// Elements are joined by commas in brackets with no spaces. The text_of overload chosen for each
// element does the rest, e.g. {5, 0, 7} becomes "[5,0,7]" and an empty vector becomes "[]".
template <class T>
std::string text_of (const std::vector<T> &values)
{
  std::string text = "[";
  for (size_t i = 0; i < values.size (); i++)
    text += (i ? "," : "") + text_of (values[i]);
  return text + "]";
}
// The shown fields are joined by single spaces, e.g. the `start` value in builder_rows gives "2
// short [--input=case.data,--cpu-num=4] case.data 1". The two empty strings passed to its
// constructor do not appear in the text.
std::string text_of (const rmt_start_params &params)
{
  return text_of (params.nodes_count) + " " + params.queue_name + " " + text_of (params.task_params) + " "
         + params.model_path + " " + text_of (params.gui_open_mode);
}

// Where an answer will be written: an address and a capacity in elements. The defaulted == lets
// gtest compare whole maps of these, and operator<< prints them in failure messages.
struct bound_t
{
  const void *data;
  size_t capacity;
  friend bool operator== (const bound_t &, const bound_t &) = default;
};

std::ostream &operator<< (std::ostream &out, const bound_t &bound)
{
  return out << bound.data << " x " << bound.capacity;
}

// A single-value binding is a pointer into the caller's storage, so its capacity counts as 1.
template <class T>
bound_t bound_of (T *const &binding)
{
  return {binding, 1};
}
// A list binding carries its own address and capacity, the product of the count the caller gave.
template <class T>
bound_t bound_of (const rmt_output_array<T> &binding)
{
  return {binding.data, binding.capacity};
}

// What view_of reads from one event. Request values are text keyed by field name, and bound
// answers are keyed by field name too.
struct event_view
{
  std::map<std::string, std::string> requests;
  std::map<std::string, bound_t> outputs;
  bool has_callback = false;
  // The value the event's stored callback returned when view_of called it. Only meaningful if
  // `has_callback` is true.
  rmt_error_t callback_result;
  // An answer one element longer than each bound list, applied: its result.
  rmt_error_t overlong_answer_result;
  // Set when at least one answer field binds an rmt_output_array. Only then are
  // `overlong_answer_result` and the resize in view_of used.
  bool has_list_output = false;
};

// True only for rmt_output_array bindings, so view_of can tell lists from single values at compile
// time.
template <class T>
constexpr bool is_output_array = false;
template <class T>
constexpr bool is_output_array<rmt_output_array<T>> = true;

// Sorts an event's field descriptors. Request fields have no binding; answer fields carry their
// binding type. The primary template has no definition, so any other descriptor kind fails to
// compile.
template <class Field>
struct field_info;
template <class Owner, class T, class Codec>
struct field_info<rmt_request_field<Owner, T, Codec>>
{
  static constexpr bool is_request = true;
  using binding = rmt_no_binding;
};
template <class Owner, class T, class Binding, class Codec>
struct field_info<rmt_answer_field<Owner, T, Binding, Codec>>
{
  static constexpr bool is_request = false;
  using binding = Binding;
};

// Walks the tuple from E::fields () with a fold over one lambda call per field. Request fields are
// turned into text, and bound answer fields are recorded as bound_t. Each list answer is made one
// element longer than its capacity before apply_answer runs, and the stored callback is called if
// there is one.
template <class E>
event_view view_of (E &event)
{
  event_view view;
  std::apply (
    [&] (const auto &...field) {
      (
        [&] (const auto &f) {
          using info = field_info<std::remove_cvref_t<decltype (f)>>;
          // The if constexpr chain is needed because `event.*f.member` and `event.*f.binding` only
          // compile for the descriptor kinds that have them. Answer fields whose binding is
          // rmt_no_binding are skipped.
          if constexpr (info::is_request)
            view.requests[f.name] = text_of (event.*f.member);
          else if constexpr (!std::is_same_v<typename info::binding, rmt_no_binding>)
            {
              view.outputs[f.name] = bound_of (event.*f.binding);
              // Resizing the answer to capacity + 1, e.g. 7 values for a {3, 2} array, makes
              // apply_answer face an answer that does not fit. The test then expects a mismatch
              // error and intact guard cells.
              if constexpr (is_output_array<typename info::binding>)
                {
                  view.has_list_output = true;
                  (event.*f.member).resize ((event.*f.binding).capacity + 1);
                }
            }
        }(field),
        ...);
    },
    E::fields ());
  // Only events deriving from the callback holder have `answer_callback`, so the check is made at
  // compile time.
  if constexpr (std::is_base_of_v<rmt_answer_callback_holder<E, true>, E>)
    {
      // Calling the callback shows which function was stored. The marking callbacks from the rows
      // return a known description, and the main test compares that description.
      view.has_callback = static_cast<bool> (event.answer_callback);
      if (view.has_callback)
        view.callback_result = event.answer_callback (event);
    }
  // Applied only when a list was lengthened above, so the result is the refusal of an overlong
  // answer.
  if (view.has_list_output)
    view.overlong_answer_result = event.apply_answer ();
  return view;
}

// Tries each class in the list and fills `view` from the first one that matches. It returns false
// when none does, which fails the assertion in the main test.
template <class... E>
bool view_by_class (event_classes::list<E...>, rmt_event_t &event, event_view &view)
{
  // A class matches only if both its event_id equals the event's id and the dynamic type is that
  // class. The || fold stops at the first match, so later classes are not tried.
  return ((event.id == E::event_id && dynamic_cast<E *> (&event)
             ? (view = view_of (static_cast<E &> (event)), true)
             : false)
          || ...);
}

// The classes the builders send.
using built_classes = event_classes::joined<
  event_classes::job_control, event_classes::well_query, event_classes::well_control, event_classes::ipr,
  event_classes::static_data, event_classes::local_queue, event_classes::gui_ext,
  event_classes::list<rmt_event_api_version, rmt_event_orvn_version, rmt_event_check_api_version,
                      rmt_event_get_default_queue, rmt_event_get_queues, rmt_event_start_job_get_stdouterr,
                      rmt_event_queue_job_ids, rmt_event_kill_job>>::type;

// ---- The caller's data.

const int32_t wells[] = {5, 0, 7};
// Plain numbers cast to the enum, so they appear as "[5,1]" in the expected request texts.
const orvn_api_producer_limit_t producer_limits[] = {static_cast<orvn_api_producer_limit_t> (5),
                                                     static_cast<orvn_api_producer_limit_t> (1)};
const orvn_api_injector_limit_t injector_limits[] = {static_cast<orvn_api_injector_limit_t> (2),
                                                     static_cast<orvn_api_injector_limit_t> (0)};
// Three phases for the three wells. The rows expect them as "[2,0,1]".
const orvn_api_phase_t phases[] = {ORVN_API_PHASE__GAS, ORVN_API_PHASE__WATER, ORVN_API_PHASE__OIL};
const orvn_api_well_status_t statuses[] = {static_cast<orvn_api_well_status_t> (1),
                                           static_cast<orvn_api_well_status_t> (3),
                                           static_cast<orvn_api_well_status_t> (2)};
const orvn_api_well_parameter_t well_parameters[] = {static_cast<orvn_api_well_parameter_t> (4),
                                                     static_cast<orvn_api_well_parameter_t> (11)};
const orvn_api_component_well_parameter_t component_parameters[] = {
  static_cast<orvn_api_component_well_parameter_t> (1), static_cast<orvn_api_component_well_parameter_t> (3)};
const int32_t components[] = {2, 0};
const orvn_api_thermal_injection_parameter_t thermal_parameters[] = {
  static_cast<orvn_api_thermal_injection_parameter_t> (1), static_cast<orvn_api_thermal_injection_parameter_t> (3)};
const orvn_api_component_property_t properties[] = {static_cast<orvn_api_component_property_t> (0),
                                                    static_cast<orvn_api_component_property_t> (7),
                                                    static_cast<orvn_api_component_property_t> (9)};
// Six values serve every {3, 2} count. Counts of 3 read only the first three, shown as
// three_values_text.
const double values[] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
// Two mnemonics, sent as text and expected as "[WOPR,WBHP]".
const Orvapi_string mnemonics[] = {Orvapi_string ("WOPR"), Orvapi_string ("WBHP")};

const std::string wells_text = "[5,0,7]";
const std::string six_values_text = "[1.5,2.5,3.5,4.5,5.5,6.5]";
const std::string three_values_text = "[1.5,2.5,3.5]";

// The caller's output storage of one call: arrays with guard cells and
// single values.
struct outputs_t
{
  // Output arrays whose bound cells are surrounded by guard cells. guards_intact reports whether
  // anything was written outside the bound cells.
  output_guard::guarded_output_array<int32_t> ints;
  output_guard::guarded_output_array<double> doubles;
  output_guard::guarded_output_array<double> doubles_2;
  output_guard::guarded_output_array<bool> bools;
  output_guard::guarded_output_array<Orvapi_string> strings;
  int32_t int_value = 0;
  double double_value = 0;
  double double_value_2 = 0;
  bool bool_value = false;
  Orvapi_version_t version;
  orvn_string text;
  orvn_string text_2;
  orvn_string text_3;
  std::vector<int32_t> ids;
  orvn_api_time_moment_p moment;

  // Binds `size` cells of `array` and returns an rmt_out over them with the given capacity. The
  // capacity may be a product, e.g. capacity {3, 2} with size 6.
  template <class T>
  rmt_out<T> out (output_guard::guarded_output_array<T> &array, rmt_element_count_t capacity, size_t size)
  {
    array.bind (size);
    return rmt_out<T> (array.cells.get (), capacity);
  }
  // For ints and strings the capacity and the storage size are both n.
  rmt_out<int32_t> int_array (int32_t n) { return out (ints, n, n); }
  rmt_out<double> double_array (rmt_element_count_t capacity, size_t size) { return out (doubles, capacity, size); }
  // A two-factor capacity with n * m cells behind it, e.g. (3, 2) binds 6 bools.
  rmt_out<bool> bool_array (int32_t n, int32_t m) { return out (bools, {n, m}, n * m); }
  rmt_out<Orvapi_string> string_array (int32_t n) { return out (strings, n, n); }

  // An array that was never bound has no cells and counts as intact.
  template <class T>
  static bool intact (const output_guard::guarded_output_array<T> &array)
  {
    return !array.cells || array.guards_intact ();
  }
  bool guards_intact () const
  {
    return intact (ints) && intact (doubles) && intact (doubles_2) && intact (bools) && intact (strings);
  }
};

// Returns a callback that reports RMT_ERROR_CUSTOM with a fixed description. When view_of calls
// the stored callback, that description proves the caller's function was kept.
template <class E>
typename E::answer_callback_t marking_callback ()
{
  return [] (E &) { return rmt_error_t (RMT_ERROR_CUSTOM, "the caller's callback"); };
}

// One interface method to test. It holds the expected event id and peer id, the call itself, and
// the expected request texts, outputs and callback presence.
struct builder_row
{
  const char *method;
  int32_t event_id;
  rmt_actor_id_t peer;
  // The call gets the handle so the test can check that the same pointer reaches the sender.
  std::function<rmt_error_t (peers_t &, outputs_t &, rmt_request_handle_t *)> call;
  std::map<std::string, std::string> requests;
  // Output name to (which caller storage, capacity).
  std::function<std::map<std::string, bound_t> (outputs_t &)> outputs;
  bool callback = false;
};

using P = peers_t;
using O = outputs_t;
using H = rmt_request_handle_t *;

// For rows whose event binds no outputs.
std::map<std::string, bound_t> none (O &) { return {}; }
bound_t one (const void *value) { return {value, 1}; }
// The capacity is given separately from the storage, so a row states the element count it expects
// the event to carry.
template <class T>
bound_t array (const output_guard::guarded_output_array<T> &storage, size_t capacity)
{
  return {storage.cells.get (), capacity};
}

// One row per interface method, with shared methods listed once per interface that offers them.
// `w`, `date` and `start` are captured by value, so each lambda carries its own copy.
std::vector<builder_row> builder_rows ()
{
  // The three wells {5, 0, 7}, shown in the rows as wells_text.
  const rmt_in<int32_t> w (wells, 3);
  orvn_api_time_moment_p date (2024, 3, 15);
  rmt_start_params start (2, "short", "", "", {"--input=case.data", "--cpu-num=4"}, "case.data", 1);
  // Must equal text_of (start): count, queue, task parameters, model path, mode.
  const std::string start_text = "2 short [--input=case.data,--cpu-num=4] case.data 1";
  // clang-format off
  return {
    // Versions and state: job, document, dispatcher.
    {"api_version J", RMT_EVENT_API_VERSION, 7, [] (P &p, O &o, H h) { return p.job.api_version (&o.version, marking_callback<rmt_event_api_version> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"version", one (&o.version)}}; }, true},
    {"api_version D", RMT_EVENT_API_VERSION, -4, [] (P &p, O &o, H h) { return p.document.api_version (&o.version, marking_callback<rmt_event_api_version> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"version", one (&o.version)}}; }, true},
    {"orvn_version J", RMT_EVENT_ORVN_VERSION, 7, [] (P &p, O &o, H h) { return p.job.orvn_version (&o.text, marking_callback<rmt_event_orvn_version> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"version", one (&o.text)}}; }, true},
    {"orvn_version D", RMT_EVENT_ORVN_VERSION, -4, [] (P &p, O &o, H h) { return p.document.orvn_version (&o.text, marking_callback<rmt_event_orvn_version> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"version", one (&o.text)}}; }, true},
    {"orvn_version S", RMT_EVENT_ORVN_VERSION, 0, [] (P &p, O &o, H h) { return p.server.orvn_version (&o.text, marking_callback<rmt_event_orvn_version> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"version", one (&o.text)}}; }, true},
    {"state J", RMT_EVENT_STATE, 7, [] (P &p, O &o, H h) { return p.job.state (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"state", one (&o.int_value)}}; }},
    {"state D", RMT_EVENT_STATE, -4, [] (P &p, O &o, H h) { return p.document.state (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"state", one (&o.int_value)}}; }},
    {"state of job 0", RMT_EVENT_STATE, -2, [] (P &p, O &o, H h) { return p.job_zero.state (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"state", one (&o.int_value)}}; }},
    {"state of a negative job id", RMT_EVENT_STATE, -1, [] (P &p, O &o, H h) { return p.job_negative.state (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"state", one (&o.int_value)}}; }},

    // Job control.
    {"check_api_version", RMT_EVENT_CHECK_API_VERSION, 7, [] (P &p, O &o, H h) { return p.job.check_api_version (Orvapi_version_t (0, 6), Orvapi_version_t (0, 9), &o.int_value, h); },
      {{"min_api_version", "0.6"}, {"cur_api_version", "0.9"}}, [] (O &o) { return std::map<std::string, bound_t> {{"result", one (&o.int_value)}}; }},
    {"current_step", RMT_EVENT_CURRENT_STEP, 7, [] (P &p, O &o, H h) { return p.job.current_step (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"current_step", one (&o.int_value)}}; }},
    {"total_steps", RMT_EVENT_TOTAL_STEPS, 7, [] (P &p, O &o, H h) { return p.job.total_steps (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"total_steps", one (&o.int_value)}}; }},
    {"get_time_moment", RMT_EVENT_GET_TIME_MOMENT, 7, [] (P &p, O &o, H h) { return p.job.get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, &o.moment, h); },
      {{"request_type", "2"}}, [] (O &o) { return std::map<std::string, bound_t> {{"tm", one (&o.moment)}}; }},
    {"run_to_date", RMT_EVENT_RUN_TO_DATE, 7, [date] (P &p, O &, H h) { return p.job.run_to_date (date, h); },
      {{"date", "2024-3-15"}}, none},
    {"stop", RMT_EVENT_STOP, 7, [] (P &p, O &, H h) { return p.job.stop (marking_callback<rmt_event_stop> (), h); },
      {}, none, true},
    {"get_objects_count", RMT_EVENT_GET_OBJECTS_COUNT, 7, [] (P &p, O &o, H h) { return p.job.get_objects_count (ORVN_API_OBJECT_TYPE__WELL, &o.int_value, marking_callback<rmt_event_get_objects_count> (), h); },
      {{"object_type", "0"}}, [] (O &o) { return std::map<std::string, bound_t> {{"objects_count", one (&o.int_value)}}; }, true},
    {"get_objects_names", RMT_EVENT_GET_OBJECTS_NAMES, 7, [] (P &p, O &o, H h) { return p.job.get_objects_names (ORVN_API_OBJECT_TYPE__WELL, o.string_array (4), marking_callback<rmt_event_get_objects_names> (), h); },
      {{"object_type", "0"}}, [] (O &o) { return std::map<std::string, bound_t> {{"object_names", array (o.strings, 4)}}; }, true},

    // Well data.
    {"get_well_statuses", RMT_EVENT_GET_WELL_STATUSES, 7, [w] (P &p, O &o, H h) { return p.job.get_well_statuses (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"well_statues", array (o.ints, 3)}}; }},
    {"get_well_first_active_statuses", RMT_EVENT_GET_WELL_FIRST_ACTIVE_STATUSES, 7, [w] (P &p, O &o, H h) { return p.job.get_well_first_active_statuses (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"first_active_statues", array (o.ints, 3)}}; }},
    {"get_producer_targets", RMT_EVENT_GET_PRODUCER_TARGETS, 7, [w] (P &p, O &o, H h) { return p.job.get_producer_targets (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"producer_targets", array (o.ints, 3)}}; }},
    {"get_producer_enabled_limits", RMT_EVENT_GET_PRODUCER_ENABLED_LIMITS, 7, [w] (P &p, O &o, H h) { return p.job.get_producer_enabled_limits (w, {producer_limits, 2}, o.bool_array (3, 2), h); },
      {{"well_ids", wells_text}, {"limits_to_ask", "[5,1]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"limits_enabled", array (o.bools, 6)}}; }},
    {"get_producer_limit_values", RMT_EVENT_GET_PRODUCER_LIMIT_VALUES, 7, [w] (P &p, O &o, H h) { return p.job.get_producer_limit_values (w, {producer_limits, 2}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"limits_to_ask", "[5,1]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"limit_values", array (o.doubles, 6)}}; }},
    {"get_injector_targets", RMT_EVENT_GET_INJECTOR_TARGETS, 7, [w] (P &p, O &o, H h) { return p.job.get_injector_targets (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"injector_targets", array (o.ints, 3)}}; }},
    {"get_injector_phases", RMT_EVENT_GET_INJECTOR_PHASES, 7, [w] (P &p, O &o, H h) { return p.job.get_injector_phases (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"injector_phases", array (o.ints, 3)}}; }},
    {"get_injector_enabled_limits", RMT_EVENT_GET_INJECTOR_ENABLED_LIMITS, 7, [w] (P &p, O &o, H h) { return p.job.get_injector_enabled_limits (w, {injector_limits, 2}, o.bool_array (3, 2), h); },
      {{"well_ids", wells_text}, {"limits_to_ask", "[2,0]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"limits_enabled", array (o.bools, 6)}}; }},
    {"get_injector_limit_values", RMT_EVENT_GET_INJECTOR_LIMIT_VALUES, 7, [w] (P &p, O &o, H h) { return p.job.get_injector_limit_values (w, {injector_limits, 2}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"limits_to_ask", "[2,0]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"limit_values", array (o.doubles, 6)}}; }},
    {"get_well_efficiency_factors", RMT_EVENT_GET_WELL_EFFICIENCY_FACTORS, 7, [w] (P &p, O &o, H h) { return p.job.get_well_efficiency_factors (w, o.double_array (3, 3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"wefac_values", array (o.doubles, 3)}}; }},
    {"get_well_params", RMT_EVENT_GET_WELL_PARAMS, 7, [w] (P &p, O &o, H h) { return p.job.get_well_params (w, {well_parameters, 2}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"params_to_ask", "[4,11]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"param_values", array (o.doubles, 6)}}; }},
    {"get_well_params_by_mnemonics", RMT_EVENT_GET_WELL_PARAMS_BY_MNEMONICS, 7, [w] (P &p, O &o, H h) { return p.job.get_well_params_by_mnemonics (w, {mnemonics, 2}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"params_to_ask", "[WOPR,WBHP]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"param_values", array (o.doubles, 6)}}; }},
    {"get_component_well_params", RMT_EVENT_GET_COMPONENT_WELL_PARAMS, 7, [w] (P &p, O &o, H h) { return p.job.get_component_well_params (w, {component_parameters, 2}, {components, 2}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"params_to_ask", "[1,3]"}, {"components", "[2,0]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"param_values", array (o.doubles, 6)}}; }},
    {"get_well_pvt_regions", RMT_EVENT_GET_WELL_PVT_REGIONS, 7, [w] (P &p, O &o, H h) { return p.job.get_well_pvt_regions (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"pvt_regions", array (o.ints, 3)}}; }},
    {"get_well_eos_regions", RMT_EVENT_GET_WELL_EOS_REGIONS, 7, [w] (P &p, O &o, H h) { return p.job.get_well_eos_regions (w, o.int_array (3), h); },
      {{"well_ids", wells_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"eos_regions", array (o.ints, 3)}}; }},

    // Well controls.
    {"set_new_well_statuses", RMT_EVENT_SET_NEW_WELL_STATUSES, 7, [w] (P &p, O &, H h) { return p.job.set_new_well_statuses (w, {statuses, 3}, h); },
      {{"well_ids", wells_text}, {"new_well_statuses", "[1,3,2]"}}, none},
    {"set_producer_targets", RMT_EVENT_SET_PRODUCER_TARGETS, 7, [w] (P &p, O &, H h) { return p.job.set_producer_targets (w, {producer_limits, 2}, h); },
      {{"well_ids", wells_text}, {"new_targets", "[5,1]"}}, none},
    {"enable_producer_limits", RMT_EVENT_ENABLE_PRODUCER_LIMITS, 7, [w] (P &p, O &, H h) { return p.job.enable_producer_limits (w, {producer_limits, 2}, {values, {3, 2}}, h); },
      {{"well_ids", wells_text}, {"limits", "[5,1]"}, {"limit_values", six_values_text}}, none},
    {"disable_producer_limits", RMT_EVENT_DISABLE_PRODUCER_LIMITS, 7, [w] (P &p, O &, H h) { return p.job.disable_producer_limits (w, {producer_limits, 2}, h); },
      {{"well_ids", wells_text}, {"limits", "[5,1]"}}, none},
    {"disable_all_limits", RMT_EVENT_DISABLE_ALL_LIMITS, 7, [w] (P &p, O &, H h) { return p.job.disable_all_limits (w, h); },
      {{"well_ids", wells_text}}, none},
    {"set_injector_phases", RMT_EVENT_SET_INJECTOR_PHASES, 7, [w] (P &p, O &, H h) { return p.job.set_injector_phases (w, {phases, 3}, h); },
      {{"well_ids", wells_text}, {"phases", "[2,0,1]"}}, none},
    {"set_injector_targets", RMT_EVENT_SET_INJECTOR_TARGETS, 7, [w] (P &p, O &, H h) { return p.job.set_injector_targets (w, {injector_limits, 2}, h); },
      {{"well_ids", wells_text}, {"new_targets", "[2,0]"}}, none},
    {"enable_injector_limits", RMT_EVENT_ENABLE_INJECTOR_LIMITS, 7, [w] (P &p, O &, H h) { return p.job.enable_injector_limits (w, {injector_limits, 2}, {values, {3, 2}}, h); },
      {{"well_ids", wells_text}, {"limits", "[2,0]"}, {"limit_values", six_values_text}}, none},
    {"disable_injector_limits", RMT_EVENT_DISABLE_INJECTOR_LIMITS, 7, [w] (P &p, O &, H h) { return p.job.disable_injector_limits (w, {injector_limits, 2}, h); },
      {{"well_ids", wells_text}, {"limits", "[2,0]"}}, none},
    {"set_injected_gas_composition", RMT_EVENT_SET_INJECTED_GAS_COMPOSITION, 7, [w] (P &p, O &, H h) { return p.job.set_injected_gas_composition (w, {values, {3, 2}}, h); },
      {{"well_ids", wells_text}, {"component_mole_fractions", six_values_text}}, none},
    {"set_well_efficiency_factors", RMT_EVENT_SET_WELL_EFFICIENCY_FACTORS, 7, [w] (P &p, O &, H h) { return p.job.set_well_efficiency_factors (w, {values, 3}, h); },
      {{"well_ids", wells_text}, {"wefac_values", three_values_text}}, none},
    {"check_new_controls", RMT_EVENT_CHECK_NEW_CONTROLS, 7, [] (P &p, O &, H h) { return p.job.check_new_controls (h); }, {}, none},

    // IPR, maximal rates, thermal injection.
    {"set_number_of_ipr_points", RMT_EVENT_SET_NUMBER_OF_IPR_POINTS, 7, [] (P &p, O &, H h) { return p.job.set_number_of_ipr_points (12, h); },
      {{"n_points", "12"}}, none},
    {"get_number_of_ipr_points", RMT_EVENT_GET_NUMBER_OF_IPR_POINTS, 7, [] (P &p, O &o, H h) { return p.job.get_number_of_ipr_points (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"n_points", one (&o.int_value)}}; }},
    {"get_rate_bhp_ipr", RMT_EVENT_GET_RATE_BHP_IPR, 7, [w] (P &p, O &o, H h) { return p.job.get_rate_bhp_ipr (w, {phases, 3}, o.double_array ({3, 2}, 6), o.out (o.doubles_2, {3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"phases", "[2,0,1]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"rates", array (o.doubles, 6)}, {"bhps", array (o.doubles_2, 6)}}; }},
    {"get_specific_rate_bhp_ipr", RMT_EVENT_GET_SPECIFIC_RATE_BHP_IPR, 7, [w] (P &p, O &o, H h) { return p.job.get_specific_rate_bhp_ipr (w, {phases, 3}, {values, {3, 2}}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"phases", "[2,0,1]"}, {"rates", six_values_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"bhps", array (o.doubles, 6)}}; }},
    {"get_max_rates", RMT_EVENT_GET_MAX_RATES, 7, [w] (P &p, O &o, H h) { return p.job.get_max_rates (w, {phases, 3}, o.double_array (3, 3), h); },
      {{"well_ids", wells_text}, {"phases", "[2,0,1]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"rates", array (o.doubles, 3)}}; }},
    {"get_sc_densities_of_max_rates", RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES, 7, [w] (P &p, O &o, H h) { return p.job.get_sc_densities_of_max_rates (w, {phases, 3}, o.double_array (3, 3), h); },
      {{"well_ids", wells_text}, {"phases", "[2,0,1]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"densities", array (o.doubles, 3)}}; }},
    {"get_composition_of_max_rates", RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES, 7, [w] (P &p, O &o, H h) { return p.job.get_composition_of_max_rates (w, {phases, 3}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"phases", "[2,0,1]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"composition", array (o.doubles, 6)}}; }},
    {"set_inj_phases_for_ipr_shut_wells", RMT_EVENT_SET_INJ_PHASES_FOR_IPR_SHUT_WELLS, 7, [w] (P &p, O &, H h) { return p.job.set_inj_phases_for_ipr_shut_wells (w, {phases, 3}, h); },
      {{"well_ids", wells_text}, {"inj_phases", "[2,0,1]"}}, none},
    {"get_injector_set_thermal_parameters", RMT_EVENT_GET_INJECTOR_SET_THERMAL_PARAMETERS, 7, [w] (P &p, O &o, H h) { return p.job.get_injector_set_thermal_parameters (w, {thermal_parameters, 2}, o.bool_array (3, 2), h); },
      {{"well_ids", wells_text}, {"parameters", "[1,3]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"params_set", array (o.bools, 6)}}; }},
    {"get_injector_thermal_parameter_values", RMT_EVENT_GET_INJECTOR_THERMAL_PARAMETER_VALUES, 7, [w] (P &p, O &o, H h) { return p.job.get_injector_thermal_parameter_values (w, {thermal_parameters, 2}, o.double_array ({3, 2}, 6), h); },
      {{"well_ids", wells_text}, {"parameters", "[1,3]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"values", array (o.doubles, 6)}}; }},
    {"set_injector_thermal_parameters", RMT_EVENT_SET_INJECTOR_THERMAL_PARAMETERS, 7, [w] (P &p, O &, H h) { return p.job.set_injector_thermal_parameters (w, {thermal_parameters, 2}, {values, {3, 2}}, h); },
      {{"well_ids", wells_text}, {"parameters", "[1,3]"}, {"values", six_values_text}}, none},

    // Static model data.
    {"get_math_model_type", RMT_EVENT_GET_MATH_MODEL_TYPE, 7, [] (P &p, O &o, H h) { return p.job.get_math_model_type (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"math_model_type", one (&o.int_value)}}; }},
    {"get_phase_presence", RMT_EVENT_GET_PHASE_PRESENCE, 7, [] (P &p, O &o, H h) { return p.job.get_phase_presence (ORVN_API_PHASE__GAS, &o.int_value, h); },
      {{"phase", "2"}}, [] (O &o) { return std::map<std::string, bound_t> {{"presence", one (&o.int_value)}}; }},
    {"get_unit_system", RMT_EVENT_GET_UNIT_SYSTEM, 7, [] (P &p, O &o, H h) { return p.job.get_unit_system (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"unit_system", one (&o.int_value)}}; }},
    {"get_number_of_pvt_regions", RMT_EVENT_GET_NUMBER_OF_PVT_REGIONS, 7, [] (P &p, O &o, H h) { return p.job.get_number_of_pvt_regions (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"n_pvt_reg", one (&o.int_value)}}; }},
    {"black_oil__get_sc_densities", RMT_EVENT_BLACK_OIL__GET_SC_DENSITIES, 7, [] (P &p, O &o, H h) { return p.job.black_oil__get_sc_densities (o.double_array ({2, 3}, 6), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"sc_densities", array (o.doubles, 6)}}; }},
    {"compos__get_number_of_water_components", RMT_EVENT_COMPOS__GET_NUMBER_OF_WATER_COMPONENTS, 7, [] (P &p, O &o, H h) { return p.job.compos__get_number_of_water_components (&o.int_value, marking_callback<rmt_event_compos__get_number_of_water_components> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"n_wat_comps", one (&o.int_value)}}; }, true},
    {"compos__get_water_component_names", RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES, 7, [] (P &p, O &o, H h) { return p.job.compos__get_water_component_names (o.string_array (1), marking_callback<rmt_event_compos__get_water_component_names> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"wat_component_names", array (o.strings, 1)}}; }, true},
    {"compos__get_number_of_hydrocarbon_components", RMT_EVENT_COMPOS__GET_NUMBER_OF_HYDROCARBON_COMPONENTS, 7, [] (P &p, O &o, H h) { return p.job.compos__get_number_of_hydrocarbon_components (&o.int_value, marking_callback<rmt_event_compos__get_number_of_hydrocarbon_components> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"n_hc_comps", one (&o.int_value)}}; }, true},
    {"compos__get_hc_component_names", RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES, 7, [] (P &p, O &o, H h) { return p.job.compos__get_hc_component_names (o.string_array (4), marking_callback<rmt_event_compos__get_hc_component_names> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"hc_component_names", array (o.strings, 4)}}; }, true},
    {"compos__get_number_of_eos_regions", RMT_EVENT_COMPOS__GET_NUMBER_OF_EOS_REGIONS, 7, [] (P &p, O &o, H h) { return p.job.compos__get_number_of_eos_regions (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"n_eos_regs", one (&o.int_value)}}; }},
    {"isotherm_compos__get_eos_types", RMT_EVENT_ISOTHERM_COMPOS__GET_EOS_TYPES, 7, [] (P &p, O &o, H h) { return p.job.isotherm_compos__get_eos_types (o.int_array (2), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"eos_types", array (o.ints, 2)}}; }},
    {"compos__get_component_properties", RMT_EVENT_COMPOS__GET_COMPONENT_PROPERTIES, 7, [] (P &p, O &o, H h) { return p.job.compos__get_component_properties ({properties, 3}, o.double_array ({2, 3, 4}, 24), h); },
      {{"properties", "[0,7,9]"}}, [] (O &o) { return std::map<std::string, bound_t> {{"values", array (o.doubles, 24)}}; }},
    {"isotherm_compos__get_component_binary_interaction_coefficients", RMT_EVENT_ISOTHERM_COMPOS__GET_COMPONENT_BINARY_INTERACTION_COEFFICIENTS, 7, [] (P &p, O &o, H h) { return p.job.isotherm_compos__get_component_binary_interaction_coefficients (o.double_array ({2, 4, 4}, 32), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"bics", array (o.doubles, 32)}}; }},
    {"compos__is_miscible_option_enabled", RMT_EVENT_COMPOS__IS_MISCIBLE_OPTION_ENABLED, 7, [] (P &p, O &o, H h) { return p.job.compos__is_miscible_option_enabled (&o.int_value, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"is_miscible_option_enabled", one (&o.int_value)}}; }},
    {"compos__get_water_sc_densities", RMT_EVENT_COMPOS__GET_WATER_SC_DENSITIES, 7, [] (P &p, O &o, H h) { return p.job.compos__get_water_sc_densities (o.double_array (2, 2), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"water_sc_densities", array (o.doubles, 2)}}; }},
    {"get_default_bhp_limits", RMT_EVENT_GET_DEFAULT_BHP_LIMITS, 7, [] (P &p, O &o, H h) { return p.job.get_default_bhp_limits (&o.double_value, &o.double_value_2, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"default_prod_bhp_limit", one (&o.double_value)}, {"default_inj_bhp_limit", one (&o.double_value_2)}}; }},

    // Local queue manager, main window, remote queue manager, document.
    {"external_get_gui_document_process_id", RMT_EVENT_EXTERNAL_GET_GUI_DOCUMENT_PROCESS_ID, 0, [] (P &p, O &o, H h) { return p.local_queue.external_get_gui_document_process_id (-6, &o.int_value, marking_callback<rmt_event_external_get_gui_document_process_id> (), h); },
      {{"requested_actor_id", "-6"}}, [] (O &o) { return std::map<std::string, bound_t> {{"process_id", one (&o.int_value)}}; }, true},
    {"external_start_graphical_document", RMT_EVENT_EXTERNAL_START_GRAPHICAL_DOCUMENT, -3, [start] (P &p, O &o, H h) { return p.main_window.external_start_graphical_document (start, &o.int_value, marking_callback<rmt_event_external_start_graphical_document> (), h); },
      {{"start_params", start_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"new_actor_id", one (&o.int_value)}}; }, true},
    {"is_document_closed", RMT_EVENT_IS_DOCUMENT_CLOSED, -3, [] (P &p, O &o, H h) { return p.main_window.is_document_closed (-4, &o.bool_value, h); },
      {{"document_actor_id", "-4"}}, [] (O &o) { return std::map<std::string, bound_t> {{"closed", one (&o.bool_value)}}; }},
    {"get_default_queue", RMT_EVENT_GET_DEFAULT_QUEUE, 0, [] (P &p, O &o, H h) { return p.remote_queue.get_default_queue (&o.text, marking_callback<rmt_event_get_default_queue> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"default_queue", one (&o.text)}}; }, true},
    {"get_queues", RMT_EVENT_GET_QUEUES, 0, [] (P &p, O &o, H h) { return p.remote_queue.get_queues (o.string_array (4), marking_callback<rmt_event_get_queues> (), h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"queue_names", array (o.strings, 4)}}; }, true},
    {"start_job_get_stdouterr", RMT_EVENT_START_JOB_GET_STDOUTERR, 0, [start] (P &p, O &o, H h) { return p.remote_queue.start_job_get_stdouterr (start, &o.int_value, &o.text, &o.text_2, marking_callback<rmt_event_start_job_get_stdouterr> (), h); },
      {{"script_params", start_text}}, [] (O &o) { return std::map<std::string, bound_t> {{"new_job_id", one (&o.int_value)}, {"new_job_stderr", one (&o.text)}, {"new_job_stdout", one (&o.text_2)}}; }, true},
    {"queue_job_ids", RMT_EVENT_QUEUE_JOB_IDS, 0, [] (P &p, O &o, H h) { return p.remote_queue.queue_job_ids (&o.ids, h); },
      {}, [] (O &o) { return std::map<std::string, bound_t> {{"queue_job_ids", one (&o.ids)}}; }},
    {"kill_job", RMT_EVENT_KILL_JOB, 0, [] (P &p, O &, H h) { return p.remote_queue.kill_job (7, h); }, {{"job_id_to_kill", "7"}}, none},
    {"external_ask_to_close", RMT_EVENT_EXTERNAL_ASK_TO_CLOSE, -4, [] (P &p, O &, H h) { return p.document.external_ask_to_close (h); }, {}, none},
    {"external_pause", RMT_EVENT_EXTERNAL_PAUSE, -4, [] (P &p, O &, H h) { return p.document.external_pause (h); }, {}, none},
    {"external_run", RMT_EVENT_EXTERNAL_RUN, -4, [] (P &p, O &, H h) { return p.document.external_run (h); }, {}, none},
  };
  // clang-format on
}

// Runs every builder row against a fresh recorder and fresh output storage. It checks the event's
// routing and flags, that it can be written, its request values and output bindings, its callback,
// the refusal of an overlong answer, and that the guard cells are intact.
TEST (peer_interfaces, every_request_method_hands_over_its_event)
{
  std::vector<builder_row> rows = builder_rows ();
  std::map<int32_t, int> methods_per_event;
  for (const builder_row &row : rows)
    {
      SCOPED_TRACE (row.method);
      peers_t peers;
      outputs_t outputs;
      rmt_request_handle_t handle;
      // The recorder returns its default result, so the call is expected to succeed.
      ASSERT_TRUE (row.call (peers, outputs, &handle).ok ());
      // Exactly one event per call: the method sends once and nothing else goes out.
      ASSERT_EQ (peers.recorder.sent.size (), 1u);
      recorded_request &sent = peers.recorder.sent[0];
      EXPECT_EQ (sent.peer, row.peer);
      EXPECT_EQ (sent.handle, &handle);
      ASSERT_TRUE (sent.event);
      EXPECT_EQ (sent.event->id, row.event_id);
      // Every event built here carries a request_number of -1.
      EXPECT_EQ (sent.event->request_number, -1);
      // The cast is valid only for events that declare an answer flag. Those must go out marked as
      // requests.
      if (sent.event->has_answer_flag)
        {
          EXPECT_FALSE (static_cast<rmt_answer_flag_event_t &> (*sent.event).is_answer);
        }

      // The request goes on the wire as it is.
      rmt_message_t message;
      // Writing into a message must succeed for each event just as it was built.
      EXPECT_TRUE (sent.event->write (message).ok ());

      event_view view;
      // The event must be one of built_classes with a matching id, or the view stays unfilled and
      // the row stops here.
      ASSERT_TRUE (view_by_class (built_classes (), *sent.event, view));
      EXPECT_EQ (view.requests, row.requests);
      // Comparing against the outputs_t this call used shows the event points at the caller's
      // storage with the expected capacities.
      EXPECT_EQ (view.outputs, row.outputs (outputs));
      EXPECT_EQ (view.has_callback, row.callback);
      if (row.callback)
        {
          EXPECT_STREQ (view.callback_result.description (), "the caller's callback");
        }
      if (view.has_list_output)
        {
          // Every overlong list answer is refused with RMT_ERROR_ARRAY_LENGHT_MISMATCH.
          EXPECT_EQ (view.overlong_answer_result.code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
        }
      // The guard cells must be intact even after the overlong answer was applied, so a refused
      // answer writes nothing outside the bound cells.
      EXPECT_TRUE (outputs.guards_intact ());
      // Counts rows per distinct event id. Methods offered by several interfaces share one id.
      methods_per_event[row.event_id]++;
    }
  // 76 methods, three of them offered by two interfaces or three.
  EXPECT_EQ (methods_per_event.size (), 76u);
}

// With no handle, the interface call returns whatever the sender returned, and the recorded handle
// is null.
TEST (peer_interfaces, without_a_handle_the_senders_outcome_is_returned)
{
  peers_t peers;
  peers.recorder.result = rmt_error_t (RMT_ERROR_TASK_NOT_STARTED);
  int32_t step = 0;
  EXPECT_EQ (peers.job.current_step (&step, nullptr).code, RMT_ERROR_TASK_NOT_STARTED);
  ASSERT_EQ (peers.recorder.sent.size (), 1u);
  EXPECT_EQ (peers.recorder.sent[0].handle, nullptr);
}

// A null list with a count of 0 is accepted. It goes out as an empty vector, and an output array
// with capacity {0, 0} is bound as null with capacity 0.
TEST (peer_interfaces, empty_lists_are_sent_as_empty_lists)
{
  peers_t peers;
  EXPECT_TRUE (peers.job.disable_all_limits ({nullptr, 0}, nullptr).ok ());
  EXPECT_TRUE (peers.job.get_well_params ({nullptr, 0}, {nullptr, 0}, {nullptr, {0, 0}}, nullptr).ok ());
  ASSERT_EQ (peers.recorder.sent.size (), 2u);
  EXPECT_TRUE (static_cast<rmt_event_disable_all_limits &> (*peers.recorder.sent[0].event).well_ids.empty ());
  auto &params = static_cast<rmt_event_get_well_params &> (*peers.recorder.sent[1].event);
  EXPECT_TRUE (params.well_ids.empty ());
  EXPECT_EQ (params.param_values_out.data, nullptr);
  EXPECT_EQ (params.param_values_out.capacity, 0u);
}

// A null output array with a capacity of 3 is accepted but not bound. Applying a three-element
// answer then succeeds, and the answer is not written to the caller.
TEST (peer_interfaces, a_null_output_array_is_left_unbound)
{
  peers_t peers;
  EXPECT_TRUE (peers.job.get_well_statuses ({wells, 3}, {nullptr, 3}, nullptr).ok ());
  ASSERT_EQ (peers.recorder.sent.size (), 1u);
  auto &event = static_cast<rmt_event_get_well_statuses &> (*peers.recorder.sent[0].event);
  // Three elements match the capacity of 3, so the answer is not refused for its length.
  event.well_statues.resize (3);
  EXPECT_TRUE (event.apply_answer ().ok ());
}

// A call that must be refused, and the exact description of the refusal.
struct refusal_row
{
  const char *name;
  std::function<rmt_error_t (peers_t &)> call;
  const char *text;
};

// Each count that cannot be used is refused with RMT_ERROR_WRONG_PARAM and a description naming
// the field. The recorder stays empty, so the check comes before anything is sent.
TEST (peer_interfaces, bad_counts_are_refused_before_anything_is_sent)
{
  // Static, so the capture-free lambdas below can refer to it. Its four cells are smaller than the
  // counts given, but those counts are refused before any use.
  static double out[4];
  const refusal_row rows[] = {
    {"negative well count", [] (peers_t &p) { return p.job.disable_all_limits ({wells, -1}, nullptr); },
     "the count of \"well_ids\" is negative (-1)"},
    {"null wells with a count", [] (peers_t &p) { return p.job.disable_all_limits ({nullptr, 2}, nullptr); },
     "\"well_ids\" is a null array with a count of 2"},
    {"negative second list",
     [] (peers_t &p) { return p.job.disable_producer_limits ({wells, 3}, {producer_limits, -2}, nullptr); },
     "the count of \"limits\" is negative (-2)"},
    {"product with a negative factor",
     [] (peers_t &p) {
       // One negative factor is enough to refuse, and the text shows both factors.
       return p.job.enable_producer_limits ({wells, 3}, {producer_limits, 2}, {values, {3, -2}}, nullptr);
     },
     "the count of \"limit_values\" is negative (3 x -2)"},
    {"product above int",
     [] (peers_t &p) {
       // 65536 x 32768 is 2147483648, one more than the largest int32_t, so the count is refused.
       return p.job.enable_producer_limits ({wells, 3}, {producer_limits, 2}, {values, {65536, 32768}}, nullptr);
     },
     "the count of \"limit_values\", 65536 x 32768, is larger than 2147483647"},
    {"three factors above int",
     [] (peers_t &p) { return p.job.black_oil__get_sc_densities ({out, {2147483647, 2147483647, 2}}, nullptr); },
     "the count of \"sc_densities\", 2147483647 x 2147483647 x 2, is larger than 2147483647"},
    {"four factors",
     [] (peers_t &p) { return p.job.black_oil__get_sc_densities ({out, {1, 1, 1, 1}}, nullptr); },
     "the count of \"sc_densities\" must have one to 3 factors"},
    {"negative output capacity",
     [] (peers_t &p) { return p.job.get_well_statuses ({wells, 3}, {nullptr, -3}, nullptr); },
     "the count of \"well_statues\" is negative (-3)"},
    {"names with a negative capacity",
     [] (peers_t &p) {
       // A negative capacity is refused even with a null array and a null callback.
       return p.job.get_objects_names (ORVN_API_OBJECT_TYPE__WELL, {nullptr, -1}, nullptr, nullptr);
     },
     "the count of \"object_names\" is negative (-1)"},
    {"null mnemonics with a count",
     [] (peers_t &p) { return p.job.get_well_params_by_mnemonics ({wells, 3}, {nullptr, 1}, {}, nullptr); },
     "\"params_to_ask\" is a null array with a count of 1"},
  };
  // A fresh peers_t per row, so an empty `sent` can only mean that this row's call sent nothing.
  for (const refusal_row &row : rows)
    {
      SCOPED_TRACE (row.name);
      peers_t peers;
      rmt_error_t result = row.call (peers);
      EXPECT_EQ (result.code, RMT_ERROR_WRONG_PARAM);
      EXPECT_STREQ (result.description (), row.text);
      EXPECT_TRUE (peers.recorder.sent.empty ());
    }
}

// Counts that resolve exactly up to the int32_t limit are accepted, and the first product past it
// is refused.
TEST (peer_interfaces, the_largest_int_count_is_accepted)
{
  int32_t count = 0;
  // 46341 x 46340 = 2147441940, which is still within 2147483647.
  EXPECT_TRUE (rmt_element_count_t ({46341, 46340}).resolve ("x", count).ok ());
  EXPECT_EQ (count, 46341 * 46340);
  // A product of exactly 2147483647 is accepted.
  EXPECT_TRUE (rmt_element_count_t ({2147483647, 1, 1}).resolve ("x", count).ok ());
  EXPECT_EQ (count, 2147483647);
  // 46341 x 46341 = 2147488281 exceeds 2147483647, so the count is refused.
  EXPECT_EQ (rmt_element_count_t ({46341, 46341}).resolve ("x", count).code, RMT_ERROR_WRONG_PARAM);
}

}
