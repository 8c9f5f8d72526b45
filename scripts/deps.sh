#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are not
# installed yet: those of the groups named as arguments (build, run, package,
# test, bench), or of every group when none is named. Uses apt-get directly as
# root, otherwise through sudo.
# Usage: scripts/deps.sh [GROUP...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list="$here/packages.txt"

mapfile -t groups < <(sed -n 's/^\[\([a-z]*\)\][[:space:]]*$/\1/p' "$list")
for group in "$@"; do
  printf '%s\n' "${groups[@]}" | grep -qx "$group" ||
    { echo "deps.sh: no group \"$group\" in $list (there are: ${groups[*]})" >&2; exit 2; }
done
# The names of the groups asked for (or all), comments and blanks left out.
mapfile -t wanted < <(awk -v asked=" $* " '
  /^\[[a-z]*\][[:space:]]*$/ { group = substr($1, 2, length($1) - 2); next }
  { sub(/#.*/, ""); gsub(/[[:space:]]/, "") }
  $0 != "" && (asked == "  " || index(asked, " " group " ")) { print }' "$list")

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
