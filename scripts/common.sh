# Shared by the scripts of this folder: where things are, how they are built, and how they run under Wine.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian's Wine has no preloader. Its loader is a program fixed at 0x7d000000, above which the kernel starts the brk
# heap at random, anywhere in the next GiB. Where that heap covers 0x7ffe0000, Wine cannot map the shared user data
# there, and the program dies before its first instruction. Without address randomisation the heap starts just above
# the loader, so the scripts run without it, and so does all that they start. Some containers refuse this personality.
if ((!(0x$(</proc/$$/personality) & 0x40000))) && setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
    exec setarch "$(uname -m)" --addr-no-randomize "$0" "$@"
fi
bin=$root/build/windows/bin
export TARSK_CACHE=${TARSK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarskproxy}

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe="
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# One Wine server holds a descriptor for each socket, event and thread of every program in its prefix: some
# thousands while the tests run side by side, more than the usual soft limit of 1024.
ulimit -n 65536 2>/dev/null || ulimit -Sn "$(ulimit -Hn)" 2>/dev/null || true

# build PRESET [TARGET...]: silent unless it fails.
build() {
    local preset=$1 log=$root/build/$1.log
    shift
    "$root/scripts/setup" >&2
    mkdir -p "$root/build"
    (
        cd "$root"
        flock 9
        if [[ ! -f build/$preset/build.ninja ]]; then
            echo "Building ($preset)..." >&2
            cmake --preset "$preset" >"$log" 2>&1 || exit
        fi
        cmake --build --preset "$preset" ${1:+--target "$@"} >"$log" 2>&1
    ) 9>"$root/build/$preset.lock" || { cat "$log" >&2; return 1; }
}

# Runs the calling script anew inside a network namespace of its own, whose only link leads nowhere.
# Sets TARSK_NETWORK to "private" there, or to "shared" where this machine allows no namespace.
enter_private_network() {
    local unshare=(unshare --net)
    ((EUID == 0)) || unshare+=(--map-root-user)
    if [[ -z ${TARSK_NETWORK:-} ]]; then
        export TARSK_NETWORK=shared PATH=$PATH:/usr/sbin:/sbin
        "${unshare[@]}" ip link add near type veth peer name far 2>/dev/null || return 0
        TARSK_NETWORK=entering exec "${unshare[@]}" "$0" "$@"
    elif [[ $TARSK_NETWORK == entering ]]; then
        ip -batch - <<-END
			link set lo up
			link add near type veth peer name far
			address add 192.0.2.1/24 broadcast + dev near
			link set near up
			link set far up
			route add default dev near
		END
        TARSK_NETWORK=private
    fi
}

# copy_prefix FOLDER: a copy of the cached prefix there, whose files are links but for the registry, which Wine writes.
copy_prefix() {
    (
        # scripts/setup replaces the cached prefix only while it holds this lock alone.
        flock --shared 9
        cp -al "$TARSK_CACHE/prefix/." "$1"
        cp --remove-destination "$TARSK_CACHE"/prefix/*.reg "$1"
    ) 9>"$TARSK_CACHE/setup.lock"
}

# end_wine_server: ends the server of WINEPREFIX and all that runs under it.
end_wine_server() {
    wineserver --kill 2>/dev/null || true
    wineserver --wait
}

# start_wine [LOG_LEVEL]
# Starts Wine in a throw-away copy of the cached prefix, with the plug-in and the stand-in host registered, and the
# plug-in's LogLevel set when one is given. The plug-in's log goes to build/logs/<script>. All that runs in the prefix
# ends with the calling script.
start_wine() {
    local logs=$root/build/logs/${0##*/} level=${1:-}
    WINEPREFIX=$(mktemp -d "$TARSK_CACHE/run.XXXXXX")
    export WINEPREFIX
    trap stop_wine EXIT
    copy_prefix "$WINEPREFIX"
    # The server reads the registry as it starts.
    [[ -z $level ]] || printf '\n[Software\\\\Ostrel\\\\TarskProxy] %s\n"LogLevel"=dword:%08x\n' "$(date +%s)" "$level" \
        >>"$WINEPREFIX/system.reg"
    rm -rf "$logs"
    mkdir -p "$logs" "$WINEPREFIX/drive_c/Ostrel"
    ln -s "$logs" "$WINEPREFIX/drive_c/Ostrel/PluginLog"
    # The first program to touch the desktop would start an explorer, which holds that program's output open.
    WINEDLLOVERRIDES=explorer.exe,$WINEDLLOVERRIDES
    # Wine's own services start here, so that they hold on to no pipe of a later command.
    wineserver --persistent </dev/null >/dev/null 2>&1
    (cd "$bin" && wine regsvr32 /s LumoraHost.dll TarskProxy.dll) </dev/null >/dev/null 2>&1 ||
        { echo "Could not register the libraries in $bin." >&2; return 1; }
}

# Gives each of the benchmarks' simulators a prefix and a Wine server of its own, as a recorder has a machine of its
# own. Under Wine every send, receive and wait of a program is a request to its server, which serves one at a time: the
# scale benchmark's 32 recorders under one server kept it busy all the time, and their frames came late. A simulator
# runs in the first of these prefixes that no other running simulator uses, through the command's {slot}.
simulator_servers=32
start_simulator_wine() {
    local slot
    simulator_prefixes=$(mktemp -d "$TARSK_CACHE/run.XXXXXX")
    for ((slot = 0; slot < simulator_servers; ++slot)); do
        copy_prefix "$simulator_prefixes/$slot"
        WINEPREFIX=$simulator_prefixes/$slot wineserver --persistent </dev/null >/dev/null 2>&1 &
    done
    wait
    TARSK_SIMULATOR_COMMAND="$(command -v env) WINEPREFIX=$simulator_prefixes/{slot} $(command -v wine)"
    export TARSK_SIMULATOR_COMMAND+=" $bin/simulator.exe"
}

stop_wine() {
    end_wine_server
    rm -rf "$WINEPREFIX"
    if [[ -n ${simulator_prefixes:-} ]]; then
        local prefix
        for prefix in "$simulator_prefixes"/*/; do
            WINEPREFIX=$prefix end_wine_server &
        done
        wait
        rm -rf "$simulator_prefixes"
    fi
}
