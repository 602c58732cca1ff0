#!/usr/bin/env bash
# Runs two tarnwick-cli programs (or one program in two environments) on the same trees, in
# every copy mode and against every target state, and requires the same status lines (times
# masked), run log, exit status and trees of both. The faster program must show exactly what
# the plain sequential one shows.
#
# usage: same_outputs.sh CLI_A CLI_B [ENV_A [ENV_B]]
#   ENV_A, ENV_B: "NAME=value ..." set for that side only (e.g. TARNWICK_FILE_WORKERS=0)
set -euo pipefail

cli_a=$1
cli_b=$2
env_a=${3:-}
env_b=${4:-}
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 TZ=UTC

# A file with content and a fixed last-write time.
put() { # path content date
    mkdir -p "$(dirname "$1")"
    printf '%s' "$2" >"$1"
    touch -d "$3" "$1"
}

# The source tree: files in several folders, a hidden and a read-only file, an empty folder,
# a link, a folder wide enough to fill more than one batch of status calls.
make_source() { # root
    local s=$1 i
    put "$s/a.txt" "alpha" "2024-01-01 10:00:00"
    put "$s/b.txt" "bravo" "2024-01-01 10:00:01"
    put "$s/.hidden" "h" "2024-01-01 10:00:02"
    put "$s/readonly.txt" "ro" "2024-01-01 10:00:03"
    chmod 444 "$s/readonly.txt"
    put "$s/clash-file" "file in source" "2024-01-01 10:00:04"
    put "$s/clash-folder/inner.txt" "inner" "2024-01-01 10:00:05"
    put "$s/sub/c.txt" "charlie" "2024-01-01 10:00:06"
    put "$s/sub/deep/d.txt" "delta" "2024-01-01 10:00:07"
    mkdir -p "$s/empty"
    ln -s a.txt "$s/link"
    mkdir -p "$s/wide"
    for i in $(seq 1 300); do
        printf 'wide %s' "$i" >"$s/wide/f$i.dat"
    done
    touch -d "2024-01-02 00:00:00" "$s"/wide/*
}

# The target in one of its states; the trees of every state start from the same source.
make_target() { # state source target
    local state=$1 s=$2 t=$3
    case "$state" in
    missing) ;;
    empty) mkdir -p "$t" ;;
    same) cp -a "$s" "$t" ;;
    changed)
        cp -a "$s" "$t"
        put "$t/b.txt" "bravo, newer in the target" "2024-03-01 00:00:00"
        put "$s/a.txt" "alpha, newer in the source" "2024-03-01 00:00:00"
        put "$t/sub/extra.txt" "only in the target" "2024-01-05 00:00:00"
        put "$t/extra-folder/e.txt" "only in the target" "2024-01-05 00:00:00"
        rm -f "$t/clash-file" "$t/wide/f7.dat" "$t/wide/f250.dat"
        put "$t/clash-file/x.txt" "a folder where the source has a file" "2024-01-05 00:00:00"
        rm -rf "$t/clash-folder"
        put "$t/clash-folder" "a file where the source has a folder" "2024-01-05 00:00:00"
        put "$t/wide/f9.dat" "changed in the target" "2024-02-01 00:00:00"
        put "$s/wide/f11.dat" "changed in the source" "2024-02-01 00:00:00"
        ;;
    esac
}

# Everything a run leaves: names, kinds, sizes, permissions, file times and contents.
describe_tree() { # root
    [ -e "$1" ] || { echo "(absent)"; return; }
    (cd "$1" && find . -mindepth 1 -printf '%P %y %s %m\n' | sort)
    (cd "$1" && find . -type f -printf '%P %T@\n' | sort)
    (cd "$1" && find . -type f -exec md5sum {} + | sort -k2)
}

mask_times() {
    sed -E -e 's/^(tarnwick-cli: )?[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/\1<time>/' \
           -e 's/^Use time:.*/Use time: <masked>/'
}

# One run of one program: output, exit status, run log and both trees into out.
run_side() { # cli env mode state out
    local cli=$1 env=$2 mode=$3 state=$4 out=$5
    local root=$work/run
    chmod -R u+rwx "$root" 2>/dev/null || true
    rm -rf "$root"
    mkdir -p "$root/data"
    printf '[deletetobin]\r\n0\r\n' >"$root/data/Settings.sts"
    cp -a "$work/source" "$root/s"
    make_target "$state" "$root/s" "$root/t"
    printf '\r\n4 1\r\nrun\r\n%s\r\n%s\r\n\r\n%s\r\n' "$root/s" "$root/t" "$mode" >"$root/list.tsk"
    local status=0
    env $env "$cli" run --data-dir "$root/data" "$root/list.tsk" >"$root/out.txt" 2>&1 ||
        status=$?
    {
        echo "exit status $status"
        mask_times <"$root/out.txt"
        echo "--- run log"
        mask_times <"$root/data/logs.log"
        echo "--- source"
        describe_tree "$root/s"
        echo "--- target"
        describe_tree "$root/t"
    } >"$out"
}

make_source "$work/source"
failures=0
for mode in "[Syn][FD]" "[Syn][Rem][FD]" "[Mut][FD]" "[Cop][FD]" "[Cop][Ren][FD]" "[Mov][FD]" \
            "[Mov][Ren][FD]"; do
    for state in missing empty same changed; do
        run_side "$cli_a" "$env_a" "$mode" "$state" "$work/a.txt"
        run_side "$cli_b" "$env_b" "$mode" "$state" "$work/b.txt"
        if ! diff -u "$work/a.txt" "$work/b.txt" >"$work/diff.txt"; then
            echo "DIFFERENT: $mode into a $state target"
            head -n 40 "$work/diff.txt"
            failures=$((failures + 1))
        fi
    done
done
if [ "$failures" -ne 0 ]; then
    echo "$failures runs differ"
    exit 1
fi
echo "same outputs in every mode and target state"
