#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One session of `scrpanel run` in a real terminal. A private tmux server
# gives an 80x24 pane; the case starts the program there, sends keys, reads
# the screen with capture-pane, and checks what the program wrote and its
# exit status. Every wait polls until it is met or a deadline passes.
#   terminal_case.sh PROGRAM SOURCE_DIR CASE
set -euo pipefail
program=$1
source_dir=$2
case_name=$3
data=$source_dir/tests/data/tools/run
examples=$source_dir/examples
# Generous for sanitizer builds; a wait that is met ends at once.
deadline_seconds=${SCRPANEL_TERMINAL_TIMEOUT:-30}

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed (Debian: apt-get install tmux)"
  exit 77 # skipped: there is no terminal to drive
fi

# The frame as capture-pane gives it: line-drawing characters, or the
# letters the terminal's alternate character set uses for them when tmux
# runs without a UTF-8 locale.
v='[│x]'
frame_top='^ *[┌l][─q] '
frame_bottom='^ *[└m][─q]+[┘j] *$'

# The UTF-8 cases run in a UTF-8 locale, tmux's server included.
if [[ $case_name == utf8_* ]]; then
  export LC_ALL=C.UTF-8
fi

work=$(mktemp -d)
socket=scrpanel-run-$case_name-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

screen() { tm capture-pane -p -t run; }

fail() {
  echo "FAILED ($case_name): $*"
  echo "--- screen:"
  screen 2>/dev/null || true
  local file
  for file in out err status fd3 result; do
    if [[ -e $work/$file ]]; then
      echo "--- $file:"
      cat -A "$work/$file"
    fi
  done
  exit 1
}

# The server, with its options set before any pane of ours exists: no status
# line, so that a pane has all 24 rows.
tm new-session -d -s idle -x 80 -y 24 'sleep 3600'
tm set-option -g status off

# start_script LINES: runs the shell lines in a fresh 80x24 pane, in $work.
start_script() {
  rm -f "$work/out" "$work/err" "$work/status" "$work/fd3" "$work/result"
  {
    printf 'cd %q || exit 99\n' "$work"
    printf '%s\n' "$1"
    echo 'exec sleep 3600'
  } >"$work/pane.sh"
  tm kill-session -t run >/dev/null 2>&1 || true
  tm new-session -d -s run -x 80 -y 24 "bash $(printf %q "$work/pane.sh")"
  local size
  size=$(tm display-message -p -t run '#{pane_width}x#{pane_height}')
  [[ $size == 80x24 ]] || fail "the pane is $size, not 80x24"
}

# start_watched ARGUMENTS: as start, and the program's process number goes
# to the file pid, the terminal's modes before and after it to stty.before
# and stty.after. A shell without job control starts it with SIGINT and
# SIGQUIT ignored, which it would keep: they are set back to their default.
# IGNORED, when set, names signals to start it with ignored instead.
start_watched() {
  rm -f "$work/pid" "$work/stty.before" "$work/stty.after"
  local ignoring=""
  [[ -n ${IGNORED:-} ]] && ignoring="--ignore-signal=$IGNORED"
  start_script "stty -g >stty.before
env --default-signal=INT,QUIT $ignoring $(printf '%q ' "$program" run "$@") >out 2>err &
echo \$! >pid
wait \$!
code=\$?
stty -g >stty.after
echo \$code >status.part && mv status.part status"
}

# expect_terminal_restored: the modes after the program are those before.
expect_terminal_restored() {
  cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal was left changed"
}

# start ARGUMENTS: `scrpanel run ARGUMENTS` in a fresh pane; its standard
# output, standard error and exit status go to files.
start() {
  start_script "$(printf '%q ' "$program" run "$@") >out 2>err
echo \$? >status.part && mv status.part status"
}

type_text() { tm send-keys -t run -l -- "$1"; }
keys() { tm send-keys -t run "$@"; }

