#!/usr/bin/env bash
# The measure console_bench compares with: xterm (80 x 25, DejaVu Sans Mono 10 points) under Xvfb
# showing the same 1,000 screens as the console's scroll benchmark, a framed 78 x 21 window whose
# rows scroll up one by one under a new last row, with jump scrolling off so that xterm draws every
# screen. Prints milliseconds per scroll, the fastest of REPEATS runs (5 unless given). Needs xterm
# and xvfb (scripts/install_deps.sh --peers).
set -euo pipefail
repeats=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The screens: the frame once, then per scroll a line feed at the bottom of the scroll region
# (rows 3..23) and the new row between the frame's columns.
python3 - "$work/screens" <<'EOF'
import sys
out = ['\x1b[2J\x1b[H\x1b[44;37;1m']
out.append('\x1b[2;1H\u2554' + '\u2550' * 78 + '\u2557')
for row in range(3, 24):
    out.append('\x1b[%d;1H\u2551' % row + ' ' * 78 + '\u2551')
out.append('\x1b[24;1H\u255a' + '\u2550' * 78 + '\u255d')
out.append('\x1b[3;23r')
for n in range(1, 1001):
    text = '%d: ' % n
    while len(text) < 78:
        text += chr(ord('a') + (n + len(text)) % 26)
    out.append('\x1b[23;1H\n\x1b[23;1H\u2551' + text + '\u2551')
out.append('\x1b[r')
open(sys.argv[1], 'w', encoding='utf-8').write(''.join(out))
EOF

# Timed inside the terminal: from before the screens go out until xterm answers the cursor-position
# request that follows them, which it does only once it has taken everything before it.
cat > "$work/show" <<EOF
#!/usr/bin/env bash
stty raw -echo
start=\$(date +%s%N)
cat "$work/screens"
printf '\033[6n'
IFS= read -r -d R _
end=\$(date +%s%N)
echo \$(((end - start) / 1000)) > "$work/took"
EOF
chmod +x "$work/show"

best=""
for _ in $(seq "$repeats"); do
  rm -f "$work/took"
  xvfb-run -a -s "-screen 0 1024x768x24" xterm +j -u8 -geometry 80x25 -fa "DejaVu Sans Mono" -fs 10 \
    -e "$work/show" >/dev/null 2>&1
  t=$(cat "$work/took")
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
awk -v us="$best" 'BEGIN { printf "xterm under Xvfb: %.3f ms per scroll (1,000 scrolls of a 78 x 21 window)\n", us / 1000 / 1000 }'
