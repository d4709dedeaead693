#!/usr/bin/env bash
# Proof that what kavel-pack makes by default runs on an old system: packs
# the example product (with the baseline stub beside kavel-pack, without
# --stub) and delivers it inside the Debian 11 root of scripts/baseline:
# --check, --list, an unattended --target whose tree must equal the source
# (and whose setup program must run), and --remove.
#   delivery_on_debian11.sh SOURCE_DIR KAVEL_PACK
# Skips (77) without root or without the root and the baseline stub, unless
# KAVEL_BASELINE_REQUIRED=1 (CI), where that is a failure.
set -euo pipefail
source_dir=$1 kavel_pack=$2
example=$source_dir/examples/orchard-notes

skip() {
  echo "skipped: $*"
  [ "${KAVEL_BASELINE_REQUIRED:-0}" = 1 ] && exit 1
  exit 77
}
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "chroot needs root"
root=$("$source_dir/scripts/baseline" --root)
[ -n "$root" ] || skip "no Debian 11 root: scripts/baseline makes it"
[ -f "$(dirname "$kavel_pack")/kavel-baseline" ] || skip "no baseline stub beside kavel-pack: scripts/baseline builds it"

# The scratch folder lies inside the root, where the chrooted runs see it
# as $inside.
scratch=$(mktemp -d "$root/tmp/kavel-old-system-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
inside=/tmp/$(basename "$scratch")
in_root() { "$source_dir/scripts/baseline" --run env HOME="$inside/home" "$@"; }
mkdir "$scratch/home"

"$kavel_pack" --quiet --id ORCHARD --description "Orchard Notes 2.1" --setup setup.sh \
  "$example" "$scratch/orchard-notes.run" 2>"$scratch/pack.err" || fail "packing: $(cat "$scratch/pack.err")"
[ ! -s "$scratch/pack.err" ] || fail "packing warned: $(cat "$scratch/pack.err")"

in_root "$inside/orchard-notes.run" --check >"$scratch/check.out" 2>&1 || fail "--check: $(cat "$scratch/check.out")"

in_root "$inside/orchard-notes.run" --list >"$scratch/list.out" 2>&1 || fail "--list: $(cat "$scratch/list.out")"
"$kavel_pack" --list "$scratch/orchard-notes.run" >"$scratch/list.expected"
diff -u "$scratch/list.expected" "$scratch/list.out" || fail "--list differs from kavel-pack --list"

in_root "$inside/orchard-notes.run" --target "$inside/dest" >"$scratch/target.out" 2>"$scratch/target.err" ||
  fail "--target: $(cat "$scratch/target.err")"
diff -r "$example" "$scratch/dest" || fail "the unpacked tree differs from the source"
# The setup program runs detached; its last line says it is done.
for _ in $(seq 300); do
  grep -q "Nothing was changed" "$scratch/target.out" && break
  sleep 0.1
done
grep -q "Orchard Notes 2.1 setup" "$scratch/target.out" || fail "the setup program did not run: $(cat "$scratch/target.out")"

in_root "$inside/orchard-notes.run" --remove >"$scratch/remove.out" 2>&1 || fail "--remove: $(cat "$scratch/remove.out")"
left=$(find "$scratch/dest" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "--remove left: $left"
echo "delivered and removed in $root"
