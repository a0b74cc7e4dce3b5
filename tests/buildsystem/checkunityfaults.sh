#!/usr/bin/env bash
# scripts/check-unity against pairs of sources that share a unit, each pair in a folder of its
# own: each pair that a unit cannot compile is named, and the overloads that it can are not.
# Usage: checkunityfaults.sh <project root> <work folder>
set -euo pipefail
root="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

pair() {
  mkdir -p "$1"
  printf 'sample\t%s#0\t%s/a.cpp\t\nsample\t%s#0\t%s/b.cpp\t\n' "$1" "$1" "$1" "$1" >> unity-groups.tsv
  printf '%s\n' "$2" > "$1/a.cpp"
  printf '%s\n' "$3" > "$1/b.cpp"
}
pair enumerators 'namespace {
enum { kProbeEnum };
}' 'namespace {
enum Mode { kOther, kProbeEnum };
}'
pair enumeratorconstant 'namespace {
enum { kLimit = 1 };
}' 'constexpr int kLimit = 2;'
# The file-local helper makes the neighbour's call ambiguous when it comes first.
pair namespacescope 'namespace {
int scale(int value) { return value; }
}' 'int scale(int factor)
{
    return factor * 2;
}'
pair overloads 'namespace {
int twice(int value) { return value * 2; }
}' 'namespace {
double twice(double value) { return value * 2; }
}'
printf '#pragma once\ninline const char *kShared = "shared";\n' > names.h
pair header '#include "../names.h"
const char *shared() { return kShared; }' 'namespace {
constexpr int kShared = 3;
}'
printf '#pragma once\nnamespace other {\nint size();\n}\n' > other.h
pair usingdirective '#include "../other.h"
using namespace other;
int otherSize() { return size(); }' 'namespace {
int size() { return 4; }
}'

if "$root/scripts/check-unity" . . 2> report; then
  echo "check-unity passed units that cannot compile"
  exit 1
fi
cat report
status=0
for expected in "enumerators/: kProbeEnum in" "enumeratorconstant/: kLimit in" "namespacescope/: scale in" \
    "header/: kShared in" "usingdirective/: size in"; do
  grep -qF "$expected" report || { echo "not reported: $expected"; status=1; }
done
if grep -q "overloads/" report; then
  echo "reported two overloads, which a unit compiles"
  status=1
fi
exit $status
