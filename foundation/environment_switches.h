#pragma once

// The common library's environment switches: process environment variables
// that turn internal diagnostics on with the value "yes" (any letter case).
// Stateless; thread-safe as far as the C runtime's environment is.

#define ORVN_INTERNAL_SWITCH_TABLE(X)                               \
  X (enable_profiler, "Orvane_INTERNALS_ENABLE_PROFILER")           \
  X (enable_memory_profiler, "Orvane_INTERNALS_ENABLE_MEMORY_PROFILER") \
  X (profile_component, "Orvane_INTERNALS_PROFILE_COMPONENT")       \
  X (check_restart, "Orvane_INTERNALS_CHECK_RESTART")               \
  X (enable_call_stack, "Orvane_INTERNALS_ENABLE_CALL_STACK")       \
  X (dump_fuobjf, "Orvane_INTERNALS_DUMP_FUOBJF")                   \
  X (enable_mberr, "Orvane_INTERNALS_ENABLE_MBERR")                 \
  X (additional_run_args, "Orvane_INTERNALS_ADDITIONAL_RUN_ARGS")   \
  X (fatal_debug_pause, "Orvane_INTERNALS_FATAL_DEBUG_PAUSE")       \
  X (data_store_bench, "Orvane_INTERNALS_DATA_STORE_BENCH")         \
  X (skip_manuals_check, "Orvane_SKIP_MANUALS_CHECK")

// Switch indices, 0 to 10 in table order.
enum internal_switch
{
#define ORVN_INTERNAL_SWITCH_ENUM(id, name) internal_switch_##id,
  ORVN_INTERNAL_SWITCH_TABLE (ORVN_INTERNAL_SWITCH_ENUM)
#undef ORVN_INTERNAL_SWITCH_ENUM
  internal_switch_count
};

// The variable name of a switch; "" for an index outside the table.
const char *switch_name (int index);

// True when the switch's variable is set to "yes" in any letter case. The
// environment is read at every call; an unknown index gives false.
bool internal_switch_on (int index);
