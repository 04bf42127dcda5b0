#!/bin/sh
# Makes the Debian package from the build as scripts/package does, checks its
# control fields and its files with dpkg-deb and lintian, extracts it into a
# scratch directory and there binds a document with the extracted vtrbind
# (which copies the extracted vtrman) and runs it in a pseudo-terminal.
# Exits 77 (skipped) only when a packaging tool is not installed.
#   package_test.sh CPACK BUILD_DIR INSTALLED_CHECK DATA_DIR VERSION SIZE_LIMIT
set -eu
for tool in dpkg-deb dpkg-shlibdeps file lintian; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done
cpack=$1
build=$(cd "$2" && pwd)
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
data=$(cd "$4" && pwd)
version=$5
size_limit=$6
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vtr-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "$*"
    exit 1
}

(cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log"
    fail "cpack failed"
}
deb=$tmp/out/vantor_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$tmp/out"; fail "no package named $(basename "$deb")"; }

dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = vantor ] || fail "wrong Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not the project's $version"
depends=$(dpkg-deb -f "$deb" Depends)
printf '%s\n' "$depends" | grep -Eqx 'libc6 \(>= [0-9]+(\.[0-9]+)+\)' ||
    fail "Depends must name libc6 alone, with its version: $depends"

# Every file with its mode and owner; directories are left to dpkg.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort >"$tmp/files"
sort >"$tmp/expected" <<'LIST'
-rwxr-xr-x root/root ./usr/bin/vtrbind
-rwxr-xr-x root/root ./usr/bin/vtrman
-rwxr-xr-x root/root ./usr/bin/vtrprint
-rw-r--r-- root/root ./usr/share/doc/vantor/README.md
-rw-r--r-- root/root ./usr/share/doc/vantor/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/vantor/copyright
-rw-r--r-- root/root ./usr/share/man/man1/vtrbind.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/vtrman.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/vtrprint.1.gz
-rw-r--r-- root/root ./usr/share/man/man5/vantor.prn.5.gz
-rw-r--r-- root/root ./usr/share/man/man5/vtrbind-markup.5.gz
LIST
diff -u "$tmp/expected" "$tmp/files" || fail "the package's files differ from the list above"

lintian --fail-on error "$deb" || fail "lintian reports errors"

root=$tmp/root
dpkg-deb -x "$deb" "$root"

# The copyright file is in the machine-readable format and grants the terms
# of LICENSE, word for word.
copyright=$root/usr/share/doc/vantor/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not name the MIT (Expat) licence"
sed -n '/^ Permission/,$p' "$copyright" | sed -e 's/^ //' -e 's/^\.$//' >"$tmp/granted"
sed -n '/^Permission/,$p' "$here/../../LICENSE" >"$tmp/licence"
[ -s "$tmp/licence" ] || fail "LICENSE holds no licence text"
diff -u "$tmp/licence" "$tmp/granted" || fail "the copyright file's licence differs from LICENSE"
for program in vtrman vtrprint vtrbind; do
    file -L "$root/usr/bin/$program" | grep -q ', stripped' || fail "usr/bin/$program is not stripped"
done
sh "$here/check_ldd.sh" "$root/usr/bin/vtrman" "$root/usr/bin/vtrprint" "$root/usr/bin/vtrbind"

# No --viewer: the extracted vtrbind takes the vtrman beside it.
cd "$tmp"
"$root/usr/bin/vtrbind" "$data/sample.doc" "$tmp/sample" || fail "the extracted vtrbind could not bind"
"$check" "$tmp/sample" "$data/sample_screen.txt"
sh "$here/check_bound_size.sh" "$root/usr/bin/vtrbind" "$build/docs/manual.txt" "$size_limit"
