#!/usr/bin/env bash
# Renders a few notes through one instrument in Ardour, headless.
#   run_render.sh <work-folder> <plugin-name> <VST3|LV2> [bundle]
# QV_ARDOUR_FACTORY names the built factory bank (the folder that holds
# "Quirvel V"), installed into the program-data folder as the install
# command lays it out. QV_ARDOUR_MODE=reopen opens the session an earlier run left in the same
# work folder, in a new process, and exports it again (the bundle, the
# home and the session stay as they are).
# Everything Ardour and the plug-in write goes below <work-folder>: a home of
# its own (configuration, caches, plug-in data), the session and the export
# (<work-folder>/export/render.wav). With a bundle, the only VST3 folder
# Ardour looks in holds a copy of that bundle alone.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"; name="$2"; type="$3"; bundle="${4:-}"
lua="${QV_ARDOUR_LUA:-ardour7-lua}"

mode="${QV_ARDOUR_MODE:-render}"
if [ "$mode" != reopen ]; then
rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/scripts" "$work/home/.cache" "$work/home/.local/share" \
         "$work/programdata" "$work/vst3"
cp "$here/qv_test_notes.lua" "$work/home/.config/ardour7/scripts/"
# Ardour's only VST3 folder is ours.
cat > "$work/home/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$work/vst3"/>
  </Config>
</Ardour>
XML
# Export preset: 32-bit float WAV at the session rate, no dither, no
# normalisation, so that silence stays exact zeros.
mkdir -p "$work/home/.config/ardour7/export"
cat > "$work/home/.config/ardour7/export/qv-float.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="0b7e4f52-3c61-4d1e-9a0f-51c2d6e8a7b3" name="QV float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

if [ -n "${QV_ARDOUR_FACTORY:-}" ]; then
  mkdir -p "$work/programdata/Korvane/Presets"
  bash "$here/../../../scripts/install-factory-presets.sh" "$QV_ARDOUR_FACTORY" "$work/programdata/Korvane/Presets" >/dev/null
fi
fi

export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share"
export KORVANE_PROGRAMDATA="$work/programdata"
export VST3_PATH="$work/vst3"
export QV_ARDOUR_SESSION="$work/session"
export QV_ARDOUR_EXPORT="$work/export"
export QV_ARDOUR_PLUGIN="$name"
export QV_ARDOUR_TYPE="$type"

# The interpreter only reads Ardour's plug-in index; index the bundle first
# with Ardour's own VST3 scanner, as Ardour's GUI would at start.
if [ -n "$bundle" ] && [ "$mode" != reopen ]; then
  cp -r "$bundle" "$work/vst3/"
  # Ardour trusts its index when it is not older than the module; the index
  # keeps whole seconds, so give the copy a whole-second time.
  find "$work/vst3" -exec touch -h -d "2020-01-01 00:00:00" {} +
  scanner="${QV_ARDOUR_VST3_SCANNER:-/usr/lib/ardour7/ardour-vst3-scanner}"
  LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    timeout 60 "$scanner" -f "$work/vst3/$(basename "$bundle")" >"$work/scan.log" 2>&1 || {
      cat "$work/scan.log"; echo "VST3 scan failed"; exit 1; }
fi

# Ardour 7.3 now and then dies while it sets up the session or the track
# ("Port already exists", heap corruption) when the machine is busy; such a
# run ends before its RESULT line and is run again, in a fresh session
# folder, up to five times in all. On a machine busy enough to make it die
# it often dies again at once (seen: five times within 25 s), so each retry
# waits longer than the last (2, 4, 6, 8 s) for the busiest moment to pass.
status=0
for attempt in 1 2 3 4 5; do
  if [ "$mode" = reopen ]; then rm -rf "$QV_ARDOUR_EXPORT"; else rm -rf "$QV_ARDOUR_SESSION" "$QV_ARDOUR_EXPORT"; fi
  status=0
  timeout "${QV_ARDOUR_TIMEOUT:-150}" "$lua" "$here/render_instrument.lua" >"$work/ardour.log" 2>&1 || status=$?
  cat "$work/ardour.log"
  if grep -q "^RESULT " "$work/ardour.log"; then
    break
  fi
  echo "ardour-lua attempt $attempt ended with status $status before its result"
  if [ "$attempt" -lt 5 ]; then sleep $(( 2 * attempt )); fi
done
grep -q "^RESULT ok" "$work/ardour.log"
