// Freeing a graphical document closes it, also when the main window is slow
// to say whether it is closed: an answer within the main window's bound
// (30 s) is waited for, and without an answer in time the document is asked
// to close all the same. A second object of the same document (made here
// behind the manager's back) sees it go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/document/graphical_document_impl.h"
#include "api/manager/manager_impl.h"
#include "support/child_processes.h"
#include "support/client_test_guards.h"
#include "support/client_test_support.h"
#include "support/held_port.h"

namespace
{

using namespace client_test;

class document_free : public testing::Test
{
protected:
  // The stand-in's main window answers whether a document is closed only
  // after 5 s, longer than the dispatcher's bound of 3 s.
  scoped_environment slow_answer {"ORVANE_STAND_IN_CLOSED_QUESTION_MS", "5000"};
  manager_holder manager;

  void SetUp () override
  {
    Orvapi::init ();
    // The main window's dispatcher on a port that was free a moment ago:
    // the port search from 5555 is another test's.
    rmt_local_start_settings_t settings;
    settings.first_port = held_port (0).port;
    manager_impl_t::of (*manager.manager).client ().set_local_start_settings (settings);
    Orvapi_error_t launched = manager->launch_orvn_main_window (STAND_IN_GUI_PATH, nullptr);
    ASSERT_TRUE (launched.ok ()) << launched.description ();
  }

  void TearDown () override
  {
    manager.free ();
    EXPECT_TRUE (eventually ([] { return child_processes ().empty (); }));
  }

  Orvapi_graphical_document_t *open_document ()
  {
    Orvapi_start_params_t params (example ("black_oil.data").c_str ());
    Orvapi_graphical_document_t *document = nullptr;
    Orvapi_error_t opened = manager->launch_graphical_document (params, document);
    EXPECT_TRUE (opened.ok ()) << opened.description ();
    return document;
  }

  // Another object of the same document.
  Orvapi_graphical_document_t *twin_of (Orvapi_graphical_document_t *document)
  {
    const graphical_document_impl_t &impl = graphical_document_impl_t::of (*document);
    return graphical_document_impl_t::make_graphical_document (manager_impl_t::of (*manager.manager).link,
                                                               impl.document_actor_id, impl.open_mode);
  }

  // Whether the document has gone from the dispatcher: its state is
  // answered no more.
  static bool gone (Orvapi_graphical_document_t *twin)
  {
    Orvapi_job_state_t state = ORVN_STATE_INVALID;
    return !twin->state (&state).ok ();
  }
};

TEST_F (document_free, a_main_window_that_answers_after_5_s_is_waited_for_and_the_document_closes)
{
  Orvapi_graphical_document_t *document = open_document ();
  ASSERT_NE (document, nullptr);
  Orvapi_graphical_document_t *twin = twin_of (document);
  ASSERT_FALSE (gone (twin));
  const int64_t took = milliseconds_of ([document] { Orvapi::orvn_free_document (document); });
  EXPECT_GE (took, 4900);
  EXPECT_TRUE (eventually ([twin] { return gone (twin); }, 5000)) << "the document was left open";
  manager.free ();
  Orvapi::orvn_free_document (twin);
}

TEST_F (document_free, without_an_answer_in_time_the_document_is_asked_to_close_all_the_same)
{
  Orvapi_graphical_document_t *document = open_document ();
  ASSERT_NE (document, nullptr);
  Orvapi_graphical_document_t *twin = twin_of (document);
  ASSERT_FALSE (gone (twin));
  rmt_error_t asked = graphical_document_impl_t::of (*document).close_before_free (500);
  EXPECT_EQ (asked.code, 100);
  EXPECT_STREQ (asked.description (), "whether the document is closed: no answer within 500 ms");
  EXPECT_TRUE (eventually ([twin] { return gone (twin); }, 5000)) << "the document was left open";
  manager.free ();
  Orvapi::orvn_free_document (twin);
  Orvapi::orvn_free_document (document);
}

}
