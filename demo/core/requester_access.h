#pragma once

#include <memory>

#include "Orvapi.h"
#include "core/static_data_access.h"
#include "core/well_control_access.h"
#include "core/well_data_access.h"

// Adapters that forward every call to the job's requester, blocking (no
// request object). The requester is not owned and must outlive the adapter
// (it lives as long as its job object).
std::unique_ptr<well_data_access_t> make_requester_access (Orvapi_well_data_requester_t *requester);
std::unique_ptr<static_data_access_t> make_requester_access (Orvapi_static_data_requester_t *requester);
std::unique_ptr<well_control_access_t> make_control_access (Orvapi_well_data_requester_t *requester);
