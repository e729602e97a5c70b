#!/usr/bin/env bash
# Sets up, builds and starts Velmo. Arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" "$root/build"
bin="$root/build/bin"
if [ -x "$bin/velmo" ]; then
  exec "$bin/velmo" "$@"
fi
# Until the window exists: show a sample BBS screen through the replay tool.
exec "$bin/velmo-replay" "$root/data/samples/menu.ans"
