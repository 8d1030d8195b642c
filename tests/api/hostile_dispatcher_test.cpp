// A dispatcher that lies to the client, through Orvapi.h alone: the
// dispatcher_host helper switched to answer the cluster queue names with
// 12,000,000 empty names (a 60 MB frame).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"
#include "support/peak_memory.h"

namespace
{

using client_test::dispatcher_host_process;
using host_kind = dispatcher_host_process::kind_t;

// What the 60 MB answer may add to the client's peak memory: its frame,
// read whole and copied once into its message, and little else (decoding
// the names, and handing them out, would take close to a gigabyte).
constexpr int64_t max_queue_answer_growth_mb = 200 * peak_memory::sanitizer_factor;

class hostile_dispatcher : public ::testing::TestWithParam<bool>
{
protected:
  static void SetUpTestSuite () { Orvapi::init (); }
  void SetUp () override { ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ()); }
  void TearDown () override { Orvapi::orvn_free_manager (manager); }

  Orvapi_error_t connect (const dispatcher_host_process &host)
  {
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (host.port);
    return manager->connect_to_dispatcher (options);
  }

  Orvapi_manager_t *manager = nullptr;
};

TEST_P (hostile_dispatcher, a_huge_queue_name_list_is_refused_before_it_costs_memory)
{
  dispatcher_host_process lying (host_kind::tcp, {"DISPATCHER_HOST_FAULT=huge_queue_list"});
  Orvapi_error_t connected = connect (lying);
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  const bool with_request = GetParam ();
  Orvapi_string *names = nullptr;
  int count = -1;
  Orvapi_error_t refused;
  const int64_t growth_mb = peak_memory::growth_mb ([&] {
    Orvapi_request_t request;
    refused = manager->get_cluster_queue_names (&names, &count, with_request ? &request : nullptr);
    if (with_request && refused.ok ())
      refused = request.wait ();
  });
  EXPECT_EQ (refused.id (), 97);
  EXPECT_STREQ (refused.description (), "the dispatcher answered 12000000 queue names; a client takes at most 4096");
  EXPECT_EQ (names, nullptr);
  EXPECT_EQ (count, -1);
  ::testing::Test::RecordProperty ("peak_memory_growth_mb", std::to_string (growth_mb));
  std::printf ("peak memory growth of the 60 MB queue names answer: %lld MB\n", static_cast<long long> (growth_mb));
  EXPECT_LT (growth_mb, max_queue_answer_growth_mb);
  // The connection stays usable.
  EXPECT_TRUE (manager->is_connected ());
  EXPECT_TRUE (manager->get_dispatcher_version (nullptr).ok ());
}

INSTANTIATE_TEST_SUITE_P (queue_names, hostile_dispatcher, ::testing::Bool (), [] (const auto &info) {
  return std::string (info.param ? "with_a_request" : "blocking");
});

}
