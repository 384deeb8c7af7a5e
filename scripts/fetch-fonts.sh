#!/usr/bin/env bash
# Fetches the interface's Montserrat faces into a cache outside the tree (nothing fetched is committed):
# the npm package @expo-google-fonts/montserrat 0.4.2, checked against its known SHA-256 before use.
# Prints the folder that holds Montserrat_{Bold,Medium,Regular,Light}.ttf and the font licence.
set -euo pipefail

version=0.4.2
sha256=27dfd624c74ba3240597a643d580ea8fe043eda17aceeee50364e08d542cd78e
cache="${TONEDIAL_CACHE_DIR:-$HOME/.cache/tonedial}"
dest="$cache/fonts/montserrat-$version"
faces=(700Bold:Bold 500Medium:Medium 400Regular:Regular 300Light:Light)

complete() {
    [ -f "$dest/OFL-Montserrat.txt" ] || return 1
    for face in "${faces[@]}"; do
        [ -f "$dest/Montserrat_${face#*:}.ttf" ] || return 1
    done
}

if complete; then
    echo "$dest"
    exit 0
fi

command -v npm >/dev/null || { echo "fetch-fonts: npm is missing; run scripts/install-deps.sh" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# npm's own message says why a fetch failed (no network, a certificate it does not trust, ...): pass it on.
if ! (cd "$work" && npm pack --loglevel=error "@expo-google-fonts/montserrat@$version" >"$work/npm.log" 2>&1); then
    echo "fetch-fonts: npm could not fetch @expo-google-fonts/montserrat@$version:" >&2
    cat "$work/npm.log" >&2
    exit 1
fi
tarball="$work/expo-google-fonts-montserrat-$version.tgz"
if ! echo "$sha256  $tarball" | sha256sum --check --status; then
    echo "fetch-fonts: $(basename "$tarball") does not match its known SHA-256; refusing to use it" >&2
    exit 1
fi

members=(package/LICENSE_FONT)
for face in "${faces[@]}"; do
    members+=("package/${face%%:*}/Montserrat_${face%%:*}.ttf")
done
tar -xzf "$tarball" -C "$work" "${members[@]}"

# Builds in other worktrees may fetch at the same time: fill a private folder, then move it in place.
mkdir -p "$(dirname "$dest")"
partial="$(mktemp -d "$dest.partial.XXXXXX")"
for face in "${faces[@]}"; do
    cp "$work/package/${face%%:*}/Montserrat_${face%%:*}.ttf" "$partial/Montserrat_${face#*:}.ttf"
done
cp "$work/package/LICENSE_FONT" "$partial/OFL-Montserrat.txt"
chmod 755 "$partial"
if complete; then
    rm -rf "$partial"
else
    rm -rf "$dest"
    mv "$partial" "$dest"
fi
echo "$dest"
