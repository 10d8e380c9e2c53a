#!/usr/bin/env python3
"""Generates the second sample issue's menu backdrop (issue2/art/menu.png), title picture
(issue2/art/title.png) and its full-screen picture entry (issue2/art/render.png, "a hónap
képe": spheres over a chequered floor, ray traced), all 640x480 indexed PNGs in the issue
palette.

The backdrop keeps the regions the reader draws into (see issue/tools/README.md): a
purple banner with the lettering and two wire cubes (y 0-55), the dark header band
(56-81), the calm text area of indices 1 and 2 (82-415, never 4 or 7) and the button bar
with the normal icons at the reader's places (416-479).
Run: python3 issue2/tools/gen_art2.py
"""
import math

import issue2gfx
from issue2gfx import CUBE_E, CUBE_F, CUBE_V, out, solid, wire
from mirlgfx import (Canvas, BLUE, GREY, PURPLE, FIRE, HUE, WARM, TEAL, GREEN, BLACK, WHITE,
                     ramp, fancy_text, text_width, noise2, fbm, Rng)
import gen_icons
from gen_art import ICON_X

assert issue2gfx


def make_menu():
    cv = Canvas(640, 480, 1)
    for y in range(0, 56):
        t = y / 55.0
        for x in range(640):
            v = 0.08 + 0.3 * t + 0.05 * math.sin(x / 45.0 - y / 25.0)
            cv.set(x, y, ramp(PURPLE, v + (noise2(x, y, 13) - 0.5) * 0.05))
    rng = Rng(23)
    for i in range(70):
        x, y = rng.randint(0, 639), rng.randint(0, 52)
        cv.set(x, y, ramp(GREY, 0.5 + rng.random() * 0.5))
    for cx, a in ((52, 0.5), (588, 1.3)):
        wire(cv, CUBE_V, CUBE_E, TEAL[14], cx, 28, 30, 4.0, (0.6, a, 0.2))
    s = "MIRL CD MAGAZIN"
    tw = text_width(s, 4, 1)
    fancy_text(cv, (640 - tw) // 2, 16, s, 4, FIRE[14:30], outline=BLACK, glow=PURPLE[6:20],
               glow_r=5, shadow=PURPLE[0], sdx=3, sdy=3)
    cv.rect(0, 56, 639, 81, 2)
    cv.rect(0, 56, 639, 56, PURPLE[20])
    cv.rect(0, 57, 639, 57, PURPLE[10])
    cv.rect(0, 80, 639, 80, PURPLE[10])
    cv.rect(0, 81, 639, 81, PURPLE[20])
    for x in (8, 24, 616, 632):
        cv.rect(x - 3, 66, x + 3, 71, PURPLE[14])
        cv.rect(x - 2, 67, x + 1, 68, PURPLE[24])
    # The text area: the calm dither of indices 1 and 2, brighter along a slow diagonal.
    for y in range(82, 416):
        for x in range(640):
            d = ((x - 320) * 0.8 + (y - 250) * 1.6) / 520.0
            th = 0.16 + 0.45 * max(0.0, 1 - abs(d))
            cv.set(x, y, 2 if noise2(x, y, 17) < th else 1)
    cv.frame(4, 88, 635, 415, PURPLE[12])
    cv.frame(5, 89, 634, 414, 3)
    for y in range(416, 480):
        t = (y - 416) / 63.0
        cv.rect(0, y, 639, y, ramp(PURPLE, 0.4 - 0.25 * t))
    cv.rect(0, 416, 639, 416, PURPLE[26])
    cv.rect(0, 417, 639, 417, PURPLE[18])
    cv.rect(0, 479, 639, 479, PURPLE[1])
    icons = gen_icons.all_icons()
    for k, x in enumerate(ICON_X):
        ic = icons[2 * k][1]
        cv.rect(x - 3, 424, x + ic.w + 2, 427 + ic.h + 2, PURPLE[2])
        cv.rect(x - 2, 425, x + ic.w + 2, 427 + ic.h + 2, PURPLE[16])
        cv.rect(x - 2, 425, x + ic.w + 1, 427 + ic.h + 1, PURPLE[1])
        cv.blit(ic, x, 427)
    return cv


