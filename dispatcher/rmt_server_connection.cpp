/*
 * Builds the text that names an actor in log and error lines. It uses the display name of the
 * actor's type, adds the job id only for job actor types and the user only when it is not empty,
 * and ends with the peer text.
 */
#include "dispatcher/rmt_server_connection.h"

#include <fmt/format.h>

std::string rmt_actor_description (const rmt_server_connection_t &record, const std::string &user)
{
  std::string description = rmt_actor_type_display_name (record.actor_type);
  if (rmt_is_job_actor_type (record.actor_type))
    description += " with id " + std::to_string (record.job_id);
  if (!user.empty ())
    description += fmt::format (" (user {})", user);
  return description + " on " + record.peer_text;
}
