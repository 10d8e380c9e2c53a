#!/usr/bin/env python3
"""Generates the menu backdrop (issue/art/menu.png) and the title picture
(issue/art/title.png), both 640x480 indexed PNGs in the issue palette.

Menu backdrop regions:
  y 0..55     banner with the "MIRL CD MAGAZIN" lettering over a starry gradient
  y 56..81    calm dark header band (header text drawn at y = 62)
  y 96..415   text area: dark navy, nearly uniform, never colours 4 or 7
  y 416..479  button bar; the seven normal icons at (x, 427), x = 25 114 202 291 379 468 556
Run: python3 issue/tools/gen_art.py
"""
import math
import os

from mirlgfx import (Canvas, BLUE, GREY, PURPLE, FIRE, HUE, WARM, BLACK, WHITE,
                     ramp, fancy_text, text_width, noise2, fbm, Rng)
import gen_icons

ICON_X = [25, 114, 202, 291, 379, 468, 556]


def make_menu():
    cv = Canvas(640, 480, 1)
    # ---- banner 0..55
    for y in range(0, 56):
        t = y / 55.0
        for x in range(640):
            v = 0.05 + 0.22 * t + 0.05 * math.sin(x / 60.0 + y / 30.0)
            b = noise2(x, y, 3)
            cv.set(x, y, ramp(BLUE, v + (b - 0.5) * 0.06))
    rng = Rng(11)
    for i in range(90):
        x, y = rng.randint(0, 639), rng.randint(0, 52)
        cv.set(x, y, ramp(GREY, 0.5 + rng.random() * 0.5))
    s = "MIRL CD MAGAZIN"
    tw = text_width(s, 4, 1)
    fancy_text(cv, (640 - tw) // 2, 16, s, 4, WARM[8:], outline=BLACK, glow=BLUE[4:18],
               glow_r=5, shadow=BLUE[0], sdx=3, sdy=3)
    # ---- header band 56..81
    cv.rect(0, 56, 639, 81, 2)
    cv.rect(0, 56, 639, 56, BLUE[14])
    cv.rect(0, 57, 639, 57, BLUE[6])
    cv.rect(0, 80, 639, 80, BLUE[6])
    cv.rect(0, 81, 639, 81, BLUE[14])
    for x in (8, 24, 616, 632):
        cv.disc(x, 68.5, 3, BLUE[10])
        cv.disc(x - 0.6, 67.9, 1.2, BLUE[18])
    # ---- 82..95 and text area 96..415 and frame
    # very calm: a soft two-tone dither between index 1 and 2, denser towards the middle
    for y in range(82, 416):
        t = 1 - abs((y - 255) / 165.0)
        for x in range(640):
            u = 1 - abs((x - 320) / 320.0)
            th = 0.18 + 0.5 * t * u
            cv.set(x, y, 2 if noise2(x, y, 5) < th else 1)
    cv.frame(4, 88, 635, 415, BLUE[8])
    cv.frame(5, 89, 634, 414, 3)
    # No column divider: articles run across the whole width over this backdrop; the two
    # table-of-contents columns stand apart by their margins.
    # ---- button bar 416..479
    cv.rect(0, 416, 639, 479, BLUE[7])
    for y in range(416, 480):
        t = (y - 416) / 63.0
        cv.rect(0, y, 639, y, ramp(BLUE, 0.42 - 0.25 * t))
    cv.rect(0, 416, 639, 416, BLUE[20])
    cv.rect(0, 417, 639, 417, BLUE[14])
    cv.rect(0, 479, 639, 479, BLUE[1])
    icons = gen_icons.all_icons()
    for k, x in enumerate(ICON_X):
        ic = icons[2 * k][1]
        # recessed well around each button
        cv.rect(x - 3, 424, x + ic.w + 2, 427 + ic.h + 2, BLUE[2])
        cv.rect(x - 2, 425, x + ic.w + 2, 427 + ic.h + 2, BLUE[12])
        cv.rect(x - 2, 425, x + ic.w + 1, 427 + ic.h + 1, BLUE[1])
        cv.blit(ic, x, 427)
    return cv


