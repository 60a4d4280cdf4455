#!/usr/bin/env bash
# Checks that the project's packages leave room for what Linux audio machines run: after them,
# Debian's JACK 2 server and DAWs (jackd2, qtractor, ardour) must still install without removing
# anything. It changes nothing itself; apt only simulates.
#   scripts/check-keeps-packages.sh                  the machine as it is
#   scripts/check-keeps-packages.sh COMMAND [ARG...] runs COMMAND (the set-up) first, and also
#                                                    fails when COMMAND removed a package
set -euo pipefail
me="check-keeps-packages"

# "installed" by state, whatever the selection (held and deinstall-marked packages count).
installed_pkgs() {
  dpkg-query -W -f='${db:Status-Status} ${binary:Package} ${Package} ${source:Package}\n' |
    awk -v col="$1" '$1 == "installed" { print $col }' | sort -u
}
# JACK 1's own binary packages (libjack0, libjack-dev, jackd1, ...), by their source package.
jack1_pkgs() {
  dpkg-query -W -f='${db:Status-Status} ${Package} ${source:Package}\n' |
    awk '$1 == "installed" && $3 == "jack-audio-connection-kit" { print $2 }' | sort -u
}

before=$(installed_pkgs 2)
jack1=$(jack1_pkgs)
failed=0
if [ $# -gt 0 ]; then
  "$@"
  gone=$(comm -23 <(printf '%s\n' "$before") <(installed_pkgs 2))
  if [ -n "$gone" ]; then
    echo "$me: FAIL: '$*' removed packages the machine had: $(paste -sd' ' <<<"$gone")"
    failed=1
  fi
fi

targets=(jackd2 qtractor ardour)
# JACK 2 replaces JACK 1 by design. Where the machine ran JACK 1 before the set-up (so the set-up
# kept it), the question becomes whether a switch to JACK 2 would take anything beyond JACK 1's
# own packages; its headers then come from libjack-jackd2-dev.
[ -n "$jack1" ] && targets+=(libjack-jackd2-dev)

if ! plan=$(apt-get install -s --no-install-recommends "${targets[@]}" 2>&1); then
  printf '%s\n' "$plan"
  echo "$me: FAIL: apt cannot plan 'apt-get install ${targets[*]}' on this machine"
  exit 1
fi
removed=$(awk '/^Remv /{ print $2 }' <<<"$plan" | sed 's/:.*//' | sort -u)
unexpected=$(comm -23 <(printf '%s\n' "$removed" | sed '/^$/d') <(printf '%s\n' "$jack1" | sed '/^$/d'))
if [ -n "$unexpected" ]; then
  printf '%s\n' "$plan"
  echo "$me: FAIL: 'apt-get install ${targets[*]}' would remove $(paste -sd' ' <<<"$unexpected")"
  failed=1
fi
[ "$failed" = 0 ] || exit 1

new=$(grep -c '^Inst ' <<<"$plan" || true)
if [ -n "$removed" ]; then
  echo "$me: this machine had JACK 1 ($(paste -sd' ' <<<"$jack1")); a switch to JACK 2 with" \
    "${targets[*]} would replace only $(paste -sd' ' <<<"$removed") ($new packages planned)"
else
  echo "$me: ${targets[*]} install beside the project's packages with no removal ($new packages planned)"
fi
