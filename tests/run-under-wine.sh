#!/usr/bin/env bash
# Usage: run-under-wine.sh PROGRAM [ARGUMENT...]
# Runs a test program under Wine. A program that fails says how it ended, which its own output may not show: one that
# dies before it writes anything, or whose loader fails, would otherwise leave nothing to go on.
wine "$@"
status=$?
((status == 0)) || echo "${1##*/} ended with status $status." >&2
exit $status