# wait_screen REGEX: until a line of the screen matches (extended regex).
wait_screen() {
  local until=$((SECONDS + deadline_seconds))
  until screen | grep -Eq -- "$1"; do
    [[ -e $work/status ]] && fail "the program ended before the screen showed /$1/"
    ((SECONDS < until)) || fail "the screen never showed /$1/"
    sleep 0.05
  done
}

# wait_file NAME: until the file is there and not empty.
wait_file() {
  local until=$((SECONDS + deadline_seconds))
  until [[ -s $work/$1 ]]; do
    ((SECONDS < until)) || fail "$1 was never written"
    sleep 0.05
  done
}

# wait_mouse 0|1: until the pane's mouse reporting is off or on.
wait_mouse() {
  local until=$((SECONDS + deadline_seconds))
  until [[ $(tm display-message -p -t run '#{mouse_standard_flag}') == "$1" ]]; do
    ((SECONDS < until)) || fail "the mouse reporting never became $1"
    sleep 0.05
  done
}

# screen_lacks REGEX: no line of the screen matches, now.
screen_lacks() {
  if screen | grep -Eq -- "$1"; then fail "the screen shows /$1/"; fi
}

# wait_exit STATUS: until the program has ended, then its exit status.
wait_exit() {
  local until=$((SECONDS + deadline_seconds))
  until [[ -e $work/status ]]; do
    ((SECONDS < until)) || fail "the program did not end"
    sleep 0.05
  done
  [[ $(cat "$work/status") == "$1" ]] || fail "exit status $(cat "$work/status"), expected $1"
}

# expect_file NAME TEXT: the file holds exactly TEXT (printf's %b escapes).
expect_file() {
  printf '%b' "$2" >"$work/expected"
  cmp -s "$work/expected" "$work/$1" || fail "$1 is not what was expected: $(cat -A "$work/expected")"
}

# The cases of the other element kinds: functions case_NAME.
source "$source_dir/tests/tools/run/terminal_widget_cases.sh"

case $case_name in
every_kind_of_field)
  start "$data/kinds.SCR"
  wait_screen 'Every kind of field'
  for value in Abc a1B2 500 -2.5 fF09 FF09 ff09 101 10.0.0.1 @NODE1 'p w' 'Free text'; do
    type_text "$value"
    keys Tab
  done
  wait_screen '^ *'"$v"' Free text: +Free text_'
  wait_screen "$v"' Alphabetic: +Abc_____ '
  wait_screen "$v"' Float -10\.\.10: +-2\.5_'
  wait_screen "$v"' IP address: +10\.0\.0\.1_'
  wait_screen "$v"' Password: +\*\*\*_'
  screen_lacks 'p w'
  keys F10
  wait_exit 0
  expect_file out "alpha='Abc'\nalnum='a1B2'\ninteger='500'\nfloat='-2.5'\nhex='fF09'\nHEX='FF09'\nhexlower='ff09'\nbinary='101'\nip='10.0.0.1'\nsna='@NODE1'\npassword='p w'\nfree='Free text'\n"
  expect_file err ""
  ;;
refused_key)
  start "$data/kinds.SCR"
  wait_screen 'Every kind of field'
  type_text ab1
  wait_screen '^Key refused: Alphabetic must be letters only, at most 8 characters'
  wait_screen "$v"' Alphabetic: +ab______ '
  [[ $(tm display-message -p -t run '#{window_bell_flag}') == 1 ]] || fail "no bell rang"
  type_text c
  wait_screen "$v"' Alphabetic: +abc_____ '
  screen_lacks 'Key refused'
  keys Tab Tab
  type_text 501
  wait_screen '^Key refused: Integer 0-500 must be a whole number from 0 to 500'
  wait_screen "$v"' Integer 0-500: +50_'
  keys Escape
  wait_exit 255
  expect_file out ""
  ;;
