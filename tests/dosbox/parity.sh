#!/usr/bin/env bash
# PARITY.EXE in DOSBox must give what its cases gave on the simulated PC.
#   parity.sh PARITY_SIM RUN_DOSBOX WORKDIR PARITY.EXE
set -euo pipefail
sim="$1" dosbox="$2" work="$3" exe="$4"
mkdir -p "$work"
"$sim" "$work/parity.cases"
exec bash "$dosbox" --cases "$work/parity.cases" --work "$work/run" --cpu auto --timeout 60 "$exe"
