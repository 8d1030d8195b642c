/*
 * Maps each known job state constant to the label the windows show and returns an empty string for
 * any other value, so each caller picks its own fallback.
 */
#include "core/job_state_text.h"

QString job_state_text (int state)
{
  switch (state)
    {
    case ORVN_STATE_RUNNING_WORKFLOW:
      return "Running Workflow";
    case ORVN_STATE_OPENING:
      return "Opening";
    case ORVN_STATE_PAUSED:
      return "Paused";
    case ORVN_STATE_CALCULATING:
      return "Calculating";
    case ORVN_STATE_RSM_DUMP:
      return "RSM file dump";
    case ORVN_STATE_OFM_DUMP:
      return "OFM file dump";
    case ORVN_STATE_CALCULATED:
      return "Calculated";
    default:
      return {};
    }
}
