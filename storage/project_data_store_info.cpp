/*
 * Builds a store description; a kind outside 0 to 4 leaves every member at its default: kind 2, no
 * location, empty path.
 */
#include "storage/project_data_store_info.h"

#include "foundation/uuid_text.h"

project_data_store_info::project_data_store_info (int kind_, const char *path_)
{
  if (kind_ >= 0 && kind_ < project_data_store_located)
    {
      kind = kind_;
      path = path_ ? path_ : "";
    }
  else if (kind_ == project_data_store_located)
    {
      kind = kind_;
      location.emplace ();
      path = path_ ? path_ : make_uuid_text ();
    }
}
