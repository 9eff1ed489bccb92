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
