#!/bin/sh
# Fetches into DIR (once) the Debian source package of each installed PACKAGE, at the version
# installed on this machine, so that a cross build compiles the very code the Linux build uses.
# The system's apt setup stays untouched: a private sources list names the Debian archives the
# system itself uses for its release (the release, its updates and its security archive), and
# apt's lists and cache stay in DIR. Prints each unpacked source folder on a line of its own, in
# the order of the packages.
#   cmake/fetch_debian_sources.sh DIR PACKAGE...
set -eu
mkdir -p "$1"
dir=$(cd "$1" && pwd)  # apt reads relative paths from its own folder
shift

# "NAME VERSION UPSTREAM" of the source package that built the installed package $1.
source_of() {
  dpkg-query -W -f='${source:Package} ${source:Version} ${source:Upstream-Version}\n' "$1"
}

# apt-get with the private sources list, lists and cache.
# (As root, apt would hand the downloads to a user who cannot write into DIR.)
private_apt() {
  if [ "$(id -u)" = 0 ]; then set -- -o APT::Sandbox::User=root "$@"; fi
  apt-get -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=- \
          -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -q "$@"
}
private_apt_cache() {
  apt-cache -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=- \
            -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" "$@"
}

write_sources_list() {
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(ORIGIN)' |
    awk -v suite="$suite" '$3 == "Debian" && ($2 == suite || $2 == suite "-updates" || $2 == suite "-security") { print $1, $2 }' |
    sort -u |
    while read -r uri release; do
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $release main"
    done >"$dir/sources.list"
  if [ ! -s "$dir/sources.list" ]; then
    echo "fetch_debian_sources: apt has no Debian $suite archive configured" >&2
    exit 1
  fi
}

# apt-get source of $name at version $1 into src/, checked and unpacked as src/$name-$upstream.
fetch_version() {
  (cd "$dir/src" && private_apt --download-only source "$name=$1" >&2) || return 1
  # apt has checked the files against the signed index; check the tarballs against the .dsc too.
  dsc=${name}_${1#*:}.dsc
  (cd "$dir/src" &&
   sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk 'NF == 3 { print $1 "  " $3 }' >"$name.sha256" &&
   sha256sum --quiet -c "$name.sha256" &&
   dpkg-source -x --no-check "$dsc" "$name-$upstream") >&2
}

# Other Debian revisions of the same upstream release that the archives list, newest first.
other_revisions() {
  private_apt_cache showsrc "$name" | awk '/^Version:/ { print $2 }' | sort -u |
    while read -r other; do
      other_upstream=${other#*:}
      if [ "${other_upstream%-*}" = "$upstream" ] && [ "$other" != "$version" ]; then echo "$other"; fi
    done | sort -rV
}

# The source of $name at $version. Where the archives list that version but no longer serve its
# files (a security update whose source a mirror lacks), the newest other revision of the same
# upstream release is taken, and said: the tests compare the pictures both builds write.
# apt's own lines of a failed try are kept aside: when another revision does the job, its "E:"
# lines would stand as errors of a fetch that in the end worked.
fetch() {
  rm -rf "$dir/src/$name-$upstream"
  used=$version
  if ! fetch_version "$version" 2>"$dir/apt-errors"; then
    echo "fetch_debian_sources: the source of $name $version cannot be fetched; falling back to" \
         "another Debian revision of $upstream" >&2
    used=
    for other in $(other_revisions); do
      if fetch_version "$other" 2>>"$dir/apt-errors"; then used=$other; break; fi
    done
    if [ -z "$used" ]; then
      cat "$dir/apt-errors" >&2
      echo "fetch_debian_sources: Debian's archives have no source of $name $upstream" >&2
      exit 1
    fi
    echo "fetch_debian_sources: fell back: using $name $used, the same upstream release" >&2
  else
    cat "$dir/apt-errors" >&2
  fi
  rm -f "$dir/apt-errors"
  echo "$used" >"$dir/src/$name-$upstream/.fetched-$version"
}

updated=
for package in "$@"; do
  read -r name version upstream <<END
$(source_of "$package")
END
  if [ ! -f "$dir/src/$name-$upstream/.fetched-$version" ]; then
    if [ -z "$updated" ]; then
      write_sources_list
      mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/src"
      private_apt update >&2
      updated=yes
    fi
    fetch
  fi
  echo "$dir/src/$name-$upstream"
done
