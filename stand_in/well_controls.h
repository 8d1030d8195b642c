#pragma once

#include <string>

#include "foundation/error_record.h"
#include "stand_in/model.h"

// The flow law of one well of the tank and the checks of its controls.
//
// An open producer draws reservoir volume at the rate
//   q = min (PI x (p - BHP limit), PI x DRAW, every enabled rate limit
//            (ORAT WRAT GRAT LRAT RESV) turned into a reservoir rate),
// never below 0, and its stream holds each phase in proportion to the
// phase's share of the tank's fluid volume. An open injector puts in
// q = min (PI x (BHP limit - p), its enabled RATE and RESV limits) of its
// injection phase. The BHP limit is the enabled BHP limit, else the model's
// default; DRAW caps the drawdown p - BHP. So the well always runs on its
// most restrictive enabled control, whichever the target names; the target
// is the control the client chose and must have an enabled limit (BHP may
// use the default). Limits of other kinds (THP, WGRA, PFVR, ...) are kept
// but do not act. Pure functions, safe from any thread.

// Whether the stand-in can run a producer (injector) under this target.
bool producer_target_supported (int32_t target);
bool injector_target_supported (int32_t target);

double producer_bhp_limit (const well_description_t &well, const stand_in_model_t &model);
double injector_bhp_limit (const well_description_t &well, const stand_in_model_t &model);

// Whether the well's status is PRODUCER or INJECTOR.
bool well_is_open (const well_description_t &well);

// The controls of one well can be run: a supported target whose limit is
// enabled (a BHP target may use the default limit) and, for an injector, an
// injection phase that the model has. RMT_ERROR_INCONSISTENT_NEW_CONTROLS
// with a text naming the well otherwise.
rmt_error_t check_well_controls (const well_description_t &well, const stand_in_model_t &model);

// What is wrong with a thermal injection parameter's value: empty when
// nothing is. The kind must exist, the value be 0 or a model number
// (model.h); a steam quality lies in [0, 1], a pressure and an enthalpy are
// 0 or more.
std::string thermal_value_problem (int32_t parameter, double value);

// Reservoir volume rate of the well at tank pressure p, 0 or more: drawn for
// a producer, put in for an injector, 0 for a well that is not open.
// `fractions` are the phase shares of the tank's fluid volume; a producer
// draws nothing from an empty tank.
double well_reservoir_rate (const well_description_t &well, const stand_in_model_t &model,
                            const phase_values_t &fractions, double pressure);
