#pragma once

#include <string>
#include <vector>

// The compositional summary-vector mnemonics, per object kind, for modules
// that convert summary results. Process-wide immutable lists made during
// static initialisation and destroyed at exit; read them freely from any
// thread, but not from static initialisers of other files.
extern const std::vector<std::string> block_summary_mnemonics;
extern const std::vector<std::string> completion_summary_mnemonics;
extern const std::vector<std::string> field_injection_summary_mnemonics;
extern const std::vector<std::string> group_summary_mnemonics;
extern const std::vector<std::string> field_summary_mnemonics;
extern const std::vector<std::string> well_summary_mnemonics;
