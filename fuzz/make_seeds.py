#!/usr/bin/env python3
"""Writes the committed seed corpora under fuzz/corpus/<target>/: small, valid and nearly valid
inputs of each format, so the fuzzers start from real structure. Run it again after a format
changes; scripts/fuzz.sh only reads these folders."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(bytes(data))


def dump(size, part, name=b"Seed Patch"):
    b = bytearray(((i * 29 + 3) & 0x7F) for i in range(size))
    b[0:7] = bytes([0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10])[: min(7, size)]
    if size > 8:
        b[8] = part
    if size > 258:
        b[249:259] = name[:10].ljust(10, b" ")
    b[-1] = 0xF7
    return bytes(b)


def remote_chunk(inp, out, part, d, marker=0x6D2F1B94):
    return inp + b"\0" + out + b"\0" + struct.pack("<iI", part, len(d)) + d + struct.pack("<I", marker)


def librarian_chunk(slots, inp, out, version=2):
    c = bytearray(b"\x4E\x7B\x91\xC2") + bytes([version])
    for k in range(16):
        s = slots[k] if k < len(slots) else b""
        c += struct.pack(">I", len(s)) + s
    if version == 2:
        c += struct.pack(">I", len(inp)) + inp + struct.pack(">I", len(out)) + out
    return bytes(c)


# KivoVirusTi: fresh, the 27-byte example, a full dump, a wrong marker, a part above 15, a
# length beyond the end, an early end.
write("fuzz_chunk_KivoVirusTi", "fresh", remote_chunk(b"", b"", 0, b""))
write("fuzz_chunk_KivoVirusTi", "names-and-part-eleven", remote_chunk(b"A", b"B", 2, dump(11, 2)))
write("fuzz_chunk_KivoVirusTi", "full-dump", remote_chunk(b"Virus TI In", b"Virus TI Out", 5, dump(524, 5)))
write("fuzz_chunk_KivoVirusTi", "wrong-marker", remote_chunk(b"A", b"B", 1, dump(9, 1), 0))
write("fuzz_chunk_KivoVirusTi", "part-thirteen", remote_chunk(b"I", b"O", 0x13, b""))
write("fuzz_chunk_KivoVirusTi", "length-beyond", remote_chunk(b"I", b"O", 3, b"")[:-4] + struct.pack("<I", 1000) + b"\x01" * 10)
write("fuzz_chunk_KivoVirusTi", "early-end", remote_chunk(b"In", b"Out", 4, dump(524, 4))[:300])

# KivoVirus: fresh (77 bytes), one short slot with names, version 1, full slots, a bad length.
write("fuzz_chunk_KivoVirus", "fresh", librarian_chunk([], b"", b""))
write("fuzz_chunk_KivoVirus", "slot0-names", librarian_chunk([dump(10, 0)], b"A", b"BC"))
write("fuzz_chunk_KivoVirus", "version1", librarian_chunk([dump(524, 0), b"", dump(12, 2)], b"", b"", 1))
write("fuzz_chunk_KivoVirus", "sixteen", librarian_chunk([dump(524, k) for k in range(16)], b"Virus In", b"Virus Out"))
bad = bytearray(librarian_chunk([dump(20, 0)] * 4, b"I", b"O"))
write("fuzz_chunk_KivoVirus", "bad-length", bytes(bad[:5 + 3 * 24]) + b"\xFF\xFF\xFF\xFF" + bytes(bad[5 + 3 * 24 + 4:]))

# ParameterChunk: values 0, 0.25, 0.5, 1 and in between for each plug-in's count.
def params(n):
    vals = [0x00000000, 0x40000000, 0x80000000, 0xFFFFFFFF, 0x12345678, 0x00000001, 0x7FFFFFFF]
    return b"".join(struct.pack("<I", vals[i % len(vals)]) for i in range(n))


for target, n in (("fuzz_chunk_KivoFelmar", 49), ("fuzz_chunk_KivoCrusher", 5),
                  ("fuzz_chunk_KivoTrigger", 0), ("fuzz_chunk_KivoGate", 0)):
    write(target, "all", params(n))
    write(target, "short", params(n)[:6])
    write(target, "empty", b"")
    write(target, "long", params(n) + b"\xAA" * 7)

# The byte parser: the examples it is known by.
seq = [
    ("param-change", [0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0x00, 0x05, 0x40, 0xF7]),
    ("control-change", [0xB3, 0x07, 0x64]),
    ("running-status", [0xB3, 0x07, 0x64, 0x08, 0x65, 0x90, 0x3C, 0x64, 0xE0, 0x00, 0x40]),
    ("clock-inside", [0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0xF8, 0x00, 0x05, 0x40, 0xF7]),
    ("status-as-data", [0xB0, 0xF7, 0x10]),
    ("short-dump", [0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0xF7]),
    ("seq-mode", [0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7]),
    ("page-c", [0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x02, 0x4A, 0x55, 0xF7, 0xB1, 0x10, 0x20]),
]
for name, data in seq:
    write("fuzz_parser", name, data)
write("fuzz_parser", "full-dump", dump(524, 3))

# Raw patch files.
write("fuzz_raw_patch", "full-dump", dump(524, 7))
write("fuzz_raw_patch", "short", dump(12, 1))
write("fuzz_raw_patch", "empty", b"")
write("fuzz_raw_patch", "not-sysex", b"hello, this is no patch")

# Event path: blocks as (frames int16, count byte, events of selector, delta byte, 4 midi bytes).
def block(frames, events):
    b = struct.pack("<h", frames) + bytes([len(events)])
    for selector, delta, midi in events:
        b += bytes([selector])
        if selector & 8:
            b += bytes([64 + 24])
        if selector & 16:
            b += struct.pack("<i", delta)
        else:
            b += bytes([(delta + 400) // 40 & 0xFF])
        b += bytes(midi)
    return b


note = [0x90, 60, 100, 0]
write("fuzz_event_path", "example-64", block(64, [(0, 0, note), (16, 10, note), (16, 10, [0x80, 60, 0, 0]), (16, 70, note)]))
write("fuzz_event_path", "out-of-order", block(64, [(16, 30, note), (16, 20, [0xE3, 0, 0, 0])]))
write("fuzz_event_path", "zero-block", block(0, [(0, 0, note)]) + block(32, []))
write("fuzz_event_path", "sysex-skipped", block(128, [(55, 0, [0xF0, 1, 2, 3]), (0, 0, [0xB0, 7, 100, 0])]))
write("fuzz_event_path", "long-block", block(8192, [(16, 8191, note), (16, 9000, note), (16, -5, note)]))
write("fuzz_event_path", "empty-blocks-then-late", block(0, [(16, 30, note)]) + block(0, [(16, 5, note)])
      + block(64, [(16, 600, note), (16, 601, [0x80, 60, 0, 0])]))
write("fuzz_event_path", "ends-on-empty-block", block(32, [(16, 3, note)]) + block(0, [(16, 10, [0x80, 60, 0, 0])]))

# Parameter writes: records of an index byte and a value (a byte with bit 7 set picks a known
# host value, else four bytes of float bits; index byte i is parameter i % (count + 2) - 1).
def known(index, pick):
    return bytes([index + 1, 0x80 | pick])


def raw(index, value):
    bits = struct.pack("<f", value)
    if bits[0] & 0x80:  # would be read as a pick: nudge the lowest mantissa bit's byte
        bits = bytes([bits[0] & 0x7F]) + bits[1:]
    return bytes([index + 1]) + bits


for target, n in (("fuzz_parameters_KivoFelmar", 49), ("fuzz_parameters_KivoCrusher", 5),
                  ("fuzz_parameters_KivoVirusTi", 240)):
    write(target, "odd-values-everywhere", b"".join(known(i, i % 7) for i in range(n)))
    write(target, "in-range", b"".join(raw(i, (i % 10) / 9.0) for i in range(n)))
    write(target, "small-values", b"".join(raw(i, 10.0 ** -(i % 12)) for i in range(n)))