blank_required)
  start "$examples/login.SCR"
  wait_screen 'Sign on to'
  keys F10
  wait_screen '^User ID: is required \(and 1 more\)'
  type_text ann
  keys F10
  wait_screen '^Password: is required'
  type_text secret # the focus went to the field that was reported
  keys F10
  wait_exit 0
  expect_file out "userid='ann'\npassword='secret'\naccount=''\n"
  expect_file err ""
  ;;
cancel)
  start --var userid=ann "$examples/login.SCR"
  wait_screen 'Sign on to'
  keys BTab
  wait_screen '\[>Cancel<\]'
  keys Enter
  wait_exit 1
  expect_file out ""
  expect_file err ""
  ;;
escape)
  start "$examples/login.SCR"
  wait_screen 'Sign on to'
  type_text ann
  wait_screen "$v"' ann_'
  keys Escape
  wait_exit 255
  expect_file out ""
  expect_file err ""
  ;;
interrupt)
  start "$examples/login.SCR"
  wait_screen 'Sign on to'
  keys C-c
  wait_exit 130
  expect_file out ""
  expect_file err ""
  # The same from a signal: the terminal is restored and nothing is written.
  # (A shell without job control starts it with SIGINT ignored, which it
  # would keep.)
  for signal in INT:130 TERM:143; do
    start_script "env --default-signal=INT $(printf '%q ' "$program" run "$examples/login.SCR") >out 2>err &
echo \$! >pid
wait \$!
echo \$? >status.part && mv status.part status"
    wait_screen 'Sign on to'
    kill -s "${signal%:*}" "$(cat "$work/pid")"
    wait_exit "${signal#*:}"
    screen_lacks 'Sign on to'
    expect_file out ""
    expect_file err ""
  done
  ;;
rexx_button)
  # From the panel's own folder the status line shows the procedure's path
  # relative to it, whatever folder the tests run from.
  cp "$data/lookup.SCR" "$data/lookup.rexx" "$work/"
  start --trust-rexx lookup.SCR
  wait_screen 'Postcode lookup'
  wait_screen "$v"' \(not_defined\)'
  type_text 12345
  keys Tab Enter
  wait_screen "^ Running lookup.rexx\$"
  wait_screen '^ Looking up 12345$'
  wait_screen '^ lookup: one line on standard error$'
  wait_screen '^ lookup.rexx returned: 12345 Springfield Central Hello'
  wait_screen "$v"' City: +Springfield_'
  wait_screen "$v"' Region: +Central_'
  wait_screen "$v"' Hello '
  keys F10
  wait_exit 0
  # Nothing the procedure wrote reaches the values.
  expect_file out "postcode='12345'\ncity='Springfield'\nregion='Central'\n"
  expect_file err ""
  ;;
rexx_restricted_example)
  # The address example's look-up needs nothing that restricted mode forbids.
  cp "$examples/address.SCR" "$examples/citylookup.rexx" "$work/"
  start --allow-rexx --var customer=Ann --var country=NL address.SCR
  wait_screen 'Change address'
  keys Tab Tab Tab
  type_text 1011
  keys Tab Enter
  wait_screen "^ Running citylookup.rexx \\(restricted: no host commands\\)"
  wait_screen '^ Postcode 1011 is in Amsterdam\.$'
  wait_screen "$v"' City: +Amsterdam_'
  keys Escape
  wait_exit 255
  ;;
no_env)
  # --no-env: the label cannot show the environment variable, yet curses
  # finds the terminal and a procedure gets the environment in its process.
  start_script "SCRPANEL_SECRET=token $(printf '%q ' "$program" run --no-env --trust-rexx "$data/secret.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
  wait_screen "$v"' Token: \(not_defined\)'
  screen_lacks 'Token: token'
  keys Enter
  wait_screen 'environment returned: token'
  keys F10
  wait_exit 0
  expect_file out "got='token'\n"
  start_script "SCRPANEL_SECRET=token $(printf '%q ' "$program" run "$data/secret.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
  wait_screen "$v"' Token: token'
  keys Escape
  wait_exit 255
  ;;
