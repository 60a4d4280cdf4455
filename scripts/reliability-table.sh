#!/usr/bin/env bash
# Prints the README's Reliability table (markdown) from a fresh run of the host-abuse suite and
# from the summaries the sanitizer and fuzz stages left behind:
#
#   scripts/reliability-table.sh [build folder]     default build/test (BUILD_DIR overrides)
#
# The suite's binaries are run here (about half a minute); the fuzz row comes from
# build/fuzz/fuzz-summary.tsv (scripts/fuzz.sh), the sanitizer rows from
# build/asan|tsan/sanitizer-summary.tsv (scripts/test-sanitizers.sh). A stage that has not run
# shows as "not run". Needs an X-capable test host build for the editor row (Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${BUILD_DIR:-$root/build/test}}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for b in reliability_tests reliability_concurrency_tests reliability_editor_tests; do
  exe="$build/tests/reliability/$b"
  if [ -x "$exe" ]; then
    "$exe" --gtest_output="xml:$out/$b.xml" >"$out/$b.log" 2>&1 || true
  fi
done
python3 - "$out" "$root/build" <<'PY'
import os, sys, glob
import xml.etree.ElementTree as ET

out, builds = sys.argv[1], sys.argv[2]
suites = {}  # suite name -> [tests, failures, {property: sum}]
for f in glob.glob(os.path.join(out, "*.xml")):
    for case in ET.parse(f).getroot().iter("testcase"):
        name = case.get("classname").split("/")[-1]
        s = suites.setdefault(name, [0, 0, {}])
        s[0] += 1
        if case.find("failure") is not None:
            s[1] += 1
        for p in case.iter("property"):
            try:
                s[2][p.get("name")] = s[2].get(p.get("name"), 0) + int(p.get("value"))
            except (TypeError, ValueError):
                pass

def result(name):
    s = suites.get(name)
    if s is None:
        return None
    return (s[0], "pass" if s[1] == 0 else f"**{s[1]} failed**", s[2])

rows = [
    ("Dispatcher opcodes", "DispatcherAbuse",
     "every opcode 0-80 and 11 far outside, 7 indexes x 6 values x 6 floats, null and 4 KiB pointers; "
     "text answers for any index stay inside 16 bytes; out-of-range parameter calls",
     lambda p: f"{p.get('dispatcherCalls', 0):,} dispatcher calls"),
    ("Parameter fuzz", "ParameterFuzz",
     "10,000 random set/get/text calls per deliverable (NaN, +-inf, huge, negative, denormal, any bit "
     "pattern, indexes outside the table) interleaved with random blocks and notes; output finite, every answer within 0..1",
     lambda p: f"{p.get('blocks', 0):,} blocks between 60,000 operations"),
    ("Odd parameter values", "AudioParameterRange",
     "every parameter of KivoFelmar and KivoCrusher set to NaN, +-inf, -1, 2, 1.00000012 and -0.0: "
     "answered within 0..1, and a fresh instance given the chunk renders sample for sample as the one "
     "that saved it", None),
    ("Odd remote-editor values", "RemoteEditorParameterRange",
     "the same values on KivoVirusTi's 240 parameters: answered as 0 or 1, sent to the synthesizer as "
     "0 or 127 (a NaN: nothing), the chunk unchanged", None),
    ("Notes handed over", "NoteDelivery",
     "KivoFelmar, KivoTrigger, KivoGate: note-offs before one and three 0-frame blocks, a note-on and "
     "its note-off both past the block end, a negative deltaFrames: back to the note-free output", None),
    ("MIDI answers", "MidiAnswers",
     "all six: receive MIDI on 16 channels, claim to send none", None),
    ("Processing", "ProcessingAbuse",
     "blocks of -4096..8192 frames with events at, beyond and before the block; 12 rates 8-384 kHz and "
     "8 absurd ones (0, <0, NaN, inf, 1 Hz, 1 GHz); absurd tempos; processing before set-up",
     None),
    ("State chunks", "StateAbuse",
     "save / restore into a fresh instance / save: byte-identical; every prefix of a real chunk; each "
     "deliverable's chunk in every other; 200 random chunks; null and negative sizes",
     None),
    ("Lifecycle", "LifecycleAbuse",
     "effClose without effOpen; effMainsChanged(0) without 1 and a scanner's questions; 100 instances at once",
     None),
    ("Load and unload", "LoadUnload",
     "load, use, close, dlclose 20 times per deliverable (and the Virus tools' test twins); no thread left",
     None),
    ("Side by side", "LoadUnloadSideBySide", "all six loaded in one process, rendering and restoring in turn", None),
    ("Concurrency", "ConcurrencyAbuse",
     "8 threads making, using and closing instances (with and without a kept instance); two host threads "
     "writing parameters and state while the audio thread renders",
     None),
    ("Virus fault injection", "VirusFaultInjection",
     "a peer flooding 10,000 messages/s; a 16 MiB System Exclusive message without end (heap bounded); "
     "ports vanishing mid-traffic and returning; opens, sends and client creation that throw",
     None),
    ("Headless alerts", "VirusFaultInjectionHeadless",
     "port-error alerts of both Virus tools in a host without an X display", None),
    ("Host behaviours", "HostBehaviours",
     "8 ways real hosts differ (host pointer in user, scanners without effOpen or resume, chunk-only "
     "and chunk-then-parameters restores, set-up and audio on other threads, editors around resume "
     "and suspend, no effEditIdle): same state and samples as the saving instance, and the job still done",
     None),
    ("Host-owned fields", "HostOwnedFields",
     "a ten-line host that writes its own pointer into user before effOpen, in a child process", None),
    ("Editors during automation", "EditorAbuse",
     "12 editor open/close cycles per editor in Xvfb while one thread automates and restores state and "
     "another renders", lambda p: f"{p.get('drawnCycles', 0)} cycles painted"),
]

