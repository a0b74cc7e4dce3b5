#!/usr/bin/env bash
# The unit build's one switch: a small project configured again and again with either
# setting, as someone trying them in turn would. KORVANE_UNITY decides each time; a differing
# CMAKE_UNITY_BUILD is overruled with a warning.
# Usage: unityswitch.sh <project root> <work folder>
set -euo pipefail
root="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/src"
cat > "$work/src/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(UnitySwitchSample LANGUAGES CXX)
include($root/cmake/UnityGroups.cmake)
add_library(sample STATIC a.cpp)
get_target_property(unity sample UNITY_BUILD)
message(STATUS "unit build: \${unity}")
EOF
echo 'int a() { return 1; }' > "$work/src/a.cpp"

status=0
# given setting | unit build then | warned
while read -r given expected warned; do
  out=$(cmake -S "$work/src" -B "$work/build" "$given" 2>&1)
  got=$(sed -n 's/^-- unit build: //p' <<<"$out")
  if grep -q "is overruled by KORVANE_UNITY" <<<"$out"; then saw=yes; else saw=no; fi
  if [ "$got" != "$expected" ] || [ "$saw" != "$warned" ]; then
    echo "after $given: unit build $got (expected $expected), warned: $saw (expected $warned)"
    status=1
  fi
done <<'EOF'
-DCMAKE_UNITY_BUILD=OFF ON yes
-DKORVANE_UNITY=OFF OFF no
-DKORVANE_UNITY=ON ON no
-DCMAKE_UNITY_BUILD=OFF ON yes
-DKORVANE_UNITY=OFF OFF no
-DCMAKE_UNITY_BUILD=ON OFF yes
-DCMAKE_UNITY_BUILD=OFF OFF no
EOF
exit $status
