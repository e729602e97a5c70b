#!/usr/bin/env bash
# Sets up, builds and starts Velmo. Arguments are passed to the program (an address such as
# "ssh://bbs@ptt.cc" or the path of an .ans file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" "$root/build"
exec "$root/build/bin/velmo" "$@"
