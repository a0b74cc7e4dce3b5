#!/usr/bin/env bash
# scripts/check-tests against a small project whose test files are left out in each way a
# CMakeLists.txt can leave one out, or run under their name by another program, or disabled
# without a reason: each such file or test is named, and only those.
# Usage: checktestsfaults.sh <project root> <work folder>
set -euo pipefail
root="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/src"
cd "$work/src"

cat > CMakeLists.txt <<EOF
cmake_minimum_required(VERSION 3.25)
project(CheckTestsSample LANGUAGES CXX)
include($root/cmake/Subdirs.cmake)
include($root/cmake/UnityGroups.cmake)
enable_testing()
function(korvane_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES" \${ARGN})
    add_executable(\${name} \${T_SOURCES})
    add_test(NAME \${name} COMMAND \${name})
endfunction()
add_subdirectory(tests)
korvane_unity_groups()
EOF
folder() {
  mkdir -p "tests/$1"
  cat > "tests/$1/CMakeLists.txt"
  shift
  for file in "$@"; do echo 'int main() { return 0; }' > "$file"; done
}
folder "" <<'EOF'
korvane_add_subdirs()
EOF
# Built at any depth when each folder adds the ones below it.
folder sound tests/sound/tst_sound.cpp <<'EOF'
korvane_add_test(tst_sound SOURCES tst_sound.cpp)
korvane_add_subdirs()
EOF
folder sound/inner tests/sound/inner/tst_inner.cpp <<'EOF'
korvane_add_test(tst_inner SOURCES tst_inner.cpp)
EOF
folder faulty tests/faulty/tst_never.cpp tests/faulty/tst_unused.cpp tests/faulty/tst_unregistered.cpp <<'EOF'
if(FALSE)
    korvane_add_test(tst_never SOURCES tst_never.cpp)
endif()
set(unused tst_unused.cpp)
add_executable(unregistered tst_unregistered.cpp)
EOF
# Its folder's CMakeLists.txt is never read: the one above does not add it.
folder faulty/deeper tests/faulty/deeper/tst_deeper.cpp <<'EOF'
korvane_add_test(tst_deeper SOURCES tst_deeper.cpp)
EOF
# One name, more than one program: CTest's test runs a program that does not hold the file,
# the file is compiled into two programs, or two folders register one name.
folder programs tests/programs/tst_elsewhere.cpp tests/programs/other.cpp tests/programs/tst_twice.cpp \
    tests/programs/tst_named.cpp <<'EOF'
add_executable(holder tst_elsewhere.cpp)
add_executable(runner other.cpp)
add_test(NAME tst_elsewhere COMMAND runner tst_elsewhere)
korvane_add_test(tst_twice SOURCES tst_twice.cpp)
add_executable(twice_again tst_twice.cpp)
korvane_add_test(tst_named SOURCES tst_named.cpp)
korvane_add_subdirs()
EOF
folder programs/again tests/programs/again/other.cpp <<'EOF'
add_executable(again other.cpp)
add_test(NAME tst_named COMMAND again)
EOF
# DISABLED passes in CTest: only a test listed with its reason may be.
folder disabled tests/disabled/tst_off.cpp tests/disabled/tst_paused.cpp tests/disabled/tst_noreason.cpp <<'EOF'
korvane_add_test(tst_off SOURCES tst_off.cpp)
korvane_add_test(tst_paused SOURCES tst_paused.cpp)
korvane_add_test(tst_noreason SOURCES tst_noreason.cpp)
set_tests_properties(tst_off tst_paused tst_noreason PROPERTIES DISABLED TRUE)
EOF
cat > tests/disabled-tests <<'EOF'
# name: reason
tst_paused: waits for the band's firmware to send its battery level
tst_noreason:
EOF

cmake -S . -B ../build >/dev/null
if "$root/scripts/check-tests" ../build . 2> ../report; then
  echo "check-tests passed a project with test files it does not build"
  exit 1
fi
cat ../report
status=0
for expected in "tests/faulty/tst_never.cpp: no target" "tests/faulty/tst_unused.cpp: no target" \
    "tests/faulty/deeper/tst_deeper.cpp: no target" "tests/faulty/tst_unregistered.cpp: compiled, but CTest has no test" \
    "tests/programs/tst_elsewhere.cpp: compiled into holder, but CTest's tst_elsewhere runs another program" \
    "tests/programs/tst_twice.cpp: compiled into 2 programs, tst_twice, twice_again" \
    "tests/programs/tst_named.cpp: CTest has 2 tests tst_named" \
    "tst_off: DISABLED" "tst_noreason: DISABLED"; do
  grep -qF "$expected" ../report || { echo "not reported: $expected"; status=1; }
done
for sound in tests/sound tst_paused; do
  if grep -q "$sound" ../report; then
    echo "reported $sound, which is built, registered and run, or disabled with its reason"
    status=1
  fi
done
exit $status