substitution_budget)
  # Leaves of 256 bytes spend the budget in thousands of references, not
  # millions: quick in a sanitizer build, and a budget counted in references
  # rather than bytes would not stop the growth.
  {
    echo small=fine
    for i in $(seq 1 29); do echo "a$i=%a$((i + 1))%%a$((i + 1))%"; done
    printf 'a30=%s\n' "$(printf 'x%.0s' $(seq 1 256))"
  } >"$work/growing.vars"
  start --vars "$work/growing.vars" "$data/growing.SCR"
  # The texts take thousands of rows: the screen shows those by the field.
  wait_screen "$v"' %a1% +'"$v"
  wait_screen "^References left as written: the panel's texts passed 16 MiB of substitutions\$"
  keys Escape
  wait_exit 255
  ;;
rexx_off)
  start "$data/lookup.SCR"
  wait_screen '^REXX buttons are off: procedures a panel names run only with --allow-rexx'
  keys Tab
  wait_screen "$v"' City: +_+'
  screen_lacks '\[>Look up<\]'
  keys Escape
  wait_exit 255
  expect_file out ""
  ;;
rexx_slow_escape)
  start --var city=Old --trust-rexx "$data/slow.SCR"
  wait_screen 'Slow'
  keys Enter
  wait_screen '^ started$'
  wait_screen '^slow\.rexx is running: Esc stops it, Ctrl-C quits'
  keys Escape
  wait_screen '^slow\.rexx was stopped with Esc; the fields are as they were'
  keys Tab F10
  wait_exit 0
  expect_file out "city='Old'\n"
  expect_file err ""
  ;;
rexx_slow_interrupt)
  # The procedure starts a command that would outlive it; Ctrl-C ends both.
  cp "$data/spawner.rexx" "$work/"
  printf '<panel title="Spawner">\n<button rexx=spawner.rexx>Go</button>\n</panel>\n' >"$work/spawner.SCR"
  start_watched --trust-rexx "$work/spawner.SCR"
  wait_screen 'Spawner'
  keys Enter
  wait_screen '^ [0-9]+$'
  started=$(screen | grep -Eo '^ [0-9]+$' | tr -d ' ')
  kill -0 "$started" || fail "the command the procedure started is not running"
  keys C-c
  wait_exit 130
  expect_terminal_restored
  expect_file out ""
  expect_file err ""
  for _ in $(seq 100); do
    [[ $(ps -o stat= -p "$started" 2>/dev/null) == Z* || -z $(ps -o pid= -p "$started") ]] && break
    sleep 0.05
  done
  [[ -z $(ps -o pid= -p "$started") || $(ps -o stat= -p "$started") == Z* ]] ||
    fail "process $started outlived the program"
  [[ -z $(ps -o pid= --ppid "$(cat "$work/pid")" 2>/dev/null) ]] || fail "a child outlived the program"
  ;;
signals)
  # Each signal that ends a process by default ends the program with 128+N,
  # the terminal restored and nothing written: before any procedure, after
  # one, and while one runs.
  for when in before after during; do
    for signal in HUP INT QUIT TERM USR1 USR2 ALRM PIPE; do
      if [[ $when == during ]]; then
        start_watched --trust-rexx "$data/slow.SCR"
        wait_screen 'Slow'
        keys Enter
        wait_screen '^ started$'
      else
        start_watched --trust-rexx "$data/lookup.SCR"
        wait_screen 'Postcode lookup'
        if [[ $when == after ]]; then
          type_text 12345
          keys Tab Enter
          wait_screen 'lookup\.rexx returned'
        fi
      fi
      kill -s "$signal" "$(cat "$work/pid")"
      wait_exit $((128 + $(kill -l "$signal")))
      expect_terminal_restored
      screen_lacks 'Postcode lookup|Slow'
      expect_file out ""
      expect_file err ""
    done
  done
  # One ignored when the program starts (nohup, trap '' TERM) stays ignored.
  IGNORED=HUP,TERM start_watched "$data/lookup.SCR"
  wait_screen 'Postcode lookup'
  for signal in TERM HUP; do
    kill -s "$signal" "$(cat "$work/pid")" 2>/dev/null || true
    sleep 0.3
    [[ -e $work/status ]] && fail "SIG$signal, ignored when the program started, ended it"
  done
  keys Escape
  wait_exit 255
  expect_terminal_restored
  ;;
