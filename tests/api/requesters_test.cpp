// The static-data and well-data requesters of a job through Orvapi.h alone,
// against the library's dispatcher (in the dispatcher_host helper process)
// and stand-in jobs of the example models.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"
#include "support/example_models.h"
#include "support/peak_memory.h"
#include "support/requester_controls.h"
#include "support/requester_table.h"

namespace
{

using namespace client_test;
using host_kind = dispatcher_host_process::kind_t;

// A connected manager and a paused job of an example model; the job is
// stopped and freed at the end.
struct paused_job
{
  Orvapi_manager_t *manager = nullptr;
  Orvapi_job_t *job = nullptr;
  Orvapi_static_data_requester_t *model = nullptr;
  Orvapi_well_data_requester_t *wells = nullptr;
  // The job's standard output, where it notes every request it answered.
  std::string log_path;
  int id = -1;

  paused_job (const dispatcher_host_process &host, const char *file)
  {
    EXPECT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (host.port);
    Orvapi_error_t connected = manager->connect_to_dispatcher (options);
    EXPECT_TRUE (connected.ok ()) << connected.description ();
    Orvapi_start_params_t params (example (file).c_str ());
    Orvapi_string std_out;
    Orvapi_error_t launched = manager->launch_job__get_std_out_err (params, &id, &std_out, nullptr);
    EXPECT_TRUE (launched.ok ()) << launched.description ();
    log_path = std_out.c_str ();
    EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
    if (!job)
      return;
    EXPECT_TRUE (job->wait_for_start ().ok ());
    EXPECT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());
    model = job->get_static_data_requester ();
    wells = job->get_well_data_requester ();
  }
  // The lines the job has written out so far of the requests it answered,
  // in the order they came.
  std::vector<std::string> answered_lines () const
  {
    std::ifstream log (log_path);
    std::vector<std::string> lines;
    for (std::string line; std::getline (log, line);)
      if (line.rfind ("request ", 0) == 0)
        lines.push_back (line);
    return lines;
  }
  static bool is_answer_of (const std::string &line, int event_id)
  {
    return line.rfind ("request " + std::to_string (event_id) + " answered", 0) == 0;
  }
  static int count_of (const std::vector<std::string> &lines, int event_id)
  {
    int count = 0;
    for (const std::string &line : lines)
      count += is_answer_of (line, event_id) ? 1 : 0;
    return count;
  }
  // Where among them the first of that event id stands; -1 for none.
  int first_answered (int event_id) const
  {
    const std::vector<std::string> lines = answered_lines ();
    for (size_t i = 0; i < lines.size (); i++)
      if (is_answer_of (lines[i], event_id))
        return int (i);
    return -1;
  }
  // How many requests of that event id the job has answered so far.
  int answered (int event_id) const { return count_of (answered_lines (), event_id); }
  // How many requests of any kind the job has answered so far.
  int answered_any () const { return int (answered_lines ().size ()); }
  // The event id of the well count, as the job notes it.
  static constexpr int well_count_event = 20;
  // The job writes its lines out a little later than it answers: all it
  // holds at once, in the order it answered. One more question (the well
  // count), and a wait until its line is the last one shown, makes the log
  // current up to here. (A wait for any line more is not enough: lines of
  // earlier requests may show first and the question's own line later.)
  // The tests settle after questions of other kinds, so that no well count
  // of their own, still held, is taken for the settling one.
  void settle_log ()
  {
    const int before = answered (well_count_event);
    int count = 0;
    ASSERT_TRUE (wells->get_well_count (&count).ok ());
    ASSERT_TRUE (eventually ([&] {
      const std::vector<std::string> lines = answered_lines ();
      return count_of (lines, well_count_event) > before && is_answer_of (lines.back (), well_count_event);
    })) << "the job's log stays behind";
  }

  paused_job (const paused_job &) = delete;
  paused_job &operator= (const paused_job &) = delete;
  ~paused_job ()
  {
    if (job)
      {
        (void) job->stop (); // a job that already ended answers 33
        Orvapi::orvn_free_job (job);
      }
    Orvapi::orvn_free_manager (manager);
  }
};

// One dispatcher for the tests of a suite.
class requesters : public ::testing::Test
{
protected:
  static void SetUpTestSuite ()
  {
    Orvapi::init ();
    host = new dispatcher_host_process (host_kind::tcp);
  }
  static void TearDownTestSuite ()
  {
    delete host;
    host = nullptr;
  }
  static dispatcher_host_process *host;
};

dispatcher_host_process *requesters::host = nullptr;

class every_operation : public requesters, public ::testing::WithParamInterface<const example_models::model_t *>
{
};

TEST_P (every_operation, answers_what_the_model_file_defines)
{
  ASSERT_GT (host->port, 0);
  paused_job running (*host, GetParam ()->file.c_str ());
  ASSERT_NE (running.job, nullptr);
  requester_table::run_every_operation (running.job, *GetParam ());
}

INSTANTIATE_TEST_SUITE_P (example_models, every_operation, ::testing::ValuesIn (example_models::all),
                          [] (const auto &info) {
                            std::string name = info.param->file;
                            return name.substr (0, name.find ('.'));
                          });


using requester_table::guarded;

// set -> step -> get for every well control; the changes of every other
// case go through a request, the others block.
class every_control : public requesters, public ::testing::WithParamInterface<size_t>
{
};

TEST_P (every_control, changes_what_the_next_step_computes)
{
  const requester_controls::control_case &c = requester_controls::cases ().at (GetParam ());
  paused_job running (*host, c.model->file.c_str ());
  ASSERT_NE (running.job, nullptr);
  Orvapi_request_t request;
  requester_controls::run_case (c, running.job, GetParam () % 2 ? &request : nullptr);
}

INSTANTIATE_TEST_SUITE_P (requesters, every_control, ::testing::Range (size_t (0), requester_controls::cases ().size ()),
                          [] (const auto &info) { return std::string (requester_controls::cases ()[info.param].name); });


