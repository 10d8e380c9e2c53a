#!/usr/bin/env python3
"""Builds the issue palette, issue/art/issue.pal (JASC-PAL, 8-bit values).

Colours are designed as 6-bit DAC values (0..63) and written as
8-bit = 6-bit * 4 + (6-bit >> 4), so that 8-bit >> 2 gives the 6-bit value back.

Layout (index: contents)
  0        black (transparent in CEL pictures)
  1..15    small set: navies, 4 teal grey (body text), 6 (11,23,18),
           7 dark green (text shadow), pure colours, 15 white
  16..47   grey ramp, light (16) to dark (47); 18 = (57,57,57), 46 = (4,4,4)
  48..72   blue ramp, dark (48) to light (72)
  73       yellow (highlight text)       74 highlight bar (pale cream green)
  75       olive (text colour)           76 shadow on the bar
  77..82   accents: cyan, orange, pink, sky, lime, rose
  83       bright yellow-green (emphasis)
  84..111  green ramp, dark to light; 104 = the green text colour
  112..143 purple/lavender ramp, dark to light; 138 = lavender text colour
  144..175 fire ramp: black, red, orange, yellow, white
  176..207 warm/skin/brown ramp, dark to light; 197 = (63,49,41)
  208..224 teal/cyan ramp, dark to light
  225      black (0,0,0), the black to use inside pictures
  226..253 hue cycle (28 saturated colours, red..yellow..green..blue..magenta)
  254      dark red (49,10,10)
  255      white
Run: python3 issue/tools/gen_palette.py   (writes issue/art/issue.pal)
"""
import colorsys
import os


def _lerp_keys(keys, n):
    """keys: list of (t 0..1, (r,g,b)); returns n 6-bit colours."""
    out = []
    for i in range(n):
        t = i / (n - 1) if n > 1 else 0.0
        for k in range(len(keys) - 1):
            t0, c0 = keys[k]
            t1, c1 = keys[k + 1]
            if t <= t1 or k == len(keys) - 2:
                u = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
                u = min(max(u, 0.0), 1.0)
                out.append(tuple(int(round(c0[j] + (c1[j] - c0[j]) * u)) for j in range(3)))
                break
    return out


def build_palette6():
    p = [(0, 0, 0)] * 256
    small = {
        0: (0, 0, 0), 1: (2, 3, 10), 2: (5, 8, 18), 3: (10, 15, 27),
        4: (40, 52, 50), 5: (26, 36, 36), 6: (11, 23, 18), 7: (0, 15, 7),
        8: (18, 24, 30), 9: (58, 8, 6), 10: (6, 48, 10), 11: (8, 20, 60),
        12: (63, 60, 8), 13: (54, 10, 54), 14: (8, 56, 58), 15: (63, 63, 63),
    }
    for k, v in small.items():
        p[k] = v
    # grey ramp 16 (light) .. 47 (dark): v(18) = 57, v(46) = 4
    for i in range(16, 48):
        v = int(round(57 + (i - 18) * (-53.0 / 28.0)))
        p[i] = (v, v, v)
    # blue ramp 48..72
    blue = _lerp_keys([(0, (1, 2, 8)), (0.35, (4, 10, 30)), (0.7, (14, 30, 52)),
                       (1, (44, 56, 63))], 25)
    for i, c in enumerate(blue):
        p[48 + i] = c
    p[73] = (63, 58, 12)
    p[74] = (56, 60, 46)
    p[75] = (48, 48, 18)
    p[76] = (38, 44, 30)
    p[77] = (10, 60, 63)
    p[78] = (63, 38, 6)
    p[79] = (63, 30, 48)
    p[80] = (30, 48, 63)
    p[81] = (36, 63, 10)
    p[82] = (60, 20, 26)
    p[83] = (46, 63, 18)
    green = _lerp_keys([(0, (0, 5, 1)), (0.45, (6, 30, 10)), (0.74, (20, 56, 24)),
                        (1, (48, 63, 44))], 28)
    for i, c in enumerate(green):
        p[84 + i] = c
    p[104] = (20, 56, 24)
    purple = _lerp_keys([(0, (3, 0, 8)), (0.4, (20, 8, 36)), (26 / 31, (46, 40, 60)),
                         (1, (60, 56, 63))], 32)
    for i, c in enumerate(purple):
        p[112 + i] = c
    p[138] = (46, 40, 60)
    fire = _lerp_keys([(0, (0, 0, 0)), (0.25, (30, 2, 0)), (0.5, (60, 20, 0)),
                       (0.75, (63, 50, 6)), (1, (63, 63, 56))], 32)
    for i, c in enumerate(fire):
        p[144 + i] = c
    warm = _lerp_keys([(0, (6, 3, 1)), (0.35, (30, 16, 6)), (21 / 31, (63, 49, 41)),
                       (1, (63, 61, 57))], 32)
    for i, c in enumerate(warm):
        p[176 + i] = c
    p[197] = (63, 49, 41)
    teal = _lerp_keys([(0, (0, 6, 8)), (0.5, (6, 32, 36)), (1, (44, 63, 63))], 17)
    for i, c in enumerate(teal):
        p[208 + i] = c
    p[225] = (0, 0, 0)
    for i in range(28):
        r, g, b = colorsys.hsv_to_rgb(i / 28.0, 0.85, 1.0)
        p[226 + i] = (int(round(r * 63)), int(round(g * 63)), int(round(b * 63)))
    p[254] = (49, 10, 10)
    p[255] = (63, 63, 63)
    return p


def to8(c6):
    return tuple(v * 4 + (v >> 4) for v in c6)


def build_palette8():
    p8 = [to8(c) for c in build_palette6()]
    p8[46] = (16, 16, 16)   # (4,4,4) in 6-bit; the reader shows (6,6,6) by the override
    return p8


def write_pal(path):
    p8 = build_palette8()
    with open(path, "w", newline="\n") as f:
        f.write("JASC-PAL\n0100\n256\n")
        for r, g, b in p8:
            f.write("%d %d %d\n" % (r, g, b))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "art", "issue.pal")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    write_pal(out)
    print("wrote", os.path.normpath(out))
