#!/usr/bin/env bash
# scripts/check-tests against a small project whose test files are left out in each way a
# CMakeLists.txt can leave one out: each such file is named, and only those.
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

cmake -S . -B ../build >/dev/null
if "$root/scripts/check-tests" ../build . 2> ../report; then
  echo "check-tests passed a project with test files it does not build"
  exit 1
fi
cat ../report
status=0
for expected in "tests/faulty/tst_never.cpp: no target" "tests/faulty/tst_unused.cpp: no target" \
    "tests/faulty/deeper/tst_deeper.cpp: no target" "tests/faulty/tst_unregistered.cpp: compiled, but CTest has no test"; do
  grep -qF "$expected" ../report || { echo "not reported: $expected"; status=1; }
done
if grep -q "tests/sound" ../report; then
  echo "reported a test file that is built and registered"
  status=1
fi
exit $status
