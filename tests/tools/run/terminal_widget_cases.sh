# SPDX-License-Identifier: MIT
# Terminal sessions of the element kinds beyond entries and buttons: lists,
# checklists, checkboxes. terminal_case.sh sources this file; each case is a
# function case_NAME that uses its helpers (start, keys, wait_screen, ...).

case_list_and_checklist() {
  start "$data/choices.SCR"
  wait_screen 'Choices'
  wait_screen "$v"' \(\*\) Banana '
  keys Down
  wait_screen "$v"' \(\*\) Cherry '
  type_text a # jumps to the next label starting with it, and chooses it
  wait_screen "$v"' \(\*\) Apple '
  screen_lacks '\(\*\) Cherry'
  keys Tab
  wait_screen "$v"' \[x\] Nuts +↓ '
  type_text ' '
  wait_screen "$v"' \[ \] Nuts '
  keys F10
  wait_screen '^tops: must have 1 to 2 items chosen, not 0'
  keys Down
  wait_screen "$v"' \[ \] Sauce '
  wait_screen "$v"' \[ \] Nuts +↑ '
  type_text ' '
  wait_screen "$v"' \[x\] Sauce '
  keys Tab
  type_text ' ' # the gift checkbox
  wait_screen "$v"' \[x\] Gift wrap '
  keys Tab Enter # Enter toggles a checkbox too
  wait_screen "$v"' \[ \] Express '
  keys F10
  wait_exit 0
  expect_file out "fruit='a'\ntops='z'\ngift='yes'\nfast=''\n"
  expect_file err ""
}

# A checklist's values in a script: one a line, so that read takes them.
case_checklist_in_a_script() {
  start_script "eval \"\$($(printf '%q ' "$program" run --var tops=x "$data/choices.SCR"))\"
printf '%s\n' \"\$tops\" | while read -r v; do printf '<%s>' \"\$v\"; done >result.part
mv result.part result
echo done >status"
  wait_screen 'Choices'
  keys Tab Down
  type_text ' '
  keys F10
  wait_exit done
  expect_file result "<x><y>"
}

# help= on the status line, F1 in a box; focus and --focus; --title.
case_help_focus_and_title() {
  start --title 'Backup tool 2.1' "$examples/settings.SCR"
  wait_screen '^Backup tool 2\.1$'
  # The text keeps the line breaks of the file and wraps nowhere else.
  wait_screen "$v"' These settings apply to every backup from now on\. +'"$v"
  wait_screen "$v"' to leave them as they were\. +'"$v"
  wait_screen '^Compressed backups take about half the space'
  wait_screen 'F1 help$'
  keys Tab
  wait_screen '^After each backup every file is read back'
  keys F1
  wait_screen '[┌l][─q] Help [─q]'
  wait_screen "$v"' .*finds a failing disk early\. +'"$v"
  wait_screen 'Any key closes this\.'
  type_text ' ' # closes the box and does nothing else
  wait_screen "$v"' \[ \] Verify each backup '
  screen_lacks 'Any key closes this'
  type_text ' '
  wait_screen "$v"' \[x\] Verify each backup '
  keys F10
  wait_exit 0
  expect_file out "compress='yes'\nverify='always'\nnotify=''\nkeep='7'\n"
  # A help longer than the screen is cut with "...", inside its frame.
  words=$(for i in $(seq 600); do printf 'word%d ' "$i"; done)
  printf '<panel title=H>\n<entry name=a width=5 help="%s">x</entry>\n</panel>\n' "$words" \
    >"$work/long_help.SCR"
  start "$work/long_help.SCR"
  wait_screen 'F1 help$'
  keys F1
  wait_screen "$v"' .*word[0-9]+ \.\.\. +'"$v"
  wait_screen "$v"' Any key closes this\. +'"$v"
  wait_screen '[└m][─q]+[┘j]'
  type_text ' '
  screen_lacks 'Any key closes this'
  keys Escape
  wait_exit 255
  start --focus notify "$examples/settings.SCR"
  wait_screen '^Sends a message to the desktop'
  keys Escape
  wait_exit 255
  start --focus nosuchfield "$examples/settings.SCR"
  wait_exit 2
  expect_file err "scrpanel run: --focus: the panel has no enabled field named 'nosuchfield'\n"
}

