#pragma once

// The set-up the client benchmarks share: the in-process dispatcher, a
// manager connected to it over loopback TCP or the local socket, and one
// stand-in console job on a copy of an example model (or on a model text of
// the benchmark's), started and paused; more managers on the same
// dispatcher on request. Needs STAND_IN_EXAMPLES and STAND_IN_CONSOLE_PATH
// (the benchmarks' build defines them). Throws std::runtime_error when a
// step fails; the destructor stops the job, frees it and the managers,
// stops the dispatcher and removes the working folder. Used by one thread;
// not copyable.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Orvapi.h"
#include "bench/support/dispatcher_connect.h"
#include "bench/support/raw_relay.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/transport/tcp_transport.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"

namespace bench_support
{

class stand_in_job_t
{
public:
  // model: a file name in the examples folder, such as "black_oil.data";
  // program: the job's program (this build's stand-in by default).
  stand_in_job_t (const std::string &model, stream_kind_t kind_, std::string program_ = STAND_IN_CONSOLE_PATH)
    : kind (kind_), program (std::move (program_))
  {
    Orvapi::init ();
    std::filesystem::create_directories (folder);
    std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/" + model, folder + "/" + model,
                                std::filesystem::copy_options::overwrite_existing);
    start (folder + "/" + model);
  }
  // A job on `model_text`, written into the working folder as `model`.
  stand_in_job_t (const std::string &model, const std::string &model_text, stream_kind_t kind_,
                  std::string program_ = STAND_IN_CONSOLE_PATH)
    : kind (kind_), program (std::move (program_))
  {
    Orvapi::init ();
    std::filesystem::create_directories (folder);
    std::ofstream (folder + "/" + model) << model_text;
    start (folder + "/" + model);
  }
  stand_in_job_t (const stand_in_job_t &) = delete;
  stand_in_job_t &operator= (const stand_in_job_t &) = delete;
  ~stand_in_job_t ()
  {
    if (job)
      (void) job->stop (); // the job ends either way; its answer does not matter here
    Orvapi::orvn_free_job (job);
    for (Orvapi_job_t *other_job : other_jobs)
      Orvapi::orvn_free_job (other_job);
    for (Orvapi_manager_t *another : others)
      Orvapi::orvn_free_manager (another);
    Orvapi::orvn_free_manager (manager);
    stop = 1;
    if (dispatcher)
      dispatcher->join (nullptr);
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
  }

  // Another manager connected to the dispatcher, and its own object of the
  // job; both freed with this set-up (the objects after the job's stop).
  Orvapi_manager_t *another_manager ()
  {
    Orvapi_manager_t *made = connected_manager ();
    others.push_back (made);
    return made;
  }
  Orvapi_job_t *job_of (Orvapi_manager_t &other)
  {
    Orvapi_job_t *found = nullptr;
    if (!other.get_job_by_id (job_id, found).ok ())
      throw std::runtime_error ("the other manager does not find the job");
    other_jobs.push_back (found);
    return found;
  }

  // A connection of its own to the dispatcher, unregistered, for a peer
  // that speaks the protocol itself.
  std::unique_ptr<abstract_transport> raw_connection ()
  {
    if (kind_is_tcp ())
      {
        auto transport = std::make_unique<tcp_transport_t> ();
        if (!transport->connect ("127.0.0.1", dispatcher->listening_port ()).ok ())
          throw std::runtime_error ("cannot connect to the dispatcher");
        return transport;
      }
    auto transport = std::make_unique<pipe_transport_t> ();
    if (!transport->connect (dispatcher_config.second_address).ok ())
      throw std::runtime_error ("cannot connect to the dispatcher");
    return transport;
  }

  // The dispatcher's TCP port (0 on the local socket).
  int port () const { return kind_is_tcp () ? dispatcher->listening_port () : 0; }

  // The file the job writes its log to (its standard output): the one
  // file of the working folder, beside the dispatcher's log, whose name
  // ends in ".log"; empty when there is none.
  std::string job_log_path () const
  {
    for (const auto &entry : std::filesystem::recursive_directory_iterator (folder))
      if (entry.is_regular_file () && entry.path ().extension () == ".log"
          && entry.path ().filename () != "dispatcher.log")
        return entry.path ().string ();
    return std::string ();
  }

  Orvapi_job_t *job = nullptr;
  int job_id = -1;

private:
  stream_kind_t kind;
  std::string program = STAND_IN_CONSOLE_PATH;
  std::string folder = std::filesystem::temp_directory_path ().string () + "/orvapi-bench-"
                       + std::to_string (::getpid ()) + (kind_is_tcp () ? "-tcp" : "-local");
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> dispatcher;
  rmt_manager_config_t dispatcher_config;
  Orvapi_manager_t *manager = nullptr;
  std::vector<Orvapi_manager_t *> others;
  std::vector<Orvapi_job_t *> other_jobs;

  bool kind_is_tcp () const { return kind == stream_kind_t::tcp; }

  void start (const std::string &model_path)
  {
    start_dispatcher ();
    manager = connected_manager ();
    launch_job (model_path);
  }

  void start_dispatcher ()
  {
    if (kind_is_tcp ())
      dispatcher_config.port = 0;
    else
      {
        dispatcher_config.port = -1;
        dispatcher_config.second_address = make_local_pipe_name ();
      }
    dispatcher = std::make_unique<rmt_local_dispatcher_thread> (&stop, program,
                                                                folder + "/dispatcher.log", dispatcher_config, 10);
    if (!dispatcher->prepare ().ok () || dispatcher->start () != 0)
      throw std::runtime_error ("cannot start the dispatcher");
  }

  // Over TCP as a client program does; over the local socket the way the
  // local-dispatcher starters connect the client.
  Orvapi_manager_t *connected_manager ()
  {
    Orvapi_manager_t *made = nullptr;
    if (!Orvapi::orvn_create_manager (&made).ok ())
      throw std::runtime_error ("cannot create a manager");
    Orvapi_error_t connected = connect_to_dispatcher (*made, kind_is_tcp (), dispatcher->listening_port (),
                                                      dispatcher_config.second_address);
    if (!connected.ok ())
      {
        Orvapi::orvn_free_manager (made);
        throw std::runtime_error (std::string ("cannot connect: ") + connected.description ());
      }
    return made;
  }

  void launch_job (const std::string &model_path)
  {
    Orvapi_start_params_t params (model_path.c_str ());
    if (!manager->launch_job (params, &job_id).ok () || !manager->get_job_by_id (job_id, job).ok ()
        || !job->wait_for_start ().ok () || !job->wait_for_state (ORVN_STATE_PAUSED).ok ())
      throw std::runtime_error ("cannot start the stand-in job");
  }
};

} // namespace bench_support
