#pragma once

#include <string>

#include "orvapi/Orvapi_version.h"

// "%d.%d" of major and minor, for example "0.6". Thread-safe.
std::string version_to_text (const Orvapi_version_t &version);
