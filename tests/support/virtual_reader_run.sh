# Sourced by the scripts that run a program against the virtual reader (bash).
#
#   reader_run_prepare serial   <program> <reader-sim> [<tavi.dll>]
#   reader_run_prepare usb      <program> <libtavi_usb.so.N> <simulated usb.so>
#   reader_run_prepare function <program> <folder of the simulated libhidapi-hidraw.so.0>
#     sets `work` (a temporary folder, removed at exit with whatever the run left) and `run`
#     (the command that starts the program). With WINE_RUN set to cmake/wine-run.sh or
#     wine32-run.sh, <program> is a Windows program run under wine: the serial kind takes
#     tavi.dll after reader-sim, the USB kind tavi.dll and usb.dll, the function kind
#     function.dll, each copied beside the program, where Windows looks first. Exits 77
#     where wine cannot run the program, or no reader-sim was built for the serial kind.
#   reader_sim_start
#     the serial kind: starts reader-sim (it reads READER_SIM_FIELD once, at start) and sets
#     `port` to the port name and baud rate to pass the program: the pty, or under wine a COM
#     port of the prefix of our own that points at it. The other kinds: `port` stays empty.
#     Returns 1 with a message when no COM port is free.
#   reader_sim_stop
#     stops reader-sim and removes the COM port.
. "$(dirname "${BASH_SOURCE[0]}")/com_port.sh"

reader_run_cleanup() {
  reader_sim_stop
  rm -rf "$work"
}

reader_run_prepare() {
  run_kind=$1
  local program=$2
  shift 2
  work=$(mktemp -d)
  trap reader_run_cleanup EXIT
  reader_sim= sim_pid= comport= dosdevices= port=()

  wine=${WINE_RUN:-}
  if [ -n "$wine" ]; then
    "$wine" --version >/dev/null || exit  # 77 where 32-bit programs cannot run
    local exe
    exe=$work/$(basename "$program")
    cp "$program" "$exe"
    if [ "$run_kind" = serial ]; then
      reader_sim=$1
      shift
      [ -x "$reader_sim" ] || { echo "no $reader_sim: build the linux preset first"; exit 77; }
    fi
    [ $# -eq 0 ] || cp "$@" "$work/"
    run=("$wine" "$exe")
    dosdevices=$("$wine" --prefix)/dosdevices
    return
  fi
  case $run_kind in
  serial)
    reader_sim=$1
    run=("$program")
    ;;
  usb)
    # The USB build loads usb.so from its own folder first.
    cp "$1" "$work/$(objdump -p "$1" | awk '/SONAME/ {print $2}')"
    cp "$2" "$work/usb.so"
    export LD_LIBRARY_PATH=$work${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    run=("$program")
    ;;
  function)
    export LD_LIBRARY_PATH=$1${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    run=("$program")
    ;;
  *) echo "unknown kind $run_kind"; exit 2 ;;
  esac
}

reader_sim_start() {
  port=()
  [ "$run_kind" = serial ] || return 0
  : >"$work/sim.out"
  "$reader_sim" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
  port=("$(head -n1 "$work/sim.out")" 9600)
  [ -n "$wine" ] || return 0
  # A COM port of our own.
  comport=$(map_com_port "$dosdevices" "${port[0]}") || return 1
  port=("\\\\.\\COM${comport##*com}" 9600)
}

reader_sim_stop() {
  if [ -n "${sim_pid:-}" ]; then kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; sim_pid=; fi
  if [ -n "${comport:-}" ]; then rm -f "$comport"; comport=; fi
}
