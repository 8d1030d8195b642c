#pragma once

#include <vector>

#include "events/dispatcher_value_types.h"
#include "protocol/wire/value_codec.h"

// The encodings of the dispatcher value types as message variables
// (type name: value in the value block):
//
//   "dispatcher_feature_list"            a nested message whose one variable
//                                        "features" (std::vector<std::string>)
//                                        lists the names of the set features
//                                        in ascending order; unknown names
//                                        are skipped when reading
//   "enum_bitset<qstat_update_type_t>"   std::vector<std::string> of the names
//                                        of the set kinds, ascending; unknown
//                                        names are skipped
//   "job_manager_type"                   the name as one string
//   "std::vector<qstat_update_t>"        int32 count, then per record the
//                                        kind's name and the int32 job id
//   "version_record_list_t"              int32 count, then per record the
//                                        suffix and the presence's name
//   "std::vector<version_ext_record_t>"  int32 count, then per record suffix,
//                                        presence name, info text and the
//                                        capability names (a string vector);
//                                        capabilities are rebuilt from them
//
// Strings are read leniently. A count that is negative or larger than the
// bytes left could hold fails with RMT_ERROR_BUFFER_TOO_SMALL (24) before
// anything is allocated; a short block fails with 24 at the first missing
// item. A single name outside its table fails with
// RMT_ERROR_BUFFER_WRONG_ENUM (26) and the text "Unknown enumeration value:
// '<name>' for type '<type>'". Stateless; thread-safe.

RMT_DECLARE_VALUE_CODEC (dispatcher_feature_list)
RMT_DECLARE_VALUE_CODEC (qstat_update_type_set)
RMT_DECLARE_VALUE_CODEC (job_manager_type)
RMT_DECLARE_VALUE_CODEC (std::vector<qstat_update_t>)
RMT_DECLARE_VALUE_CODEC (version_record_list_t)
RMT_DECLARE_VALUE_CODEC (std::vector<version_ext_record_t>)
