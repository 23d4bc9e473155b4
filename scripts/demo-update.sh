#!/usr/bin/env bash
# Shows the install helper finishing an update, in a demo product folder built
# under a temporary directory. Uses the helper's test build, which keeps the
# machine's fixed folders (/tmp/kavro, /Users/..., the user's home) inside the
# demo tree, so nothing outside it changes.
#
#   scripts/demo-update.sh <build dir>
set -euo pipefail

build=$(cd "${1:?usage: demo-update.sh <build dir>}" && pwd)
helper_build="$build/install/installhelper_test_build"
[ -x "$helper_build" ] || { echo "demo: $helper_build not built" >&2; exit 1; }

demo=$(mktemp -d "${TMPDIR:-/tmp}/installhelper-demo.XXXXXX")
product="$demo/product"
root="$demo/root"  # where the test build looks for the fixed folders
events="$demo/events"
started_pids=()
cleanup() {
  for pid in "${started_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT

now() { date +%s.%N; }
log_event() { printf '%s %s\n' "$(now)" "$1" >>"$events"; }
mode_of() { stat -c '%a' "$1"; }

# A bundle whose executable is a copy of sleep(1): a real process whose
# executable path lies inside the bundle, as the census expects.
make_bundle() {  # folder name identifier
  local bundle="$1/$2.app"
  mkdir -p "$bundle/Contents/MacOS"
  cp "$(command -v sleep)" "$bundle/Contents/MacOS/$2"
  cat >"$bundle/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>$3</string>
</dict></plist>
PLIST
}

# --- the product folder ------------------------------------------------------
mkdir -p "$product"
cp "$helper_build" "$product/installhelper"
make_bundle "$product" Writer com.kavro.writer
make_bundle "$product" Painter com.kavro.painter
make_bundle "$product" vedarudo com.kavro.vedarudo
mv "$product/vedarudo.app/Contents/MacOS/vedarudo" "$product/vedarudo.app/Contents/MacOS/vedarudo-agent"
# The stand-in system component: its install step runs in the background,
# creates the install marker after half a second and ends a second later.
cat >"$product/vedarudo.app/Contents/MacOS/vedarudo" <<SCRIPT
#!/bin/sh
here=\$(dirname "\$0")
printf '%s %s\n' "\$(date +%s.%N)" "system component started with \"\$*\"" >>"$events"
(
  "\$here/vedarudo-agent" 0.5
  : >"$product/.install-complete"
  printf '%s %s\n' "\$(date +%s.%N)" "system component created .install-complete" >>"$events"
  "\$here/vedarudo-agent" 1
  printf '%s %s\n' "\$(date +%s.%N)" "system component exited" >>"$events"
) >/dev/null 2>&1 &
SCRIPT
chmod 755 "$product/vedarudo.app/Contents/MacOS/vedarudo"

printf 'old readme\n' >"$product/readme.txt"
printf 'obsolete data\n' >"$product/obsolete.dat"

# --- the update tree ---------------------------------------------------------
mkdir -p "$product/update/plugins" "$product/update/bin"
printf 'new readme\n' >"$product/update/readme.txt"
printf 'spelling data\n' >"$product/update/plugins/spell.dat"
printf '#!/bin/sh\necho converting\n' >"$product/update/bin/convert"
chmod 644 "$product/update/bin/convert"
: >"$product/update/obsolete.dat"

# --- the machine's folders, inside the demo tree -----------------------------
home=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir -p "$root$home" "$root/tmp/kavro" "$root/Users/Shared/kavro"
chmod 700 "$root/tmp/kavro" "$root/Users/Shared/kavro"
prefs_user=""
if [ "$(id -u)" -eq 0 ] && getent passwd nobody >/dev/null; then
  prefs_user=nobody
  mkdir -p "$root/Users/nobody/Library/Preferences/kavro"
fi

# --- running applications ----------------------------------------------------
start_app() {  # name seconds: runs until it quits by itself, logging when
  ( "$product/$1.app/Contents/MacOS/$1" "$2"; log_event "$1.app quit by itself" ) &
  started_pids+=($!)
}
start_app Writer 1
start_app Painter 2
"$product/vedarudo.app/Contents/MacOS/vedarudo-agent" 600 &
old_component=$!
started_pids+=("$old_component")
disown "$old_component"  # the helper kills it: no job report from this shell
sleep 0.2  # let them start

echo "Demo product folder: $product"
echo "Running before the update: Writer.app (quits after 1 s), Painter.app (quits after 2 s),"
echo "  and an old system component, vedarudo-agent (pid $old_component)."
echo "Update folder: readme.txt (replaces), plugins/spell.dat (new folder), bin/convert (a script,"
echo "  mode 644), obsolete.dat (empty: deletes the product's obsolete.dat)."
echo
echo "Running $product/installhelper (update mode, wait mode: user.reg is the user's own) ..."
start=$(now)
log_event "helper started"
set +e
"$product/installhelper" >"$demo/helper-output" 2>&1
status=$?
set -e
log_event "helper exited with status $status"
sed "s/^kill -9 $old_component\$/kill -9 $old_component   (the old system component)/; s/^/  helper: /" "$demo/helper-output"
echo
echo "What happened, in order (the helper waits for running applications, then runs the component):"
sort -n "$events" | while read -r when what; do
  awk -v when="$when" -v start="$start" -v what="$what" 'BEGIN { printf "  +%4.1f s  %s\n", when - start, what }'
done

echo
echo "What the merge changed:"
describe() { if eval "$2"; then echo "  $1"; else echo "  NOT AS EXPECTED: $1"; fi; }
describe "readme.txt replaced: now \"$(cat "$product/readme.txt" 2>/dev/null)\"" \
  '[ "$(cat "$product/readme.txt" 2>/dev/null)" = "new readme" ]'
describe "plugins/ created (mode $(mode_of "$product/plugins" 2>/dev/null || echo -)), holding spell.dat" \
  '[ -f "$product/plugins/spell.dat" ]'
describe "bin/convert moved in and recognised as executable: 644 -> $(mode_of "$product/bin/convert" 2>/dev/null || echo -) (0711 added, then a+w)" \
  '[ -x "$product/bin/convert" ]'
describe "obsolete.dat deleted by its empty counterpart" '[ ! -e "$product/obsolete.dat" ]'
describe "the update folder is gone" '[ ! -e "$product/update" ]'
echo
echo "Folders opened up and handed back (the fixed folders, kept inside the demo tree):"
echo "  /tmp/kavro mode $(mode_of "$root/tmp/kavro"), /Users/Shared/kavro mode $(mode_of "$root/Users/Shared/kavro") (were 700)"
if [ -n "$prefs_user" ]; then
  echo "  /Users/nobody/Library/Preferences/kavro now owned by $(stat -c %U "$root/Users/nobody/Library/Preferences/kavro")"
fi
echo "  product folder mode $(mode_of "$product") (writable for all)"
echo
echo "Markers left in the product folder:"
for marker in .install-complete .install-app-complete .restart-complete; do
  if [ -e "$product/$marker" ]; then
    echo "  $marker (mode $(mode_of "$product/$marker"))"
  else
    echo "  $marker: none"
  fi
done
echo
echo "Helper exit status: $status"
[ "$status" -eq 0 ]
