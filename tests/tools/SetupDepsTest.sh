#!/usr/bin/env bash
# The package check of tools/setup-deps.sh with the package tools replaced
# by recorders: with everything installed it asks dpkg once and installs
# nothing; with one package missing it installs exactly that one.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
log="$work/log"

# dpkg-query reports every package asked for as installed, except those
# named in $MISSING.
cat > "$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "dpkg-query" >> "$LOG"
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  [[ " $MISSING " == *" $a "* ]] && continue
  echo "$a installed"
done
FAKE
cat > "$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >> "$LOG"
FAKE
cat > "$work/bin/locale" <<'FAKE'
#!/usr/bin/env bash
echo "de_DE.utf8"
FAKE
cat > "$work/bin/id" <<'FAKE'
#!/usr/bin/env bash
echo 0
FAKE
chmod +x "$work/bin/"*

run() {
  : > "$log"
  LOG="$log" MISSING="$1" PATH="$work/bin:$PATH" bash "$script" > /dev/null
}

run ""
if [[ "$(cat "$log")" != "dpkg-query" ]]; then
  echo "all installed: expected one dpkg-query and nothing else, got:"; cat "$log"; exit 1
fi

run "xdotool"
if [[ "$(grep -c '^dpkg-query' "$log")" != 1 ]] || ! grep -q 'apt-get install .* xdotool$' "$log" ||
   grep 'apt-get install' "$log" | grep -q 'cmake'; then
  echo "xdotool missing: expected one query and an install of xdotool alone, got:"; cat "$log"; exit 1
fi
echo "ok"
