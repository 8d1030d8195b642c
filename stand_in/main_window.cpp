/*
 * Plays the simulator's main window. main_window_t registers through its own peer_link_t, then
 * takes requests with a 100 ms deadline until the connection goes, and answers each one except
 * actor-finished notices. A document start loads the model file first. It then asks the dispatcher
 * for a GUI window when switches.gui_windows is set. Otherwise, or when that is refused, it builds
 * a hosted_document: a second link and a simulation_session_t whose serve loop runs on its own
 * thread. The closed question is answered from a hosted document's flag, or else from the set of
 * actors the dispatcher reported finished.
 */
#include "stand_in/main_window.h"

#include <atomic>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <thread>

#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_ext_api_events.h"
#include "events/local_queue_events.h"
#include "protocol/events/base_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/model_parser.h"
#include "stand_in/peer_link.h"
#include "stand_in/simulation_session.h"

namespace
{

// The GUI window of the dispatcher may take this long to register.
constexpr int32_t gui_window_wait_ms = 30000;

// A document that the main window hosts: its own link and session on its
// own thread. Stopped and joined on destruction.
class hosted_document
{
public:
  // link is declared before session, so it is built first and the session is handed a link that
  // already exists; configure runs only after both are built, and before open connects.
  hosted_document (const stand_in_command_line_t &command_line, tank_simulation_t simulation,
                   const stand_in_switches_t &switches, std::FILE *log_)
    : link (rmt_actor_type_t::JOB_WITH_GUI), session (link, std::move (simulation), switches, log_)
  {
    link.configure (command_line);
  }
  hosted_document (const hosted_document &) = delete;
  hosted_document &operator= (const hosted_document &) = delete;
  ~hosted_document ()
  {
    // cancel asks serve to return; the join then waits for the thread, which also closes the link,
    // so the members it uses outlive it. When open failed before starting the thread, nothing is
    // joinable and nothing waits.
    cancel = true;
    if (thread.joinable ())
      thread.join ();
  }

  // Connects, learns its actor id and starts serving.
  rmt_error_t open (rmt_actor_id_t &actor_id)
  {
    // Connects with no actor id and then asks the dispatcher for the id this link was given. The
    // serving thread starts only when both steps succeed; otherwise the failing step's error is
    // returned.
    rmt_error_t connected = link.connect (rmt_no_actor_id);
    if (!connected.ok ())
      return connected;
    auto query = std::make_unique<rmt_event_get_self_actor_id> ();
    // The query carries a pointer to the caller's actor_id, where the id is to be written.
    query->actor_id_out = &actor_id;
    rmt_error_t asked = link.ask (rmt_dispatcher_actor_id, std::move (query), gui_window_wait_ms);
    if (!asked.ok ())
      return asked;
    // The lambda captures this; the destructor's join keeps the object alive until the lambda has
    // finished.
    thread = std::thread ([this] {
      session.serve (cancel);
      // Gone from the dispatcher, after the last answer has been sent.
      link.close ();
      // Set only after serve has returned and the link is closed, which is what is_closed reports.
      closed = true;
    });
    return rmt_error_t ();
  }

  bool is_closed () const { return closed; }

private:
  peer_link_t link;
  simulation_session_t session;
  // Atomic because the owning thread sets cancel and reads closed while the serving thread reads
  // cancel and sets closed.
  std::atomic<bool> cancel {false};
  std::atomic<bool> closed {false};
  std::thread thread;
};

// command_line is held by reference, so the caller's object must outlive the window; switches is
// copied.
class main_window_t
{
public:
  main_window_t (const stand_in_command_line_t &command_line_, const stand_in_switches_t &switches_, std::FILE *log_)
    : command_line (command_line_), switches (switches_), log (log_), link (rmt_actor_type_t::MAIN_WINDOW)
  {
    link.configure (command_line);
  }

