/*
 * Tests message translation. With language none, translate_message and translate_message_view
 * return the very pointer or view they get. With a language that has no entry, they fall back to
 * the input, null included. message_catalog_t takes one pair table per language, starting at
 * language 1, and find looks up whole texts, giving nullptr on a miss. The selected language is
 * global, so language_fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/message_catalogue.h"

namespace
{

// In the catalogue below, this table is the third one passed in, so it serves language 3.
const message_pair spanish_pairs[] = {
  {"Connection lost", "Conexión perdida"},
  {"Unknown error", "Error desconocido"},
};
const message_pair russian_pairs[] = {
  {"Unknown error", "Неизвестная ошибка"},
};

// Restores language 0 whatever a test selected.
struct language_fixture : ::testing::Test
{
  // The reset runs in the destructor, so it also happens when an expectation fails midway.
  ~language_fixture () override { set_message_language (message_language_none); }
};

}

TEST_F (language_fixture, language_0_returns_the_very_input)
{
  std::string owned = "Connection lost";
  const char *texts[] = {"Unknown error", owned.c_str (), "", nullptr};
  for (const char *text : texts)
    EXPECT_EQ (translate_message (text), text);

  std::string_view view = std::string_view (owned).substr (0, 10);
  std::string_view same = translate_message_view (view);
  // The same data pointer comes back, so the view is returned as is, not copied.
  EXPECT_EQ (same.data (), view.data ());
  EXPECT_EQ (same.size (), view.size ());
}

TEST_F (language_fixture, chosen_language_without_entry_falls_back_to_the_input)
{
  for (int language : {1, 2, 3, 7, -1})
    {
      SCOPED_TRACE (language);
      set_message_language (language);
      const char *text = "Connection lost";
      EXPECT_EQ (translate_message (text), text);
      EXPECT_EQ (translate_message (nullptr), nullptr);

      // A view into a longer text stays the same view: nothing is read
      // beyond its end.
      std::string_view view = std::string_view ("Connection lost: peer").substr (0, 15);
      std::string_view result = translate_message_view (view);
      EXPECT_EQ (result.data (), view.data ());
      EXPECT_EQ (result.size (), 15u);
    }
}

TEST (message_catalog, finds_translations_per_language)
{
  // The tables serve languages 1, 2 and 3 in order, and language 2 has an empty table.
  message_catalog_t catalog ({russian_pairs, {}, spanish_pairs});
  EXPECT_STREQ (catalog.find (3, "Connection lost"), "Conexión perdida");
  EXPECT_STREQ (catalog.find (3, "Unknown error"), "Error desconocido");
  EXPECT_STREQ (catalog.find (1, "Unknown error"), "Неизвестная ошибка");
  EXPECT_EQ (catalog.find (1, "Connection lost"), nullptr);
  EXPECT_EQ (catalog.find (2, "Unknown error"), nullptr);
  // Keys are whole texts, found through views too.
  EXPECT_STREQ (catalog.find (3, std::string_view ("Unknown error, again").substr (0, 13)),
                "Error desconocido");
  // A prefix of a key does not match.
  EXPECT_EQ (catalog.find (3, "Unknown"), nullptr);
  // Language 0, a number past the last table and a negative number all give nullptr.
  for (int language : {0, 4, -1})
    EXPECT_EQ (catalog.find (language, "Unknown error"), nullptr);
}