def make_title():
    W, H = 640, 480
    cv = Canvas(W, H, BLACK)
    # deep blue night over a green wire landscape
    for y in range(0, 300):
        cv.rect(0, y, W - 1, y, ramp(BLUE, 0.02 + 0.3 * (y / 300.0) ** 2))
    rng = Rng(31)
    for i in range(220):
        x, y = rng.randint(0, W - 1), rng.randint(0, 200)
        cv.set(x, y, ramp(GREY, 0.5 + 0.5 * rng.random()))
    # the landscape: a grid of heights seen in perspective, drawn back to front
    cols, rows = 41, 22
    def point(i, j):
        x = (i - cols // 2) * 0.8
        z = 2.6 + j * 0.65
        h = 1.1 * fbm(i / 5.0, j / 4.0, 2, 3) - 0.3 + 0.004 * (i - cols // 2) ** 2
        return (W / 2 + x * 300 / z, 300 + (1.5 - h) * 300 / z)
    for j in range(rows - 2, -1, -1):
        col = ramp(GREEN, 0.95 - j / float(rows) * 0.75)
        for i in range(cols - 1):
            a, b = point(i, j), point(i + 1, j)
            c, e = point(i, j + 1), point(i + 1, j + 1)
            cv.poly([a, b, e, c], ramp(GREEN, 0.03))
            cv.line(a[0], a[1], c[0], c[1], col)
            cv.line(a[0], a[1], b[0], b[1], col)
    # a shaded cube hanging over it
    solid(cv, CUBE_V, CUBE_F, lambda t: ramp(FIRE, 0.25 + 0.7 * t), 320, 262, 210, 5.5,
          (0.55, 0.75, 0.1))
    s = "MIRL CD"
    tw = text_width(s, 11, 1)
    fancy_text(cv, (W - tw) // 2, 30, s, 11, GREY[2:], outline=BLACK, glow=TEAL[4:],
               glow_r=8, shadow=BLUE[2], sdx=5, sdy=5)
    s2 = "MAGAZINE"
    tw2 = text_width(s2, 5, 2)
    fancy_text(cv, (W - tw2) // 2, 124, s2, 5, WARM[10:], outline=BLACK, glow=None,
               gap=2, shadow=BLUE[3], sdx=3, sdy=3)
    s3 = "1995/4   4. SZÁM"
    tw3 = text_width(s3, 3, 1)
    cv.rect((W - tw3) // 2 - 12, 424, (W + tw3) // 2 + 12, 458, BLACK)
    cv.frame((W - tw3) // 2 - 12, 424, (W + tw3) // 2 + 12, 458, 81)
    fancy_text(cv, (W - tw3) // 2, 432, s3, 3, [73, 81, WHITE], outline=None)
    return cv


# ---- the picture entry: a small ray tracer
SPHERES = [  # centre, radius, colour ramp
    ((-1.6, 1.0, 6.5), 1.0, FIRE[6:28]),
    ((0.9, 0.8, 5.2), 0.8, TEAL),
    ((2.6, 1.3, 8.5), 1.3, PURPLE[4:]),
    ((-0.2, 0.45, 3.9), 0.45, WARM[4:]),
]
LIGHT = (-0.5, 0.8, -0.35)


def _norm(v):
    d = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    return (v[0] / d, v[1] / d, v[2] / d)


def _hit(o, d):
    best, what = 1e9, None
    for k, (c, r, _) in enumerate(SPHERES):
        oc = (o[0] - c[0], o[1] - c[1], o[2] - c[2])
        b = oc[0] * d[0] + oc[1] * d[1] + oc[2] * d[2]
        q = oc[0] ** 2 + oc[1] ** 2 + oc[2] ** 2 - r * r
        disc = b * b - q
        if disc > 0:
            t = -b - math.sqrt(disc)
            if 1e-4 < t < best:
                best, what = t, k
    if d[1] < 0:
        t = -o[1] / d[1]
        if 1e-4 < t < best:
            best, what = t, -1
    return best, what


def _shade(o, d, depth):
    L = _norm(LIGHT)
    t, what = _hit(o, d)
    if what is None:
        return ("sky", max(0.0, d[1]))
    p = (o[0] + d[0] * t, o[1] + d[1] * t, o[2] + d[2] * t)
    if what == -1:
        n = (0.0, 1.0, 0.0)
    else:
        c = SPHERES[what][0]
        n = _norm((p[0] - c[0], p[1] - c[1], p[2] - c[2]))
    lit = max(0.0, n[0] * L[0] + n[1] * L[1] + n[2] * L[2])
    if _hit(p, L)[1] is not None:
        lit *= 0.25
    if what == -1:
        dark = (int(math.floor(p[0])) + int(math.floor(p[2]))) & 1
        fade = min(1.0, t / 30.0)
        return ("floor", dark, 0.2 + 0.7 * lit, fade, p)
    rd = d[0] * n[0] + d[1] * n[1] + d[2] * n[2]
    r = (d[0] - 2 * rd * n[0], d[1] - 2 * rd * n[1], d[2] - 2 * rd * n[2])
    shine = max(0.0, r[0] * L[0] + r[1] * L[1] + r[2] * L[2]) ** 24
    return ("ball", what, 0.12 + 0.75 * lit, shine)


def make_render():
    W, H = 640, 480
    cv = Canvas(W, H, BLACK)
    eye = (0.0, 1.6, -1.0)
    for y in range(H):
        for x in range(W):
            d = _norm(((x - W / 2) / 520.0, (H / 2 - y) / 520.0 - 0.12, 1.0))
            s = _shade(eye, d, 0)
            if s[0] == "sky":
                c = ramp(BLUE, 0.75 - 0.6 * s[1] * 2.2)
            elif s[0] == "floor":
                _, dark, lit, fade, p = s
                base = GREY[8:28] if dark else GREY[0:20]
                c = ramp(base, lit * (1 - fade) + 0.45 * fade)
            else:
                _, k, lit, shine = s
                c = WHITE if shine > 0.6 else ramp(SPHERES[k][2], min(1.0, lit + shine))
            cv.set(x, y, c)
    s = "A HÓNAP KÉPE: GOLYÓK"
    tw = text_width(s, 2, 1)
    cv.rect(16, 440, 16 + tw + 16, 466, BLACK)
    cv.frame(16, 440, 16 + tw + 16, 466, 81)
    cv.text(24, 449, s, 73, 2)
    return cv


if __name__ == "__main__":
    make_menu().save(out("art", "menu.png"))
    make_title().save(out("art", "title.png"))
    make_render().save(out("art", "render.png"))
    print("wrote menu.png, title.png and render.png to issue2/art")
