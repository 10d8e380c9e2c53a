#!/usr/bin/env python3
"""Generates the issue's music, issue/music/mirl.mod: an 8-channel MOD ("8CHN"),
31 sample headers, 25 song positions, 11 patterns, speed 6 / 125 BPM (4 rows a beat,
16 rows a bar, 4 bars a pattern: about 7.7 s a pattern, 3 min 12 s in all).

Everything is synthesised here (8-bit signed samples): sine kick, noise snare and hats,
a noise crash, a filtered-saw bass, a pulse-width-modulated lead, a square pluck for the
arpeggios, two detuned pads and an FM bell.  Key of A minor.
Channels: 1 kick/snare, 2 hats/crash, 3 bass, 4 lead (bell in the breakdown), 5 arpeggio,
6-8 pad chord.  Deterministic: the same bytes on every run.
Run: python3 issue/tools/gen_mod.py
"""
import math
import os
import struct

RATE_DRUM = 16574.0   # playback rate of a sample at C-3 (period 214)
RATE_TONE = 8287.0    # playback rate at C-2 (period 428)

# ProTracker periods, finetune 0, octaves 1..3
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def period(name):
    """'A2', 'G#3' -> period (octaves 1..3)."""
    n, o = name[:-1], int(name[-1])
    return PERIODS[(o - 1) * 12 + NOTE_NAMES.index(n)]


def semis(name):
    n, o = name[:-1], int(name[-1])
    return o * 12 + NOTE_NAMES.index(n)


