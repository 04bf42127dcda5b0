#!/bin/sh
# Installs the build into a temporary prefix as a user would, checks the
# files, binds a small document with the installed vtrbind (which must find
# the installed vtrman beside it) and runs the result in a pseudo-terminal,
# and binds the built-in manual to see that it stays within SIZE_LIMIT bytes.
#   install_test.sh BUILD_DIR INSTALLED_CHECK DATA_DIR SIZE_LIMIT
set -eu
build=$(cd "$1" && pwd)
check=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
data=$(cd "$3" && pwd)
size_limit=$4
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vtr-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log"
    echo "cmake --install failed"
    exit 1
}

missing=0
for file in bin/vtrman bin/vtrprint bin/vtrbind \
            share/man/man1/vtrman.1.gz share/man/man1/vtrprint.1.gz share/man/man1/vtrbind.1.gz \
            share/man/man5/vantor.prn.5.gz share/man/man5/vtrbind-markup.5.gz \
            share/doc/vantor/README.md share/doc/vantor/copyright share/doc/vantor/changelog.gz \
            share/doc/vantor/manual.html; do
    if [ ! -f "$prefix/$file" ]; then
        echo "not installed: $file"
        missing=1
    fi
done
for program in vtrman vtrprint vtrbind; do
    [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; missing=1; }
done
[ $missing -eq 0 ] || exit 1

# No --viewer: the installed vtrbind takes the vtrman in its own directory.
cd "$tmp"
"$prefix/bin/vtrbind" "$data/sample.doc" "$tmp/sample" || {
    echo "the installed vtrbind could not bind"
    exit 1
}
[ -x "$tmp/sample" ] || { echo "the bound document is not executable"; exit 1; }
"$check" "$tmp/sample" "$data/sample_screen.txt"
sh "$here/check_bound_size.sh" "$prefix/bin/vtrbind" "$build/docs/manual.txt" "$size_limit"
