#!/usr/bin/env bash
# Follows the README's first client section as a newcomer would, in a
# folder laid out like a fresh clone, and checks what it promises:
#   - every ```sh block of the README runs as it stands, in order, in that
#     folder; the output of a block's last command must be the ```text block
#     that follows it. The README's ```cpp block is there as my_client.cpp.
#     Two lines are not repeated: the library's own configure and build
#     (`cmake -S . -B build/release ...`, `cmake --build build/release`),
#     since the build folder of this test stands in for build/release (the
#     sanitizer flags of that build reach the client builds through CXX,
#     CXXFLAGS and LDFLAGS, and a g++ on PATH that adds them);
#   - the install holds the shared library with its soname, the headers,
#     the CMake package and the pkg-config file, and no program (no
#     Orvane*: the stand-in installs only when asked for);
#   - the example client was built against that copy the way a client
#     project builds: find_package(Orvapi) found the installed package, it
#     compiled at -std=c++17 with warnings as errors and saw nothing of the
#     library but the installed headers and the shared library;
#   - the pkg-config build records where the library lies, and without its
#     rpath flag the program does not start (the README says so);
#   - the remote form of the example client works against the library's
#     dispatcher in another process (the dispatcher_host helper, over TCP).
#
#   check_installed_client.sh <build folder> <example source folder>
#       <dispatcher_host> <simulator> <model file> <C++ compiler>
#       <CMake generator> <extra compile and link flags> <README>
#
# The extra flags are the library's sanitizer flags, which a program linking
# a sanitized library needs as well.
set -euo pipefail
build=$(cd "$1" && pwd)
example=$2
host=$3
simulator=$4
model=$5
compiler=$6
generator=$7
flags=$8
readme=$9
source=$(cd "$(dirname "$readme")" && pwd)
[ "$example" -ef "$source/examples/client" ] || fail "the example $example is not the README's examples/client"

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

# The clone: the sources the README's commands name, this build as
# build/release.
clone=$work/clone
mkdir -p "$clone/build" "$work/readme" "$work/bin"
mkdir -m 700 "$work/run"
for entry in examples scripts; do
  ln -s "$source/$entry" "$clone/$entry"
done
ln -s "$build" "$clone/build/release"

# The README's fenced blocks with a language, in order: <n>.<language>.
awk -v folder="$work/readme" '
  !inside && /^```[a-z]+$/ { inside = 1; n++; file = sprintf ("%s/%02d.%s", folder, n, substr ($0, 4)); printf "" > file; next }
  inside && /^```$/ { inside = 0; close (file); next }
  inside { print > file }
