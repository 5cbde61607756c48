# Sourced by the shell checks: strict mode, a line that names the check that failed, and a folder of their own, $work,
# which goes when they end.
set -Eeuo pipefail
trap 'echo "Failed: $BASH_COMMAND" >&2' ERR # a failed check says which it was, inside a function too (-E)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
