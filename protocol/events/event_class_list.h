#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/events/rmt_event.h"

// Lists of event classes. Each family of classes (those one header
// declares) is written down once, as a macro table
//
//   #define RMT_<FAMILY>_EVENT_CLASSES(X) X (rmt_event_a) X (rmt_event_b) ...
//
// in the class-list header of its event group, with the order of the table
// the order of its classes everywhere. From that one table come
//   - the type list of the family, RMT_EVENT_CLASS_LIST (table), which the
//     group joins with its other families into its own list;
//   - the explicit instantiations of the class pattern, one
//     table (RMT_INSTANTIATE_EVENT_CLASS) in the family's source file, which
//     includes protocol/events/event_class_impl.h;
//   - the group factory's create, rmt_create_listed_event over the group's
//     list.
// Header only; compile-time only.

template <class... E>
struct rmt_event_class_list
{
};

template <class... L>
struct rmt_joined_event_class_lists;

template <class... E>
struct rmt_joined_event_class_lists<rmt_event_class_list<E...>>
{
  using type = rmt_event_class_list<E...>;
};

template <class... A, class... B, class... L>
struct rmt_joined_event_class_lists<rmt_event_class_list<A...>, rmt_event_class_list<B...>, L...>
{
  using type = typename rmt_joined_event_class_lists<rmt_event_class_list<A..., B...>, L...>::type;
};

// The classes of the lists, one after another.
template <class... L>
using rmt_joined_event_class_lists_t = typename rmt_joined_event_class_lists<L...>::type;

#define RMT_EVENT_CLASS_LIST_ITEM(E) rmt_event_class_list<E>,
// The type list of a macro table.
#define RMT_EVENT_CLASS_LIST(table) \
  rmt_joined_event_class_lists_t<table (RMT_EVENT_CLASS_LIST_ITEM) rmt_event_class_list<>>

// The explicit instantiation of the class pattern for one class, with the
// base and callback choice the class declares.
#define RMT_INSTANTIATE_EVENT_CLASS(E) template class rmt_event_class<E, E::pattern_base_t, E::has_answer_callback>;

// A new event of the listed class with that id; null when no class of the
// list has it.
template <class... E>
rmt_event_p rmt_create_listed_event (rmt_event_class_list<E...>, int32_t id)
{
  rmt_event_p event;
  (void) ((E::event_id == id && (event = E::create (), true)) || ...);
  return event;
}

// Whether no two classes of the list share an id.
template <class... E>
constexpr bool rmt_listed_event_ids_are_distinct (rmt_event_class_list<E...>)
{
  const int32_t ids[] = {E::event_id..., 0};
  for (std::size_t i = 0; i < sizeof...(E); ++i)
    for (std::size_t j = i + 1; j < sizeof...(E); ++j)
      if (ids[i] == ids[j])
        return false;
  return true;
}