fault_signals)
  # A signal that ends the program at once, as a fault of its own does: the
  # terminal is given back whole, not only its modes: the screen the shell
  # had, the cursor, the keypad and no mouse reporting.
  for signal in ABRT SEGV BUS FPE ILL TRAP SYS; do
    rm -f "$work/pid" "$work/stty.before" "$work/stty.after"
    start_script "ulimit -c 0
echo 'before the panel'
stty -g >stty.before
$(printf '%q ' "$program" run "$examples/login.SCR") >out 2>err &
echo \$! >pid
wait \$!
code=\$?
stty -g >stty.after
echo \$code >status.part && mv status.part status"
    wait_screen 'Sign on to'
    wait_mouse 1
    kill -s "$signal" "$(cat "$work/pid")"
    wait_exit $((128 + $(kill -l "$signal")))
    expect_terminal_restored
    wait_screen '^before the panel$'
    screen_lacks 'Sign on to'
    [[ $(tm display-message -p -t run '#{alternate_on} #{mouse_standard_flag} #{mouse_sgr_flag} #{cursor_flag} #{keypad_cursor_flag}') == '0 0 0 1 0' ]] ||
      fail "after SIG$signal the terminal was left in the panel's modes"
    expect_file out ""
  done
  ;;
utf8_typing)
  start "$data/utf8.SCR"
  wait_screen "$v"' Name: +Zoë Ångström_{4} +'"$v"
  wait_screen "$v"' Kanji: +山田太 +'"$v" # without the focus: its beginning
  wait_screen '\[ Fertig ✓ \] '"$v"'$' # as wide as its columns, not its bytes
  keys BSpace
  type_text 'm🙂'
  wait_screen "$v"' Name: +Zoë Ångström🙂_{2} +'"$v"
  keys Home Right Right Delete
  type_text e
  keys End Left BSpace
  wait_screen "$v"' Name: +Zoe Ångströ🙂_{3} +'"$v"
  keys Tab
  wait_screen "$v"' Kanji: +太郎__ +'"$v" # with the focus: around the cursor
  keys BSpace Left
  type_text 'é'
  wait_screen "$v"' Kanji: +é太___ +'"$v" # the view stays where it was
  keys Home
  wait_screen "$v"' Kanji: +山田é_ +'"$v"
  keys Tab
  type_text 'ééééé'
  wait_screen "$v"' Short: +ééééé_{5} +'"$v"
  type_text 'é'
  wait_screen '^Key refused: Short must be at most 5 characters'
  keys Tab
  type_text 'pä𝄞'
  wait_screen "$v"' Secret: +\*\*\*_{7} +'"$v"
  keys Tab
  type_text 'é'
  wait_screen '^Key refused: Letters must be letters only \(ASCII characters only\)'
  type_text 'abc'
  wait_screen "$v"' Letters: +abc_{7} +'"$v"
  keys F10
  wait_exit 0
  expect_file out "name='Zoe Ångströ🙂'\nkanji='山田é太'\nshort='ééééé'\nsecret='pä𝄞'\nletters='abc'\n"
  expect_file err ""
  ;;
