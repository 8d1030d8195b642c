#pragma once

#include "orvapi/Orvapi_connection_options.h"
#include "protocol/transport/rmt_manager_config.h"

// The configuration an Orvapi_connection_options_t holds, for the manager
// that copies it into its client. Valid while the options live.
const rmt_manager_config_t &config_of (const Orvapi_connection_options_t &options);
