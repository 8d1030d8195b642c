#pragma once

// The registry of data-store creators by store kind, and the other globals
// of the project storage built at load: the default data-store parameters
// and the (empty) class dependency list of the object model.
//
// The library's static initialisers register the separate-files creator for
// store kinds 0 and 2. The registry map is built once, on first use, under
// the run time's thread-safe initialisation of static locals, and freed at
// exit. Registering after load from several threads at once is not
// supported; looking creators up is safe from any thread once load is over.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/bit_array.h"
#include "storage/data_store.h"
#include "storage/project_data_store_info.h"

class process_info_interface;
class progress_reporter;

std::map<std::int32_t, data_store_creator> &data_store_factories ();

// Stores a copy of the creator under the kind unless the kind has one
// already: the first registration of a kind wins.
void register_data_store_factory (std::int32_t kind,
                                  const data_store_creator &creator);

// Parameters a project data store is opened with; the library keeps one
// default record, which nothing in the library reads.
struct project_data_store_params_t
{
  process_info_interface *process_info = nullptr;
  std::uint8_t flag = 0;
  progress_reporter *reporter = nullptr;
  std::uint64_t words[2] = {};
  project_data_store_info info;
  std::string text;
};

const project_data_store_params_t &default_data_store_params ();

// Dependencies between the classes of the object model. The library keeps
// one empty list, which nothing in the library fills or reads.
class class_dep_list
{
public:
  class_dep_list ();
  virtual ~class_dep_list () = default;

  bit_array present;
  std::vector<int> order;
  std::unordered_map<std::string, int> index_by_name;
  std::unordered_map<int, std::vector<int>> dependents;
};

const class_dep_list &class_dependencies ();
