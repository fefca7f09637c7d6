#!/bin/sh
# Fetches the source of Debian's asmjit package, the version libasmjit-dev has on this machine,
# into DIR (once), without touching the system's apt setup: a private sources list names the
# archive and suite of the system's own Debian entry, and apt's lists and cache stay in DIR.
# Prints the unpacked source folder.
#   cmake/fetch_asmjit_source.sh DIR
set -eu
mkdir -p "$1"
dir=$(cd "$1" && pwd)  # apt reads relative paths from its own folder
version=$(dpkg-query -W -f='${Version}' libasmjit-dev)
upstream=${version%-*}
source_dir=$dir/src/asmjit-$upstream
if [ -f "$source_dir/CMakeLists.txt" ]; then
  echo "$source_dir"
  exit 0
fi

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
uri=$(apt-get indextargets --format '$(REPO_URI)|$(RELEASE)|$(ORIGIN)|$(LABEL)' |
      awk -F'|' -v suite="$suite" '$2 == suite && $3 == "Debian" && $4 == "Debian" { print $1; exit }')
if [ -z "$uri" ]; then
  echo "fetch_asmjit_source: apt has no Debian $suite archive configured" >&2
  exit 1
fi

mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$dir/sources.list"
set -- -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=- \
       -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -q
if [ "$(id -u)" = 0 ]; then set -- "$@" -o APT::Sandbox::User=root; fi
apt-get "$@" update >&2
(cd "$dir/src" && apt-get "$@" --download-only source "asmjit=$version" >&2)

# apt has checked the files against the signed index; check the tarballs against the .dsc too.
dsc=$dir/src/asmjit_$version.dsc
sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk 'NF == 3 { print $1 "  " $3 }' >"$dir/src/sha256sums"
(cd "$dir/src" && sha256sum --quiet -c sha256sums) >&2
(cd "$dir/src" && dpkg-source -x --no-check "$dsc" "asmjit-$upstream") >&2
echo "$source_dir"
