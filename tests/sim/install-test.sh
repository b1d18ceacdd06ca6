#!/usr/bin/env bash
# simpc as installed by cmake --install: simpc in PREFIX/bin, the package in
# PREFIX/share/6x86, and a new machine gets its C:\6X86 from there.
#   install-test.sh BUILD_DIR WORKDIR
set -euo pipefail
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
[ -x "$prefix/bin/simpc" ] || fail "no $prefix/bin/simpc"
for f in KORVANE.EXE LUMIKET.EXE; do
  cmp -s "$build/dist/$f" "$prefix/share/6x86/$f" || fail "$f is not in $prefix/share/6x86"
done

# Neither SIMPC_DIST nor SIMPC_HOME: the default machine, the installed package.
simpc() { env -u SIMPC_DIST -u SIMPC_HOME HOME="$work/home" "$prefix/bin/simpc" "$@"; }
simpc run lumiket > "$work/out" 2> "$work/err" || fail "run lumiket: exit $?: $(cat "$work/err")"
[ "$(tail -c 27 "$work/out")" = "$(printf 'CPUID instruction enabled\r\n')" ] || fail "run lumiket: $(cat "$work/out")"
cmp -s "$build/dist/LUMIKET.EXE" "$work/home/.simpc/default/C/6X86/LUMIKET.EXE" ||
  fail "the new machine's C:\\6X86\\LUMIKET.EXE is not the package's"

# Without the package a new machine cannot run it, and simpc says where it looked.
rm -rf "$prefix/share/6x86"
rc=0
simpc run --machine "$work/other" lumiket > "$work/out" 2> "$work/err" || rc=$?
[ "$rc" = 2 ] || fail "without the package: exit $rc"
expected="simpc: C:\\6X86\\LUMIKET.EXE: program file not found (no package files: SIMPC_DIST is not set and there is no $prefix/bin/dist or $prefix/share/6x86)"
[ "$(cat "$work/err")" = "$expected" ] || fail "without the package: $(cat "$work/err")"
[ ! -e "$work/other" ] || fail "without the package a machine was made"
echo ok