' "$readme"
cpp_blocks=("$work"/readme/*.cpp)
[ -f "${cpp_blocks[0]}" ] || fail "no client code in $readme"
cp "${cpp_blocks[0]}" "$clone/my_client.cpp"

cat >"$work/bin/g++" <<WRAPPER
#!/bin/sh
exec "$compiler" $flags -Wall -Wextra -Wpedantic -Werror "\$@"
WRAPPER
chmod +x "$work/bin/g++"

# Runs one sh block in the clone; the last command's standard output goes to
# <block>.out, everything else to the log.
run_block() {
  local block=$1 script=$1.run
  grep -vE '^cmake (-S \. -B build/release|--build build/release)( |$)' "$block" | sed '$d' >"$script"
  printf '%s >"%s"\n' "$(grep -vE '^\s*$' "$block" | tail -n 1)" "$block.out" >>"$script"
  (cd "$clone" && env PATH="$work/bin:$PATH" CXX="$compiler" CXXFLAGS="$flags -Wall -Wextra -Wpedantic -Werror" \
     LDFLAGS="$flags" CMAKE_EXPORT_COMPILE_COMMANDS=ON CMAKE_GENERATOR="$generator" ORVAPI_WITH_QT=0 \
     XDG_RUNTIME_DIR="$work/run" timeout 600 bash -euo pipefail "$script") >>"$work/readme.log" 2>&1 \
    || { cat "$work/readme.log" "$script"; fail "the README's commands stop at $(basename "$block")"; }
}
ran=0
for block in "$work"/readme/*.sh; do
  run_block "$block"
  ran=$((ran + 1))
  number=$(basename "$block" .sh)
  next=$(printf '%s/readme/%02d.text' "$work" $((10#$number + 1)))
  if [ -f "$next" ]; then
    diff -u "$next" "$block.out" || fail "the last command of README block $number printed other lines than the README says"
  fi
done
[ "$ran" -ge 2 ] || fail "the README has $ran sh blocks; its first client section has two"
# The in-process dispatchers of these runs log to standard error: a normal
# run logs no error or warning, and every log line ends.
if grep -E 'dispatcher +(error|warning):' "$work/readme.log"; then
  fail "the dispatcher logged an error or a warning on a normal run"
fi
if grep -E 'dispatcher +[a-z]+:.*: dispatcher +[a-z]+:' "$work/readme.log"; then
  fail "the dispatcher's log lines run together"
fi
echo "the README's commands ran as they stand ($ran blocks)"

# The install.
prefix=$clone/build/orvapi
[ -f "$prefix/include/Orvapi.h" ] || fail "Orvapi.h is not installed"
[ -f "$prefix/lib/pkgconfig/Orvapi.pc" ] || fail "the pkg-config file is not installed"
[ -f "$prefix/lib/cmake/Orvapi/OrvapiConfig.cmake" ] || fail "the CMake package is not installed"
soname=$(readelf -d "$prefix/lib/libOrvapi.so" | sed -nE 's/.*SONAME.*\[(.*)\]/\1/p')
[ "$soname" = libOrvapi.so.0 ] || fail "soname '$soname' instead of libOrvapi.so.0"
[ -e "$prefix/lib/$soname" ] || fail "$soname is not installed"
programs=$(find "$prefix" -name 'Orvane*' -o -path "$prefix/bin" -o -path "$prefix/libexec")
[ -z "$programs" ] || fail "the default install holds programs: $programs"

# The example client as the README built it.
client_build=$clone/build/client
found=$(sed -nE 's/^Orvapi_DIR:PATH=(.*)$/\1/p' "$client_build/CMakeCache.txt")
[ "$found" = "$prefix/lib/cmake/Orvapi" ] || fail "find_package(Orvapi) found '$found', not the installed copy"
compile=$(grep '"command"' "$client_build/compile_commands.json")
case "$compile" in
  *-std=c++17*) ;;
  *) fail "the example is not compiled at -std=c++17: $compile" ;;
esac
for include in $(grep -oE ' (-I|-isystem )[^ "]+' <<<"$compile" | sed -E 's/^ (-I|-isystem )//'); do
  [ "$include" = "$prefix/include" ] || fail "the example sees the include folder $include"
done
client=$client_build/orvapi_client
readelf -d "$client" | grep -q 'NEEDED.*\[libOrvapi\.so\.0\]' || fail "the example does not need libOrvapi.so.0"
resolved=$(ldd "$client" | awk '$1 == "libOrvapi.so.0" { print $3 }')
[ "$resolved" = "$prefix/lib/libOrvapi.so.0" ] || fail "libOrvapi.so.0 resolves to '$resolved'"

# The pkg-config build: with the rpath flag it finds the library; without
# it the program does not start.
resolved=$(ldd "$clone/build/my_client" | awk '$1 == "libOrvapi.so.0" { print $3 }')
[ "$resolved" = "$prefix/lib/libOrvapi.so.0" ] || fail "the README's client finds libOrvapi.so.0 at '$resolved'"
pc_flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs Orvapi)
# shellcheck disable=SC2086 # the flags are separate words
"$work/bin/g++" -std=c++17 "$clone/my_client.cpp" -o "$work/without_rpath" $pc_flags \
  || fail "the README's client does not build with the pkg-config flags alone"
# (Unless this machine has a copy in the loader's own path.)
if ! ldconfig -p 2>/dev/null | grep -q 'libOrvapi\.so\.0'; then
  if env -u LD_LIBRARY_PATH "$work/without_rpath" 2>"$work/without_rpath.err"; then
    fail "a program without the rpath flag started: the README's note would be wrong"
  fi
  grep -q 'libOrvapi.so.0' "$work/without_rpath.err" || { cat "$work/without_rpath.err"; fail "it failed for another reason"; }
fi

# The remote form, against the library's dispatcher in another process.
mkdir "$work/model"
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
text_blocks=("$work"/readme/*.text)
output=$(XDG_RUNTIME_DIR="$work/run" timeout 180 "$client" 127.0.0.1 "$port" "$work/model/$(basename "$model")") \
  || { echo "$output"; fail "the example client failed over TCP"; }
echo "$output"
[ "$output" = "$(cat "${text_blocks[0]}")" ] || fail "the example printed other lines over TCP than the README shows"
stop_host
