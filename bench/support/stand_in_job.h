#pragma once

// The set-up the client benchmarks share: the in-process dispatcher, a
// manager connected to it over loopback TCP or the local socket, and one
// stand-in console job on a copy of an example model, started and paused.
// Needs STAND_IN_EXAMPLES and STAND_IN_CONSOLE_PATH (the benchmarks' build
// defines them). Throws std::runtime_error when a step fails; the destructor
// stops the job, frees it and the manager, stops the dispatcher and removes
// the working folder. Used by one thread; not copyable.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Orvapi.h"
#include "bench/support/dispatcher_connect.h"
#include "bench/support/raw_relay.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"

namespace bench_support
{

class stand_in_job_t
{
public:
  // model: a file name in the examples folder, such as "black_oil.data".
  stand_in_job_t (const std::string &model, stream_kind_t kind_) : kind (kind_)
  {
    Orvapi::init ();
    std::filesystem::create_directories (folder);
    std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/" + model, folder + "/" + model,
                                std::filesystem::copy_options::overwrite_existing);
    start_dispatcher ();
    connect_manager ();
    launch_job (folder + "/" + model);
  }
  stand_in_job_t (const stand_in_job_t &) = delete;
  stand_in_job_t &operator= (const stand_in_job_t &) = delete;
  ~stand_in_job_t ()
  {
    if (job)
      (void) job->stop (); // the job ends either way; its answer does not matter here
    Orvapi::orvn_free_job (job);
    Orvapi::orvn_free_manager (manager);
    stop = 1;
    if (dispatcher)
      dispatcher->join (nullptr);
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
  }

  Orvapi_job_t *job = nullptr;

private:
  stream_kind_t kind;
  std::string folder = std::filesystem::temp_directory_path ().string () + "/orvapi-bench-"
                       + std::to_string (::getpid ()) + (kind_is_tcp () ? "-tcp" : "-local");
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> dispatcher;
  rmt_manager_config_t dispatcher_config;
  Orvapi_manager_t *manager = nullptr;

  bool kind_is_tcp () const { return kind == stream_kind_t::tcp; }

  void start_dispatcher ()
  {
    if (kind_is_tcp ())
      dispatcher_config.port = 0;
    else
      {
        dispatcher_config.port = -1;
        dispatcher_config.second_address = make_local_pipe_name ();
      }
    dispatcher = std::make_unique<rmt_local_dispatcher_thread> (&stop, STAND_IN_CONSOLE_PATH,
                                                                folder + "/dispatcher.log", dispatcher_config, 10);
    if (!dispatcher->prepare ().ok () || dispatcher->start () != 0)
      throw std::runtime_error ("cannot start the dispatcher");
  }

  // Over TCP as a client program does; over the local socket the way the
  // local-dispatcher starters connect the client.
  void connect_manager ()
  {
    if (!Orvapi::orvn_create_manager (&manager).ok ())
      throw std::runtime_error ("cannot create a manager");
    Orvapi_error_t connected = connect_to_dispatcher (*manager, kind_is_tcp (), dispatcher->listening_port (),
                                                      dispatcher_config.second_address);
    if (!connected.ok ())
      throw std::runtime_error (std::string ("cannot connect: ") + connected.description ());
  }

  void launch_job (const std::string &model_path)
  {
    Orvapi_start_params_t params (model_path.c_str ());
    int job_id = -1;
    if (!manager->launch_job (params, &job_id).ok () || !manager->get_job_by_id (job_id, job).ok ()
        || !job->wait_for_start ().ok () || !job->wait_for_state (ORVN_STATE_PAUSED).ok ())
      throw std::runtime_error ("cannot start the stand-in job");
  }
};

} // namespace bench_support
