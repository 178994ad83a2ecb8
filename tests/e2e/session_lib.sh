# Course files for the session tests, made from their JSON form and read back
# through the course tool, and the phases a colour trace saw. Needs
# e2e_lib.sh, and app set to the staged program folder.
# shellcheck shell=bash

# course FILE JSON: writes a course file from its JSON form, with the
# staged folder's course tool or COURSE_TOOL (a Linux one, where the folder
# holds the Windows program).
course() {
  "${COURSE_TOOL:-$app/varnel-course}" make - "$1" <<<"$2" || fail "could not make $1"
}

# dumped FILE EXPR: a value from the course's JSON dump, as Python sees it:
# c is the course, day(d) the calendar day of a stored date.
dumped() {
  "$app/varnel-course" dump --json "$1" | "$PY" -c '
import datetime, json, sys
c = json.load(sys.stdin)
def day(serial):  # days since 30.12.1899
    return datetime.date(1899, 12, 30) + datetime.timedelta(days=int(serial))
today = datetime.date.today()
print(eval(sys.argv[1]))' "$2"
}

# expect_stamped FILE DONE: the first entry has DONE sessions, the last today.
expect_stamped() {
  local got
  got=$(dumped "$1" 'c["entries"][0]["done_count"]')
  [[ $got == "$2" ]] || fail "$1: $got sessions taken, expected $2"
  got=$(dumped "$1" 'day(c["entries"][0]["session_dates"][c["entries"][0]["done_count"] - 1]) == today')
  [[ $got == True ]] || fail "$1: the last session is not dated today"
}

# traced_phases TRACE: the trace's colours as nearly pure red, green or blue
# ("r", "g", "b"), one letter per change to one of them, with the time in
# milliseconds: "r@812 g@4833 ...".
traced_phases() {
  awk 'function digit(c) { return index("0123456789abcdef", c) - 1 }
    function hex(s) { return digit(substr(s, 1, 1)) * 16 + digit(substr(s, 2, 1)) }
    /^#/ || $2 == "-" { next }
    { r = hex(substr($2, 1, 2)); g = hex(substr($2, 3, 2)); b = hex(substr($2, 5, 2))
      c = ""
      if (r > 200 && g < 60 && b < 60) c = "r"
      if (g > 200 && r < 60 && b < 60) c = "g"
      if (b > 200 && r < 60 && g < 60) c = "b"
      if (c != "") printf "%s%s@%d", n++ ? " " : "", c, $1 }
    END { print "" }' "$1"
}
