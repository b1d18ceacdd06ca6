#!/usr/bin/env bash
# tools/install-deps against stand-ins for dpkg-query and apt-get: it waits
# while another package manager holds the lock and then goes on, fails at
# once on any other apt error, and gives up when the wait runs out.
#   install-deps-test.sh SOURCE_DIR WORKDIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work/bin"
fail() { echo "FAIL: $*"; exit 1; }

# Only tmux is missing.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
[ "${!#}" = tmux ] && { echo -n "unknown ok not-installed"; exit 1; }
echo -n "install ok installed"
STUB
# Logs each call with whether the lock holder still runs; FAKE_APT says how
# it answers: "lock-once" (held the first time; the holder ends a moment
# later), "locked" (always held), "broken" (install cannot find the package).
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
state=free
kill -0 "$HOLDER" 2>/dev/null && state=held
echo "$state $*" >> "$CALLS"
held() { echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process $HOLDER (apt-get)" >&2; exit 100; }
case $FAKE_APT in
  lock-once) if [ "$state" = held ]; then (sleep 0.2; kill "$HOLDER") & held; fi ;;
  locked) held ;;
  broken) [[ "$*" == *install* ]] && { echo "E: Unable to locate package tmux" >&2; exit 100; } ;;
esac
exit 0
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*

run_case() {  # NAME MODE WAIT: runs install-deps, leaves rc, calls and err in $work/NAME.*
  local name=$1
  sleep 30 & local holder=$!
  local rc=0
  env PATH="$work/bin:$PATH" HOLDER=$holder CALLS="$work/$name.calls" FAKE_APT=$2 INSTALL_DEPS_LOCK_WAIT=$3 \
    bash "$src/tools/install-deps" > "$work/$name.out" 2> "$work/$name.err" || rc=$?
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  echo "$rc" > "$work/$name.rc"
  sed -i "s/ -o DPkg::Lock::Timeout=[0-9]*//; s/process $holder/process HOLDER/" "$work/$name.calls" "$work/$name.err"
}
expect() {  # NAME RC CALLS ERR
  [ "$(cat "$work/$1.rc")" = "$2" ] || fail "$1: exit $(cat "$work/$1.rc"), expected $2: $(cat "$work/$1.err")"
  [ "$(cat "$work/$1.calls")" = "$3" ] || fail "$1: apt-get calls:"$'\n'"$(cat "$work/$1.calls")"
  [ "$(cat "$work/$1.err")" = "$4" ] || fail "$1: standard error:"$'\n'"$(cat "$work/$1.err")"
  echo "ok ($1)"
}
lock_line="E: Could not get lock /var/lib/apt/lists/lock. It is held by process HOLDER (apt-get)"
waiting="install-deps: another package manager (process HOLDER) holds its lock; waiting"

run_case waits lock-once 60
expect waits 0 "held update -qq
free update -qq
free install -y -qq --no-install-recommends tmux" "$waiting"

run_case broken broken 60
expect broken 1 "held update -qq
held install -y -qq --no-install-recommends tmux" "E: Unable to locate package tmux"

run_case gives-up locked 0
expect gives-up 1 "held update -qq" "$lock_line"

# Every apt-get call carries apt's own wait for dpkg's lock.
env PATH="$work/bin:$PATH" HOLDER=1 CALLS="$work/options.calls" FAKE_APT=none INSTALL_DEPS_LOCK_WAIT=60 \
  bash "$src/tools/install-deps" > /dev/null 2>&1 || fail "options: install-deps failed"
[ "$(grep -c -- "^[a-z]* -o DPkg::Lock::Timeout=[1-9][0-9]* " "$work/options.calls")" = 2 ] ||
  fail "options: $(cat "$work/options.calls")"
echo "ok (options)"
