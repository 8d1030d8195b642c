#pragma once

// The one header a client of the Orvapi library includes.
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_string.h"
#include "orvapi/Orvapi_version.h"
