#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cases of `scrpanel preview`, each run with an empty environment in a UTF-8
# locale, so that no variable of the caller's shows in a picture.
#   preview_case.sh PROGRAM SOURCE_DIR golden NAME [OPTIONS...]
#       the text picture of examples/NAME.SCR (with the variables of
#       tests/data/tools/preview/NAME.vars when there is one) must equal
#       tests/data/tools/preview/NAME[.SUFFIX].txt byte for byte; SUFFIX is
#       $PREVIEW_SUFFIX. SCRPANEL_UPDATE_GOLDEN=1 writes the file instead.
#   preview_case.sh PROGRAM SOURCE_DIR html NAME
#       the HTML picture of examples/NAME.SCR, shown by headless chromium:
#       the screenshot holds a dark screen of exactly 80x24 cells of 10x20
#       pixels, and the screen is not blank.
#   preview_case.sh PROGRAM SOURCE_DIR judged NAME REGEX...
#       preview refuses tests/data/tools/preview/NAME.SCR (NAME "many": a
#       panel of more elements than run routes, made here) with status 2
#       and no picture, and says of it what run --batch --json says, with
#       its own name: one line for each REGEX, matched in turn. The file is
#       named NAME.SCR, from its folder.
set -euo pipefail
program=$1
source_dir=$2
mode=$3
name=$4
shift 4
data=$source_dir/tests/data/tools/preview
panel=$source_dir/examples/$name.SCR
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

vars=()
[[ -e $data/$name.vars ]] && vars=(--vars "$data/$name.vars")
preview() { env -i LC_ALL=C.UTF-8 "$program" preview "${vars[@]}" "$@"; }

case $mode in
golden)
  golden=$data/$name${PREVIEW_SUFFIX:+.$PREVIEW_SUFFIX}.txt
  preview "$@" "$panel" >"$work/picture"
  if [[ ${SCRPANEL_UPDATE_GOLDEN:-} == 1 ]]; then
    cp "$work/picture" "$golden"
    exit 0
  fi
  if ! cmp -s "$golden" "$work/picture"; then
    echo "the picture differs from $golden:"
    diff "$golden" "$work/picture" || true
    exit 1
  fi
  ;;
html)
  # Skipped (77) where there is no browser to show the picture.
  command -v chromium >/dev/null || { echo "chromium is not installed (Debian: apt-get install chromium)"; exit 77; }
  command -v python3 >/dev/null || { echo "python3 is not installed"; exit 1; }
  preview --format html "$panel" >"$work/picture.html"
  grep -q '<span class="c k[0-9]* field' "$work/picture.html" || { echo "no field is marked"; exit 1; }
  # The page needs nothing from outside: no link, script or image.
  if grep -Eq '<(link|script|img)|src=|href=' "$work/picture.html"; then
    echo "the page loads something from outside"
    exit 1
  fi
  HOME=$work timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --user-data-dir="$work/profile" --window-size=1000,600 \
    --screenshot="$work/shot.png" "file://$work/picture.html" >"$work/chromium.log" 2>&1 ||
    { cat "$work/chromium.log"; exit 1; }
  python3 - "$work/shot.png" <<'PYTHON'
import struct, sys, zlib

data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
at, chunks = 8, {}
width = height = 0
idat = b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour in (2, 6), f"unexpected PNG format {depth}/{colour}"
        channels = 3 if colour == 2 else 4
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
raw = zlib.decompress(idat)
stride = width * channels
rows, previous = [], bytearray(stride)
at = 0
for _ in range(height):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for i in range(stride):
        left = line[i - channels] if i >= channels else 0
        up, corner = previous[i], previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    rows.append(bytes(line))
    previous = line

def pixel(x, y):
    return rows[y][x * channels:x * channels + 3]

assert (width, height) == (1000, 600), f"screenshot is {width}x{height}"
# The page is white; the screen is the dark box at its top left.
dark = lambda p: max(p) < 0x40
right = max(x for x in range(width) if dark(pixel(x, 0)) or dark(pixel(x, 5)))
bottom = max(y for y in range(height) if dark(pixel(0, y)))
assert (right + 1, bottom + 1) == (800, 480), f"the screen is {right + 1}x{bottom + 1}, not 800x480"
colours = {pixel(x, y) for y in range(0, 480, 2) for x in range(0, 800, 2)}
lit = sum(1 for y in range(0, 480, 2) for x in range(0, 800, 2) if not dark(pixel(x, y)))
assert len(colours) > 8 and lit > 2000, f"the screen looks blank: {len(colours)} colours, {lit} lit"
print(f"screen 800x480, {len(colours)} colours, {lit} lit samples")
PYTHON
  ;;
judged)
  if [[ $name == many ]]; then
    # The panel opens at 2:3, where lint tells that it holds too many.
    awk 'BEGIN { print ".* many"; print "  <panel>"; for (i = 0; i < 140000; i++) print "<entry>"
                 print "</panel>" }' >"$work/many.SCR"
    cd "$work"
  else
    cd "$data"
  fi
  status=0 run_status=0 failed=0
  preview "$name.SCR" >"$work/picture" 2>"$work/preview.err" </dev/null || status=$?
  env -i LC_ALL=C.UTF-8 "$program" run --batch --json "$name.SCR" >/dev/null 2>"$work/run.err" \
    </dev/null || run_status=$?
  [[ $status == 2 && $run_status == 2 ]] ||
    { echo "status $status, run's $run_status: both should be 2"; failed=1; }
  [[ -s $work/picture ]] && { echo "a picture was written"; failed=1; }
  sed 's/^scrpanel run: /scrpanel preview: /' "$work/run.err" | diff - "$work/preview.err" ||
    { echo "preview's errors (>) differ from run's (<)"; failed=1; }
  mapfile -t said <"$work/preview.err"
  ((${#said[@]} == $#)) || { echo "${#said[@]} lines, expected $#"; failed=1; }
  for ((i = 0; i < $# && i < ${#said[@]}; i++)); do
    pattern=${*:i+1:1}
    grep -Eq -- "$pattern" <<<"${said[i]}" || { echo "line $((i + 1)) does not match /$pattern/"; failed=1; }
  done
  ((failed == 0)) || { echo "--- preview said:"; cat "$work/preview.err"; exit 1; }
  ;;
*)
  echo "preview_case.sh: unknown mode '$mode'" >&2
  exit 2
  ;;
esac