# A menu: Down chooses, F10 takes the choice.
case_menu() {
  start "$examples/menu.SCR"
  wait_screen "$v"' \(\*\) Back up the home folders'
  keys Down Down
  wait_screen "$v"' \(\*\) Clean up old backups'
  keys F10
  wait_exit 0
  expect_file out "action='clean'\n"
}

# Real SGR mouse reports, as a terminal sends them: ESC [ < BUTTON ; COLUMN ;
# ROW M on a press and m on a release, columns and rows from 1.
click() { # COLUMN ROW: a press and a release of the first button
  tm send-keys -t run -l $'\e[<0;'"$1;$2M"
  tm send-keys -t run -l $'\e[<0;'"$1;$2m"
}
wheel_down() { tm send-keys -t run -l $'\e[<65;'"$1;$2M"; }

case_mouse() {
  start "$data/choices.SCR"
  wait_screen 'Choices'
  [[ $(tm display-message -p -t run '#{mouse_sgr_flag}#{mouse_standard_flag}') == 11 ]] ||
    fail "the mouse reporting is not on in the SGR form"
  # The panel is centred: its frame's left edge is at column 31, its first
  # cell at column 33; the rows count from the frame's top at row 1.
  click 36 5 # Cherry
  wait_screen "$v"' \(\*\) Cherry '
  screen_lacks '\(\*\) Banana'
  wheel_down 36 7 # the checklist scrolls to Sauce
  wait_screen "$v"' \[ \] Sauce '
  click 36 8 # and a click on Sauce toggles it
  wait_screen "$v"' \[x\] Sauce '
  click 36 10 # the Express checkbox
  wait_screen "$v"' \[ \] Express '
  click 34 12 # OK
  wait_exit 0
  expect_file out "fruit='Cherry'\ntops='y\nz'\ngift=''\nfast=''\n"
  [[ $(tm display-message -p -t run '#{mouse_sgr_flag}#{mouse_standard_flag}') == 00 ]] ||
    fail "the mouse reporting is still on after the session"

  # A click in a field puts the cursor at the clicked character.
  start "$examples/settings.SCR"
  wait_screen 'Keep the last 7__ backups'
  local line column
  line=$(screen | grep -n 'Keep the last' | cut -d: -f1)
  column=$(screen | grep 'Keep the last' | sed 's/Keep the last.*//' | wc -m)
  click $((column + 14)) "$line" # on the 7
  type_text 1
  wait_screen 'Keep the last 17_ backups'
  click $((column + 2)) $((line + 1)) # Save
  wait_exit 0
  expect_file out "compress='yes'\nverify=''\nnotify=''\nkeep='17'\n"

  start --no-mouse "$data/choices.SCR"
  wait_screen 'Choices'
  [[ $(tm display-message -p -t run '#{mouse_sgr_flag}#{mouse_standard_flag}') == 00 ]] ||
    fail "--no-mouse turned the mouse reporting on"
  keys Escape
  wait_exit 255
}

# A click that ends the session leaves nothing in the terminal's input: its
# release, which a quick click or a tap sends at once, is not read by the
# script's next read (nor echoed by the shell).
case_click_that_ends_the_session() {
  printf '<panel title=Question>\n<text>Go on?</text>\n<button action=ok>Yes</button>\n<button col=10 action=cancel>No</button>\n</panel>\n' \
    >"$work/ask.SCR"
  start_script "$(printf '%q ' "$program" run "$work/ask.SCR") >out 2>err
code=\$?
IFS= read -r -t 1 -n 40 rest
printf '%s' \"\$rest\" >result
echo \$code >status.part && mv status.part status"
  wait_screen 'Go on\?'
  local line column
  line=$(screen | grep -n '\[ No \]' | cut -d: -f1)
  column=$(screen | grep '\[ No \]' | sed 's/\[ No \].*//' | wc -m)
  click $((column + 2)) "$line"
  wait_exit 1
  expect_file result ""
}

