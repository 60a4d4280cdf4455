#!/usr/bin/env bash
# Installs the Debian packages the project needs; idempotent (does nothing when all are there).
#   scripts/setup.sh          packages to build the plug-ins
#   scripts/setup.sh --test   also what the test suite, benchmarks and fuzzers use
# It never removes a package: when one of ours could only go in by removing one the machine has,
# it stops before changing anything and says which package conflicts with which.
set -euo pipefail

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# librtmidi-dev (and librtaudio-dev under juce-modules-source) asks for "libjack-dev |
# libjack-jackd2-dev", and apt's first choice, JACK 1, would replace a JACK 2 that audio machines
# and Debian's DAWs run on. Keep whichever JACK the machine has; JACK 2 where it has none.
if installed libjack0; then jack_dev=libjack-dev; else jack_dev=libjack-jackd2-dev; fi

build_pkgs=(cmake g++ make ninja-build pkg-config ccache
  juce-modules-source librtmidi-dev "$jack_dev"
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
  fontconfig fonts-dejavu-core)
test_pkgs=(xvfb x11-utils libxtst-dev libgtest-dev libgmock-dev libbenchmark-dev
  amsynth dpf-plugins-vst clang clang-format libclang-rt-14-dev python3)

pkgs=("${build_pkgs[@]}")
[ "${1:-}" = "--test" ] && pkgs+=("${test_pkgs[@]}")

# One query for all: the run that finds everything installed costs a few milliseconds.
have=" $(dpkg-query -W -f='${db:Status-Status}:${Package} ' "${pkgs[@]}" 2>/dev/null || true) "
missing=()
for p in "${pkgs[@]}"; do [[ "$have" == *" installed:$p "* ]] || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: installing packages needs root: run it as root or install sudo" >&2; exit 1; }
  as_root=(sudo)
fi
apt_root() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
install_args=(--no-install-recommends --no-remove "${missing[@]}")

# For each package a plan removes: the packages of the plan it conflicts with (either side may
# declare the conflict), or that it only goes because something it needs goes.
explain_removals() {
  local plan="$1" removed incoming
  removed=$(awk '/^Remv /{print $2}' <<<"$plan")
  incoming=$(awk '/^Inst /{print $2}' <<<"$plan")
  {
    # shellcheck disable=SC2086 # word lists on purpose
    dpkg-query -W -f='Side: removed\nPackage: ${Package}\nProvides: ${Provides}\nConflicts: ${Conflicts}\nBreaks: ${Breaks}\n\n' $removed
    # shellcheck disable=SC2086
    apt-cache show --no-all-versions $incoming | sed 's/^Package: /Side: incoming\nPackage: /'
  } | awk '
    function names(field,   out, n, parts, i, x) {
      n = split(field, parts, /[,|]/)
      for (i = 1; i <= n; i++) {
        x = parts[i]; sub(/\(.*\)/, "", x); sub(/:[a-z0-9]+/, "", x); gsub(/[ \t]/, "", x)
        if (x != "") out = out " " x
      }
      return out " "
    }
    function clashes(a, b,   n, parts, i) {
      n = split(clash[a], parts, " ")
      for (i = 1; i <= n; i++) if (index(own[b], " " parts[i] " ")) return 1
      return 0
    }
    /^Side: /    { side = $2 }
    /^Package: / { pkg = $2; if (side == "removed") rm[pkg] = 1; else inc[pkg] = 1; own[pkg] = " " pkg " " }
    /^Provides: / { own[pkg] = own[pkg] names(substr($0, 11)) }
    /^(Conflicts|Breaks): / { sub(/^[A-Za-z]+: /, ""); clash[pkg] = clash[pkg] names($0) }
    END {
      for (r in rm) {
        found = 0
        for (i in inc) if (clashes(i, r) || clashes(r, i)) {
          print "    " i " (would be installed) conflicts with " r " (installed)"; found = 1
        }
        if (!found) print "    " r " (installed) needs a package that would be removed or replaced"
      }
    }'
}
# What a plan removes, as a comma-separated list.
removals() { awk '/^Remv /{print $2}' <<<"$1" | paste -sd' ' | sed 's/ /, /g'; }
# Stops when the plan would remove anything, naming the conflicts and which of our packages
# brings each of them.
refuse_removals() {
  local plan="$1" p own named=0
  grep -q '^Remv ' <<<"$plan" || return 0
  echo "setup: stopped; nothing was installed or removed." >&2
  echo "setup: these packages could only go in by removing packages this machine has:" >&2
  for p in "${missing[@]}"; do
    own=$(apt-get install -s --no-install-recommends "$p" 2>/dev/null) || continue
    grep -q '^Remv ' <<<"$own" || continue
    echo "  $p would remove $(removals "$own"):" >&2
    explain_removals "$own" >&2
    named=1
  done
  if [ "$named" = 0 ]; then
    echo "  together they would remove $(removals "$plan"):" >&2
    explain_removals "$plan" >&2
  fi
  cat >&2 <<MSG
What you can do:
  - keep $(removals "$plan"): build in a container or chroot of its own, where nothing has to go;
  - or let them go: 'apt-get install ${missing[*]}' (as root) shows apt's plan and asks
    before it removes anything; then run this script again.
MSG
  exit 1
}

plan() { apt-get install -s --no-install-recommends "${missing[@]}" 2>&1; }
# Fresh package lists are fetched only when the ones on the machine do not know a package, or
# name a version the archive no longer has; the plan is then made again from them.
replan() {
  apt_root update -qq
  p=$(plan) || { echo "$p" >&2; echo "setup: apt cannot install these packages" >&2; exit 1; }
  refuse_removals "$p"
}
fetch() { apt_root install -y -qq --download-only "${install_args[@]}" >/dev/null; }

echo "setup: to install: ${missing[*]}"
if p=$(plan); then
  refuse_removals "$p"
  fetch || { replan; fetch; }
else
  replan
  fetch
fi
apt_root install -y -qq "${install_args[@]}" >/dev/null
