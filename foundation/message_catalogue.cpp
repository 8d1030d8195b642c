#include "foundation/message_catalogue.h"

#include <atomic>
#include <functional>
#include <string>
#include <tsl/robin_map.h>

namespace
{

std::atomic<int> current_language {message_language_none};

// The library ships without translated texts: no language other than 0 is
// ever selected, and languages without an entry fall back to the English.
constexpr std::span<const message_pair> no_pairs;

// Looked up by view without making a string: a lookup takes no memory, so
// the fatal-error report can translate inside a signal handler.
struct text_hash
{
  using is_transparent = void;
  size_t operator() (std::string_view text) const { return std::hash<std::string_view> () (text); }
};

using translation_map = tsl::robin_map<std::string, const char *, text_hash, std::equal_to<>>;

}

struct message_catalog_t::maps_t
{
  std::array<translation_map, translated_languages> by_language;
};

message_catalog_t::message_catalog_t (const tables_t &tables) : maps (std::make_unique<maps_t> ())
{
  for (int i = 0; i < translated_languages; i++)
    {
      translation_map &map = maps->by_language[i];
      map.max_load_factor (0.5f);
      for (const message_pair &pair : tables[i])
        map.emplace (pair.english, pair.translation);
    }
}

message_catalog_t::~message_catalog_t () = default;

const char *message_catalog_t::find (int language, std::string_view text) const
{
  if (language < 1 || language > translated_languages)
    return nullptr;
  const translation_map &map = maps->by_language[language - 1];
  auto found = map.find (text);
  return found == map.end () ? nullptr : found->second;
}

const message_catalog_t &message_catalog ()
{
  static const message_catalog_t catalog (message_catalog_t::tables_t {no_pairs, no_pairs, no_pairs});
  return catalog;
}

void set_message_language (int language)
{
  current_language.store (language, std::memory_order_relaxed);
}

int message_language ()
{
  return current_language.load (std::memory_order_relaxed);
}

const char *translate_message (const char *text)
{
  int language = message_language ();
  if (language == message_language_none || !text || !*text)
    return text;
  const char *translation = message_catalog ().find (language, text);
  return translation ? translation : text;
}

std::string_view translate_message_view (std::string_view text)
{
  int language = message_language ();
  if (language == message_language_none)
    return text;
  const char *translation = message_catalog ().find (language, text);
  return translation ? std::string_view (translation) : text;
}
