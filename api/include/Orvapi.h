#pragma once

// The one header a client of the Orvapi library includes.
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_month.h"
#include "orvapi/Orvapi_string.h"
#include "orvapi/Orvapi_time_moment.h"
#include "orvapi/Orvapi_version.h"
