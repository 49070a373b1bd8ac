#!/usr/bin/env bash
# Installs the factory bank written by the build (<build>/factory/Quirvel V)
# into the presets folder beside the user's presets:
#   install-factory-presets.sh <build factory folder> <presets folder>
# Only the bank's own files are written: a file at a factory path that an
# earlier install did not write (a user's file) is left as it is, and no
# other file is touched. The installed list is kept in
# "Quirvel V/Factory/.factory-files", so a reinstall updates the files it wrote
# and removes those of them the bank no longer has (a preset renamed or taken
# out), so that the browser's next scan drops their rows.
set -euo pipefail
SRC="$1/Quirvel V"
DST="$2/Quirvel V"
LIST="Factory/.factory-files"
[ -f "$SRC/$LIST" ] || { echo "no factory bank in $SRC" >&2; exit 1; }
mkdir -p "$DST/Factory"
declare -A ours=()
declare -A bank=()
if [ -f "$DST/$LIST" ]; then
  while IFS= read -r rel; do [ -n "$rel" ] && ours["$rel"]=1; done < "$DST/$LIST"
fi
installed=()
skipped=0
while IFS= read -r rel; do
  [ -n "$rel" ] || continue
  bank["$rel"]=1
  target="$DST/$rel"
  if [ -e "$target" ] && [ -z "${ours[$rel]:-}" ]; then
    echo "kept the user's file $target" >&2
    skipped=$((skipped + 1))
    continue
  fi
  mkdir -p "$(dirname "$target")"
  cp -f "$SRC/$rel" "$target.installing"
  mv -f "$target.installing" "$target"
  installed+=("$rel")
done < "$SRC/$LIST"
# What earlier installs wrote and this bank no longer has goes.
removed=0
for rel in "${!ours[@]}"; do
  if [ -z "${bank[$rel]:-}" ] && [ -f "$DST/$rel" ]; then
    rm -f "$DST/$rel"
    removed=$((removed + 1))
  fi
done
# The list names what this install wrote, and what earlier ones wrote that
# is still there: those stay the installer's to update.
{
  if [ ${#installed[@]} -gt 0 ]; then printf '%s\n' "${installed[@]}"; fi
  for rel in "${!ours[@]}"; do
    if [ -e "$DST/$rel" ]; then printf '%s\n' "$rel"; fi
  done
} | sort -u > "$DST/$LIST.new"
mv -f "$DST/$LIST.new" "$DST/$LIST"
echo "Installed ${#installed[@]} factory files into $DST ($skipped kept as the user's, $removed no longer in the bank removed)"
