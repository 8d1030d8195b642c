#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/enumeration_codecs.h"
#include "protocol/event_ids.h"
#include "protocol/packed_buffer.h"

// The receiver's event-name lookup, once per incoming message.
static void event_id_by_name (benchmark::State &state)
{
  const std::string names[] = {"RMT_EVENT_GET_WELL_PARAMS", "RMT_EVENT_QSTAT_LISTEN", "RMT_EVENT_NOT_AN_EVENT"};
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize (rmt_event_id_by_name (names[i++ % 3]));
}
BENCHMARK (event_id_by_name);

// A single enumeration value written and read back.
static void single_enumeration_round_trip (benchmark::State &state)
{
  packed_buffer block;
  block.growth_mode = 1;
  for (auto _ : state)
    {
      block.clear ();
      pack_value (block, ORVN_STATE_CALCULATING);
      block.position = 0;
      orvn_state_t read = ORVN_STATE_INVALID;
      benchmark::DoNotOptimize (unpack_value (block, read).code);
    }
}
BENCHMARK (single_enumeration_round_trip);

// The largest name list (well parameters) with a list of the given length:
// the name list costs the same for every message.
static void well_parameter_list_round_trip (benchmark::State &state)
{
  std::vector<orvn_api_well_parameter_t> sent;
  for (int64_t i = 0; i < state.range (0); i++)
    sent.push_back (static_cast<orvn_api_well_parameter_t> (i % ORVN_API_WELL_PARAMETER__INVALID));
  packed_buffer block;
  block.growth_mode = 1;
  for (auto _ : state)
    {
      block.clear ();
      pack_value (block, sent);
      block.position = 0;
      std::vector<orvn_api_well_parameter_t> read;
      benchmark::DoNotOptimize (unpack_value (block, read).code);
    }
  state.SetItemsProcessed (state.iterations () * state.range (0));
}
BENCHMARK (well_parameter_list_round_trip)->Arg (1)->Arg (25)->Arg (1000);
