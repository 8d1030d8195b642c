/*
 * Defines the per-kind lists of summary mnemonics as constant vectors built from initialiser lists
 * during static initialisation. Each list keeps the order written here.
 */
#include "foundation/summary_mnemonics.h"

// Every entry begins with its list's letter: B for block, C for completion, G for group, F for
// field, W for well. The single field-injection entry also begins with F.
const std::vector<std::string> block_summary_mnemonics {
  "BMLSC", "BXMF", "BYMF", "BGMCO", "BGMCG", "BJV", "BKFRI", "BKFRJ", "BKFRK"};

const std::vector<std::string> completion_summary_mnemonics {
  "CCOMR", "CCGMR", "CZMF", "CCMPR", "CWMPR"};

const std::vector<std::string> field_injection_summary_mnemonics {"FCMIP"};

const std::vector<std::string> group_summary_mnemonics {
  "GCOMR", "GCOMT", "GCGMR", "GCGMT", "GCNMR", "GCNMT", "GCNWR", "GCNWT",
  "GNLMF", "GFMR",  "GSMR",  "GEMR",  "GXMF",  "GYMF",  "GZMF",  "GEMF",
  "GSMF",  "GFMF",  "GCLMT", "GCMPR", "GCMPT", "GCMIR", "GCMIT", "GCPR",
  "GCPT",  "GCIR",  "GCIT",  "GWMPR", "GWMPT", "GWMIR", "GWMIT"};

const std::vector<std::string> field_summary_mnemonics {
  "FCOMR", "FCOMT", "FCGMR", "FCGMT", "FCNMR", "FCNMT", "FCNWR",
  "FCNWT", "FXNR",  "FYGR",  "FXMF",  "FYMF",  "FZMF",  "FSMF",
  "FFMF",  "FEMF",  "FEMR",  "FFMR",  "FSMR",  "FCMPR", "FCMPT",
  "FCMIR", "FCMIT", "FWMPR", "FWMPT", "FWMIR", "FWMIT"};

const std::vector<std::string> well_summary_mnemonics {
  "WCOMIR", "WCGMIR", "WCOMR", "WCOMT", "WCGMR", "WCGMT", "WCNMR",
  "WCNMT",  "WNLMF",  "WXMF",  "WYMF",  "WXMFI", "WYMFI", "WZMF",
  "WCLMT",  "WCMPR",  "WCMPT", "WCMIR", "WCMIT", "WCPR",  "WCPT",
  "WCIR",   "WCIT",   "WWMPR", "WWMPT", "WWMIR", "WWMIT"};
