#!/usr/bin/env bash
# Builds the Debian package twice with `make package`, from two clones of this checkout at
# different paths (one with a space), with different file times, umasks, time zones and
# locales, and fails unless the two .deb files are identical byte for byte. The clones
# carry the checkout's uncommitted changes too, so what is tested is what is checked out.
# Exits 77 (skipped) when the sources are not a git checkout.
# Usage: CheckReproducible.sh <source dir> <scratch dir>
set -euo pipefail
source=$1
scratch=$2
if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  echo "skipped: $source is not a git checkout, so no clone can be made of it"
  exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
first=$scratch/first
second="$scratch/the second clone, elsewhere"

clone() {  # directory
  git clone -q "$source" "$1"
  # The working tree as it is: tracked and new files, without the deleted ones.
  git -C "$1" ls-files -z | (cd "$1" && xargs -0 rm -f)
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && while IFS= read -r -d '' file; do
       [ -e "$file" ] && cp -P --parents -- "$file" "$1"/
     done)
}
clone "$first"
clone "$second"
# The first clone's files are an hour older.
find "$first" -exec touch -h -d "@$(( $(date +%s) - 3600 ))" {} +

build() {  # directory, umask, time zone, locale
  (cd "$1" && umask "$2" && env -u SOURCE_DATE_EPOCH TZ="$3" LC_ALL="$4" \
     make package JOBS="$(nproc)" >"$1.log" 2>&1) || {
    tail -n 40 "$1.log" >&2
    echo "make package failed in $1" >&2
    exit 1
  }
  ls "$1"/build/tumblix_*.deb
}
one=$(build "$first" 022 UTC C)
two=$(build "$second" 002 Pacific/Auckland C.UTF-8)

if cmp -s "$one" "$two"; then
  echo "the two packages are identical: $(sha256sum <"$one" | cut -d' ' -f1)"
  echo "1 passed, 0 failed"
  exit 0
fi
# Say which member and which files differ.
for deb in "$one" "$two"; do
  mkdir -p "$deb.x"
  (cd "$deb.x" && ar x "$deb" && ar tv "$deb" && tar --full-time -tvf data.tar.* && tar -xf data.tar.*)
done >"$scratch/listing" 2>&1
diff <(cd "$one.x" && ar tv "$one"; tar --full-time -tvf data.tar.*) \
     <(cd "$two.x" && ar tv "$two"; tar --full-time -tvf data.tar.*) >&2 || true
diff -r "$one.x" "$two.x" >&2 || true
echo "the packages built in $first and $second differ" >&2
echo "0 passed, 1 failed"
exit 1
