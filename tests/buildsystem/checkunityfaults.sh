#!/usr/bin/env bash
# scripts/check-unity against pairs of sources that share a unit, each pair in a folder of its
# own: each pair that a unit cannot compile, or compiles with another meaning than each source
# alone had, is named at both places; the pairs it compiles as each source meant are not.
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
# The name the directive brings in comes from a header only the neighbour includes.
printf '#pragma once\nnamespace other {\nint width();\n}\n' > width.h
pair usingneighbourheader '#include "../width.h"
using namespace other;
int otherWidth() { return width(); }' '#include "../other.h"
namespace {
int size() { return 4; }
}
int ownSize() { return size(); }'
# File-local functions of one name and other parameters compile as overloads: the
# neighbour's call then takes the better match, or cannot choose.
pair otherparameters 'namespace {
long pick(long value) { return value; }
}' 'namespace {
int pick(int value) { return value + 1; }
}
int picked() { return pick(2L); }'
pair defaultargument 'namespace {
int scale(int value, int by = 2) { return value * by; }
}' 'namespace {
int scale(int value) { return value; }
}
int scaled() { return scale(3); }'
pair conversion 'static int level(long value) { return int(value); }' 'int level(int value) { return value; }
int halfLevel() { return level(2.5); }'
# In namespace app the file-local helper hides the global one the neighbour calls there.
pair anonymousglobal 'namespace app {
namespace {
int helper() { return 1; }
}
}' 'int helper() { return 2; }
namespace app {
int twice() { return helper() * 2; }
}'
pair macrovariable '#define kRetries 3
int retries() { return kRetries; }' 'int attempts()
{
    int kRetries = 2;
    return kRetries;
}'

# What a unit compiles with the meaning each source had alone.
pair ownoverloads 'namespace {
int twice(int value) { return value * 2; }
double twice(double value) { return value * 2; }
}' 'int four() { return 4; }'
pair siblingnamespaces 'namespace alpha {
namespace {
int helper() { return 1; }
}
}' 'namespace beta {
int helper() { return 2; }
}'
pair samemacro '#define kDefaultKind 1
int kindA() { return kDefaultKind; }' '#define kDefaultKind 1
int kindB() { return kDefaultKind; }'
# A file-local name outside the namespace of a header's name of the neighbour: only code in
# that namespace could meet both, and neither source has any there.
printf '#pragma once\nnamespace Widgets {\nint label(const char *text);\n}\n' > widgets.h
pair outerfilelocal 'namespace {
int label(int size) { return size; }
}' '#include "../widgets.h"
int title() { return Widgets::label("title"); }'

if "$root/scripts/check-unity" . . 2> report; then
  echo "check-unity passed units that cannot compile"
  exit 1
fi
cat report
status=0
# Each at both places.
for expected in "enumerators/: kProbeEnum in enumerators/a.cpp:2, enumerators/b.cpp:2" \
    "enumeratorconstant/: kLimit in enumeratorconstant/a.cpp:2, enumeratorconstant/b.cpp:1" \
    "namespacescope/: scale in namespacescope/a.cpp:2, namespacescope/b.cpp:1" \
    "header/: kShared in header/b.cpp:2, names.h:2" \
    "usingdirective/: size in other.h:3, usingdirective/b.cpp:2" \
    "usingneighbourheader/: size in other.h:3, usingneighbourheader/b.cpp:3, usingneighbourheader/a.cpp:2" \
    "otherparameters/: pick in otherparameters/a.cpp:2, otherparameters/b.cpp:2" \
    "defaultargument/: scale in defaultargument/a.cpp:2, defaultargument/b.cpp:2" \
    "conversion/: level in conversion/a.cpp:1, conversion/b.cpp:1" \
    "anonymousglobal/: helper in anonymousglobal/a.cpp:3, anonymousglobal/b.cpp:1" \
    "macrovariable/: kRetries in macrovariable/a.cpp:1, macrovariable/b.cpp:3"; do
  grep -qF "$expected" report || { echo "not reported: $expected"; status=1; }
done
for sound in ownoverloads siblingnamespaces samemacro outerfilelocal; do
  if grep -q "$sound/" report; then
    echo "reported $sound, which a unit compiles with each source's meaning"
    status=1
  fi
done
exit $status
