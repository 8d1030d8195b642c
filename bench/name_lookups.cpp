#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/must_succeed.h"
#include "protocol/wire/enumeration_codecs.h"
#include "protocol/wire/event_ids.h"
#include "foundation/packed_buffer.h"

// The receiver's event-name lookup, once per incoming message.
static void event_id_by_name (benchmark::State &state)
{
  const std::string names[] = {"RMT_EVENT_GET_WELL_PARAMS", "RMT_EVENT_QSTAT_LISTEN", "RMT_EVENT_NOT_AN_EVENT"};
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize (rmt_event_id_by_name (names[i++ % 3]));
}
BENCHMARK (event_id_by_name);

// Writes `sent` into a reused value block and reads it back, per iteration.
template <typename T>
void round_trip (benchmark::State &state, const T &sent)
{
  packed_buffer block;
  block.growth_mode = 1;
  for (auto _ : state)
    {
      block.clear ();
      must_succeed (pack_value (block, sent), "pack_value");
      block.position = 0;
      T read{};
      benchmark::DoNotOptimize (unpack_value (block, read).code);
    }
}

static void single_enumeration_round_trip (benchmark::State &state)
{
  round_trip (state, ORVN_STATE_CALCULATING);
}
BENCHMARK (single_enumeration_round_trip);

// The largest name list (well parameters) with a list of the given length:
// the name list costs the same for every message.
static void well_parameter_list_round_trip (benchmark::State &state)
{
  std::vector<orvn_api_well_parameter_t> sent;
  for (int64_t i = 0; i < state.range (0); i++)
    sent.push_back (static_cast<orvn_api_well_parameter_t> (i % ORVN_API_WELL_PARAMETER__INVALID));
  round_trip (state, sent);
  state.SetItemsProcessed (state.iterations () * state.range (0));
}
BENCHMARK (well_parameter_list_round_trip)->Arg (1)->Arg (25)->Arg (1000);
