#pragma once

#include <array>
#include <memory>
#include <span>
#include <string_view>

// The message catalogue. Every user-visible text passes through
// translate_message before it is formatted: the English text is the key, and
// once a language is chosen the catalogue gives that language's translation.
// Language 0 (the default) returns every text unchanged and never builds the
// catalogue.
//
// The current language is process-wide, set once at initialisation and read
// without a lock. The catalogue is built once, on first use, and read-only
// afterwards; lookups are thread-safe, and once it is built they take no
// lock and no memory (async-signal-safe).

// Language indices.
enum message_language
{
  message_language_none = 0,
  message_language_russian = 1,
  message_language_chinese = 2,
  message_language_spanish = 3,
};

// One catalogue entry: both texts have static lifetime.
struct message_pair
{
  const char *english;
  const char *translation;
};

// The translations of languages 1 to 3, each an English-text-keyed map.
class message_catalog_t
{
public:
  static constexpr int translated_languages = 3;
  using tables_t = std::array<std::span<const message_pair>, translated_languages>;

  // tables[i] holds the pairs of language i + 1; the maps are filled in
  // language order, one pair after another. The texts must outlive the
  // catalogue.
  explicit message_catalog_t (const tables_t &tables);
  ~message_catalog_t ();
  message_catalog_t (const message_catalog_t &) = delete;
  message_catalog_t &operator= (const message_catalog_t &) = delete;

  // The translation of text in language 1 to 3, or null when there is none
  // (or the language is outside 1 to 3).
  const char *find (int language, std::string_view text) const;

private:
  struct maps_t;
  std::unique_ptr<maps_t> maps;
};

// The library's catalogue, built on the first call.
const message_catalog_t &message_catalog ();

void set_message_language (int language);
int message_language ();

// text itself when the language is 0, when text is null or empty, or when
// the current language has no entry for it; otherwise the translation.
const char *translate_message (const char *text);
// The same for a view: the input view itself unless a translation is found.
std::string_view translate_message_view (std::string_view text);
