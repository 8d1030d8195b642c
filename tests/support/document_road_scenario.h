#pragma once

// The road of one graphical document through Orvapi.h alone, on a manager
// whose main window (the stand-in) has been launched: open the black-oil
// example for calculation, follow its state, run and pause it, ask whether
// it is closed, close it and free it. The stand-in's pause between steps
// must be long enough (ORVANE_STAND_IN_STEP_MS=300) to see it calculating.
// Used by the client tests over TCP and by the internal ones over the local
// socket. Only Orvapi.h, POSIX and gtest.

#include <gtest/gtest.h>

#include "Orvapi.h"
#include "support/client_test_support.h"

namespace client_test
{

inline Orvapi_job_state_t document_state (Orvapi_graphical_document_t *document)
{
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  Orvapi_error_t asked = document->state (&state);
  EXPECT_TRUE (asked.ok ()) << asked.description ();
  return state;
}

inline void run_document_road (Orvapi_manager_t *manager)
{
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  params.set_open_mode (Orvapi_GUI_OPEN_MODE__CALCULATION);
  Orvapi_graphical_document_t *document = nullptr;
  Orvapi_error_t opened = manager->launch_graphical_document (params, document);
  ASSERT_TRUE (opened.ok ()) << opened.description ();
  ASSERT_NE (document, nullptr);

  Orvapi_version_t version;
  ASSERT_TRUE (document->api_version (&version).ok ());
  EXPECT_EQ (version.to_string ().c_str (), std::string ("0.9"));
  Orvapi_string product;
  EXPECT_TRUE (document->get_orvn_version (&product).ok ());
  EXPECT_STRNE (product.c_str (), "");
  EXPECT_TRUE (eventually ([&] { return document_state (document) == ORVN_STATE_PAUSED; }));
  bool closed = true;
  ASSERT_TRUE (document->is_document_closed (&closed).ok ());
  EXPECT_FALSE (closed);

  ASSERT_TRUE (document->run_simulation ().ok ());
  EXPECT_EQ (document_state (document), ORVN_STATE_CALCULATING);
  ASSERT_TRUE (document->pause_simulation ().ok ());
  EXPECT_EQ (document_state (document), ORVN_STATE_PAUSED);

  ASSERT_TRUE (document->ask_to_close ().ok ());
  EXPECT_TRUE (eventually ([&] { return document->is_document_closed (&closed).ok () && closed; }));
  Orvapi::orvn_free_document (document);
}

}
