#!/usr/bin/env bash
# Fails when the configure or the build in BUILD_DIR used a system file whose Debian package is
# neither listed in install-deps.sh nor pulled in by a listed package's Depends/Pre-Depends: such a
# package is present here but would be missing on a fresh machine.
# Usage: check-packages.sh BUILD_DIR (configured and built with Ninja).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: check-packages.sh BUILD_DIR}" && pwd -P)"
source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
skip=("$build" "$(cd "$source_dir" && pwd -P)")
for d in "$source_dir/.deps" "$source_dir/.deps/open62541"; do
  if [ -e "$d" ]; then skip+=("$(readlink -f "$d")"); fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# What the listed packages bring with them: the Depends/Pre-Depends closure over the installed
# packages (a virtual name reaches every installed provider); Recommends are not followed, as
# install-deps.sh does not install them. dpkg's own records need no apt lists.
bash "$here/install-deps.sh" --list >"$work/listed"
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends},${Depends}\n' | awk -F'\t' '
  function bare(name) { gsub(/\([^)]*\)|:[a-z0-9-]+| /, "", name); return name }
  NR == FNR { stack[++top] = $0; next }
  $1 !~ /^ii/ { next }
  { installed[$2] = 1; deps[$2] = deps[$2] "," $4
    n = split($3, provides, ","); for (i = 1; i <= n; i++) if (bare(provides[i]) != "") by[bare(provides[i])] = by[bare(provides[i])] " " $2 }
  END {
    while (top > 0) {
      p = stack[top--]; if (p in seen) continue; seen[p] = 1; print p
      n = split(deps[p], ds, /[,|]/)
      for (i = 1; i <= n; i++) {
        d = bare(ds[i]); if (d == "") continue
        if (d in installed) stack[++top] = d
        m = split(by[d], ps, " "); for (j = 1; j <= m; j++) stack[++top] = ps[j]
      }
    }
  }' "$work/listed" - | sort -u >"$work/closure"

# The files used: every CMake file configure included (the re-run inputs of build.ninja), every
# tool, library and include folder the build names, every header of every object, and the
# libraries behind -l flags as the compiler driver finds them.
{
  grep -ohE '(^|[ "=])/(usr|lib|lib64|bin|sbin|opt)/[^ "$:;,)]+' "$build/build.ninja" \
    "$build/CMakeFiles/rules.ninja" | sed 's/^[ "=]//'
  ninja -C "$build" -t deps | sed -n 's/^    \(\/.*\)$/\1/p'
  for lib in $(grep -ohE '(^| )-l[A-Za-z0-9_+.-]+' "$build/build.ninja" | sed 's/^ *-l//' | sort -u); do
    for f in "lib$lib.so" "lib$lib.a"; do
      found="$(c++ -print-file-name="$f")"
      if [ "$found" != "$f" ]; then echo "$found"; break; fi
    done
  done
} | sort -u >"$work/named"

# System files only: the project, its prefix and the build folder are ours; folders are skipped.
while IFS= read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done <"$work/named" >"$work/files"
xargs -r -d '\n' realpath -s -m <"$work/files" >"$work/spelled"
xargs -r -d '\n' realpath -m <"$work/files" >"$work/resolved"
paste "$work/spelled" "$work/resolved" | awk -F'\t' -v skip="$(printf '%s\n' "${skip[@]}")" '
  BEGIN { n = split(skip, ours, "\n") }
  { for (i = 1; i <= n; i++) if (ours[i] != "" && index($2 "/", ours[i] "/") == 1) next; print $1 }' |
  sort -u >"$work/system"

# Owners by dpkg. A file it does not know is tried again through its symlinks and under the other
# spelling of the merged /usr (/lib for /usr/lib); "alias<TAB>file" pairs map the answers back.
owners() { xargs -r dpkg -S 2>/dev/null | grep -v '^diversion by' || true; }
owners <"$work/system" | sed 's/: /\t/' >"$work/owned"
cut -f2 "$work/owned" | sort -u | comm -23 "$work/system" - >"$work/unknown"
xargs -r -d '\n' realpath -m <"$work/unknown" | paste - "$work/unknown" >"$work/aliases"
sed -nE 's|^/usr(/.*)$|\1\t&|p; t; s|^(/[^u].*)$|/usr\1\t&|p' "$work/unknown" >>"$work/aliases"
cut -f1 "$work/aliases" | owners | sed 's/: /\t/' >"$work/alias-owned"
awk -F'\t' 'NR == FNR { file[$1] = file[$1] ? file[$1] "\n" $2 : $2; next }
  $2 in file { n = split(file[$2], fs, "\n"); for (i = 1; i <= n; i++) print $1 "\t" fs[i] }' \
  "$work/aliases" "$work/alias-owned" >>"$work/owned"
cut -f2 "$work/owned" | sort -u | comm -23 "$work/system" - >"$work/unowned"

# A file passes when any of its owners is reached from the list.
awk -F'\t' 'NR == FNR { reached[$0] = 1; next }
  { n = split($1, owners, ", "); ok = 0
    for (i = 1; i <= n; i++) { sub(/:.*/, "", owners[i]); if (owners[i] in reached) ok = 1 }
    if (!ok) print owners[1], $2 }' "$work/closure" "$work/owned" | sort -u -k1,1 >"$work/missing"

failed=0
while read -r pkg file; do
  echo "Package $pkg is used ($file) but is neither in scripts/install-deps.sh nor required by a listed package" >&2
  failed=1
done <"$work/missing"
while IFS= read -r f; do
  echo "System file $f is used but belongs to no Debian package" >&2
  failed=1
done <"$work/unowned"
if [ $failed = 1 ]; then exit 1; fi
echo "Packages: the $(wc -l <"$work/system") system files the build used all come from scripts/install-deps.sh's list"