# --timeout: an idle session ends with 124; each key restarts the count.
case_timeout() {
  start --timeout 2 "$examples/login.SCR"
  wait_screen 'Sign on to'
  local started=$SECONDS
  sleep 1.2
  type_text a
  sleep 1.2
  type_text b # 2.4 seconds after the start: the keys kept it alive
  wait_screen "$v"' ab_'
  wait_exit 124
  ((SECONDS - started >= 3)) || fail "the session ended before 2 idle seconds"
  expect_file out ""
  expect_file err ""
  # A procedure that runs longer than the timeout: the user waits for it,
  # and the count starts again once the panel has its keys again.
  cat >"$work/busy.rexx" <<'REXX'
say 'working'
call time 'R'
do while time('E') < 2.5
  nop
end
return 'found'
REXX
  printf '<panel title=Busy>\n<button rexx=busy.rexx sets=result>Look up</button>\n<entry name=result>\n</panel>\n' >"$work/busy.SCR"
  start --allow-rexx --timeout 1 "$work/busy.SCR"
  wait_screen 'Busy'
  keys Enter
  wait_screen '^ working$'
  wait_screen '^ busy\.rexx returned: found'
  wait_exit 124
  expect_file out ""
}

# The colour theme, seen through capture-pane -e, which keeps the SGR
# sequences: frame, fields and warnings in colours, NO_COLOR and --no-color
# without any, and SCRPANEL_COLORS overriding a pair.
colour_screen() { tm capture-pane -e -p -t run; }
# start_env SETTINGS ARGUMENTS: `env SETTINGS scrpanel run ARGUMENTS`.
start_env() {
  local settings=$1
  shift
  start_script "env $settings $(printf '%q ' "$program" run "$@") >out 2>err
echo \$? >status.part && mv status.part status"
}
esc=$'\e'

case_colours() {
  start_env "-u NO_COLOR -u SCRPANEL_COLORS" "$examples/login.SCR"
  wait_screen 'Sign on to'
  colour_screen | grep -q "${esc}\[36m[│x]" || fail "the frame is not in cyan"
  colour_screen | grep -q "${esc}\[1m${esc}\[33m Sign on to" || fail "the title is not bold yellow"
  colour_screen | grep -q "${esc}\[1m${esc}\[30m${esc}\[43m________${esc}" ||
    fail "the focused field is not black on yellow"
  colour_screen | grep -q "${esc}\[30m${esc}\[46m________________${esc}" ||
    fail "an unfocused field is not black on cyan"
  type_text '!'
  wait_screen '^Key refused'
  colour_screen | grep -q "^${esc}\[1m${esc}\[31mKey refused" || fail "a refused key is not in red"
  keys Escape
  wait_exit 255

  local setting
  for setting in "NO_COLOR=1" "NO_COLOR=" "-u NO_COLOR --no-color"; do
    if [[ $setting == *--no-color ]]; then
      start_env "-u NO_COLOR" --no-color "$examples/login.SCR"
    else
      start_env "$setting" "$examples/login.SCR"
    fi
    wait_screen 'Sign on to'
    type_text '!'
    wait_screen '^Key refused'
    if colour_screen | grep -q "${esc}\[[34][0-7]m"; then
      fail "colours with $setting"
    fi
    # Monochrome as before: the focused field bold, fields drawn with '_'.
    colour_screen | grep -q "${esc}\[1m________" || fail "no bold focused field with $setting"
    wait_screen "$v"' ________________ '
    keys Escape
    wait_exit 255
  done

  # A terminal without colours gets the monochrome look.
  start_env "-u NO_COLOR TERM=vt220" "$examples/login.SCR"
  wait_screen 'Sign on to'
  if colour_screen | grep -q "${esc}\[[34][0-7]m"; then
    fail "colours on a terminal without them"
  fi
  keys Escape
  wait_exit 255

  start_env "-u NO_COLOR SCRPANEL_COLORS=field=white,red:frame=green" "$examples/login.SCR"
  wait_screen 'Sign on to'
  colour_screen | grep -q "${esc}\[37m${esc}\[41m________________${esc}" ||
    fail "SCRPANEL_COLORS did not make the fields white on red"
  colour_screen | grep -q "${esc}\[32m[│x]" || fail "SCRPANEL_COLORS did not make the frame green"
  keys Escape
  wait_exit 255

  # The screen's colours are those of the blank cells and of what has no
  # colour of its own, the frame with a foreground alone included: no cell
  # keeps the terminal's own background (capture-pane tells only changes).
  start_env "-u NO_COLOR SCRPANEL_COLORS=screen=white,blue" "$examples/login.SCR"
  wait_screen 'Sign on to'
  colour_screen | head -1 | grep -q "${esc}\[44m" || fail "the screen is not blue"
  if colour_screen | grep -q "${esc}\[49m"; then
    fail "a cell is on the terminal's own background"
  fi
  keys Escape
  wait_exit 255

  # A pair not understood is told on the status line; the others apply.
  start_env "-u NO_COLOR SCRPANEL_COLORS=fields=black:frame=green" "$examples/login.SCR"
  wait_screen "^SCRPANEL_COLORS: 'fields=black' is not PART=FOREGROUND"
  colour_screen | grep -q "${esc}\[32m[│x]" || fail "the pair understood was not applied"
  type_text ann
  keys Escape
  wait_exit 255
  expect_file err ""
}

