#!/usr/bin/env python3
"""Generates the second sample issue's music, issue2/music/vektor.mod: an 8-channel MOD
("8CHN") made with the first issue's instruments and pattern kit (issue/tools/gen_mod.py)
to a song of its own: D minor, speed 6 / 132 BPM, 9 patterns, 18 song positions (about
2 min 11 s). Channels as in the first issue: 1 kick/snare, 2 hats and crash, 3 bass, 4 lead
(a bell in the breakdown), 5 arpeggio, 6-8 pad chord. Deterministic: the same bytes on
every run.
Run: python3 issue2/tools/gen_mod2.py
"""
import struct

from issue2gfx import out
import gen_mod as m
from gen_mod import (Pattern, drums, hats, bass, pads, arps, melody, KICK, CRASH, BASS,
                     BELL, PAD2)

m.CHORDS.update({
    "Dm": ["A2", "D3", "F3"], "Bb": ["A#2", "D3", "F3"], "Gm": ["G2", "A#2", "D3"],
    "A": ["A2", "C#3", "E3"], "C": ["G2", "C3", "E3"], "F": ["A2", "C3", "F3"],
})
m.ROOT.update({"Dm": "D2", "Bb": "A#1", "Gm": "G1", "A": "A1", "C": "C2", "F": "F1"})

PROG_V = ["Dm", "Bb", "F", "C"]
PROG_C = ["Gm", "Dm", "A", "Dm"]
PROG_B = ["Bb", "C", "A", "A"]

m.MEL.update({
    "V1": ["D3 . . . F3 . A3 . . . G3 . F3 . E3 .",
           "D3 . . . . . . . F3 . . . - . . .",
           "C3 . . . F3 . A3 . . . C3 . A3 . G3 .",
           "E3 . . . . . . . C3 . . . - . . ."],
    "V2": ["D3 . . . F3 . A3 . . . G3 . F3 . E3 .",
           "F3 . . . A#2 . . . D3 . . . F3 . . .",
           "G3 . . . F3 . E3 . . . C3 . D3 . E3 .",
           "C3 . . . . . . . . . . . - . . ."],
    "C1": ["A#3 . . . A3 . G3 . . . D3 . G3 . A3 .",
           "A3 . . . . . F3 . D3 . . . - . . .",
           "E3 . . . C#3 . E3 . A3 . . . G3 . E3 .",
           "F3 . . . . . . . D3 . . . - . . ."],
    "C2": ["A#3 . . . A3 . G3 . . . D3 . G3 . A3 .",
           "A3 . . . F3 . A3 . B3 . . . A3 . F3 .",
           "E3 . . . G3 . A3 . C#3 . . . E3 . G3 .",
           "D3 . . . . . . . . . . . - . . ."],
    "BR": ["D3 . F3 . A#3 . . . A3 . F3 . D3 . . .",
           "E3 . G3 . C3 . . . E3 . G3 . C3 . . .",
           "C#3 . E3 . A3 . . . E3 . C#3 . A2 . . .",
           "E3 . . . . . . . A2 . . . C#3 . E3 ."],
    "BELL2": ["A3 . . . F3 . . . D3 . . . F3 . A3 .",
              "A#3 . . . . . . . F3 . . . D3 . . .",
              "A3 . . . F3 . . . C3 . . . F3 . A3 .",
              "G3 . . . . . . . E3 . . . C3 . . ."],
})


def build_patterns():
    P = []
    p = Pattern()  # 0 intro: the soft pad and the bell, the tempo set
    pads(p, PROG_V, PAD2, [12, 18, 24, 28])
    melody(p, "BELL2", BELL, 3, vib=False)
    p.fx(0, 0, 0xF, 6)
    p.fx(0, 1, 0xF, 132)
    P.append(p)
    p = Pattern()  # 1 groove
    drums(p, "full")
    hats(p, "16ths", crash=True)
    bass(p, PROG_V, "sync")
    arps(p, PROG_V, 26)
    pads(p, PROG_V)
    P.append(p)
    p = Pattern()  # 2 verse 1
    drums(p, "full")
    hats(p, "8ths")
    bass(p, PROG_V, "drive")
    arps(p, PROG_V, 22, 2)
    pads(p, PROG_V)
    melody(p, "V1")
    P.append(p)
    p = Pattern()  # 3 verse 2
    drums(p, "full", fill=True)
    hats(p, "8ths")
    bass(p, PROG_V, "sync")
    arps(p, PROG_V, 22, 2)
    pads(p, PROG_V)
    melody(p, "V2")
    P.append(p)
    p = Pattern()  # 4 chorus
    drums(p, "full")
    hats(p, "16ths", crash=True)
    bass(p, PROG_C, "drive")
    arps(p, PROG_C, 28)
    pads(p, PROG_C)
    melody(p, "C1")
    P.append(p)
    p = Pattern()  # 5 chorus 2
    drums(p, "full", fill=True)
    hats(p, "16ths")
    bass(p, PROG_C, "sync")
    arps(p, PROG_C, 28)
    pads(p, PROG_C)
    melody(p, "C2")
    P.append(p)
    p = Pattern()  # 6 bridge: half time
    drums(p, "half")
    hats(p, "offbeat", crash=True)
    bass(p, PROG_B, "long")
    arps(p, PROG_B, 24)
    pads(p, PROG_B, PAD2)
    melody(p, "BR")
    P.append(p)
    p = Pattern()  # 7 breakdown: the kick and the bell
    drums(p, "kick")
    pads(p, PROG_V, PAD2, [26, 24, 26, 28])
    melody(p, "BELL2", BELL, 3, vib=False)
    for bar in range(4):
        p.put(bar * 16 + 8, 2, m.ROOT[PROG_V[bar]], BASS, 0xC, 36)
    P.append(p)
    p = Pattern()  # 8 outro: D minor dying away
    p.put(0, 0, "C3", KICK)
    p.put(0, 1, "C3", CRASH)
    p.put(0, 2, "D2", BASS)
    p.put(0, 3, "D3", BELL)
    p.put(16, 3, "A3", BELL, 0xC, 30)
    p.put(32, 3, "F3", BELL, 0xC, 20)
    for k, n in enumerate(m.CHORDS["Dm"]):
        p.put(0, 5 + k, n, PAD2, 0xC, 28)
        for row in range(4, 64, 4):
            p.fx(row, 5 + k, 0xC, max(0, 28 - row * 28 // 56))
    P.append(p)
    return P


ORDER = [0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 4, 5, 0, 8]


def build_mod():
    samples = m.build_samples()
    pats = build_patterns()
    data = bytearray(b"vektor".ljust(20, b"\0"))
    for i in range(31):
        if i < len(samples):
            name, smp, vol, ls, ll = samples[i]
            data += name.encode().ljust(22, b"\0")
            data += struct.pack(">HBBHH", len(smp) // 2, 0, vol, ls // 2, ll // 2 if ll else 1)
        else:
            data += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    data += bytes([len(ORDER), 127])
    data += bytes(ORDER + [0] * (128 - len(ORDER)))
    data += b"8CHN"
    assert len(data) == 1084
    for p in pats:
        data += p.pack()
    for s in samples:
        data += s[1]
    return bytes(data)


if __name__ == "__main__":
    data = build_mod()
    with open(out("music", "vektor.mod"), "wb") as f:
        f.write(data)
    print("wrote vektor.mod, %d bytes" % len(data))
