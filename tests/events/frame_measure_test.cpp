#include <gtest/gtest.h>

#include <string>

#include "event_class_checks.h"
#include "events/start_params.h"
#include "protocol/wire/wire_frame.h"
#include "support/peak_memory.h"

namespace
{

// The body length of the event's frame as it is written and packed.
uint64_t packed_body_length (const rmt_event_t &event)
{
  rmt_message_t message;
  EXPECT_TRUE (event.write (message).ok ());
  packed_buffer frame;
  EXPECT_TRUE (append_frame (frame, message, 1).ok ());
  return frame.size - frame_header_size;
}

uint64_t measured (const rmt_event_t &event)
{
  uint64_t length = 0;
  EXPECT_TRUE (measure_frame_body_length (event, length).ok ());
  return length;
}

} // namespace

// Every event, filled with sample values, as request and (for the classes
// that carry the flag) as answer: measured to the byte of its packed frame.
TEST (frame_measure, every_event_measures_as_long_as_its_packed_frame)
{
  event_test::for_each_class (event_classes::all {}, [&]<class E> () {
    for (bool answer : {false, true})
      {
        SCOPED_TRACE (std::string (rmt_event_name (E::event_id)) + (answer ? " answer" : " request"));
        E event;
        EXPECT_EQ (measured (event), packed_body_length (event));
        event_test::fill_members (event);
        if constexpr (E::is_flag_class)
          event.is_answer = answer;
        EXPECT_EQ (measured (event), packed_body_length (event));
      }
  });
}

// Long values are counted, not copied: a 32 MiB list of doubles and a
// start-parameters record with a 48 MiB model path cost no memory to
// measure, and each offset's digits are counted as they grow.
TEST (frame_measure, long_values_are_measured_without_copying_them)
{
  rmt_event_get_well_params params;
  params.well_ids = {0, 1};
  params.param_values.assign (4 * 1024 * 1024, 0.5);
  rmt_event_start_job_get_stdouterr start;
  start.script_params.model_path.assign (48 * 1024 * 1024, 'm');
  start.script_params.task_params = {"--input=x", std::string (100000, 't')};
  uint64_t params_length = 0;
  uint64_t start_length = 0;
  const int64_t growth_mb = peak_memory::growth_mb ([&] {
    params_length = measured (params);
    start_length = measured (start);
  });
  EXPECT_LT (growth_mb, 8 * peak_memory::sanitizer_factor);
  EXPECT_EQ (params_length, packed_body_length (params));
  EXPECT_EQ (start_length, packed_body_length (start));
  EXPECT_GT (start_length, 48u * 1024 * 1024);
}