# `run -`: the panel from a here-document, the keys from the terminal, and a
# procedure name taken against the current folder.
case_here_document() {
  cp "$data/lookup.rexx" "$work/"
  start_script "eval \"\$($(printf %q "$program") run --trust-rexx - <<'PANEL'
<panel title=\"From a here-document\">
<text>Postcode:</text>
<entry name=postcode col=12 width=6 type=integer required>
<button col=20 rexx=lookup.rexx args=\"%postcode% %city% %region% %greeting%\" sets=\"city region\">Look up</button>
<entry name=city row=2 col=12 width=20>
</panel>
PANEL
)\"
printf '%s|%s' \"\$postcode\" \"\$city\" >result.part && mv result.part result
echo done >status"
  wait_screen 'From a here-document'
  type_text 12345
  keys Tab Enter
  wait_screen "$v"' +Springfield_'
  keys F10
  wait_exit done
  expect_file result "12345|Springfield"
}

# A list without height takes the rows the terminal holds, and again after
# the terminal grows or shrinks.
case_long_list() {
  start "$data/long_list.SCR"
  wait_screen 'Thirty'
  wait_screen "$v"' \( \) Item 20 +↓ '"$v"
  screen_lacks 'Item 21'
  keys End
  wait_screen "$v"' \(\*\) Item 30 +'"$v"
  wait_screen "$v"' \( \) Item 11 +↑ '"$v"
  screen_lacks 'larger than terminal'
  tm resize-window -t run -x 80 -y 40
  wait_screen "$v"' \( \) Item 01 +'"$v"
  wait_screen "$v"' \(\*\) Item 30 +'"$v"
  screen_lacks '[↑↓]'
  tm resize-window -t run -x 80 -y 10
  wait_screen "$v"' \(\*\) Item 30 +'"$v"
  wait_screen "$v"' \( \) Item 25 +↑ '"$v"
  screen_lacks 'Item 24|larger than terminal'
  keys F10
  wait_exit 0
  expect_file out "pick='30'\n"
}

# A click on terminal types whose entry names a mouse key (xterm's
# "Esc [ <") and in the older form of a terminal without the SGR one
# (Esc [ M and three bytes of 32 + button, column and row; a release is
# button 3) does what a click does, and nothing of the report is typed.
x10_click() { # COLUMN ROW
  local press release
  printf -v press '\\e[M\\x%02x\\x%02x\\x%02x' 32 $((32 + $1)) $((32 + $2))
  printf -v release '\\e[M\\x%02x\\x%02x\\x%02x' 35 $((32 + $1)) $((32 + $2))
  tm send-keys -t run -l "$(printf "$press")"
  tm send-keys -t run -l "$(printf "$release")"
}

case_mouse_on_other_terminal_types() {
  local type form line column
  for type in xterm-256color xterm screen; do
    for form in click x10_click; do
      start_script "env TERM=$type $(printf '%q ' "$program" run "$examples/settings.SCR") >out 2>err
echo \$? >status.part && mv status.part status"
      wait_screen 'Keep the last 7__ backups'
      line=$(screen | grep -n 'Keep the last' | cut -d: -f1)
      column=$(screen | grep 'Keep the last' | sed 's/Keep the last.*//' | wc -m)
      $form $((column + 14)) "$line" # on the 7
      type_text 1
      wait_screen 'Keep the last 17_ backups'
      $form $((column + 2)) $((line + 1)) # Save
      wait_exit 0
      expect_file out "compress='yes'\nverify=''\nnotify=''\nkeep='17'\n"
    done
  done
}
