#!/usr/bin/env bash
# Usage: run-under-wine.sh PROGRAM [ARGUMENT...]
# Runs a test program under Wine. A program that fails says how it ended, which its own output may not show: one that
# dies before it writes anything, or whose loader fails, would otherwise leave nothing to go on.

# The resources whose end makes the loading of a library fail at start-up, and what the prefix's processes hold of them.
show_resources() {
    local process maps server=0 largest=0
    for process in /proc/[0-9]*; do
        tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        maps=$(wc -l 2>/dev/null <"$process/maps") || continue
        if [[ $(readlink "$process/exe") == */wineserver* ]]; then
            server=$maps
        elif ((maps > largest)); then
            largest=$maps
        fi
    done
    ulimit -a
    echo "overcommit_memory $(</proc/sys/vm/overcommit_memory), max_map_count $(</proc/sys/vm/max_map_count)," \
        "open files of the system $(</proc/sys/fs/file-nr)"
    grep -E '^(MemAvailable|CommitLimit|Committed_AS):' /proc/meminfo
    echo "maps of the Wine server $server, of the largest program in its prefix $largest"
}

wine "$@"
status=$?
if ((status != 0)); then
    echo "${1##*/} ended with status $status." >&2
    # Status c0000142: a library failed to initialize, most often because its Unix half could not be loaded.
    ((status != 66)) || show_resources >&2
fi
exit $status
