/*
 * Times one full round trip of a typed-variable message: sample variables are written into one
 * xml_message_t, packed into a packed_buffer, unpacked and parsed into a second message, and three
 * of them are read back. The benchmark argument sets the lengths of both the rates and the names
 * vectors. Every step goes through must_succeed, so a failing step is reported under its own
 * label.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/must_succeed.h"
#include "protocol/wire/typed_variables.h"

namespace
{

// A message of the size of a typical well-data answer.
void write_sample (xml_message_t &message, const std::vector<double> &rates,
                   const std::vector<orvn_string> &names)
{
  must_succeed (message.write_variable ("is_answer", true), "write_variable");
  must_succeed (message.write_variable ("object_count", int32_t (names.size ())), "write_variable");
  must_succeed (message.write_variable ("names", names), "write_variable");
  must_succeed (message.write_variable ("rates", rates), "write_variable");
  must_succeed (message.write_variable ("date", orvn_api_time_moment_p (2021, 6, 15)), "write_variable");
  must_succeed (message.write_variable ("error", rmt_error_t ()), "write_variable");
}

}

static void write_pack_unpack_read (benchmark::State &state)
{
  // Both vectors get state.range (0) elements, so an argument of 1000 writes 1000 rates and 1000
  // names.
  std::vector<double> rates (static_cast<size_t> (state.range (0)), 1.5);
  std::vector<orvn_string> names (static_cast<size_t> (state.range (0)), orvn_string ("WELL-0001"));
  for (auto _ : state)
    {
      xml_message_t sent;
      write_sample (sent, rates, names);
      packed_buffer frame;
      must_succeed (sent.pack (frame), "pack");
      // The frame is rewound to 0 before the same buffer is handed to unpack, so that reading
      // starts at the first packed byte.
      frame.position = 0;

      xml_message_t received;
      must_succeed (received.unpack (frame), "unpack");
      must_succeed (received.parse_xml (), "parse_xml");
      std::vector<double> read_rates;
      std::vector<orvn_string> read_names;
      orvn_api_time_moment_p date;
      must_succeed (received.read_variable ("rates", read_rates), "read_variable");
      must_succeed (received.read_variable ("names", read_names), "read_variable");
      must_succeed (received.read_variable ("date", date), "read_variable");
      // This keeps the read result observable, so the reads cannot be optimised away.
      benchmark::DoNotOptimize (read_rates.data ());
    }
}
// This runs once with 10 and once with 1000 elements per vector.
BENCHMARK (write_pack_unpack_read)->Arg (10)->Arg (1000);
