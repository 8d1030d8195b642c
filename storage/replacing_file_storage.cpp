/*
 * Builds the file as a temporary beside the target. In finish it finishes the inner storage, then
 * swaps the temporary over the target, deleting it on any failure.
 */
#include "storage/replacing_file_storage.h"

#include "foundation/file_system.h"
#include "foundation/platform/atomic_file_write.h"
#include "storage/storage_status.h"

replacing_file_storage::replacing_file_storage (
  std::unique_ptr<vx_abstract_storage> inner_, std::string temporary_,
  std::string target_)
  : inner (std::move (inner_)), temporary (std::move (temporary_)),
    target (std::move (target_)), opened (inner && inner->is_open ())
{
}

replacing_file_storage::~replacing_file_storage ()
{
  // After finish, successful or not, the temporary has already been renamed or deleted; otherwise
  // the inner storage is destroyed before its file is deleted.
  if (finished)
    return;
  inner.reset ();
  remove_file (temporary.c_str ());
}

orvn_error_t replacing_file_storage::finish ()
{
  // A second finish returns the first outcome without redoing any step.
  if (finished)
    return outcome;
  finished = true;
  outcome = inner ? inner->finish () : orvn_error_t ();
  inner.reset ();
  if (outcome.ok ())
    outcome = put_in_place ();
  if (!outcome.ok ())
    remove_file (temporary.c_str ());
  return outcome;
}

orvn_error_t replacing_file_storage::put_in_place ()
{
  if (!opened)
    return storage_failure_printf ("Cannot open file %s for writing",
                                   target.c_str ());
  // -2 means the write failed, and any other nonzero value means the rename failed.
  switch (replace_with_file (temporary, target))
    {
    case 0:
      return orvn_error_t ();
    case -2:
      return storage_failure_printf ("Cannot write to file %s",
                                     target.c_str ());
    default:
      return storage_failure_printf ("Cannot rename %s to %s",
                                     temporary.c_str (), target.c_str ());
    }
}
