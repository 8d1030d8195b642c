#pragma once

// Generic helpers for event tests: sample values for every member type,
// comparisons that also see through the conversions of output bindings,
// and a message's trip over the wire (pack, unpack, parse).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <pugixml.hpp>

#include "Orvapi.h"
#include "events/dispatcher_value_types.h"
#include "events/start_params.h"
#include "foundation/bit_array.h"
#include "foundation/orvn_string.h"
#include "foundation/time_moment.h"
#include "protocol/events/event_class_impl.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"
#include "support/event_class_lists.h"
#include "support/guarded_output_array.h"

namespace event_test
{

// Sample values: each differs from the member's default, so that a value
// that was not written or not read shows.
inline void fill (int32_t &value, int seed) { value = 40 + seed; }
inline void fill (double &value, int seed) { value = 0.25 + seed; }
inline void fill (bool &value, int) { value = true; }
inline void fill (char &value, int seed) { value = static_cast<char> ('R' + seed); }
inline void fill (std::string &value, int seed) { value = "text " + std::to_string (seed); }
inline void fill (orvn_string &value, int seed) { value = orvn_string (("name " + std::to_string (seed)).c_str ()); }
inline void fill (Orvapi_version_t &value, int seed) { value = Orvapi_version_t (1, 2 + seed); }
inline void fill (rmt_error_t &value, int) { value = rmt_error_t (RMT_ERROR_CONNECTION_LOST, "peer gone"); }

// Value 2 is named in every enumeration that travels by name.
template <class E>
  requires std::is_enum_v<E>
void fill (E &value, int)
{
  value = static_cast<E> (2);
}

inline void fill (orvn_api_time_moment_p &value, int seed)
{
  value = orvn_api_time_moment_p (2021, 6, 15 + seed % 10);
  value.record ().hour = 10;
  value.record ().minute = 20;
  value.record ().second = 30;
}

inline void fill (bit_array &value, int)
{
  value.resize (5);
  value.set (0);
  value.set (3);
}

inline void fill (rmt_start_params &value, int seed)
{
  value = rmt_start_params (2 + seed, "queue", "v1", "", {"--input=a.data", "", "--cpu-num=4"}, "/models/a.data", 1);
}

inline void fill (rmt_string_int_map_t &value, int seed)
{
  value = {{"gpu", 2 + seed}, {"cpu", 5}};
}

inline void fill (dispatcher_feature_list &value, int)
{
  value.set (dispatcher_feature_t::LOGIN_PASSWD_AUTH);
  value.set (dispatcher_feature_t::JOB_MANAGER_TYPE);
}

inline void fill (qstat_update_type_set &value, int)
{
  value.set (qstat_update_type_t::JOB_EXITED_QSTAT);
  value.set (qstat_update_type_t::JOB_STATE_CHANGED_TO_R);
}

inline void fill (qstat_update_t &value, int seed)
{
  value.update_type = qstat_update_type_t::NEW_JOB;
  value.job_id = seed;
}

inline void fill (version_record_t &value, int seed)
{
  value.suffix = "v" + std::to_string (seed);
  value.presence = version_presence_t::only_mpi;
}

inline void fill (version_ext_record_t &value, int seed)
{
  value = version_ext_record_t ("v" + std::to_string (seed), version_presence_t::mpi_and_con, "info",
                                {"USE_GPU", "NOT_A_CAPABILITY"});
}

template <class T>
void fill (std::vector<T> &value, int seed)
{
  value.resize (3);
  for (size_t i = 0; i < value.size (); i++)
    fill (value[i], seed + static_cast<int> (i));
}

// Equality of member values.
template <class T>
bool same (const T &a, const T &b)
{
  return a == b;
}

inline bool same (const rmt_error_t &a, const rmt_error_t &b)
{
  if (a.code != b.code || (a.text == nullptr) != (b.text == nullptr))
    return false;
  return a.text == nullptr || std::strcmp (a.text, b.text) == 0;
}

// Whether the caller's storage holds what the answer carried.
template <class Target, class Value>
bool delivered (const Target &target, const Value &value)
{
  if constexpr (std::is_enum_v<Value> && !std::is_same_v<Target, Value>)
    return target == static_cast<Target> (value);
  else
    return target == value;
}

inline bool delivered (const Orvapi_string &target, const orvn_string &value)
{
  return std::strcmp (target.c_str (), value.c_str ()) == 0;
}

// How many array elements an answer value fills.
template <class T>
size_t element_count (const std::vector<T> &value)
{
  return value.size ();
}

inline size_t element_count (const bit_array &value)
{
  return value.size ();
}

template <class T, class V>
bool element_delivered (const T &target, const std::vector<V> &value, size_t i)
{
  return delivered (target, value[i]);
}

inline bool element_delivered (bool target, const bit_array &value, size_t i)
{
  return target == value.test (i);
}

// The caller's storage behind one output binding.
template <class Binding>
struct output_storage;

template <class T>
struct output_storage<T *>
{
  T value {};
  T *bind (size_t) { return &value; }
};

template <class U>
struct output_storage<rmt_output_array<U>> : output_guard::guarded_output_array<U>
{
};

// The message as the receiving side sees it: packed into bytes, unpacked
// and parsed, with the two header numbers that the frame carries.
inline rmt_message_t through_the_wire (const rmt_message_t &sent)
{
  packed_buffer bytes;
  EXPECT_TRUE (sent.pack (bytes).ok ());
  bytes.position = 0;
  rmt_message_t received;
  EXPECT_TRUE (received.unpack (bytes).ok ());
  EXPECT_TRUE (received.parse_xml ().ok ());
  received.request_number = sent.request_number;
  received.peer_actor_id = sent.peer_actor_id;
  return received;
}

// The variables of a written message in document order, each as
// name=type_name, joined by blanks.
inline std::string variable_list (rmt_message_t &message)
{
  std::string list;
  for (pugi::xml_node variable : pugi::xml_node (message.child_node (false, "variables")).children ())
    {
      if (!list.empty ())
        list += ' ';
      list += variable.name ();
      list += '=';
      list += variable.attribute ("type_name").value ();
    }
  return list;
}

template <class... T>
using type_list = event_classes::list<T...>;

}
