#include "dispatcher/bounded_error_answer.h"

#include <string>

#include "protocol/events/base_events.h"
#include "protocol/wire/wire_frame.h"

namespace
{

// The text cut by at least `excess` bytes, at the start of a UTF-8
// character, with "..." in place of what went.
std::string shortened (const std::string &text, uint64_t excess)
{
  const std::string mark = "...";
  const uint64_t cut = excess + mark.size ();
  size_t keep = cut >= text.size () ? 0 : text.size () - static_cast<size_t> (cut);
  while (keep > 0 && (static_cast<unsigned char> (text[keep]) & 0xC0) == 0x80)
    keep--;
  return text.substr (0, keep) + mark;
}

}

uint64_t frame_size_of (const rmt_message_t &message)
{
  return frame_header_size + frame_body_length (message);
}

std::unique_ptr<rmt_message_t> make_bounded_error_answer (const rmt_error_t &error, rmt_actor_id_t answering,
                                                          int32_t request_number)
{
  rmt_error_t told = error;
  for (;;)
    {
      rmt_actor_id_t peer = answering;
      std::unique_ptr<rmt_message_t> answer = make_error_answer_message (told, peer, request_number);
      const uint64_t size = frame_size_of (*answer);
      const std::string text = told.text ? told.text : "";
      if (size <= max_error_answer_size)
        return answer;
      // Each turn takes at least the excess off the text (every byte of it
      // is one or more in the frame), until nothing but the mark is left.
      std::string shorter = shortened (text, size - max_error_answer_size);
      if (shorter.size () >= text.size ())
        return answer;
      told = rmt_error_t (told.code, shorter);
    }
}
