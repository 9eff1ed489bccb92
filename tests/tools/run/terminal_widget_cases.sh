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
