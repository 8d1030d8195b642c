#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "event_class_checks.h"

namespace
{

std::string packed_text (const rmt_message_t &message)
{
  packed_buffer out;
  EXPECT_TRUE (message.pack (out).ok ());
  return std::string (reinterpret_cast<const char *> (out.storage), out.size);
}

} // namespace

// Every event, filled with sample values and written as request and (for
// the classes that carry the flag) as answer, packs into the same bytes
// from its outline as through a document.
TEST (event_outline, every_event_packs_as_its_document_would)
{
  event_test::for_each_class (event_classes::all {}, [&]<class E> () {
    for (bool answer : {false, true})
      {
        SCOPED_TRACE (std::string (rmt_event_name (E::event_id)) + (answer ? " answer" : " request"));
        E event;
        event_test::fill_members (event);
        if constexpr (E::is_flag_class)
          event.is_answer = answer;
        rmt_message_t outlined;
        ASSERT_TRUE (event.write (outlined).ok ());
        EXPECT_EQ (outlined.document, nullptr);
        rmt_message_t documented;
        documented.document = std::make_unique<pugi::xml_document> ();
        ASSERT_TRUE (event.write (documented).ok ());
        EXPECT_EQ (packed_text (outlined), packed_text (documented));
      }
  });
}