def make_title():
    W, H = 640, 480
    cv = Canvas(W, H, BLACK)
    hor = 300
    # sky: dark purple to fire orange at the horizon
    for y in range(hor):
        t = y / float(hor)
        for x in range(W):
            d = ((x + y) & 1) * 0.02
            # ordered-dither crossfade from the purple sky to the fire glow
            mix = min(1.0, max(0.0, (t - 0.42) / 0.2))
            th = (((x & 3) * 4 + (y & 3) * 11) % 16) / 16.0
            if mix <= th:
                c = ramp(PURPLE, 0.05 + 0.6 * min(1.0, t / 0.55) + d)
            else:
                c = ramp(FIRE, 0.3 + 0.5 * max(0.0, (t - 0.42) / 0.58) + d)
            cv.set(x, y, c)
    rng = Rng(7)
    for i in range(260):
        x, y = rng.randint(0, W - 1), rng.randint(0, 150)
        cv.set(x, y, ramp(GREY, 0.55 + 0.45 * rng.random()))
        if rng.random() < 0.1:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                cv.set(x + dx, y + dy, GREY[18])
    # the "sun": a compact disc with rainbow rings, cut by horizontal gaps
    cx, cy, R = 320, 214, 104
    for y in range(cy - R, hor):
        for x in range(cx - R, cx + R + 1):
            dx, dy = x - cx, y - cy
            r = math.sqrt(dx * dx + dy * dy)
            if r > R:
                continue
            gap = (y > cy + 8) and ((y - cy) % 12) < 1 + (y - cy - 8) // 14
            if gap:
                continue
            if r < 10:
                c = BLACK if r < 7 else GREY[12]
            elif r < 30:
                c = ramp(GREY, 0.65 + 0.3 * (r - 10) / 20.0)
            else:
                a = math.atan2(dy, dx)
                h = (a / (2 * math.pi) * 2 + r / 60.0) % 1.0
                shine = abs(math.cos(2 * a))
                if shine > 0.8:
                    c = ramp(GREY, 0.7 + 0.3 * (shine - 0.8) / 0.2)
                else:
                    c = HUE[int(h * 28) % 28]
                if r > R - 3:
                    c = GREY[22]
            cv.set(x, y, c)
    # mountains
    for x in range(W):
        m = 40 * fbm(x / 90.0, 0.5, 3) + 18 * math.sin(x / 47.0) + 10
        top = int(hor - m)
        for y in range(top, hor):
            cv.set(x, y, ramp(PURPLE, 0.08 + 0.12 * (y - top) / max(1, m)))
        cv.set(x, top, PURPLE[14])
    # grid floor running to the horizon
    for y in range(hor, H):
        for x in range(W):
            cv.set(x, y, ramp(PURPLE, 0.04 + 0.05 * (y - hor) / 180.0))
    zs = [1.0 + 1.35 ** i for i in range(0, 14)]
    for z in zs:
        y = hor + int(1800.0 / (z * 6))
        if hor < y < H:
            cv.rect(0, y, W - 1, y, 79 if y > hor + 20 else PURPLE[22])
    for i in range(-20, 21):
        x_far = 320 + i * 6
        x_near = 320 + i * 90
        cv.line(x_far, hor, x_near, H - 1, 79)
    cv.rect(0, hor, W - 1, hor, 78)
    # lettering
    s = "MIRL CD"
    tw = text_width(s, 11, 1)
    fancy_text(cv, (W - tw) // 2, 30, s, 11, GREY[2:], outline=BLACK, glow=PURPLE[8:],
               glow_r=8, shadow=PURPLE[2], sdx=5, sdy=5)
    s2 = "MAGAZINE"
    tw2 = text_width(s2, 5, 2)
    fancy_text(cv, (W - tw2) // 2, 124, s2, 5, WARM[10:], outline=BLACK, glow=None,
               gap=2, shadow=PURPLE[3], sdx=3, sdy=3)
    s3 = "1995/3   3. SZÁM"
    tw3 = text_width(s3, 3, 1)
    cv.rect((W - tw3) // 2 - 12, 424, (W + tw3) // 2 + 12, 458, BLACK)
    cv.frame((W - tw3) // 2 - 12, 424, (W + tw3) // 2 + 12, 458, 77)
    fancy_text(cv, (W - tw3) // 2, 432, s3, 3, [73, 12, WHITE], outline=None)
    return cv


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    d = os.path.join(here, "..", "art")
    os.makedirs(d, exist_ok=True)
    make_menu().save(os.path.join(d, "menu.png"))
    make_title().save(os.path.join(d, "title.png"))
    print("wrote menu.png and title.png to", os.path.normpath(d))
