#pragma once

#include "api/start_params/start_params_record.h"
#include "orvapi/Orvapi_start_params.h"

// The record an Orvapi_start_params_t owns, for the launch operations that
// build a run from it. Valid while the object lives.
start_params_record_t &start_params_record_of (Orvapi_start_params_t &params);
const start_params_record_t &start_params_record_of (const Orvapi_start_params_t &params);
