#pragma once

#include "protocol/rmt_event.h"
#include "stand_in/fault_switch.h"

// The switches that make a job's answers lie, for the tests of clients that
// must not trust them: with long_answers, every list of the well statuses,
// the producers' enabled limits, the well parameters, the well names and
// the water and hydrocarbon component names, the black-oil surface densities, the IPR
// curves and the composition of maximal rates holds one value more than
// asked; with negative_counts, the object, PVT and EOS region, component
// and IPR point counts are negative. Other answers and other faults are
// left as they are. Runs on the answer before it is sent.
void falsify_answer (stand_in_fault_t fault, rmt_event_t &answer);