utf8_output)
  # A byte that is not UTF-8 is drawn as a replacement mark and kept; --json
  # refuses it unless --json-bytes asks for its escape.
  start --var "$(printf 'name=caf\351')" "$data/utf8.SCR"
  wait_screen "$v"' Name: +caf�_{12} +'"$v"
  keys F10
  wait_exit 0
  expect_file out 'name='"'"'caf\351'"'"'\nkanji='"'"'山田太郎'"'"'\nshort='"''"'\nsecret='"''"'\nletters='"''"'\n'
  start --json --var "$(printf 'name=caf\351')" "$data/utf8.SCR"
  wait_screen 'Names'
  keys F10
  wait_exit 2
  expect_file out ""
  grep -q '^scrpanel run: the value of name is not valid UTF-8 (byte 0xE9 at offset 3)' "$work/err" ||
    fail "the refusal does not name the field"
  start --json-bytes --var name=Zoë "$data/utf8.SCR"
  wait_screen 'Names'
  keys F10
  wait_exit 0
  expect_file out '{"name":"Zo\\u00eb","kanji":"\\u5c71\\u7530\\u592a\\u90ce","short":"","secret":"","letters":""}\n'
  ;;
utf8_marks)
  # A combining mark is put in the cell of the letter before it, so the
  # terminal's columns and the cursor's stay those of the characters.
  acute=$'\xcc\x81'
  start "$data/marks.SCR"
  wait_screen "$v e${acute}té: +e${acute}a_{18} +$v"
  line=$(screen | grep "e${acute}té:")
  bar=${line%%[│x] e${acute}*}
  field=$((${#bar} + 2 + 13)) # the label's column, and the field's col=14
  cursor_at() { # COLUMN: until the terminal's cursor is there
    local until=$((SECONDS + deadline_seconds))
    until [[ $(tm display-message -p -t run '#{cursor_x}') == "$1" ]]; do
      ((SECONDS < until)) || fail "the cursor is at $(tm display-message -p -t run '#{cursor_x}'), not $1"
      sleep 0.05
    done
  }
  cursor_at $((field + 2))
  keys Left Left # between the e and its mark
  cursor_at $((field + 1))
  type_text x # the mark now goes with the x
  wait_screen "$v e${acute}té: +ex${acute}a_{17} +$v"
  cursor_at $((field + 2))
  keys F10
  wait_exit 0
  expect_file out "b='ex\xcc\x81a'\n"
  # --no-env sets the environment aside, but not the locale the terminal is
  # drawn in: the same screen.
  start --no-env "$data/marks.SCR"
  wait_screen "$v e${acute}té: +e${acute}a_{18} +$v"
  keys Escape
  wait_exit 255
  ;;
long_value)
  # A value far longer than its field costs the field's width to draw, at
  # either end of it.
  middle=$(head -c 99992 /dev/zero | tr '\0' x)
  start --var "city=head${middle}tail" "$data/bound_panel.SCR"
  wait_screen 'x+tail_ +'"$v"
  keys Home
  wait_screen "$v"' headx+ +'"$v"
  type_text A
  wait_screen "$v"' Aheadx+ +'"$v"
  keys End BSpace
  wait_screen 'x+tai__ +'"$v"
  keys F10
  wait_exit 0
  expect_file out "city='Ahead${middle}tai'\nzip=''\n"
  ;;
group_buttons)
  start "$examples/network.SCR"
  wait_screen 'Network settings'
  keys Tab Tab Tab Tab
  keys C-u
  wait_screen "$v"' IP address: +_{15} '
  keys F10
  wait_screen '^IP address: is required'
  keys BTab BTab
  wait_screen '\[>Use DHCP<\]'
  keys Enter
  # Disabled fields show no underscores.
  wait_screen "$v"' IP address: +'"$v"' *$'
  wait_screen "$v"' Subnet mask: +255\.255\.255\.0 +'"$v"' *$'
  keys F10
  wait_exit 0
  expect_file out "hostname='workstation'\nnode=''\naddressing='dhcp'\nipaddress=''\nnetmask='255.255.255.0'\ngateway=''\nmtu='1500'\nmac=''\n"
  ;;
eval_in_a_script)
  start_script "eval \"\$($(printf %q "$program") run $(printf %q "$examples/login.SCR"))\"
