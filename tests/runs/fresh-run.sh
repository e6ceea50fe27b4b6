#!/bin/sh
# fresh-run.sh <write folder> <program> [args...]: runs the program with the write folder
# emptied first, so no settings of an earlier run carry over.
set -e
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir"
exec "$@"
