#!/usr/bin/env bash
# Registers a function.dll, runs a script client (VBScript or JScript) against it with wine's
# cscript, removes the registration again and compares what the script printed with the
# expected lines.
# run_script_client.sh <wine runner> <function.dll> <script.vbs|.js> <expected output>
set -u -o pipefail
run=$1 library=$2 script=$3 expected=$4
windows() { local p=${1//\//\\}; echo "Z:$p"; }

"$run" regsvr32 /s "$(windows "$library")" || { echo "regsvr32 failed"; exit 1; }
output=$("$run" cscript //nologo "$(windows "$script")" 2>&1 | tr -d '\r')
status=$?
"$run" regsvr32 /u /s "$(windows "$library")" || { echo "regsvr32 /u failed"; exit 1; }

echo "$output"
[ "$status" -eq 0 ] || { echo "cscript failed ($status)"; exit 1; }
diff <(echo "$output") "$expected" >/dev/null || { echo "expected:"; cat "$expected"; exit 1; }
