#!/usr/bin/env bash
# Installs this build's library under a staging root (DESTDIR) as a
# distribution's packager does, with the library folder relative to the
# prefix and absolute (what RPM's CMake macro passes), and checks what a
# program's build reads from the install:
#   - pkg-config --cflags --libs Orvapi names the folders that hold Orvapi.h
#     and libOrvapi.so under the root, whatever the folders' form;
#   - pkg-config and find_package take a requirement of this package version
#     and of an earlier one of the same major version, and refuse a later
#     one (programs require the release that has the calls they use).
#
#   check_installed_package.sh <build folder> <the library in it> <source folder>
#
# Each install configures the sources once more with the packager's folders
# (no build): this build's library files are put where that configure's
# install takes them from.
set -euo pipefail
build=$(cd "$1" && pwd)
library=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source=$3
work=$(mktemp -d /tmp/orvapi-installed-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Installs under $work/<name>/root with these configure options; sets root.
install_with() {
  local name=$1
  shift
  local tree=$work/$name/build
  root=$work/$name/root
  cmake -S "$source" -B "$tree" -G Ninja -DORVAPI_BUILD_TESTS=OFF -DORVAPI_BUILD_BENCH=OFF \
    -DORVAPI_BUILD_DEMO=OFF "$@" >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
  local from=${library#"$build"/}
  mkdir -p "$tree/$(dirname "$from")"
  local folder
  folder=$(dirname "$library")
  cp -P "$library" "$folder/libOrvapi.so.0" "$folder/libOrvapi.so" "$tree/$(dirname "$from")/"
  DESTDIR=$root cmake --install "$tree" >>"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
}

# pkg-config's flags for the install under $root whose file lies in
# <library folder>/pkgconfig: exactly the folders given, which hold the
# header and the library.
check_pkg_config_flags() {
  local name=$1 pc_folder=$2 include=$3 lib=$4
  local flags
  flags=$(env -u PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH="$pc_folder" PKG_CONFIG_LIBDIR= pkg-config --cflags --libs Orvapi) \
    || { fail "$name: pkg-config finds no Orvapi in $pc_folder"; return; }
  # The folders as the compiler takes them ("a/b/../c" is "a/c").
  local expected="-I$include -L$lib -lOrvapi" taken=() flag
  for flag in $flags; do
    case "$flag" in
      -I* | -L*) taken+=("${flag:0:2}$(realpath -ms "${flag:2}")") ;;
      *) taken+=("$flag") ;;
    esac
  done
  [ "${taken[*]}" = "$expected" ] || fail "$name: pkg-config gives '$flags', not '$expected'"
  [ -f "$include/Orvapi.h" ] || fail "$name: no Orvapi.h in $include"
  [ -e "$lib/libOrvapi.so" ] || fail "$name: no libOrvapi.so in $lib"
}

# What a program's build that requires a version of the package meets:
# pkg-config's --atleast-version, and find_package(Orvapi <version>) in a
# project of its own, which also finds the installed files under the root.
check_version_requirements() {
  local name=$1 prefix=$2 include=$3 lib=$4
  local taken wanted
  for wanted in 0.1 0.2 0.3 1.0; do
    case "$wanted" in 0.1 | 0.2) taken=yes ;; *) taken=no ;; esac
    if env -u PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH="$lib/pkgconfig" PKG_CONFIG_LIBDIR= \
      pkg-config --atleast-version="$wanted" Orvapi; then
      [ "$taken" = yes ] || fail "$name: pkg-config --atleast-version=$wanted takes the package"
    else
      [ "$taken" = no ] || fail "$name: pkg-config --atleast-version=$wanted refuses the package"
    fi
    local consumer=$work/consumer-$wanted
    if cmake -S "$work/consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$prefix" -Dwanted="$wanted" \
      >"$consumer.log" 2>&1; then
      [ "$taken" = yes ] || fail "$name: find_package(Orvapi $wanted) takes the package"
      [ "$(cat "$consumer/found")" = "$lib/libOrvapi.so.0.2.0|$include" ] \
        || fail "$name: find_package(Orvapi $wanted) gives '$(cat "$consumer/found")'"
    else
      [ "$taken" = no ] || { cat "$consumer.log"; fail "$name: find_package(Orvapi $wanted) refuses the package"; }
    fi
  done
}
mkdir "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<'CONSUMER'
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES CXX)
find_package(Orvapi ${wanted} REQUIRED)
file(GENERATE OUTPUT found
  CONTENT "$<TARGET_FILE:Orvapi::Orvapi>|$<TARGET_PROPERTY:Orvapi::Orvapi,INTERFACE_INCLUDE_DIRECTORIES>")
CONSUMER

# name | configure options | library folder | include folder (under the root)
cases=(
  "relative|-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu|/usr/lib/x86_64-linux-gnu|/usr/include"
  "absolute library folder|-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=/usr/lib64|/usr/lib64|/usr/include"
  "absolute folders|-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=/usr/lib64 -DCMAKE_INSTALL_INCLUDEDIR=/usr/include/orvapi0|/usr/lib64|/usr/include/orvapi0"
  "library folder outside the prefix|-DCMAKE_INSTALL_PREFIX=/opt/orvapi -DCMAKE_INSTALL_LIBDIR=/usr/lib64|/usr/lib64|/opt/orvapi/include"
)
n=0
for case in "${cases[@]}"; do
  IFS='|' read -r name options lib include <<<"$case"
  n=$((n + 1))
  # shellcheck disable=SC2086 # the options are words
  install_with "case$n" $options
  check_pkg_config_flags "$name" "$root$lib/pkgconfig" "$root$include" "$root$lib"
done
# The CMake package names its folders as given: under a root it is found
# where all its folders are relative to the prefix (the first case).
first_root=$work/case1/root
check_version_requirements "${cases[0]%%|*}" "$first_root/usr" "$first_root/usr/include" \
  "$first_root/usr/lib/x86_64-linux-gnu"
exit $failed
