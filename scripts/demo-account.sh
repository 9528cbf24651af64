#!/usr/bin/env bash
# Creates the demo account "demo" of the local service once, with a random password the app's
# password field accepts (12 letters and digits: 62 bits, within the field's 15 characters).
# The password is printed this once; the service keeps only its salted hash. Later runs print
# how to set a new one.
#
# usage: demo-account.sh SERVICE_DATA_DIR [SERVICE_BINARY]
set -euo pipefail
service_dir="$1"
service_bin="${2:-build/bin/wordvane-service}"
marker="$service_dir/../demo-account"

if [ -e "$marker" ] && [ -e "$service_dir/accounts.db" ]; then
  echo "Demo login: \"demo\" (new password: $service_bin account passwd demo --data \"$service_dir\")"
  exit 0
fi

# tr keeps only bytes of the alphabet, each equally likely, so every letter is uniform.
password="$(LC_ALL=C tr -dc 'a-z0-9' </dev/urandom 2>/dev/null | head -c 12 || true)"
if [ "${#password}" -ne 12 ]; then
  echo "could not make a demo password" >&2
  exit 1
fi
if printf '%s\n' "$password" | "$service_bin" account add demo --data "$service_dir" >/dev/null; then
  echo "Demo account created: login \"demo\", password \"$password\" (shown only this once)."
else
  echo "Demo login: \"demo\" (new password: $service_bin account passwd demo --data \"$service_dir\")"
fi
unset password
: >"$marker"
