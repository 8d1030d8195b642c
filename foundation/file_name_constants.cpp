#include "foundation/file_name_constants.h"

#define ORVN_DEFINE_FILE_NAME_CONSTANT(identifier, text) \
  const std::string identifier (text);
ORVN_ALL_FILE_NAME_CONSTANTS (ORVN_DEFINE_FILE_NAME_CONSTANT)
#undef ORVN_DEFINE_FILE_NAME_CONSTANT

// Defined after their parts in this file, so the parts are built first.
const std::string ending_add_ts_maps_limits = ending_add_ts_maps + ending_limits;
const std::string ending_outsol_ts_maps_limits = ending_outsol_ts_maps + ending_limits;

const std::wstring long_path_prefix (L"\\\\?\\");
const std::wstring long_path_unc_prefix (L"\\\\?\\UNC\\");
const std::wstring unc_path_prefix (L"\\\\");

const std::string whitespace_characters ("\t\n\v\f\r ");
