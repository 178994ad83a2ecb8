#!/usr/bin/env bash
# Makes the locales the tests read a date format in: de_DE.UTF-8 and the
# 8-bit de_DE (ISO-8859-1), both writing dates as 14.12.2026. Only what
# `locale -a` lacks is made, the Debian way (listed in /etc/locale.gen, so
# that a later locale-gen keeps them); needs the package `locales`.
set -euo pipefail

# "locale -a name" "locale.gen line"
WANTED=(
  "de_DE.utf8|de_DE.UTF-8 UTF-8"
  "de_DE|de_DE ISO-8859-1"
)

have=$(locale -a 2>/dev/null)
missing=()
for entry in "${WANTED[@]}"; do
  name=${entry%%|*}
  grep -qx "$name" <<<"$have" || missing+=("${entry#*|}")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "locales: need root (or sudo) to make: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
command -v locale-gen >/dev/null 2>&1 || { echo "locales: locale-gen missing (package locales)" >&2; exit 1; }
for line in "${missing[@]}"; do
  if grep -q "^# *$line\$" /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i "s/^# *$line\$/$line/" /etc/locale.gen
  elif ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
    echo "$line" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
done
echo "locales: making ${missing[*]}"
$SUDO locale-gen >/dev/null
