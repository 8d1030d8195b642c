#pragma once

#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_string.h"
#include "orvapi/Orvapi_version.h"

class Orvapi_manager_t;
class Orvapi_job_t;
class Orvapi_graphical_document_t;

// The library's static entry points. Call init once, before anything else;
// every exchange made before it fails with 61. Then create a manager, and
// free what the library handed out in the opposite order: documents and jobs
// before their manager.
//
// The functions take no lock of their own; init must finish before other
// threads use the library.
class ORVAPI_EXPORT Orvapi
{
public:
  // Starts the network layer and registers the event groups. Once per
  // process: later calls do nothing.
  static void init ();

  // Writes the crypted-password text of a plain password into crypted: the
  // form that Orvapi_connection_options_t::set_user_name_and_crypted_password
  // and a dispatcher's authentication expect. The crypted text is as good as
  // the password; keep it secret.
  static void encrypt_password (const Orvapi_string &password, Orvapi_string &crypted);

  // The library's API version, 0.9.
  static Orvapi_version_t Orvapi_version ();

  // Creates a manager and stores it in *manager; the caller frees it with
  // orvn_free_manager. A null manager pointer fails with 46 and creates
  // nothing.
  static Orvapi_error_t orvn_create_manager (Orvapi_manager_t **manager);

  // Disconnects and destroys the manager. Null is ignored. Jobs made through
  // it that are still held afterwards only report errors (83; 6 from
  // wait_for_start) until they are freed.
  static void orvn_free_manager (Orvapi_manager_t *manager);

  // Frees a job object, first waiting (without time-out) until a started
  // job has ended or the connection is lost or closed (a disconnect, also
  // when a connect follows before the freeing thread looks again). Null is
  // ignored. An object of a dispatcher the manager has left for another
  // one, and one whose job the client has lost sight of (Orvapi_job_t), is
  // freed at once; so is one while the manager is not connected.
  static void orvn_free_job (Orvapi_job_t *job);

  // Frees a document object, first asking the main window whether the
  // document is closed (for at most 30 s) and asking the document to close
  // unless the main window answered that it is: also when no answer came.
  // Null is ignored.
  static void orvn_free_document (Orvapi_graphical_document_t *document);

  Orvapi &operator= (const Orvapi &) { return *this; }
  Orvapi &operator= (Orvapi &&) { return *this; }
};