print("| Suite | What it tries | Cases / executions | Result |")
print("|---|---|---|---|")
for title, suite, what, extra in rows:
    r = result(suite)
    if r is None:
        print(f"| {title} | {what} | - | not run |")
        continue
    tests, verdict, props = r
    cases = f"{tests} test" + ("s" if tests != 1 else "")
    if extra:
        cases += ", " + extra(props)
    print(f"| {title} | {what} | {cases} | {verdict} |")

summary = os.path.join(builds, "fuzz", "fuzz-summary.tsv")
if os.path.exists(summary):
    with open(summary) as f:
        lines = [l.rstrip("\n").split("\t") for l in f][1:]
    for target, seconds, execs, corpus, res in lines:
        what = {
            "fuzz_parser": "CSorvane::parseMidi, checked reports, split vs whole input",
            "fuzz_raw_patch": "VirusPatch::loadRaw / saveRaw on any file",
            "fuzz_event_path": "VstEvents lists and block lengths against a checking plug-in",
        }.get(target) or ("any parameter writes: every answer within 0..1, and the saved project "
                          "reloads as it was (sample for sample where the plug-in renders audio)"
                          if target.startswith("fuzz_parameters_") else
                          "effSetChunk, a rendered block with a note, effGetChunk, restore into a fresh instance: same bytes")
        verdict = "pass" if res == "ok" else f"**{res}**"
        print(f"| Fuzz `{target}` | {what} (libFuzzer, ASan+UBSan) | {int(execs):,} executions in {seconds} s, corpus {corpus} | {verdict} |")
else:
    print("| Fuzz targets | libFuzzer, ASan+UBSan (`scripts/fuzz.sh`) | - | not run |")

for mode, title in (("asan", "ASan + UBSan"), ("tsan", "TSan")):
    path = os.path.join(builds, mode, "sanitizer-summary.tsv")
    if not os.path.exists(path):
        print(f"| {title} | `scripts/test-sanitizers.sh {mode}` | - | not run |")
        continue
    with open(path) as f:
        _, line, rc = f.read().rstrip("\n").split("\t")
    scope = "the whole ctest suite" if mode == "asan" else "the tests labelled concurrency (framework, Virus tools, effects, reliability)"
    verdict = "pass" if rc == "0" else "**failed**"
    print(f"| {title} | {scope} | {line.strip()} | {verdict} |")
PY
