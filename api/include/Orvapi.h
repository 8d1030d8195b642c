#pragma once

// The one header a client of the Orvapi library includes.
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_month.h"
#include "orvapi/Orvapi_string.h"
#include "orvapi/Orvapi_time_moment.h"
#include "orvapi/Orvapi_version.h"

#include "orvapi/Orvapi_connection_options.h"
#include "orvapi/Orvapi_entry_points.h"
#include "orvapi/Orvapi_graphical_document.h"
#include "orvapi/Orvapi_job.h"
#include "orvapi/Orvapi_manager.h"
#include "orvapi/Orvapi_request.h"
#include "orvapi/Orvapi_start_params.h"
#include "orvapi/Orvapi_static_data_requester.h"
#include "orvapi/Orvapi_well_data_requester.h"