// The client keeps its receive buffers between answers: a short answer
// after a long one, and the long one again, each read as itself, with
// nothing written past the caller's arrays.
TEST_F (requesters, a_short_answer_after_a_long_one_reads_as_itself)
{
  paused_job running (*host, "many_wells.data");
  ASSERT_NE (running.job, nullptr);
  constexpr int well_count = 2000;
  constexpr int kinds = ORVN_API_WELL_PARAMETER__INVALID;
  std::vector<int> wells (well_count);
  for (int i = 0; i < well_count; i++)
    wells[size_t (i)] = i;
  std::vector<Orvapi_well_parameter_t> asked;
  for (int kind = 0; kind < kinds; kind++)
    asked.push_back (Orvapi_well_parameter_t (kind));
  guarded<double> all (size_t (well_count) * kinds);
  ASSERT_TRUE (running.wells->get_well_params (wells.data (), well_count, asked.data (), kinds, all.data ()).ok ());
  EXPECT_EQ (all.unwritten (), 0u);

  const int two_wells[] = {1999, 0};
  const Orvapi_well_parameter_t bhp = ORVN_API_WELL_PARAMETER__BHP;
  guarded<double> two (2);
  ASSERT_TRUE (running.wells->get_well_params (two_wells, 2, &bhp, 1, two.data ()).ok ());
  EXPECT_EQ (two.values (), (std::vector<double> {all[1999u * kinds + size_t (bhp)], all[size_t (bhp)]}));
  EXPECT_TRUE (two.guards_intact ());

  guarded<double> again (size_t (well_count) * kinds);
  ASSERT_TRUE (running.wells->get_well_params (wells.data (), well_count, asked.data (), kinds, again.data ()).ok ());
  EXPECT_EQ (again.values (), all.values ());
  EXPECT_TRUE (all.guards_intact ());
  EXPECT_TRUE (again.guards_intact ());
}

// Event ids as the stand-in notes them in its log.
constexpr int api_version_event = 12;
constexpr int hydrocarbon_count_event = 119;
constexpr int injected_gas_event = 96;
constexpr int max_rate_densities_event = 104;
constexpr int max_rate_composition_event = 105;
constexpr int producer_enabled_limits_event = 77;
constexpr int well_params_by_mnemonics_event = 85;

struct refused_call
{
  const char *name;
  std::function<Orvapi_error_t (paused_job &, Orvapi_request_t *)> call;
};

