// Globals of the project storage built when the library is loaded, in this
// order: the default data-store parameters, the creators of store kinds 0
// and 2, the class dependency list. The vx_object type record is built
// beside its class. The library is an object library linked whole into the
// shared library and every test program, so these initialisers always run.

#include "storage/data_store_factories.h"

#include "foundation/process_info.h"
#include "foundation/progress_reporter.h"
#include "storage/separate_files_data_store.h"

std::map<std::int32_t, data_store_creator> &data_store_factories ()
{
  static std::map<std::int32_t, data_store_creator> factories;
  return factories;
}

void register_data_store_factory (std::int32_t kind,
                                  const data_store_creator &creator)
{
  data_store_factories ().try_emplace (kind, creator);
}

class_dep_list::class_dep_list ()
{
  index_by_name.rehash (8);
  index_by_name.max_load_factor (1.0f);
  dependents.rehash (8);
  dependents.max_load_factor (1.0f);
}

namespace
{
project_data_store_params_t make_default_params ()
{
  project_data_store_params_t params;
  params.process_info = &get_process_info ();
  params.reporter = &global_dummy_progress_reporter ();
  return params;
}

bool register_built_in_creators ()
{
  register_data_store_factory (project_data_store_plain,
                               create_separate_files_data_store);
  register_data_store_factory (project_data_store_packed,
                               create_separate_files_data_store);
  return true;
}

const project_data_store_params_t default_params = make_default_params ();
[[maybe_unused]] const bool creators_registered
  = register_built_in_creators ();
const class_dep_list dependencies;
}

const project_data_store_params_t &default_data_store_params ()
{
  return default_params;
}

const class_dep_list &class_dependencies ()
{
  return dependencies;
}