printf '%s|%s|%s' \"\$userid\" \"\$password\" \"\$account\" >result.part && mv result.part result
echo done >status"
  wait_screen 'Sign on to'
  type_text ann
  keys Tab
  type_text "it's \"\$(touch injected)\" ; \`x\`"
  keys Tab
  type_text 42
  keys F10
  wait_exit done
  expect_file result "ann|it's \"\$(touch injected)\" ; \`x\`|42"
  [[ ! -e $work/injected ]] || fail "a value ran as a command"
  ;;
json_to_descriptor)
  start_script "$(printf '%q ' "$program" run --json --output-fd 3 "$examples/login.SCR") >out 2>err 3>fd3
echo \$? >status.part && mv status.part status"
  wait_screen 'Sign on to'
  type_text ann
  keys Tab
  type_text 'p"w\'
  keys F10
  wait_exit 0
  expect_file fd3 '{"userid":"ann","password":"p\\"w\\\\","account":""}\n'
  expect_file out ""
  expect_file err ""
  ;;
examples_fit)
  for example in address network login; do
    start "$examples/$example.SCR"
    wait_screen "$frame_top"
    wait_screen "$frame_bottom"
    wait_screen '^Tab/Up/Down move  Enter next  F10 done  Esc cancel'
    screen_lacks 'larger than terminal'
    keys Escape
    wait_exit 255
  done
  ;;
resize)
  start --var country=NL "$examples/address.SCR"
  wait_screen 'Change address'
  type_text 'Ann Smith'
  tm resize-window -t run -x 50 -y 16
  wait_screen '^Panel larger than terminal: 17 columns cut$'
  tm resize-window -t run -x 78 -y 12
  wait_screen '^Panel larger than terminal \(needs 67x14, has 78x12\): 2 rows cut$'
  tm resize-window -t run -x 80 -y 24
  wait_screen '^Tab/Up/Down move'
  wait_screen "$v"' Name: +Ann Smith_'
  screen_lacks 'larger than terminal'
  keys Escape
  wait_exit 255
  ;;
size_of_the_terminal)
  # LINES and COLUMNS exported by a script say nothing of the terminal the
  # panel is drawn on: its own size counts, and each new one.
  start_script "export LINES=40 COLUMNS=120
$(printf '%q ' "$program" run "$examples/address.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
  wait_screen "$frame_top"
  wait_screen "$frame_bottom"
  [[ $(screen | sed -n 24p) == 'Tab/Up/Down move  Enter next  F10 done  Esc cancel  Ctrl-U clear' ]] ||
    fail "the key help is not on the last row of 24"
  tm resize-window -t run -x 60 -y 20
  wait_screen '^Panel larger than terminal: 7 columns cut$'
  keys Escape
  wait_exit 255
  ;;
too_large)
  start "$data/big.SCR"
  wait_screen '^Panel larger than terminal \(needs 115x35, has 80x24\): 35 columns and 11 rows cut'
  wait_screen "$v"' First row'
  screen_lacks 'Last row'
  keys Tab
  wait_screen 'Last row' # scrolled to the field with the focus
  screen_lacks 'First row'
  keys Escape
  wait_exit 255
  ;;
narrow_terminal)
  # A panel without `width`: its texts wrap within the screen, and again
  # when the screen changes.
  start --var system=alpha --var USER=ann "$examples/login.SCR"
  wait_screen "$v"' Welcome, .*password\. +'"$v"
  tm resize-window -t run -x 40 -y 24
  wait_screen "^ *$v"' ID and password\. +'"$v"
  screen_lacks 'cut'
  type_text ann
  tm resize-window -t run -x 80 -y 24
  wait_screen "$v"' Welcome, .*password\. +'"$v"
  wait_screen "$v"' ann_____ '
  keys Escape
  wait_exit 255
  ;;