TEST_F (requesters, bad_counts_and_null_inputs_are_refused_before_anything_is_sent)
{
  paused_job running (*host, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  // Large enough for a product that overflows an int: 65536 x 65536.
  static const std::vector<int> many (65536, 0);
  static const std::vector<Orvapi_well_parameter_t> many_params (65536, ORVN_API_WELL_PARAMETER__PI);
  static const int wells[] = {0, 1};
  static const Orvapi_phase_t phases[] = {ORVN_API_PHASE__OIL, ORVN_API_PHASE__OIL};
  static const Orvapi_producer_limit_t limits[] = {ORVN_API_PRODUCER_LIMIT__ORAT};
  static const Orvapi_component_well_parameter_t flows[] = {ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE};
  static const Orvapi_thermal_injection_parameter_t thermal[] = {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE};
  static const Orvapi_component_property_t properties[] = {ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT};
  static double out[16];
  static Orvapi_well_status_t statuses[2];
  using P = paused_job &;
  using R = Orvapi_request_t *;
  const refused_call cases[] = {
    {"negative well count", [] (P j, R r) { return j.wells->get_well_statuses (wells, -1, statuses, r); }},
    {"null wells", [] (P j, R r) { return j.wells->get_well_statuses (nullptr, 2, statuses, r); }},
    {"negative kind count", [] (P j, R r) { return j.wells->get_producer_limit_values (wells, 2, limits, -1, out, r); }},
    {"null kinds", [] (P j, R r) { return j.wells->get_well_params (wells, 2, nullptr, 3, out, r); }},
    {"overflowing wells x kinds",
     [] (P j, R r) { return j.wells->get_well_params (many.data (), 65536, many_params.data (), 65536, out, r); }},
    {"null values to enable", [] (P j, R r) { return j.wells->enable_producer_limits (wells, 1, limits, 1, nullptr, r); }},
    {"null thermal values",
     [] (P j, R r) { return j.wells->set_injector_thermal_parameters (wells, 1, thermal, 1, nullptr, r); }},
    {"null component indices",
     [] (P j, R r) { return j.wells->get_component_well_params (wells, 1, flows, nullptr, 1, out, r); }},
    {"null mnemonics", [] (P j, R r) { return j.wells->get_well_params_by_mnemonics (wells, 1, nullptr, 1, out, r); }},
    {"null rates for the BHP at rates",
     [] (P j, R r) { return j.wells->get_specific_rate_bhp_ipr (wells, 1, phases, nullptr, out, r); }},
    {"null phases", [] (P j, R r) { return j.wells->get_max_rates (wells, 2, nullptr, out, r); }},
    {"negative property count",
     [] (P j, R r) { return j.model->compos__get_component_properties (properties, -1, out, r); }},
    {"null properties", [] (P j, R r) { return j.model->compos__get_component_properties (nullptr, 2, out, r); }},
    {"negative IPR points", [] (P j, R r) { return j.wells->set_number_of_ipr_points (-1, r); }},
    // Neither the component count nor the version is asked for these.
    {"negative wells of an injected gas",
     [] (P j, R r) { return j.wells->set_injected_gas_composition (wells, -1, out, r); }},
    {"null wells of maximal-rate densities",
     [] (P j, R r) { return j.wells->get_sc_densities_of_max_rates (nullptr, 1, phases, out, r); }},
    {"null phases of a maximal-rate composition",
     [] (P j, R r) { return j.wells->get_composition_of_max_rates (wells, 1, nullptr, out, r); }},
  };
  running.settle_log ();
  const int answered_before = running.answered_any ();
  for (const refused_call &c : cases)
    for (bool with_request : {false, true})
      {
        SCOPED_TRACE (std::string (c.name) + (with_request ? ", with a request" : ""));
        Orvapi_request_t request;
        // The request variants go through the same checks: a refused call
        // leaves its request idle.
        Orvapi_error_t refused = c.call (running, with_request ? &request : nullptr);
        EXPECT_EQ (refused.id (), 46) << refused.description ();
        int arrived = -1;
        EXPECT_EQ (request.test (arrived).id (), 11);
      }
  // Nothing reached the job: the log, made current once more, holds only
  // the settling question's line more.
  running.settle_log ();
  EXPECT_EQ (running.answered_any (), answered_before + 1)
    << running.answered_any () - answered_before - 1 << " refused requests reached the job";

  // The refused number of IPR points was not kept: the curves still hold 10.
  const int well = 0;
  guarded<double> rates (10), bhps (10);
  EXPECT_TRUE (running.wells->get_rate_bhp_ipr (&well, 1, phases, rates.data (), bhps.data ()).ok ());
  EXPECT_EQ (rates.unwritten (), 0u);
  EXPECT_TRUE (rates.guards_intact () && bhps.guards_intact ());

  // Empty lists are sent as empty lists and answered as such.
  EXPECT_TRUE (running.wells->get_well_statuses (nullptr, 0, nullptr).ok ());
  EXPECT_TRUE (running.wells->get_well_params (nullptr, 0, nullptr, 0, nullptr).ok ());
  EXPECT_TRUE (running.model->compos__get_component_properties (nullptr, 0, nullptr).ok ());
}

TEST_F (requesters, a_number_of_ipr_points_the_job_refuses_is_still_kept)
{
  paused_job running (*host, "black_oil.data");
  ASSERT_NE (running.job, nullptr);
  // The stand-in refuses 0 points (102) and keeps its 10.
  EXPECT_EQ (running.wells->set_number_of_ipr_points (0).id (), 102);
  int points = -1;
  ASSERT_TRUE (running.wells->get_number_of_ipr_points (&points).ok ());
  EXPECT_EQ (points, 10);
  // The caller sized its arrays by the number it set: the job's ten points
  // are more than they hold.
  const int well = 0;
  const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
  guarded<double> rates (0), bhps (0);
  EXPECT_EQ (running.wells->get_rate_bhp_ipr (&well, 1, &oil, rates.data (), bhps.data ()).id (), 97);
  EXPECT_TRUE (rates.guards_intact () && bhps.guards_intact ());
  // Five points, accepted: five rates per well go out and come back.
  ASSERT_TRUE (running.wells->set_number_of_ipr_points (5).ok ());
  const double asked[] = {0, 1, 2, 3, 4};
  guarded<double> at_rates (5);
  ASSERT_TRUE (running.wells->get_specific_rate_bhp_ipr (&well, 1, &oil, asked, at_rates.data ()).ok ());
  EXPECT_EQ (at_rates.unwritten (), 0u);
  EXPECT_TRUE (at_rates.guards_intact ());
}

TEST_F (requesters, arrays_sized_by_counts_not_yet_answered_take_nothing)
{
  paused_job running (*host, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  // No PVT or EOS region or component count answered yet: the arrays the
  // counts size hold nothing, and a longer answer is 97 without a write.
  guarded<double> densities (3);
  EXPECT_EQ (running.model->black_oil__get_sc_densities (densities.data ()).id (), 97);
  EXPECT_EQ (densities.unwritten (), 3u);
  const Orvapi_component_property_t weight = ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT;
  guarded<double> properties (8);
  EXPECT_EQ (running.model->compos__get_component_properties (&weight, 1, properties.data ()).id (), 97);
  EXPECT_EQ (properties.unwritten (), 8u);
  guarded<Orvapi_eos_type_t> types (2);
  EXPECT_EQ (running.model->isotherm_compos__get_eos_types (types.data ()).id (), 97);
  EXPECT_EQ (types.unwritten (), 2u);

  // Names before their count: the hydrocarbon names against 0, the one
  // water name against the 1 a requester starts with.
  guarded<Orvapi_string> names (4);
  Orvapi_error_t early = running.model->compos__get_hc_component_names (names.data ());
  EXPECT_EQ (early.id (), 118);
  EXPECT_STREQ (early.description (), "error: number of hydrocarbon components mismatched: previously set number: 0, "
                                      "received 4 names for components");
  EXPECT_EQ (names.unwritten (), 4u);
  guarded<Orvapi_string> water (1);
  ASSERT_TRUE (running.model->compos__get_water_component_names (water.data ()).ok ());
  EXPECT_STREQ (water[0].c_str (), "H2O");
  EXPECT_TRUE (water.guards_intact ());
  guarded<Orvapi_string> wells (2);
  Orvapi_error_t no_count = running.wells->get_well_names (wells.data ());
  EXPECT_EQ (no_count.id (), 118);
  EXPECT_STREQ (no_count.description (), "received 2 well names, expected 0");

  // With the counts answered the same calls fill exactly their arrays; a
  // null array with the right count succeeds and writes nothing.
  int count = 0;
  ASSERT_TRUE (running.model->get_number_of_pvt_regions (&count).ok ());
  ASSERT_TRUE (running.model->compos__get_number_of_eos_regions (&count).ok ());
  ASSERT_TRUE (running.model->compos__get_number_of_hydrocarbon_components (&count).ok ());
  ASSERT_TRUE (running.model->black_oil__get_sc_densities (densities.data ()).ok ());
  EXPECT_EQ (densities.unwritten (), 0u);
  ASSERT_TRUE (running.model->compos__get_component_properties (&weight, 1, properties.data ()).ok ());
  EXPECT_EQ (properties.unwritten (), 0u);
  EXPECT_TRUE (properties.guards_intact ());
  EXPECT_TRUE (running.model->compos__get_hc_component_names (nullptr).ok ());
}

TEST_F (requesters, names_answered_before_their_count_are_checked_against_the_older_count)
{
  paused_job running (*host, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  struct
  {
    int count = -1;
    guarded<Orvapi_string> names {2};
    Orvapi_request_t count_request, names_request;
  } wells;
  ASSERT_TRUE (running.wells->get_well_count (&wells.count, &wells.count_request).ok ());
  ASSERT_TRUE (running.wells->get_well_names (wells.names.data (), &wells.names_request).ok ());
  Orvapi_error_t names_first = wells.names_request.wait ();
  EXPECT_EQ (names_first.id (), 118);
  EXPECT_STREQ (names_first.description (), "received 2 well names, expected 0");
  EXPECT_EQ (wells.names.unwritten (), 2u);
  ASSERT_TRUE (wells.count_request.wait ().ok ());
  EXPECT_EQ (wells.count, 2);
  // The count is applied now: the same names pass.
  ASSERT_TRUE (running.wells->get_well_names (wells.names.data (), &wells.names_request).ok ());
  ASSERT_TRUE (wells.names_request.wait ().ok ());
  EXPECT_STREQ (wells.names[1].c_str (), "GINJ");

  int components = -1;
  guarded<Orvapi_string> names (4);
  Orvapi_request_t count_request, names_request;
  ASSERT_TRUE (running.model->compos__get_number_of_hydrocarbon_components (&components, &count_request).ok ());
  ASSERT_TRUE (running.model->compos__get_hc_component_names (names.data (), &names_request).ok ());
  int index = -1;
  Orvapi_request_t *both[] = {&count_request, &names_request};
  // The count first this time, by wait_any: the names then agree with the
  // kept count, but the call was made when none was kept, so its array is
  // taken to hold none: 97, nothing written.
  ASSERT_TRUE (Orvapi_request_t::wait_any (both, 2, index).ok ());
  EXPECT_EQ (index, 0);
  EXPECT_EQ (components, 4);
  EXPECT_EQ (names_request.wait ().id (), 97);
  EXPECT_EQ (names.unwritten (), 4u);
  // Asked once the count is kept, the names fit.
  ASSERT_TRUE (running.model->compos__get_hc_component_names (names.data (), &names_request).ok ());
  ASSERT_TRUE (names_request.wait ().ok ());
  EXPECT_STREQ (names[3].c_str (), "C10+");
  EXPECT_TRUE (names.guards_intact ());
}

TEST_F (requesters, the_maximal_rate_requests_need_a_job_of_api_0_9_asked_once)
{
  dispatcher_host_process older (host_kind::tcp, {"ORVANE_STAND_IN_API_VERSION=0.8"});
  paused_job running (older, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  const int well = 0;
  const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
  guarded<double> densities (1), composition (4);
  for (int round = 0; round < 2; round++)
    {
      Orvapi_request_t request;
      Orvapi_error_t refused = running.wells->get_sc_densities_of_max_rates (&well, 1, &oil, densities.data (), &request);
      EXPECT_EQ (refused.id (), 29);
      EXPECT_STREQ (refused.description (), "Event is not supported");
      EXPECT_EQ (running.wells->get_composition_of_max_rates (&well, 1, &oil, composition.data ()).id (), 29);
      int arrived = -1;
      EXPECT_EQ (request.test (arrived).id (), 11);
    }
  EXPECT_EQ (densities.unwritten (), 1u);
  EXPECT_EQ (composition.unwritten (), 4u);
  running.settle_log ();
  EXPECT_EQ (running.answered (api_version_event), 1);
  EXPECT_EQ (running.answered (max_rate_densities_event), 0);
  EXPECT_EQ (running.answered (max_rate_composition_event), 0);
  // The gate asked before the component count: none was asked either.
  EXPECT_EQ (running.answered (hydrocarbon_count_event), 0);
  // Other requests of the older job work.
  guarded<double> rates (1);
  EXPECT_TRUE (running.wells->get_max_rates (&well, 1, &oil, rates.data ()).ok ());
}

TEST_F (requesters, a_failed_version_question_is_asked_again)
{
  dispatcher_host_process failing (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=fail_first_api_version"});
  paused_job running (failing, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  const int well = 0;
  const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
  guarded<double> densities (1);
  EXPECT_EQ (running.wells->get_sc_densities_of_max_rates (&well, 1, &oil, densities.data ()).id (), 36);
  EXPECT_EQ (densities.unwritten (), 1u);
  ASSERT_TRUE (running.wells->get_sc_densities_of_max_rates (&well, 1, &oil, densities.data ()).ok ());
  EXPECT_EQ (densities[0], example_models::compositional.pvt_densities[0][ORVN_API_PHASE__OIL]);
  ASSERT_TRUE (running.wells->get_sc_densities_of_max_rates (&well, 1, &oil, densities.data ()).ok ());
  running.settle_log ();
  EXPECT_EQ (running.answered (api_version_event), 2);
}

// A request larger than a frame may carry (one well and 17,000,000 limit
// kinds, 68 MB of kinds) is refused by the library with 12, its size
// named, blocking or through a request; nothing reaches the dispatcher, so
// the connection stays and the job answers and runs on.
TEST_F (requesters, a_request_over_the_frame_limit_is_refused_and_the_connection_stays)
{
  paused_job running (*host, "black_oil.data");
  ASSERT_NE (running.job, nullptr);
  const int well = 0;
  std::vector<Orvapi_producer_limit_t> kinds (17000000, ORVN_API_PRODUCER_LIMIT__ORAT);
  std::unique_ptr<bool[]> enabled (new bool[kinds.size ()]);
  Orvapi_error_t refused;
  const int64_t growth_mb = peak_memory::growth_mb ([&] {
    refused = running.wells->get_producer_enabled_limits (&well, 1, kinds.data (), int (kinds.size ()), enabled.get ());
  });
  EXPECT_EQ (refused.id (), 12);
  const std::string text = refused.description ();
  EXPECT_EQ (text, "the request is too large to send: its lists alone take 68000004 bytes, more than the 67108864 a "
                  "frame may carry");
  // Refused before the kinds are copied.
  EXPECT_LT (growth_mb, 60 * peak_memory::sanitizer_factor);

  Orvapi_request_t request;
  EXPECT_EQ (running.wells
               ->get_producer_enabled_limits (&well, 1, kinds.data (), int (kinds.size ()), enabled.get (), &request)
               .id (),
             12);
  int arrived = -1;
  EXPECT_EQ (request.test (arrived).id (), 11);

  int count = 0;
  ASSERT_TRUE (running.wells->get_well_count (&count).ok ());
  EXPECT_EQ (count, 4);
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (running.job));
  int step = 0;
  ASSERT_TRUE (running.job->current_step (&step).ok ());
  EXPECT_EQ (step, 1);
  bool small = false;
  const Orvapi_producer_limit_t orat = ORVN_API_PRODUCER_LIMIT__ORAT;
  EXPECT_TRUE (running.wells->get_producer_enabled_limits (&well, 1, &orat, 1, &small).ok ());
  EXPECT_TRUE (small);
  running.settle_log ();
  EXPECT_EQ (running.answered (producer_enabled_limits_event), 1);
}

// A request whose one long string takes its frame just past the limit is
// refused by the library at once (12, the frame's length named), before it
// is packed: nothing reaches the job and the connection stays. One byte
// shorter, at the limit, it is sent and the job answers it (43: no such
// mnemonic).
TEST_F (requesters, a_long_string_just_past_the_frame_limit_is_refused_before_it_is_packed)
{
  paused_job running (*host, "black_oil.data");
  ASSERT_NE (running.job, nullptr);
  const int well = 0;
  double value = 0;
  constexpr uint64_t limit = 64 * 1024 * 1024;
  // A first guess past the limit; its refusal tells how long its frame is.
  const std::string guess_text (limit - 16, 'M');
  const Orvapi_string guess (guess_text.c_str ());
  Orvapi_error_t refused = running.wells->get_well_params_by_mnemonics (&well, 1, &guess, 1, &value);
  ASSERT_EQ (refused.id (), 12);
  unsigned long long guess_frame = 0;
  ASSERT_EQ (std::sscanf (refused.description (), "the request is too large to send: a frame of %llu bytes",
                          &guess_frame),
             1)
    << refused.description ();
  const size_t at_limit = guess_text.size () - size_t (guess_frame - limit);

  const Orvapi_string over (std::string (at_limit + 1, 'M').c_str ());
  const int64_t growth_mb = peak_memory::growth_mb (
    [&] { refused = running.wells->get_well_params_by_mnemonics (&well, 1, &over, 1, &value); });
  EXPECT_EQ (refused.id (), 12);
  EXPECT_STREQ (refused.description (), "the request is too large to send: a frame of 67108865 bytes, more than "
                                        "the 67108864 a frame may carry");
  // The string is copied into the request once; packing it would take two
  // copies more.
  EXPECT_LT (growth_mb, 100 * peak_memory::sanitizer_factor);
  Orvapi_request_t request;
  EXPECT_EQ (running.wells->get_well_params_by_mnemonics (&well, 1, &over, 1, &value, &request).id (), 12);
  int arrived = -1;
  EXPECT_EQ (request.test (arrived).id (), 11);
  running.settle_log ();
  EXPECT_EQ (running.answered (well_params_by_mnemonics_event), 0);

  const Orvapi_string at (std::string (at_limit, 'M').c_str ());
  EXPECT_EQ (running.wells->get_well_params_by_mnemonics (&well, 1, &at, 1, &value).id (), 43);
  running.settle_log ();
  EXPECT_EQ (running.answered (well_params_by_mnemonics_event), 1);
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (running.job));
  int step = 0;
  ASSERT_TRUE (running.job->current_step (&step).ok ());
  EXPECT_EQ (step, 1);
}

TEST_F (requesters, an_injected_gas_composition_asks_the_component_count_first_also_with_a_request)
{
  paused_job running (*host, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  const int injector = 1;
  const double fractions[] = {0.7, 0.3, 0, 0};
  Orvapi_request_t request;
  ASSERT_TRUE (running.wells->set_injected_gas_composition (&injector, 1, fractions, &request).ok ());
  ASSERT_TRUE (request.wait ().ok ());
  // The count was asked once, and answered before the composition (which
  // the call sent before it returned) reached the job.
  running.settle_log ();
  EXPECT_EQ (running.answered (hydrocarbon_count_event), 1);
  EXPECT_GE (running.first_answered (hydrocarbon_count_event), 0);
  EXPECT_LT (running.first_answered (hydrocarbon_count_event), running.first_answered (injected_gas_event));
  // The static-data requester's kept count was not touched: the names are
  // still checked against 0.
  EXPECT_EQ (running.model->compos__get_hc_component_names (nullptr).id (), 118);
}

TEST_F (requesters, answers_of_one_requester_applied_on_several_threads)
{
  paused_job running (*host, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  // Count and names questions sent from this thread, their answers applied
  // by waits on other threads at the same time; the counts the requesters
  // keep are written on one thread and read on another.
  constexpr int rounds = 40;
  for (int round = 0; round < rounds; round++)
    {
      int wells = -1, components = -1;
      Orvapi_request_t well_count, component_count, well_names, component_names;
      guarded<Orvapi_string> well_list (2), component_list (4);
      ASSERT_TRUE (running.wells->get_well_count (&wells, &well_count).ok ());
      ASSERT_TRUE (running.model->compos__get_number_of_hydrocarbon_components (&components, &component_count).ok ());
      std::thread counts ([&] {
        EXPECT_TRUE (well_count.wait ().ok ());
        EXPECT_TRUE (component_count.wait ().ok ());
      });
      counts.join ();
      ASSERT_TRUE (running.wells->get_well_names (well_list.data (), &well_names).ok ());
      ASSERT_TRUE (running.model->compos__get_hc_component_names (component_list.data (), &component_names).ok ());
      std::thread names_a ([&] { EXPECT_TRUE (well_names.wait ().ok ()); });
      std::thread names_b ([&] { EXPECT_TRUE (component_names.wait ().ok ()); });
      names_a.join ();
      names_b.join ();
      EXPECT_EQ (wells, 2);
      EXPECT_EQ (components, 4);
      EXPECT_STREQ (well_list[0].c_str (), "PROD");
      EXPECT_STREQ (component_list[3].c_str (), "C10+");
      EXPECT_TRUE (well_list.guards_intact () && component_list.guards_intact ());
    }
}

// What the 60 MB answer of 12 million names may add to the client's peak
// memory: its frame, read whole and copied once into its message, and
// little else (decoding the names would take over 500 MB).
constexpr int64_t max_names_answer_growth_mb = 200 * peak_memory::sanitizer_factor;

// Answers that lie, from a stand-in switched to make them so.
class lying_job : public requesters, public ::testing::WithParamInterface<bool>
{
protected:
  Orvapi_request_t request;
  Orvapi_request_t *mode () { return GetParam () ? &request : nullptr; }
  Orvapi_error_t outcome (const Orvapi_error_t &sent)
  {
    if (!GetParam () || !sent.ok ())
      return sent;
    return request.wait ();
  }
};

TEST_P (lying_job, an_answer_longer_than_the_callers_array_is_97_and_writes_nothing_past_it)
{
  dispatcher_host_process lying (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=long_answers"});
  paused_job running (lying, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  const int wells[] = {0, 1};
  const Orvapi_phase_t phases[] = {ORVN_API_PHASE__OIL, ORVN_API_PHASE__OIL};
  const Orvapi_producer_limit_t limits[] = {ORVN_API_PRODUCER_LIMIT__GRAT, ORVN_API_PRODUCER_LIMIT__BHP};
  const Orvapi_well_parameter_t params[] = {ORVN_API_WELL_PARAMETER__PI, ORVN_API_WELL_PARAMETER__BHP};
  int count = 0;
  ASSERT_TRUE (running.model->get_number_of_pvt_regions (&count).ok ());
  ASSERT_TRUE (running.model->compos__get_number_of_hydrocarbon_components (&count).ok ());
  ASSERT_TRUE (running.wells->get_well_count (&count).ok ());

  guarded<Orvapi_well_status_t> statuses (2);
  EXPECT_EQ (outcome (running.wells->get_well_statuses (wells, 2, statuses.data (), mode ())).id (), 97);
  EXPECT_TRUE (statuses.guards_intact ());
  guarded<bool> enabled (4);
  EXPECT_EQ (outcome (running.wells->get_producer_enabled_limits (wells, 2, limits, 2, enabled.data (), mode ())).id (),
             97);
  EXPECT_TRUE (enabled.guards_intact ());
  // A list longer than its array is refused before it is decoded: nothing
  // of it is written.
  guarded<double> values (4);
  EXPECT_EQ (outcome (running.wells->get_well_params (wells, 2, params, 2, values.data (), mode ())).id (), 97);
  EXPECT_TRUE (values.guards_intact ());
  EXPECT_EQ (values.unwritten (), 4u);
  guarded<double> densities (3);
  EXPECT_EQ (outcome (running.model->black_oil__get_sc_densities (densities.data (), mode ())).id (), 97);
  EXPECT_TRUE (densities.guards_intact ());
  guarded<double> rates (20), bhps (20);
  EXPECT_EQ (outcome (running.wells->get_rate_bhp_ipr (wells, 2, phases, rates.data (), bhps.data (), mode ())).id (),
             97);
  EXPECT_TRUE (rates.guards_intact () && bhps.guards_intact ());
  guarded<double> composition (4);
  EXPECT_EQ (outcome (running.wells->get_composition_of_max_rates (wells, 1, phases, composition.data (), mode ())).id (),
             97);
  EXPECT_TRUE (composition.guards_intact ());

  // Names are counted before anything is written: 118, nothing written.
  guarded<Orvapi_string> well_names (2), component_names (4);
  Orvapi_error_t wrong = outcome (running.wells->get_well_names (well_names.data (), mode ()));
  EXPECT_EQ (wrong.id (), 118);
  EXPECT_STREQ (wrong.description (), "received 3 well names, expected 2");
  EXPECT_EQ (well_names.unwritten (), 2u);
  EXPECT_TRUE (well_names.guards_intact ());
  Orvapi_error_t components = outcome (running.model->compos__get_hc_component_names (component_names.data (), mode ()));
  EXPECT_EQ (components.id (), 118);
  EXPECT_STREQ (components.description (), "error: number of hydrocarbon components mismatched: previously set "
                                           "number: 4, received 5 names for components");
  EXPECT_EQ (component_names.unwritten (), 4u);
  EXPECT_TRUE (component_names.guards_intact ());
  guarded<Orvapi_string> water_names (1);
  Orvapi_error_t water = outcome (running.model->compos__get_water_component_names (water_names.data (), mode ()));
  EXPECT_EQ (water.id (), 118);
  EXPECT_STREQ (water.description (), "error: number of water components mismatched: previously set number: 1, "
                                      "received 2 names for components");
  EXPECT_EQ (water_names.unwritten (), 1u);
  EXPECT_TRUE (water_names.guards_intact ());
}

TEST_P (lying_job, a_negative_count_is_an_error_and_changes_nothing)
{
  dispatcher_host_process lying (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=negative_counts"});
  paused_job running (lying, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  using S = Orvapi_static_data_requester_t;
  const struct
  {
    const char *name;
    Orvapi_error_t (S::*ask) (int *, Orvapi_request_t *);
  } static_counts[] = {
    {"PVT regions", &S::get_number_of_pvt_regions},
    {"EOS regions", &S::compos__get_number_of_eos_regions},
    {"water components", &S::compos__get_number_of_water_components},
    {"hydrocarbon components", &S::compos__get_number_of_hydrocarbon_components},
  };
  for (const auto &count : static_counts)
    {
      int value = 77;
      Orvapi_error_t refused = outcome ((running.model->*count.ask) (&value, mode ()));
      EXPECT_EQ (refused.id (), 113) << count.name;
      EXPECT_EQ (value, 77) << count.name;
    }
  int value = 77;
  EXPECT_EQ (outcome (running.wells->get_well_count (&value, mode ())).id (), 113);
  EXPECT_EQ (outcome (running.wells->get_number_of_ipr_points (&value, mode ())).id (), 113);
  EXPECT_EQ (value, 77);

  // The kept counts are as before: 0 wells, 1 water component.
  EXPECT_EQ (running.wells->get_well_names (nullptr).id (), 118);
  EXPECT_TRUE (running.model->compos__get_water_component_names (nullptr).ok ());
  // The component counts asked first fail these before they are sent, even
  // with a request.
  const int injector = 1;
  const double fractions[] = {1, 0, 0, 0};
  EXPECT_EQ (running.wells->set_injected_gas_composition (&injector, 1, fractions, mode ()).id (), 113);
  const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
  double composition[4] = {};
  Orvapi_request_t fresh;
  Orvapi_request_t *fresh_mode = GetParam () ? &fresh : nullptr;
  EXPECT_EQ (running.wells->get_composition_of_max_rates (&injector, 1, &oil, composition, fresh_mode).id (), 113);
  int arrived = -1;
  EXPECT_EQ (fresh.test (arrived).id (), 11);
}

TEST_P (lying_job, an_error_answer_with_code_0_is_a_wrong_answer_and_writes_nothing)
{
  dispatcher_host_process lying (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=zero_code_errors"});
  paused_job running (lying, "black_oil.data");
  ASSERT_NE (running.job, nullptr);
  int count = 77;
  EXPECT_EQ (outcome (running.wells->get_well_count (&count, mode ())).id (), 113);
  EXPECT_EQ (count, 77);
  const int wells[] = {0, 1};
  guarded<Orvapi_well_status_t> statuses (2);
  EXPECT_EQ (outcome (running.wells->get_well_statuses (wells, 2, statuses.data (), mode ())).id (), 113);
  EXPECT_EQ (statuses.unwritten (), 2u);
  EXPECT_TRUE (statuses.guards_intact ());
}

INSTANTIATE_TEST_SUITE_P (requesters, lying_job, ::testing::Bool (),
                          [] (const auto &info) { return std::string (info.param ? "with_a_request" : "blocking"); });

// Counts that grow between pipelined calls: a names call is bound to the
// count kept when it is made, so names answered after a larger count was
// applied are refused (97) and nothing is written past the caller's array.
// The well count may change during a job; the component counts may not, so
// a component count that differs from the first one answered is refused
// itself (97) and changes nothing.
TEST (hostile_job, a_count_that_grows_between_pipelined_calls_writes_nothing_past_the_array)
{
  Orvapi::init ();
  dispatcher_host_process lying (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=growing_counts"});
  paused_job running (lying, "compositional.data");
  ASSERT_NE (running.job, nullptr);
  using names_call = std::function<Orvapi_error_t (Orvapi_string *, Orvapi_request_t *)>;
  using count_call = std::function<Orvapi_error_t (int *, Orvapi_request_t *)>;
  Orvapi_well_data_requester_t &wells = *running.wells;
  Orvapi_static_data_requester_t &model = *running.model;
  const struct
  {
    const char *name;
    count_call count;
    names_call names;
    bool may_change;
  } kinds[] = {
    {"wells", [&] (int *n, Orvapi_request_t *r) { return wells.get_well_count (n, r); },
     [&] (Orvapi_string *s, Orvapi_request_t *r) { return wells.get_well_names (s, r); }, true},
    {"water components",
     [&] (int *n, Orvapi_request_t *r) { return model.compos__get_number_of_water_components (n, r); },
     [&] (Orvapi_string *s, Orvapi_request_t *r) { return model.compos__get_water_component_names (s, r); }, false},
    {"hydrocarbon components",
     [&] (int *n, Orvapi_request_t *r) { return model.compos__get_number_of_hydrocarbon_components (n, r); },
     [&] (Orvapi_string *s, Orvapi_request_t *r) { return model.compos__get_hc_component_names (s, r); }, false},
  };
  for (const auto &kind : kinds)
    {
      SCOPED_TRACE (kind.name);
      int first = -1;
      ASSERT_TRUE (kind.count (&first, nullptr).ok ());
      // The names are asked with an array of the count kept now, while the
      // count asked again (and answered 7 more) is applied first.
      Orvapi_request_t count_request, names_request;
      int grown = -1;
      guarded<Orvapi_string> names (static_cast<size_t> (first));
      ASSERT_TRUE (kind.count (&grown, &count_request).ok ());
      ASSERT_TRUE (kind.names (names.data (), &names_request).ok ());
      const int count_outcome = count_request.wait ().id ();
      const int names_outcome = names_request.wait ().id ();
      EXPECT_EQ (names.unwritten (), static_cast<size_t> (first));
      EXPECT_TRUE (names.guards_intact ());
      if (!kind.may_change)
        {
          // The grown count is refused and written nowhere; the names, as
          // many as the grown count, do not match the kept one.
          EXPECT_EQ (count_outcome, 97);
          EXPECT_EQ (grown, -1);
          EXPECT_EQ (names_outcome, 118);
          continue;
        }
      EXPECT_EQ (count_outcome, 0);
      EXPECT_EQ (grown, first + 7);
      EXPECT_EQ (names_outcome, 97);

      // Asked again with an array of the new count, the names fit.
      guarded<Orvapi_string> fitting (static_cast<size_t> (grown));
      EXPECT_TRUE (kind.names (fitting.data (), nullptr).ok ());
      EXPECT_EQ (fitting.unwritten (), 0u);
      EXPECT_TRUE (fitting.guards_intact ());
    }
}

// The two calls that ask the hydrocarbon component count themselves, to
// size the caller's composition array by it: when the job answers a count
// other than the one it gave first (here 11 after 4), the call gives 97
// before anything is read from or written to the caller's array, and sends
// nothing more. The caller's arrays hold exactly the 4 components it was
// given, so a read or write past them is caught by the address sanitizer.
class hostile_composition : public ::testing::TestWithParam<bool>
{
protected:
  static constexpr int injector = 1, producer = 0;
  static constexpr Orvapi_phase_t gas = ORVN_API_PHASE__GAS;

  std::unique_ptr<dispatcher_host_process> lying;
  std::unique_ptr<paused_job> running;
  // Four fractions of 0.25: exactly as many as the job's first count.
  std::unique_ptr<double[]> fractions;
  // The compositions that reached the job once the first count was learnt.
  int compositions_sent = 0;

  static void SetUpTestSuite () { Orvapi::init (); }

  // A paused job of the compositional example whose counts grow, and its
  // first count (4) learnt through the static-data requester (param true),
  // or by a first composition call (false), which is sent.
  void SetUp () override
  {
    lying = std::make_unique<dispatcher_host_process> (host_kind::tcp,
                                                       std::vector<std::string> {"ORVANE_STAND_IN_FAULT=growing_counts"});
    running = std::make_unique<paused_job> (*lying, "compositional.data");
    ASSERT_NE (running->job, nullptr);
    fractions = std::make_unique<double[]> (4);
    for (int i = 0; i < 4; i++)
      fractions[i] = 0.25;
    if (GetParam ())
      {
        int components = -1;
        ASSERT_TRUE (running->model->compos__get_number_of_hydrocarbon_components (&components).ok ());
        ASSERT_EQ (components, 4);
      }
    else
      ASSERT_TRUE (running->wells->set_injected_gas_composition (&injector, 1, fractions.get ()).ok ());
    running->settle_log ();
    compositions_sent = running->answered (injected_gas_event);
  }

  void TearDown () override
  {
    running.reset ();
    lying.reset ();
  }
};

TEST_P (hostile_composition, a_component_count_other_than_the_first_is_97_and_nothing_is_read_or_written)
{
  Orvapi_error_t refused = running->wells->set_injected_gas_composition (&injector, 1, fractions.get ());
  EXPECT_EQ (refused.id (), 97);
  EXPECT_STREQ (refused.description (), "number of hydrocarbon components: the job answered 11, 4 before; a "
                                        "model's components do not change during a job");
  auto composition = std::make_unique<double[]> (4);
  for (int i = 0; i < 4; i++)
    composition[i] = -1;
  Orvapi_request_t request;
  EXPECT_EQ (running->wells->get_composition_of_max_rates (&producer, 1, &gas, composition.get (), &request).id (), 97);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ (composition[i], -1);

  // Neither refused call reached the job with its values.
  running->settle_log ();
  EXPECT_EQ (running->answered (injected_gas_event), compositions_sent);
  EXPECT_EQ (running->answered (max_rate_composition_event), 0);
  // The static-data requester refuses the changed count too, and its
  // caller's count stays as it was.
  int count = 77;
  EXPECT_EQ (running->model->compos__get_number_of_hydrocarbon_components (&count).id (), 97);
  EXPECT_EQ (count, 77);
}

// A second object of the same job (one per window, say) keeps to the count
// the first one learnt: its calls ask the count again, get the grown
// answer, and give 97 before they touch the caller's 4 cells.
TEST_P (hostile_composition, a_second_object_of_the_job_keeps_to_the_count_the_first_learnt)
{
  Orvapi_job_t *second = nullptr;
  ASSERT_TRUE (running->manager->get_job_by_id (running->id, second).ok ());
  Orvapi_well_data_requester_t *wells = second->get_well_data_requester ();
  EXPECT_EQ (wells->set_injected_gas_composition (&injector, 1, fractions.get ()).id (), 97);
  guarded<double> composition (4);
  EXPECT_EQ (wells->get_composition_of_max_rates (&producer, 1, &gas, composition.data ()).id (), 97);
  EXPECT_EQ (composition.unwritten (), 4u);
  EXPECT_TRUE (composition.guards_intact ());
  int count = 77;
  EXPECT_EQ (second->get_static_data_requester ()->compos__get_number_of_hydrocarbon_components (&count).id (), 97);
  EXPECT_EQ (count, 77);
  running->settle_log ();
  EXPECT_EQ (running->answered (injected_gas_event), compositions_sent);
  EXPECT_EQ (running->answered (max_rate_composition_event), 0);

  // A stop taken through the second object holds for the first one too.
  ASSERT_TRUE (second->stop ().ok ());
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  EXPECT_EQ (running->job->state (&state).id (), 33);
  Orvapi::orvn_free_job (second);
}

INSTANTIATE_TEST_SUITE_P (requesters, hostile_composition, ::testing::Bool (), [] (const auto &info) {
  return std::string (info.param ? "count_first_through_static_data" : "count_first_through_well_data");
});

// One answer of 12,000,000 empty names (a 60 MB frame) to a call whose array
// holds the wells of the model: the count is refused before a name is
// decoded, so the answer costs about its frame, not the hundreds of
// megabytes its names would take.
TEST (hostile_job, a_huge_names_count_is_refused_before_it_costs_memory)
{
  Orvapi::init ();
  dispatcher_host_process lying (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=huge_name_list"});
  paused_job running (lying, "black_oil.data");
  ASSERT_NE (running.job, nullptr);
  int wells = 0;
  ASSERT_TRUE (running.wells->get_well_count (&wells).ok ());
  guarded<Orvapi_string> names (static_cast<size_t> (wells));
  Orvapi_error_t refused;
  const int64_t growth_mb = peak_memory::growth_mb ([&] { refused = running.wells->get_well_names (names.data ()); });
  EXPECT_EQ (refused.id (), 118);
  EXPECT_EQ (std::string (refused.description ()), "received 12000000 well names, expected " + std::to_string (wells));
  EXPECT_EQ (names.unwritten (), static_cast<size_t> (wells));
  EXPECT_TRUE (names.guards_intact ());
  ::testing::Test::RecordProperty ("peak_memory_growth_mb", std::to_string (growth_mb));
  std::printf ("peak memory growth of the 60 MB answer: %lld MB\n", static_cast<long long> (growth_mb));
  EXPECT_LT (growth_mb, max_names_answer_growth_mb);
}

}
