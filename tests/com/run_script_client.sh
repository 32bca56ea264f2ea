#!/usr/bin/env bash
# Registers a function.dll, runs a script client (VBScript or JScript) against it with wine's
# cscript, removes the registration again and compares what the script printed with the
# expected lines. Given a folder of stand-ins for system DLLs (bin/standins/), it runs a copy
# of the DLL in <run folder> beside copies of them: COM loads a server's imports from the
# server's own folder.
# run_script_client.sh <wine runner> <function.dll> <script.vbs|.js> <expected output>
#                      [<stand-ins folder> <run folder>]
set -u -o pipefail
run=$1 library=$2 script=$3 expected=$4
windows() { local p=${1//\//\\}; echo "Z:$p"; }

if [ $# -ge 6 ]; then
  rm -rf "$6" && mkdir -p "$6" && cp "$library" "$5"/*.dll "$6"/ || { echo "cannot fill $6"; exit 1; }
  library=$6/$(basename "$library")
fi

"$run" regsvr32 /s "$(windows "$library")" || { echo "regsvr32 failed"; exit 1; }
output=$("$run" cscript //nologo "$(windows "$script")" 2>&1 | tr -d '\r')
status=$?
"$run" regsvr32 /u /s "$(windows "$library")" || { echo "regsvr32 /u failed"; exit 1; }

echo "$output"
[ "$status" -eq 0 ] || { echo "cscript failed ($status)"; exit 1; }
diff <(echo "$output") "$expected" >/dev/null || { echo "expected:"; cat "$expected"; exit 1; }