  int run ()
  {
    // Exit code 2 when registration fails, 0 once a served connection closes.
    rmt_error_t connected = link.connect (rmt_no_actor_id);
    if (!connected.ok ())
      {
        std::fprintf (log, "cannot register: %s\n", connected.description ());
        return 2;
      }
    std::fprintf (log, "registered as main window\n");
    std::fflush (log);
    while (link.connected ())
      if (rmt_event_p request = link.next_request (std::chrono::steady_clock::now () + std::chrono::milliseconds (100)))
        {
          handle (std::move (request));
          std::fflush (log);
        }
    std::fprintf (log, "connection closed\n");
    std::fflush (log);
    return 0;
  }

private:
  void handle (rmt_event_p request)
  {
    if (request->id == RMT_EVENT_ACTOR_FINISHED)
      {
        // The dispatcher tells that an actor has gone; nobody waits for an answer.
        finished.insert (static_cast<rmt_event_actor_finished &> (*request).finished_actor_id);
        return;
      }
    rmt_error_t result;
    // answer_version_request returns true when it took the request; result then stays default
    // (success). Every other request goes to serve_request, and all are answered with their
    // result.
    if (!answer_version_request (*request, switches))
      result = serve_request (*request);
    link.answer (std::move (request), result, log);
  }

  rmt_error_t serve_request (rmt_event_t &request)
  {
    switch (request.id)
      {
      case RMT_EVENT_EXTERNAL_START_GRAPHICAL_DOCUMENT:
        {
          auto &start = static_cast<rmt_event_external_start_graphical_document &> (request);
          return start_document (start.start_params, start.new_actor_id);
        }
      case RMT_EVENT_IS_DOCUMENT_CLOSED:
        {
          auto &question = static_cast<rmt_event_is_document_closed &> (request);
          // The configured pause delays every closed answer.
          std::this_thread::sleep_for (switches.closed_question_pause);
          question.closed = is_closed (question.document_actor_id);
          return rmt_error_t ();
        }
      default:
        return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
      }
  }

  rmt_error_t start_document (const rmt_start_params &params, rmt_actor_id_t &actor_id)
  {
    // The model is loaded first, so a bad model file fails the request with the parser's error
    // text before any GUI window is asked for.
    model_parse_result_t model = load_model_file (params.model_path);
    if (!model.model)
      return rmt_error_t (RMT_ERROR_FAILED_TO_INITIALIZE_MODEL, model.error);

    if (switches.gui_windows)
      {
        rmt_error_t started = start_gui_window (params, actor_id);
        if (started.ok ())
          return started;
        // A refused GUI window is only logged; the document is then hosted here.
        std::fprintf (log, "no GUI window (%s): the document is hosted here\n", started.description ());
      }
    else
      std::fprintf (log, "the document is hosted here\n");
    auto document = std::make_unique<hosted_document> (command_line, tank_simulation_t (std::move (*model.model)),
                                                       switches, log);
    // open fills actor_id. On failure the unique_ptr destroys the document at return and it is
    // never kept.
    rmt_error_t opened = document->open (actor_id);
    if (!opened.ok ())
      return opened;
    std::fprintf (log, "document %d opened\n", actor_id);
    // A repeated actor id would replace the earlier document, destroying it and joining its
    // thread.
    documents[actor_id] = std::move (document);
    return rmt_error_t ();
  }

  // Asks the dispatcher to start the document as a GUI window.
  rmt_error_t start_gui_window (const rmt_start_params &params, rmt_actor_id_t &actor_id)
  {
    auto window = std::make_unique<rmt_event_start_gui_window> ();
    window->file_to_open = params.model_path;
    window->cmd_args = params.task_params;
    // The new window's actor id is to be written to the caller's actor_id through this pointer.
    window->new_actor_id_out = &actor_id;
    rmt_error_t started = link.ask (rmt_dispatcher_actor_id, std::move (window), gui_window_wait_ms);
    if (started.ok ())
      std::fprintf (log, "document %d opened in a GUI window\n", actor_id);
    return started;
  }

  // Hosted documents are checked first. Any other id counts as closed only once the dispatcher has
  // reported it finished, so an unknown id is answered as open.
  bool is_closed (rmt_actor_id_t actor_id)
  {
    auto hosted = documents.find (actor_id);
    if (hosted != documents.end ())
      return hosted->second->is_closed ();
    return finished.count (actor_id) != 0;
  }

  const stand_in_command_line_t &command_line;
  stand_in_switches_t switches;
  std::FILE *log;
  std::set<rmt_actor_id_t> finished;
  std::map<rmt_actor_id_t, std::unique_ptr<hosted_document>> documents;
  // Last, so that it goes first: no request arrives while the documents go.
  peer_link_t link;
};

}

int run_main_window (const stand_in_command_line_t &command_line, const stand_in_switches_t &switches,
                     std::FILE *log)
{
  main_window_t window (command_line, switches, log);
  return window.run ();
}
