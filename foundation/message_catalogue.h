#pragma once

// The message catalogue: user-visible texts pass through translate_message,
// which returns its input unchanged unless a language has been chosen.
const char *translate_message (const char *text);
