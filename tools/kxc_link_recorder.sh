#!/bin/sh
# Runs a link command and records it in the file named first: the folder it ran in, then one
# argument a line. kxc replays the stand-alone kit's link with a program's module.
out="$1"
shift
{
  pwd
  printf '%s\n' "$@"
} > "$out.tmp" && mv "$out.tmp" "$out"
exec "$@"
