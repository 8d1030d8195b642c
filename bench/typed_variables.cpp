#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/typed_variables.h"

namespace
{

// A message of the size of a typical well-data answer.
void write_sample (xml_message_t &message, const std::vector<double> &rates,
                   const std::vector<orvn_string> &names)
{
  message.write_variable ("is_answer", true);
  message.write_variable ("object_count", int32_t (names.size ()));
  message.write_variable ("names", names);
  message.write_variable ("rates", rates);
  message.write_variable ("date", orvn_api_time_moment_p (2021, 6, 15));
  message.write_variable ("error", rmt_error_t ());
}

}

static void write_pack_unpack_read (benchmark::State &state)
{
  std::vector<double> rates (static_cast<size_t> (state.range (0)), 1.5);
  std::vector<orvn_string> names (static_cast<size_t> (state.range (0)), orvn_string ("WELL-0001"));
  for (auto _ : state)
    {
      xml_message_t sent;
      write_sample (sent, rates, names);
      packed_buffer frame;
      sent.pack (frame);
      frame.position = 0;

      xml_message_t received;
      received.unpack (frame);
      received.parse_xml ();
      std::vector<double> read_rates;
      std::vector<orvn_string> read_names;
      orvn_api_time_moment_p date;
      received.read_variable ("rates", read_rates);
      received.read_variable ("names", read_names);
      received.read_variable ("date", date);
      benchmark::DoNotOptimize (read_rates.data ());
    }
}
BENCHMARK (write_pack_unpack_read)->Arg (10)->Arg (1000);
