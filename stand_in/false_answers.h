#pragma once

#include <cstdint>
#include <map>

#include "protocol/events/rmt_event.h"
#include "stand_in/fault_switch.h"

// The switches that make a job's answers lie, for the tests of clients that
// must not trust them:
//   long_answers: every list of the well statuses, the producers' enabled
//     limits, the well parameters, the well names and the water and
//     hydrocarbon component names, the black-oil surface densities, the IPR
//     curves and the composition of maximal rates holds one value more than
//     asked;
//   negative_counts: the object, PVT and EOS region, component and IPR point
//     counts are negative;
//   growing_counts: the well, water component and hydrocarbon component
//     counts grow by 7 with every answer after the first of their kind, and
//     each names answer holds as many names as the last count of its kind
//     said (the model's names, then "EXTRA1", "EXTRA2", ...);
//   huge_name_list: the well names answer announces 12,000,000 empty names
//     (a 60 MB frame, encoded without building the list);
//   zero_code_errors: the well count, the well names, the well statuses and
//     the well parameters are answered with an error event that carries
//     code 0.
// Other answers and other faults are left as they are. Runs on each answer
// before it is sent. One session's; not thread-safe.
class false_answers_t
{
public:
  explicit false_answers_t (stand_in_fault_t fault);

  // The answer to send for `answer`: the same event, changed or not, or
  // another event in its place.
  rmt_event_p falsify (rmt_event_p answer);

private:
  stand_in_fault_t fault;
  // growing_counts: the count last answered, by the id of the names event
  // of its kind.
  std::map<int32_t, int32_t> last_counts;

  void grow (rmt_event_t &answer);
};
