# Sourced by the test entry points (test.sh, test-sanitizers.sh, stress.sh): finds the processes
# the suite started that are still running once it is done.
#
# Every process the suite starts inherits KIVO_SUITE_RUN (test binaries, their Xvfb servers, the
# children they or a module's JUCE fork), so a leftover is found by that variable in
# /proc/<pid>/environ, whoever its parent is now: an orphan is adopted by init and no longer
# looks like ours.
#
#   suite_mark             sets KIVO_SUITE_RUN once for this run (nested scripts keep it)
#   suite_leftovers        prints "pid command line" for each marked process still running
#   suite_check_leftovers  waits up to 10 s for them to end; then prints, kills (SIGKILL, by pid)
#                          and answers 1 if any is left, else 0
#
# Only shell built-ins run while the processes are read: a process started for the scan would
# carry the mark itself.

suite_mark() {
  if [ -z "${KIVO_SUITE_RUN:-}" ]; then
    KIVO_SUITE_RUN="$$.$EPOCHSECONDS.$RANDOM"
    export KIVO_SUITE_RUN
  fi
}

# The pids of this shell and its ancestors: they run the suite and are not left over.
_suite_runners() {
  local pid=$BASHPID line
  _suite_runner_pids=" $$ "
  while [ -n "$pid" ] && [ "$pid" != 0 ]; do
    _suite_runner_pids+="$pid "
    local parent=""
    while IFS= read -r line; do
      case "$line" in PPid:*) parent="${line#PPid:}"; parent="${parent//[[:space:]]/}"; break ;; esac
    done 2>/dev/null < "/proc/$pid/status" || break
    pid="$parent"
  done
  return 0
}

suite_leftovers() {
  [ -n "${KIVO_SUITE_RUN:-}" ] || return 0
  _suite_runners
  local environ pid entry cmd
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    case "$_suite_runner_pids" in *" $pid "*) continue ;; esac
    while IFS= read -r -d '' entry; do
      if [ "$entry" = "KIVO_SUITE_RUN=$KIVO_SUITE_RUN" ]; then
        cmd=""
        while IFS= read -r -d '' entry; do cmd+="$entry "; done 2>/dev/null < "/proc/$pid/cmdline"
        echo "$pid ${cmd% }"
        break
      fi
    done 2>/dev/null < "$environ" || true  # gone meanwhile
  done
  return 0
}

suite_check_leftovers() {
  local left tries=0 pid rest
  left="$(suite_leftovers)"
  while [ -n "$left" ] && [ "$tries" -lt 50 ]; do
    sleep 0.2
    tries=$((tries + 1))
    left="$(suite_leftovers)"
  done
  [ -z "$left" ] && return 0
  echo "processes the suite started are still running ($1):" >&2
  echo "$left" >&2
  while read -r pid rest; do
    kill -KILL "$pid" 2>/dev/null || true
  done <<< "$left"
  return 1
}
