#!/usr/bin/env bash
# Copies the unit tests of a build folder, and the command-line program they start, to a
# folder another user can read: `make test-nonroot` runs them as user 65534, who may not be
# able to enter a clone kept in a private folder. The tests' ctest files name the build
# folder; the copies name the copy. Usage: nonroot_copy.sh BUILD_FOLDER COPY_FOLDER
set -euo pipefail
build="$1"
copy="$2"
mkdir -p "$copy/tests" "$copy/cli"
listing="$copy/tests/CTestTestfile.cmake"
: >"$listing"
found=0
for tests in "$build"/tests/*"[1]_tests.cmake"; do
    [ -f "$tests" ] || continue
    name="$(basename "$tests")"
    program="${name%\[1\]_tests.cmake}"
    # Without the debugging sections: a fraction of the size, and they are not needed here.
    strip --strip-debug -o "$copy/tests/$program" "$build/tests/$program"
    sed "s|$build/|$copy/|g" "$tests" >"$copy/tests/$name"
    printf 'include("%s")\n' "$copy/tests/$name" >>"$listing"
    found=$((found + 1))
done
if [ "$found" = 0 ]; then
    echo "nonroot_copy.sh: no discovered tests in $build/tests (build first)" >&2
    exit 1
fi
if [ -x "$build/cli/tarnwick-cli" ]; then
    strip --strip-debug -o "$copy/cli/tarnwick-cli" "$build/cli/tarnwick-cli"
fi
chmod -R a+rX "$copy"
