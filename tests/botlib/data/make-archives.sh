#!/usr/bin/env bash
# Rebuilds the archive fixtures of the bot library tests (needs zip and 7z:
# apt-get install zip p7zip-full). The archives are kept in the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir a b c
printf 'from a\n' > a/shared.txt
printf 'only in a\n' > a/only_a.txt
printf 'from b\n' > b/shared.txt
printf 'only in b\n' > b/only_b.txt
mkdir -p b/deep
printf 'deep in b\n' > b/deep/inner.txt
printf 'from 7z\n' > c/seven.txt
printf 'only_b from 7z\n' > c/only_b.txt
rm -f "$here"/a.zip "$here"/b.zip "$here"/c.7z
(cd a && TZ=UTC zip -q -X -D "$here/a.zip" shared.txt only_a.txt)
(cd b && TZ=UTC zip -q -X -r "$here/b.zip" shared.txt only_b.txt deep)
(cd c && 7z a -bd -bso0 "$here/c.7z" seven.txt only_b.txt)
