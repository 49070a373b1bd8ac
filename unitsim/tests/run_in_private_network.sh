#!/bin/sh
# Runs a test program inside a private network namespace whose loopback is up,
# has the multicast flag and a second address 127.0.0.2, when the system
# allows it (root with unshare and ip). Otherwise the program runs as it is,
# and its multicast test skips with its reason.
if command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1 && unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && ip link set lo multicast on && ip addr add 127.0.0.2/8 dev lo && exec "$@"' sh "$@"
fi
exec "$@"
