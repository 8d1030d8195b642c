#!/usr/bin/env bash
# Installs the library from a build folder into a temporary prefix and builds
# the example client against that copy the way a client project does:
# find_package(Orvapi) at -std=c++17 with warnings as errors; the README's
# minimal client is built with the flags of the pkg-config file. Fails when the client sees anything
# of the library but the installed headers and the shared library. Then runs
# the client against the library's dispatcher with the stand-in as its
# simulator: over TCP in the dispatcher_host helper, and over the local
# socket on a thread the client starts; checks what it prints.
#
#   check_installed_client.sh <build folder> <example source folder>
#       <dispatcher_host> <simulator> <model file> <C++ compiler>
#       <CMake generator> <extra compile and link flags> <README>
#
# The extra flags are the library's sanitizer flags, which a program linking
# a sanitized library needs as well.
set -euo pipefail
build=$1
example=$2
host=$3
simulator=$4
model=$5
compiler=$6
generator=$7
flags=$8
readme=$9

work=$(mktemp -d /tmp/orvapi-installed-client-XXXXXX)
host_pid=
host_input=
# The host stops its dispatcher when its standard input ends.
stop_host() {
  [ -n "$host_input" ] && exec {host_input}>&-
  host_input=
  if [ -n "$host_pid" ]; then
    for _ in $(seq 600); do
      kill -0 "$host_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$host_pid" 2>/dev/null && echo "the dispatcher host did not stop" >&2
    wait "$host_pid" 2>/dev/null || true
  fi
  host_pid=
}
cleanup() {
  stop_host
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

prefix=$work/prefix
for component in runtime development; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
[ -f "$prefix/include/Orvapi.h" ] || fail "Orvapi.h is not installed"
[ -f "$prefix/lib/pkgconfig/Orvapi.pc" ] || fail "the pkg-config file is not installed"
soname=$(readelf -d "$prefix/lib/libOrvapi.so" | sed -nE 's/.*SONAME.*\[(.*)\]/\1/p')
[ "$soname" = libOrvapi.so.0 ] || fail "soname '$soname' instead of libOrvapi.so.0"
[ -e "$prefix/lib/$soname" ] || fail "$soname is not installed"

# Through the CMake package, with nothing on the search path but the prefix.
cmake -S "$example" -B "$work/client" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_CXX_FLAGS="$flags -Wall -Wextra -Wpedantic -Werror" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "the example does not configure against the installed package"; }
found=$(sed -nE 's/^Orvapi_DIR:PATH=(.*)$/\1/p' "$work/client/CMakeCache.txt")
[ "$found" = "$prefix/lib/cmake/Orvapi" ] || fail "find_package(Orvapi) found '$found', not the installed copy"
cmake --build "$work/client" >"$work/build.log" 2>&1 \
  || { cat "$work/build.log"; fail "the example does not build against the installed package"; }

compile=$(grep '"command"' "$work/client/compile_commands.json")
case "$compile" in
  *-std=c++17*) ;;
  *) fail "the example is not compiled at -std=c++17: $compile" ;;
esac
for include in $(grep -oE '(-I|-isystem )[^ "]+' <<<"$compile" | sed -E 's/^(-I|-isystem )//'); do
  [ "$include" = "$prefix/include" ] || fail "the example sees the include folder $include"
done
client=$work/client/orvapi_client
readelf -d "$client" | grep -q 'NEEDED.*\[libOrvapi\.so\.0\]' || fail "the example does not need libOrvapi.so.0"
resolved=$(ldd "$client" | awk '$1 == "libOrvapi.so.0" { print $3 }')
[ "$resolved" = "$prefix/lib/libOrvapi.so.0" ] || fail "libOrvapi.so.0 resolves to '$resolved'"

# The README's minimal client (its first C++ block), through the pkg-config
# file (which finds the prefix from its own place).
awk '/^```cpp$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$readme" >"$work/readme_client.cpp"
[ -s "$work/readme_client.cpp" ] || fail "no client code in $readme"
pc_flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PKG_CONFIG_LIBDIR=/nonexistent pkg-config --cflags --libs Orvapi) \
  || fail "pkg-config does not know Orvapi"
# shellcheck disable=SC2086 # the flags are separate words
"$compiler" -std=c++17 -Wall -Wextra -Wpedantic -Werror $flags "$work/readme_client.cpp" $pc_flags \
  -o "$work/readme_client" || fail "the README's client does not build with the pkg-config flags"

# Run it against the library's dispatcher in another process, over TCP.
mkdir -m 700 "$work/run" "$work/model"
cp "$model" "$work/model/"
mkfifo "$work/host_input"
XDG_RUNTIME_DIR="$work/run" "$host" "$simulator" "$work/dispatcher.log" tcp <"$work/host_input" >"$work/host_output" &
host_pid=$!
exec {host_input}>"$work/host_input"
for _ in $(seq 600); do
  [ "$(wc -l <"$work/host_output")" -ge 1 ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
read -r kind port <"$work/host_output" || fail "the dispatcher host gave no address"
[ "$kind" = tcp ] || fail "unexpected line from the dispatcher host: $kind $port"

expected="Orvapi 0.9
job 0: step 1 of 16
date 2024-01-31 12:00:00"
# Runs the example with the given arguments before the model; it must
# print the expected lines.
run_client() {
  local output
  output=$(XDG_RUNTIME_DIR="$work/run" timeout 180 "$client" "$@" "$model_copy") \
    || { echo "$output"; fail "the example client failed with: $*"; }
  echo "$output"
  [ "$output" = "$expected" ] || fail "the example printed other lines than
$expected"
}
model_copy=$work/model/$(basename "$model")
run_client 127.0.0.1 "$port"
stop_host

# And with a dispatcher on a thread of its own, over the local socket.
mkdir "$work/model_local"
cp "$model" "$work/model_local/"
model_copy=$work/model_local/$(basename "$model")
run_client --local "$simulator"
