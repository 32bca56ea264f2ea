# Checks that the Windows archive tests share (sourced, bash).

# unpack_archive <CPack config> <archive name pattern> <work folder>: packs the build tree
# with that configuration into <work>/pack, unpacks the one archive that matches into
# <work>/unpacked and prints the folder it holds. Returns non-zero, with the reason on
# stderr, when either step fails.
unpack_archive() {
  local config=$1 pattern=$2 work=$3 archive
  (cd "$work" && cpack -G ZIP --config "$config" -B "$work/pack" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; return 1; }
  archive=$(find "$work/pack" -maxdepth 1 -name "$pattern")
  [ -n "$archive" ] || { ls "$work/pack" >&2; echo "** no $pattern" >&2; return 1; }
  echo "archive $(basename "$archive"), $(stat -c %s "$archive") bytes" >&2
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$archive") || { echo "** cannot unpack $archive" >&2; return 1; }
  echo "$work/unpacked/$(basename "$archive" .zip)"
}

# crlf_throughout <file>: every line ends in CR LF.
crlf_throughout() {
  [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ]
}

# no_folder_leaks <unpacked folder> <folder>...: no file names one of the folders, as a path
# nor as GNU dlltool spells one in member names (/work/a-b as _work_a_b).
no_folder_leaks() {
  local unpacked=$1 folder text leaks ok=0
  shift
  for folder in "$@"; do
    for text in "$folder" "$(tr -c 'A-Za-z0-9\n' _ <<<"$folder")"; do
      if leaks=$(grep -rlaF "$text" "$unpacked"); then
        echo "** $text in" ${leaks//$unpacked\//}
        ok=1
      fi
    done
  done
  return $ok
}
