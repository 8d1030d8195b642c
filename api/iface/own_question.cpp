/*
 * Builds the timeout error, naming both the question and the bound.
 */
#include "api/iface/own_question.h"

#include <fmt/format.h>

namespace own_question
{

rmt_error_t timed_out (const char *what, int32_t timeout_ms)
{
  return rmt_error_t (RMT_ERROR_WAIT_TIMEOUT, fmt::format ("{}: no answer within {} ms", what, timeout_ms));
}

}
