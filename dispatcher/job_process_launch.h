#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/process_launcher.h"

// How the local queue manager starts the simulator: the completed command
// line of a job or GUI window and the process it becomes. The launch itself,
// rmt_local_queue_manager::launch_process, reads the manager's executable,
// dispatcher address and log path (rmt_local_queue_manager.h).
//
// Pure functions on values, safe from any thread, except
// terminate_started_process, which acts on the one holder it is given.

// The model path as the child's last argument: unchanged, or "./" + path
// when it begins with "-", so that it cannot be read as an option.
std::string model_path_argument (const std::string &model_path);

// The command line after the program: the given arguments, then
// "--queue-id=<queue id>", "--dispatcher-task-port=<port>" (-1 for the local
// socket), "--dispatcher-ip=<host>" ("127.0.0.1" for an empty host; the
// socket name for the local socket) and, when there is one, the model path
// (model_path_argument) as the last argument.
std::vector<std::string> completed_command_line (const std::vector<std::string> &arguments,
                                                 const std::string &queue_id, int32_t dispatcher_port,
                                                 const std::string &dispatcher_host,
                                                 const std::string &model_path);

// The output and error files of a job without a results folder: the
// dispatcher log path (or "." when there is none) directly followed by
// "<port>.<queue id>", then ".job.log" and ".job.err". The log d.log, port
// 5555 and queue id 3 give d.log5555.3.job.log.
struct job_output_files_t
{
  std::string stdout_path;
  std::string stderr_path;
};
job_output_files_t fallback_job_output_files (const std::string &dispatcher_log_path, int32_t dispatcher_port,
                                              const std::string &queue_id);

// Kills the holder's process, if any, and waits until it has ended; nothing
// else happens and no error escapes.
void terminate_started_process (started_process_info &process);