def name_of(s):
    return "%s%d" % (NOTE_NAMES[s % 12], s // 12)


class Lcg:
    def __init__(self, seed):
        self.s = seed

    def noise(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7fffffff
        return (self.s >> 8) / float(1 << 22) - 1.0


# ------------------------------------------------------------------ samples
def to8(buf, gain=1.0):
    peak = max(1e-9, max(abs(v) for v in buf))
    out = bytearray()
    for v in buf:
        q = int(round(v / peak * 126 * gain))
        out.append(q & 0xff)
    if len(out) % 2:
        out.append(0)
    out[0] = out[1] = 0
    return out


def s_kick():
    n = int(RATE_DRUM * 0.36)
    buf, ph = [], 0.0
    for i in range(n):
        t = i / RATE_DRUM
        f = 45 + 120 * math.exp(-t * 28)
        ph += 2 * math.pi * f / RATE_DRUM
        env = math.exp(-t * 9) * min(1.0, i / 20.0)
        click = math.exp(-t * 400) * 0.4
        buf.append(math.tanh(1.6 * math.sin(ph)) * env + click)
    return to8(buf)


def s_snare():
    n = int(RATE_DRUM * 0.3)
    r = Lcg(7)
    buf, ph, lp = [], 0.0, 0.0
    for i in range(n):
        t = i / RATE_DRUM
        ph += 2 * math.pi * (185 - 40 * t) / RATE_DRUM
        x = r.noise()
        lp += (x - lp) * 0.6
        buf.append(math.sin(ph) * math.exp(-t * 30) * 0.7 + lp * math.exp(-t * 13))
    return to8(buf)


def s_hat(length, decay, seed):
    n = int(RATE_DRUM * length)
    r = Lcg(seed)
    buf, prev = [], 0.0
    for i in range(n):
        t = i / RATE_DRUM
        x = r.noise()
        hp = x - prev   # crude high-pass
        prev = x
        buf.append(hp * math.exp(-t * decay) * min(1.0, i / 8.0))
    return to8(buf, 0.9)


def s_crash():
    n = int(RATE_DRUM * 1.5)
    r = Lcg(99)
    buf, prev, lp = [], 0.0, 0.0
    for i in range(n):
        t = i / RATE_DRUM
        x = r.noise()
        hp = x - prev * 0.7
        prev = x
        lp += (hp - lp) * 0.8
        buf.append(lp * math.exp(-t * 2.4) * min(1.0, i / 30.0))
    return to8(buf, 0.9)


def saw_cycle(N, harmonics, phase=0.0, rolloff=1.0):
    return [sum(math.sin(2 * math.pi * h * (i / N + phase)) / h ** rolloff
                for h in range(1, harmonics + 1)) for i in range(N)]


def s_bass():
    N = 64
    n = int(RATE_TONE * 0.5)
    buf = []
    for i in range(n):
        t = i / RATE_TONE
        # filter sweep: harmonic count falls with time
        hmax = max(2, int(24 * math.exp(-t * 7) + 3))
        x = 0.0
        p = (i % N) / N
        for h in range(1, hmax + 1):
            x += math.sin(2 * math.pi * h * p) / h
        x += 0.6 * math.sin(2 * math.pi * p * 0.5 * 2)  # body
        env = math.exp(-t * 3.0) * min(1.0, i / 16.0)
        buf.append(math.tanh(x * 0.9) * env)
    return to8(buf)


def bl_pulse(i, N, duty, hmax):
    p = (i % N) / N
    x = 0.0
    for h in range(1, hmax + 1):
        x += 2.0 / (h * math.pi) * math.sin(math.pi * h * duty) * math.cos(2 * math.pi * h * (p - duty / 2))
    return x


def s_lead():
    N, cycles = 32, 128
    buf = []
    for i in range(N * cycles):
        c = i / float(N * cycles)
        duty = 0.3 + 0.18 * math.sin(2 * math.pi * c)
        buf.append(bl_pulse(i, N, duty, 15))
    return to8(buf, 0.95), 0, len(buf)


def s_arp():
    N = 16
    n = int(RATE_TONE * 0.5)
    buf = []
    for i in range(n):
        t = i / RATE_TONE
        x = bl_pulse(i, N, 0.5 if t < 0.02 else 0.25, 7)
        buf.append(x * math.exp(-t * 8.0))
    return to8(buf)


def s_pad(kind):
    N, L = 64, 16384
    k = L // N
    buf = []
    if kind == 0:
        oscs = [(k, 1.0), (k + 1, 0.8), (k - 1, 0.8)]
        for i in range(L):
            x = 0.0
            for cyc, a in oscs:
                ph = i * cyc / float(L)
                for h in range(1, 14):
                    x += a * math.sin(2 * math.pi * h * ph) / h * (0.85 ** h)
            buf.append(x)
    else:
        oscs = [(k, 1.0), (k + 2, 0.7), (2 * k + 1, 0.25)]
        for i in range(L):
            x = 0.0
            for cyc, a in oscs:
                ph = i * cyc / float(L)
                x += a * (math.sin(2 * math.pi * ph) + 0.2 * math.sin(6 * math.pi * ph))
            buf.append(x)
    return to8(buf, 0.95), 0, L


def s_bell():
    n = int(RATE_TONE * 1.4)
    N = 32
    buf = []
    for i in range(n):
        t = i / RATE_TONE
        p = i / N
        mod = 2.5 * math.exp(-t * 3) * math.sin(2 * math.pi * p * 3.5)
        buf.append(math.sin(2 * math.pi * p + mod) * math.exp(-t * 2.2) * min(1.0, i / 10.0))
    return to8(buf)


def build_samples():
    """list of (name, data, volume, loop_start, loop_len) in bytes."""
    lead, ls, ll = s_lead()
    pad, ps, pl = s_pad(0)
    pad2, qs, ql = s_pad(1)
    return [
        ("kick", s_kick(), 64, 0, 0),
        ("snare", s_snare(), 56, 0, 0),
        ("closed hat", s_hat(0.08, 60, 3), 40, 0, 0),
        ("open hat", s_hat(0.4, 9, 5), 40, 0, 0),
        ("crash", s_crash(), 44, 0, 0),
        ("bass", s_bass(), 48, 0, 0),
        ("pwm lead", lead, 40, ls, ll),
        ("pluck", s_arp(), 30, 0, 0),
        ("saw pad", pad, 22, ps, pl),
        ("soft pad", pad2, 26, qs, ql),
        ("fm bell", s_bell(), 44, 0, 0),
    ]


KICK, SNARE, HAT, OHAT, CRASH, BASS, LEAD, PLUCK, PAD, PAD2, BELL = range(1, 12)

# ------------------------------------------------------------------ music
CHORDS = {
    "Am": ["A2", "C3", "E3"], "F": ["A2", "C3", "F3"], "C": ["G2", "C3", "E3"],
    "G": ["G2", "B2", "D3"], "Dm": ["A2", "D3", "F3"], "Em": ["G2", "B2", "E3"],
    "E": ["G#2", "B2", "E3"],
}
ROOT = {"Am": "A1", "F": "F1", "C": "C2", "G": "G1", "Dm": "D2", "Em": "E1", "E": "E1"}

PROG_A = ["Am", "F", "C", "G"]
PROG_CH = ["F", "G", "Em", "Am"]
PROG_BR = ["Dm", "Em", "F", "E"]

MEL = {
    "M1": ["E3 . . . . . D3 . C3 . . . D3 . E3 .",
           "C3 . . . A2 . . . . . . . - . . .",
           "G3 . . . . . E3 . D3 . . . C3 . D3 .",
           "D3 . . . . . . . B2 . . . - . . ."],
    "M2": ["E3 . . . . . D3 . C3 . . . D3 . E3 .",
           "F3 . . . E3 . . . C3 . . . A2 . . .",
           "G3 . . . . . A3 . G3 . . . E3 . . .",
           "D3 . . . . . . . . . . . - . . ."],
    "M3": ["A3 . . . G3 . . . F3 . . . E3 . F3 .",
           "G3 . . . . . . . D3 . . . E3 . F3 .",
           "G3 . . . . . E3 . B2 . . . E3 . G3 .",
           "A3 . . . . . . . . . . . - . . ."],
    "M4": ["A3 . . . G3 . . . F3 . . . E3 . F3 .",
           "G3 . . . . . A3 . B3 . . . A3 . G3 .",
           "E3 . . . . . G3 . B3 . . . G3 . E3 .",
           "A3 . . . . . . . E3 . . . A3 . . ."],
    "MB": ["D3 . . . F3 . . . A3 . . . F3 . . .",
           "E3 . . . G3 . . . B3 . . . G3 . . .",
           "F3 . . . A3 . . . C3 . . . F3 . A3 .",
           "G#3 . . . . . . . E3 . . . B2 . . ."],
    "BELL": ["E3 . . . C3 . . . A2 . . . C3 . E3 .",
             "F3 . . . . . . . C3 . . . A2 . . .",
             "G3 . . . E3 . . . C3 . . . E3 . G3 .",
             "D3 . . . . . . . B2 . . . G2 . . ."],
}


class Pattern:
    def __init__(self):
        self.cells = [[None] * 8 for _ in range(64)]

    def put(self, row, ch, note=None, smp=0, eff=0, par=0):
        self.cells[row][ch] = (note, smp, eff, par)

    def fx(self, row, ch, eff, par):
        c = self.cells[row][ch]
        if c is None:
            self.cells[row][ch] = (None, 0, eff, par)
        else:
            self.cells[row][ch] = (c[0], c[1], eff, par)

    def pack(self):
        out = bytearray()
        for row in self.cells:
            for c in row:
                if c is None:
                    out += b"\0\0\0\0"
                    continue
                note, smp, eff, par = c
                p = period(note) if note else 0
                out += bytes([(smp & 0xf0) | (p >> 8), p & 0xff,
                              ((smp & 0x0f) << 4) | (eff & 0x0f), par & 0xff])
        return out


def drums(p, style, fill=False):
    for bar in range(4):
        b = bar * 16
        last = fill and bar == 3
        if style == "full":
            p.put(b + 0, 0, "C3", KICK)
            p.put(b + 4, 0, "C3", SNARE)
            p.put(b + 8, 0, "C3", KICK)
            if bar % 2 == 1:
                p.put(b + 10, 0, "C3", KICK, 0xC, 48)
            if not last:
                p.put(b + 12, 0, "C3", SNARE)
            if bar == 3 and not last:
                p.put(b + 15, 0, "C3", SNARE, 0xC, 24)
        elif style == "half":
            p.put(b + 0, 0, "C3", KICK)
            p.put(b + 8, 0, "C3", SNARE)
            if bar % 2:
                p.put(b + 14, 0, "C3", KICK, 0xC, 40)
        elif style == "kick":
            p.put(b + 0, 0, "C3", KICK, 0xC, 52)
            if bar % 2:
                p.put(b + 8, 0, "C3", KICK, 0xC, 40)
        if last:
            for r, v in ((8, 28), (10, 34), (12, 40), (13, 46), (14, 54), (15, 62)):
                p.put(b + r, 0, "C3", SNARE, 0xC, v)


def hats(p, style, crash=False):
    for row in range(64):
        r = row % 16
        if style == "8ths" and r % 2 == 0:
            if r == 14 and (row // 16) % 2 == 1:
                p.put(row, 1, "C3", OHAT, 0xC, 30)
            else:
                p.put(row, 1, "C3", HAT, 0xC, 46 if r % 4 == 2 else 24)
        elif style == "16ths":
            v = [34, 14, 46, 16][r % 4]
            if r == 14 and (row // 16) % 2 == 1:
                p.put(row, 1, "C3", OHAT, 0xC, 30)
            elif r != 15 or (row // 16) % 2 == 0:
                p.put(row, 1, "C3", HAT, 0xC, v)
        elif style == "offbeat" and r % 4 == 2:
            p.put(row, 1, "C3", HAT, 0xC, 36)
    if crash:
        p.put(0, 1, "C3", CRASH)


def bass(p, prog, style="drive"):
    for bar, ch in enumerate(prog):
        root = ROOT[ch]
        up = name_of(semis(root) + 12)
        b = bar * 16
        if style == "drive":
            seq = [root, root, up, root, root, root, up, root]
            for k, n in enumerate(seq):
                p.put(b + 2 * k, 2, n, BASS, 0xC, 46 if k % 2 == 0 else 36)
        elif style == "long":
            p.put(b, 2, root, BASS)
            p.put(b + 10, 2, root, BASS, 0xC, 40)
        elif style == "sync":
            for r, n in ((0, root), (3, root), (6, up), (8, root), (11, root), (14, up)):
                p.put(b + r, 2, n, BASS, 0xC, 46 if r in (0, 8) else 38)


def pads(p, prog, smp=PAD, vols=None):
    for bar, ch in enumerate(prog):
        for k, n in enumerate(CHORDS[ch]):
            v = vols[bar] if vols else (22 if smp == PAD else 26)
            p.put(bar * 16, 5 + k, n, smp, 0xC, v)


def arps(p, prog, vol=28, density=1):
    for bar, ch in enumerate(prog):
        tones = [semis(n) - 12 for n in CHORDS[ch]]
        tones.sort()
        seq = [tones[0], tones[1], tones[2], tones[0] + 12, tones[2], tones[1]]
        for r in range(0, 16, density):
            s = seq[(r // density) % len(seq)]
            while s > semis("B3"):
                s -= 12
            while s < semis("C1"):
                s += 12
            p.put(bar * 16 + r, 4, name_of(s), PLUCK, 0xC, vol if r % 4 == 0 else vol - 8)


def melody(p, key, smp=LEAD, ch=3, vib=True):
    for bar, line in enumerate(MEL[key]):
        toks = line.split()
        assert len(toks) == 16, (key, bar)
        held = 0
        for r, t in enumerate(toks):
            row = bar * 16 + r
            if t == ".":
                held += 1
                if vib and smp == LEAD and held >= 3:
                    p.fx(row, ch, 0x4, 0x34)
            elif t == "-":
                p.put(row, ch, None, 0, 0xC, 0)
                held = 0
            else:
                p.put(row, ch, t, smp)
                held = 0


def build_patterns():
    P = []
    # 0 intro: pads fading in, sparse arpeggio
    p = Pattern()
    pads(p, PROG_A, PAD2, [10, 16, 22, 26])
    arps(p, PROG_A, 20, 2)
    p.fx(0, 0, 0xF, 6)
    p.fx(0, 1, 0xF, 125)
    P.append(p)
    # 1 intro 2: + hats and bass
    p = Pattern()
    pads(p, PROG_A, PAD2)
    arps(p, PROG_A, 24, 1)
    hats(p, "offbeat")
    bass(p, PROG_A, "long")
    P.append(p)
    # 2 groove
    p = Pattern()
    drums(p, "full")
    hats(p, "8ths", crash=True)
    bass(p, PROG_A, "drive")
    arps(p, PROG_A, 28)
    pads(p, PROG_A)
    P.append(p)
    # 3 verse 1
    p = Pattern()
    drums(p, "full")
    hats(p, "8ths")
    bass(p, PROG_A, "drive")
    arps(p, PROG_A, 24)
    pads(p, PROG_A)
    melody(p, "M1")
    P.append(p)
    # 4 verse 2
    p = Pattern()
    drums(p, "full")
    hats(p, "8ths")
    bass(p, PROG_A, "sync")
    arps(p, PROG_A, 24)
    pads(p, PROG_A)
    melody(p, "M2")
    P.append(p)
    # 5 chorus
    p = Pattern()
    drums(p, "full")
    hats(p, "16ths", crash=True)
    bass(p, PROG_CH, "drive")
    arps(p, PROG_CH, 26)
    pads(p, PROG_CH)
    melody(p, "M3")
    P.append(p)
    # 6 chorus 2 with a fill
    p = Pattern()
    drums(p, "full", fill=True)
    hats(p, "16ths")
    bass(p, PROG_CH, "sync")
    arps(p, PROG_CH, 26)
    pads(p, PROG_CH)
    melody(p, "M4")
    P.append(p)
    # 7 bridge: half-time
    p = Pattern()
    drums(p, "half")
    hats(p, "8ths", crash=True)
    bass(p, PROG_BR, "long")
    arps(p, PROG_BR, 22, 2)
    pads(p, PROG_BR, PAD2)
    melody(p, "MB")
    P.append(p)
    # 8 breakdown: bell melody over soft pads and a quiet kick
    p = Pattern()
    drums(p, "kick")
    pads(p, PROG_A, PAD2, [24, 22, 24, 26])
    melody(p, "BELL", BELL, 3, vib=False)
    for bar in range(4):
        p.put(bar * 16 + 8, 2, ROOT[PROG_A[bar]], BASS, 0xC, 36)
    P.append(p)
    # 9 build: groove with a snare fill
    p = Pattern()
    drums(p, "full", fill=True)
    hats(p, "16ths")
    bass(p, PROG_A, "drive")
    arps(p, PROG_A, 30)
    pads(p, PROG_A)
    melody(p, "M1")
    P.append(p)
    # 10 outro: the chord of A minor dying away
    p = Pattern()
    p.put(0, 0, "C3", KICK)
    p.put(0, 1, "C3", CRASH)
    p.put(0, 2, "A1", BASS)
    p.put(0, 3, "A2", BELL)
    p.put(16, 3, "E3", BELL, 0xC, 30)
    p.put(32, 3, "A3", BELL, 0xC, 20)
    for k, n in enumerate(CHORDS["Am"]):
        p.put(0, 5 + k, n, PAD2, 0xC, 28)
        for row in range(4, 64, 4):
            p.fx(row, 5 + k, 0xC, max(0, 28 - row * 28 // 56))
    arps(p, ["Am", "Am", "Am", "Am"], 20, 2)
    for row in range(0, 64, 2):
        c = p.cells[row][4]
        if c:
            p.put(row, 4, c[0], c[1], 0xC, max(0, 20 - row // 3))
    P.append(p)
    return P


ORDER = [0, 1, 2, 3, 4, 9, 5, 6, 7, 8, 2, 3, 4, 9, 5, 6, 7, 9, 5, 6, 3, 4, 2, 1, 10]


def build_mod():
    samples = build_samples()
    pats = build_patterns()
    out = bytearray(b"mirl cd magazin".ljust(20, b"\0"))
    for i in range(31):
        if i < len(samples):
            name, data, vol, ls, ll = samples[i]
            out += name.encode().ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(data) // 2, 0, vol, ls // 2,
                               ll // 2 if ll else 1)
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(ORDER), 127])
    out += bytes(ORDER + [0] * (128 - len(ORDER)))
    out += b"8CHN"
    assert len(out) == 1084
    for p in pats:
        out += p.pack()
    for s in samples:
        out += s[1]
    return bytes(out)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    d = os.path.join(here, "..", "music")
    os.makedirs(d, exist_ok=True)
    data = build_mod()
    with open(os.path.join(d, "mirl.mod"), "wb") as f:
        f.write(data)
    print("wrote mirl.mod, %d bytes" % len(data))