stopped_and_continued)
  # Ctrl-Z under an interactive shell's job control: the terminal is given
  # back as it was, and fg brings the panel back with what was typed. The
  # values go through a pipe, whose reader stops with the program, so that
  # the shell sees the whole job stopped.
  printf '<panel>\n<text>Name:</text>\n<entry name=n>\n</panel>\n' >"$work/one.SCR"
  tm kill-session -t run >/dev/null 2>&1 || true
  tm new-session -d -s run -x 80 -y 24 \
    "cd $(printf %q "$work") && PS1='prompt\$ ' exec bash --norc --noprofile -i"
  keys "stty -g >stty.before; $(printf '%q ' "$program" run one.SCR) 2>err | cat >out" Enter
  wait_screen '^Tab/Up/Down move'
  wait_mouse 1
  type_text 'ab'
  keys C-z
  wait_screen 'Stopped'
  wait_mouse 0 # the shell gets no mouse reports
  keys 'stty -g >stty.part && mv stty.part stty.after' Enter
  wait_file stty.after
  cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal was left changed while stopped"
  keys fg Enter
  wait_screen '^Tab/Up/Down move'
  wait_screen "$v"' ab_+ '
  wait_mouse 1
  # Stopped from elsewhere, as the terminal stops a job: the same.
  job=$(ps -o pgid= -p "$(pgrep -P "$(tm display-message -p -t run '#{pane_pid}')" scrpanel)")
  kill -TSTP -- "-${job// /}"
  wait_screen 'Stopped'
  wait_mouse 0
  keys fg Enter
  wait_screen "$v"' ab_+ '
  wait_mouse 1
  type_text 'c'
  keys F10
  wait_file out
  keys 'echo $? >status.part && mv status.part status' Enter
  wait_exit 0
  expect_file out "n='abc'\n"
  ;;
without_job_control)
  # Run by a script that the terminal runs, with no shell that could
  # continue it: Ctrl-Z stops nothing, and the panel goes on.
  start "$data/message.SCR"
  wait_screen 'The backup has finished'
  keys C-z
  keys Enter
  wait_exit 0
  expect_file out ""
  ;;
no_usable_terminal)
  for setting in TERM=unknown-terminal TERM=dumb TERM=; do
    start_script "env $setting $(printf '%q ' "$program" run "$examples/login.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
    wait_exit 2
    expect_file out ""
    grep -Eq '^scrpanel run: (the terminal type .* (is not known here|cannot place the cursor)|TERM is not set, so the terminal cannot be driven)$' "$work/err" ||
      fail "standard error does not say why ($setting)"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "more than one line on standard error ($setting)"
  done
  ;;
no_alternate_screen)
  # A terminal without an alternate screen (a console, a VT100) cannot get
  # back what it showed before; the panel does not stay behind for the
  # shell's next lines to land in.
  for type in vt100 linux; do
    start_script "env TERM=$type $(printf '%q ' "$program" run "$examples/login.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
    wait_screen 'Sign on'
    keys Escape
    wait_exit 255
    screen_lacks 'Sign on|Esc cancel'
  done
  ;;
keys_the_entry_does_not_name)
  # An emulator that calls itself a VT100 sends Home and End as Esc O H and
  # Esc O F, and modified keys as Esc [ 1 ; 5 C, which that entry does not
  # name: they mean nothing, and none of their letters is typed.
  start_script "env TERM=vt100 $(printf '%q ' "$program" run "$examples/login.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
  wait_screen 'Sign on'
  type_text ab
  tm send-keys -t run -l $'\eOH\eOF\eO5P\e[1;5C'
  type_text c
  wait_screen "$v"' abc_____ '
  keys Escape
  wait_exit 255
  ;;
*)
  if ! declare -F "case_$case_name" >/dev/null; then
    echo "terminal_case.sh: no case named $case_name"
    exit 2
  fi
  "case_$case_name"
  ;;
esac
echo "ok: $case_name"
