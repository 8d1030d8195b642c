/*
 * Provides the library's shared do-nothing reporter and adapters as function-local statics, each
 * built on first call with thread-safe initialisation and kept until unload.
 */
#include "foundation/progress_reporter.h"

progress_reporter::progress_reporter ()
{
  set_progress_reporter (this, false);
}

namespace
{

struct silent_reporter : dummy_progress_reporter
{
  // The global dummy reporter is made with counting turned off.
  silent_reporter () { counting = false; }
};

}

dummy_progress_reporter &global_dummy_progress_reporter ()
{
  static silent_reporter reporter;
  return reporter;
}

progress_reporter_dummy_adapter &global_progress_reporter_dummy_adapter ()
{
  static progress_reporter_dummy_adapter adapter;
  return adapter;
}

message_reporter_dummy_adapter &global_message_reporter_dummy_adapter ()
{
  static message_reporter_dummy_adapter adapter;
  return adapter;
}

file_structure_reporter_dummy_adapter &global_file_structure_reporter_dummy_adapter ()
{
  static file_structure_reporter_dummy_adapter adapter;
  return adapter;
}
