#!/usr/bin/env bash
# pluginimports.sh APP PLUGIN...: fails when a plugin takes a symbol that neither the program
# exports (its dynamic lists) nor any library the plugin loads defines. The dynamic loader
# binds a plugin's functions only when first called: a symbol left out of a list would
# otherwise show as a crash on the feature's first use, not as a failed load.
set -euo pipefail
app="$1"; shift
exported=$(mktemp); trap 'rm -f "$exported" "$exported".*' EXIT
nm -D --defined-only "$app" | awk '{print $3}' > "$exported"
status=0
for plugin in "$@"; do
    defined="$exported.$(basename "$plugin")"
    cp "$exported" "$defined"
    while read -r library; do
        nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' >> "$defined"
    done < <(ldd "$plugin" | awk '$3 ~ /^\// {print $3}')
    missing=$(nm -D --undefined-only "$plugin" | awk '$1 == "U" {print $2}' | sed 's/@.*//' | sort -u \
        | grep -vxFf "$defined" || true)
    if [ -n "$missing" ]; then
        echo "$plugin takes what nothing defines:" >&2
        echo "$missing" | c++filt | sed 's/^/  /' >&2
        status=1
    fi
done
exit $status
