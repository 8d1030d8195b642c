#include <benchmark/benchmark.h>

#include "foundation/packed_buffer.h"

// Many small appends into a doubling value block, as an event writer does.
static void value_block_small_appends (benchmark::State &state)
{
  for (auto _ : state)
    {
      packed_buffer block;
      block.growth_mode = 1;
      for (int64_t i = 0; i < state.range (0); i++)
        {
          block.append_int32 (static_cast<int32_t> (i));
          block.append_string ("WELL-NAME");
        }
      benchmark::DoNotOptimize (block.storage);
    }
  state.SetItemsProcessed (state.iterations () * state.range (0));
}
BENCHMARK (value_block_small_appends)->Arg (16)->Arg (4096);

// A frame body reused from message to message keeps its storage.
static void reused_frame_body (benchmark::State &state)
{
  packed_buffer body;
  for (auto _ : state)
    {
      body.clear ();
      for (int i = 0; i < 64; i++)
        body.append_int64 (i);
      benchmark::DoNotOptimize (body.storage);
    }
}
BENCHMARK (reused_frame_body);
