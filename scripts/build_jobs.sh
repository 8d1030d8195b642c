# Sourced by scripts/test, scripts/demo and scripts/fuzz: sets `jobs`, the
# number of compile jobs (and of tests at once), from ORVAPI_BUILD_JOBS
# (default: one per processor, at most 1024). A value that is no number
# from 1 to 1024 ends the script with a line that names it, before anything
# is built.
max_jobs=1024
jobs=${ORVAPI_BUILD_JOBS:-$(nproc)}
if [ -z "${ORVAPI_BUILD_JOBS:-}" ] && [ "$jobs" -gt "$max_jobs" ]; then jobs=$max_jobs; fi
case "$jobs" in
  '' | *[!0-9]* | 0* | ?????*) bad_jobs=1 ;;
  *) bad_jobs=$((jobs > max_jobs)) ;;
esac
if [ "$bad_jobs" = 1 ]; then
  echo "scripts/$(basename "$0"): ORVAPI_BUILD_JOBS must be a number of jobs from 1 to $max_jobs, not '$jobs'" >&2
  exit 2
fi
