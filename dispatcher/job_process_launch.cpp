/*
 * Starts the simulator for a job. launch_process checks the executable, completes the command line
 * and places the stdout and stderr files. Those files go beside the model's results when the model
 * has a job base; otherwise they go next to the dispatcher log, named by port and queue id. Both
 * files are emptied first, then the command is logged, the paths are recorded in output_files_ and
 * the process is launched.
 */
#include "dispatcher/job_process_launch.h"

#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "dispatcher/run_layout/input_output_setup.h"
#include "dispatcher/rmt_local_queue_manager.h"
#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/message_catalogue.h"
#include "foundation/path_text.h"
#include "foundation/report_message.h"
#include "foundation/string_utils.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

const char *const loopback_host = "127.0.0.1";

// Creates both files, or empties them; true when both could be opened for
// writing.
bool create_empty_files (const job_output_files_t &files)
{
  // A failed open does not stop the loop, so the second file is still created and every opened
  // handle is closed.
  bool opened = true;
  for (const std::string *path : {&files.stderr_path, &files.stdout_path})
    {
      FILE *file = open_file_utf8 (path->c_str (), "w");
      opened = opened && file;
      close_file (&file);
    }
  return opened;
}

rmt_error_t launch_error (const std::string &text)
{
  return make_error_with_text (RMT_ERROR_CANNOT_LAUNCH_PROCESS, text);
}

// The job's files beside its results, created or emptied; no value when the
// model has no job base or the files cannot be opened; an error when the
// results folder cannot be made.
rmt_error_t results_output_files (const std::string &model_path, std::optional<job_output_files_t> &files)
{
  files.reset ();
  // An empty model path, or one with no job base, gives no value and no error, so the caller falls
  // back to files beside the log.
  std::optional<std::string> base = model_path.empty () ? std::nullopt : job_base_of_model (model_path);
  if (!base)
    return rmt_error_t ();
  // Both names share the base, so the folder taken from one of them holds both. For example, base
  // r/m gives r/m.log for stdout and r/m.err for stderr.
  job_output_files_t named {*base + ".log", *base + ".err"};
  std::string folder;
  folder_part (named.stderr_path, folder);
  // A folder that cannot be made is an error. Files that cannot be opened only leave files empty,
  // and the fallback is then tried.
  if (create_folders (folder.c_str (), true) != 0)
    return launch_error (fmt::format (fmt::runtime (translate_message ("Cannot create directory {}.")), folder));
  if (create_empty_files (named))
    files = named;
  return rmt_error_t ();
}

}

std::string model_path_argument (const std::string &model_path)
{
  // For example, "-m.mdl" becomes "./-m.mdl"; an empty path stays empty.
  return !model_path.empty () && model_path[0] == '-' ? "./" + model_path : model_path;
}

std::vector<std::string> completed_command_line (const std::vector<std::string> &arguments,
                                                 const std::string &queue_id, int32_t dispatcher_port,
                                                 const std::string &dispatcher_host,
                                                 const std::string &model_path)
{
  std::vector<std::string> command = arguments;
  command.push_back ("--queue-id=" + queue_id);
  command.push_back ("--dispatcher-task-port=" + std::to_string (dispatcher_port));
  command.push_back ("--dispatcher-ip=" + (dispatcher_host.empty () ? std::string (loopback_host) : dispatcher_host));
  if (!model_path.empty ())
    command.push_back (model_path_argument (model_path));
  return command;
}

job_output_files_t fallback_job_output_files (const std::string &dispatcher_log_path, int32_t dispatcher_port,
                                              const std::string &queue_id)
{
  // No separator is added, and the log path's own text is kept. An empty log path gives
  // ".5555.3.job.log", a file starting with a dot in the current folder (port 5555, queue id 3).
  const std::string base = (dispatcher_log_path.empty () ? std::string (".") : dispatcher_log_path)
                           + fmt::format ("{}.{}", dispatcher_port, queue_id);
  return job_output_files_t {base + ".job.log", base + ".job.err"};
}

void terminate_started_process (started_process_info &process)
{
  // A holder without a record has no process, and nothing is done.
  if (process.record)
    terminate_process (&process);
}

rmt_error_t rmt_local_queue_manager::launch_process (const std::vector<std::string> &arguments,
                                                     const std::string &model_path, const std::string &queue_id,
                                                     std::string &stdout_path, std::string &stderr_path,
                                                     started_process_info &process)
{
  create_started_process (&process);
  // The executable is checked before any file is created, so a missing executable leaves no
  // emptied output files behind.
  if (!path_is_file (settings.executable_path.c_str ()))
    return make_error_with_text (
      RMT_ERROR_CUSTOM, fmt::format (fmt::runtime (translate_message ("Cannot find Orvane executable file ({})")),
                                     settings.executable_path));
  const std::vector<std::string> command
    = completed_command_line (arguments, queue_id, settings.port, settings.dispatcher_host, model_path);

  std::optional<job_output_files_t> files;
  // Only a folder error stops the launch here; no value means the fallback files are used.
  rmt_error_t placed = results_output_files (model_path, files);
  if (!placed.ok ())
    return placed;
  if (!files)
    {
      files = fallback_job_output_files (settings.log_path, settings.port, queue_id);
      if (!create_empty_files (*files))
        return launch_error (
          fmt::format (fmt::runtime (translate_message ("Cannot open files '{}' and '{}' for writing")),
                       files->stderr_path, files->stdout_path));
    }

  report (report_message_type_message,
          "Launching process with arguments of command line: '%s' Stdout file: '%s' Stderr file: '%s'\n",
          join_strings (command, ' ').c_str (), files->stdout_path.c_str (), files->stderr_path.c_str ());
  // The paths are recorded before the launch, so they stay in output_files_ even when the process
  // fails to start.
  output_files_.push_back (files->stdout_path);
  output_files_.push_back (files->stderr_path);

  process_launch_options options (false);
  orvn_error_t started = options.launch (settings.executable_path, command, nullptr, &process,
                                         files->stdout_path.c_str (), files->stderr_path.c_str ());
  if (!started.ok ())
    return launch_error (started.message);
  // The caller's paths are set only after a successful start.
  stdout_path = files->stdout_path;
  stderr_path = files->stderr_path;
  return rmt_error_t ();
}
