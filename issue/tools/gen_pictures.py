#!/usr/bin/env python3
"""Generates the 53 CEL pictures of the sample issue, issue/pictures/<name>.png
(indexed PNGs in the issue palette; index 0 only where the page shall show through).

Run: python3 issue/tools/gen_pictures.py [NAME ...]   (no names: all pictures)
"""
import math
import os
import sys

from mirlgfx import (Canvas, GREY, BLUE, GREEN, PURPLE, FIRE, WARM, TEAL, HUE, BLACK,
                     WHITE, T, ramp, hue, fancy_text, text_width, noise2, smooth_noise,
                     fbm, Rng)

YEL, LBAR, OLIVE, ORANGE, PINK, SKY, LIME, ROSE, CYAN, RED = 73, 74, 75, 78, 79, 80, 81, 82, 77, 9
PICS = []


def pic(name, w, h):
    def deco(fn):
        PICS.append((name, w, h, fn))
        return fn
    return deco


# ------------------------------------------------------------------ helpers
def monitor(cv, x0, y0, x1, y1, case=GREY[20]):
    """draws a monitor case; returns the inner screen rectangle."""
    cv.bevel(x0, y0, x1, y1, case, GREY[26], GREY[12], 2)
    sx0, sy0, sx1, sy1 = x0 + 9, y0 + 9, x1 - 9, y1 - 16
    cv.rect(sx0 - 2, sy0 - 2, sx1 + 2, sy1 + 2, GREY[8])
    cv.rect(sx0, sy0, sx1, sy1, BLACK)
    cv.rect(x1 - 20, y1 - 10, x1 - 14, y1 - 7, 10)
    cv.rect(x0 + 10, y1 - 10, x0 + 30, y1 - 8, GREY[14])
    return sx0, sy0, sx1, sy1


def text_lines(cv, x, y, lines, col, dy=10, scale=1):
    for i, ln in enumerate(lines):
        if isinstance(ln, tuple):
            c, s = ln
        else:
            c, s = col, ln
        cv.text(x, y + i * dy, s, c, scale)


def chip(cv, x, y, w, h, label=None, pins=True, body=GREY[29]):
    if pins:
        for px in range(x + 2, x + w - 2, 4):
            cv.rect(px, y - 2, px + 1, y - 1, GREY[6])
            cv.rect(px, y + h, px + 1, y + h + 1, GREY[6])
    cv.rect(x, y, x + w - 1, y + h - 1, body)
    cv.rect(x, y, x + w - 1, y, GREY[24])
    cv.disc(x + 3, y + 3, 1, GREY[26])
    if label:
        tw = text_width(label)
        if tw < w - 2:
            cv.text(x + (w - tw) // 2, y + (h - 7) // 2, label, GREY[8])


def pcb(cv, x0, y0, x1, y1, seed=1):
    cv.rect(x0, y0, x1, y1, GREEN[8])
    rng = Rng(seed)
    for i in range(60):
        x = rng.randint(x0 + 2, x1 - 2)
        y = rng.randint(y0 + 2, y1 - 2)
        L = rng.randint(5, 40)
        if rng.random() < 0.5:
            cv.rect(x, y, min(x1 - 2, x + L), y, GREEN[12])
        else:
            cv.rect(x, y, x, min(y1 - 2, y + L), GREEN[12])
        cv.set(x, y, 196)
    cv.frame(x0, y0, x1, y1, GREEN[4])


def checker(cv, x0, y0, x1, y1, a, b, s=8):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            cv.set(x, y, a if ((x - x0) // s + (y - y0) // s) % 2 == 0 else b)


def vgrad_full(cv, r, t0, t1):
    cv.vgrad(0, 0, cv.w - 1, cv.h - 1, r, t0, t1)


def caption(cv, s, y=None, col=WHITE, bg=BLACK):
    tw = text_width(s)
    if y is None:
        y = cv.h - 11
    cv.rect((cv.w - tw) // 2 - 3, y - 2, (cv.w + tw) // 2 + 2, y + 8, bg)
    cv.text((cv.w - tw) // 2, y, s, col)


def cdisc(cv, cx, cy, R, hole=True, spin=0.0):
    for y in range(int(cy - R - 1), int(cy + R + 2)):
        for x in range(int(cx - R - 1), int(cx + R + 2)):
            dx, dy = x - cx, y - cy
            r = math.sqrt(dx * dx + dy * dy)
            if r > R:
                continue
            if r < R * 0.13:
                c = T if hole else GREY[4]
            elif r < R * 0.17:
                c = GREY[18]
            elif r < R * 0.33:
                c = ramp(GREY, 0.72 + 0.2 * (r / R))
            else:
                a = math.atan2(dy, dx) + spin
                sh = abs(math.cos(2 * a))
                if sh > 0.85:
                    c = ramp(GREY, 0.75 + 1.6 * (sh - 0.85))
                else:
                    c = hue(((a / math.pi) + r / (R * 0.9)) % 1.0)
            if R - 1.5 < r <= R:
                c = GREY[20]
            cv.set(x, y, c)


# ------------------------------------------------------------------ pictures
@pic("MIRL", 272, 160)
def p_mirl(cv):
    fancy_text(cv, 44, 18, "MIRL", 8, WARM[6:], outline=BLACK, glow=BLUE[6:] + TEAL[8:],
               glow_r=7, shadow=BLUE[1], sdx=3, sdy=3)
    cdisc(cv, 62, 120, 30, hole=True)
    # glow ring around the disc
    for y in range(80, 160):
        for x in range(20, 110):
            r = math.hypot(x - 62, y - 120)
            if 30 < r < 36 and cv.get(x, y) == 0:
                cv.set(x, y, ramp(TEAL, 0.9 - (r - 30) / 8.0))
    fancy_text(cv, 110, 92, "CD", 8, GREY[4:], outline=BLACK, glow=PURPLE[8:], glow_r=6,
               shadow=BLUE[1], sdx=3, sdy=3)


@pic("SVGA1", 162, 200)
def p_svga1(cv):
    vgrad_full(cv, BLUE, 0.1, 0.35)
    # bracket on the top with the monitor connector
    cv.bevel(22, 8, 140, 22, GREY[14], GREY[22], GREY[8])
    cv.rect(60, 10, 100, 19, GREY[6])
    for i in range(5):
        cv.disc(66 + i * 7, 13, 1.2, 195)
        cv.disc(69 + i * 7, 17, 1.2, 195)
    pcb(cv, 26, 24, 136, 178, seed=4)
    chip(cv, 48, 44, 62, 52, "VGA")
    for k in range(4):
        chip(cv, 36 + k * 24, 116, 18, 30, None)
    chip(cv, 36, 154, 40, 14, "BIOS")
    chip(cv, 88, 154, 20, 14, None)
    cv.disc(120, 60, 5, GREY[8])
    cv.disc(120, 60, 3, 12)
    # edge connector
    for x in range(40, 128, 4):
        cv.rect(x, 178, x + 2, 190, 196)
    cv.rect(26, 178, 38, 184, GREEN[8])
    caption(cv, "SVGA 1MB", 4, YEL, BLUE[2])


@pic("SVGA2", 162, 200)
def p_svga2(cv):
    vgrad_full(cv, GREY, 0.15, 0.35)
    sx0, sy0, sx1, sy1 = monitor(cv, 8, 20, 153, 150)
    bars = [WHITE, YEL, CYAN, 10, 13, RED, 11, BLACK]
    bw = (sx1 - sx0 + 1) / 8.0
    for i, c in enumerate(bars):
        cv.rect(sx0 + int(i * bw), sy0, sx0 + int((i + 1) * bw) - 1, sy0 + 55, c)
    for i in range(sx1 - sx0 + 1):
        cv.rect(sx0 + i, sy0 + 56, sx0 + i, sy0 + 70, ramp(GREY, i / (sx1 - sx0)))
    for i in range(sx1 - sx0 + 1):
        cv.rect(sx0 + i, sy0 + 71, sx0 + i, sy1, hue(i / (sx1 - sx0)))
    cx, cy = (sx0 + sx1) / 2, (sy0 + sy1) / 2
    for a in range(360):
        cv.set(cx + 34 * math.cos(a / 57.3), cy + 34 * math.sin(a / 57.3), WHITE)
    cv.rect(cx - 40, cy, cx + 40, cy, WHITE)
    cv.rect(cx, cy - 40, cx, cy + 40, WHITE)
    # stand
    cv.poly([(60, 150), (102, 150), (112, 168), (50, 168)], GREY[18])
    cv.rect(40, 168, 122, 174, GREY[14])
    caption(cv, "640X480X256", 184, WHITE, BLACK)


@pic("SVGA3", 240, 120)
def p_svga3(cv):
    cv.vgrad(0, 0, 239, 119, BLUE, 0.05, 0.25)
    cv.text(8, 6, "SEBESSÉG (MB/S)", YEL)
    cv.rect(30, 18, 30, 102, GREY[12])
    cv.rect(30, 102, 232, 102, GREY[12])
    for k in range(1, 5):
        y = 102 - k * 20
        for x in range(31, 232, 3):
            cv.set(x, y, GREY[26])
        cv.text(8, y - 3, str(k * 5), GREY[10])
    vals = [17.5, 12.0, 9.0, 14.5, 6.0, 19.0]
    names = "ABCDEF"
    rs = [GREEN, BLUE, PURPLE, FIRE, WARM, TEAL]
    for i, v in enumerate(vals):
        x0 = 40 + i * 32
        top = 102 - int(v * 4)
        for x in range(x0, x0 + 20):
            t = 0.45 + 0.5 * math.sin((x - x0) / 20.0 * math.pi)
            cv.rect(x, top, x, 101, ramp(rs[i], t))
        cv.rect(x0 + 20, top + 3, x0 + 22, 101, BLUE[1])
        cv.text(x0 + 7, 107, names[i], WHITE)
        cv.text(x0 + 1, top - 10, "%d" % v, LBAR)


@pic("GUS1", 162, 200)
def p_gus1(cv):
    vgrad_full(cv, PURPLE, 0.1, 0.3)
    cv.bevel(22, 8, 140, 22, GREY[14], GREY[22], GREY[8])
    for i, c in enumerate((10, 80, 79, 12)):
        cv.disc(42 + i * 26, 15, 5, GREY[6])
        cv.disc(42 + i * 26, 15, 3, c)
        cv.disc(42 + i * 26, 15, 1, BLACK)
    pcb(cv, 26, 24, 136, 178, seed=9)
    chip(cv, 40, 40, 50, 50, "DSP")
    chip(cv, 98, 44, 30, 22, "DAC")
    chip(cv, 98, 76, 30, 22, None)
    for k in range(3):
        chip(cv, 38 + k * 30, 108, 22, 34, "RAM" if k == 0 else None)
    cv.rect(36, 152, 124, 162, BLACK)
    for x in range(38, 124, 3):
        cv.set(x, 157, 196)
    cv.disc(124, 126, 4, FIRE[22])
    cv.disc(124, 126, 2, FIRE[28])
    for x in range(40, 128, 4):
        cv.rect(x, 178, x + 2, 190, 196)
    caption(cv, "HANGKÁRTYA", 4, WHITE, PURPLE[4])


@pic("GUS2", 200, 100)
def p_gus2(cv):
    cv.rect(0, 0, 199, 99, 84 + 1)
    for x in range(0, 200, 20):
        cv.rect(x, 0, x, 99, GREEN[6])
    for y in range(0, 100, 20):
        cv.rect(0, y, 199, y, GREEN[6])
    cv.rect(0, 50, 199, 50, GREEN[9])
    cv.rect(100, 0, 100, 99, GREEN[9])
    prev = None
    for x in range(200):
        t = x / 200.0
        v = (math.sin(t * 2 * math.pi * 3) * 0.55 + math.sin(t * 2 * math.pi * 9) * 0.2
             + math.sin(t * 2 * math.pi * 15) * 0.1) * math.exp(-t * 0.7)
        y = 50 - v * 40
        if prev is not None:
            cv.line(x - 1, prev, x, y, GREEN[16], 3)
        prev = y
    prev = None
    for x in range(200):
        t = x / 200.0
        y = 50 - (math.sin(t * 2 * math.pi * 3) * 0.55 + math.sin(t * 2 * math.pi * 9) * 0.2
                  + math.sin(t * 2 * math.pi * 15) * 0.1) * math.exp(-t * 0.7) * 40
        if prev is not None:
            cv.line(x - 1, prev, x, y, GREEN[27])
        prev = y
    cv.frame(0, 0, 199, 99, GREY[14])
    cv.text(4, 4, "CH1 0.5V", GREEN[20])
    cv.text(150, 90, "2MS", GREEN[20])


@pic("DOS1", 162, 200)
def p_dos1(cv):
    vgrad_full(cv, GREY, 0.2, 0.4)
    sx0, sy0, sx1, sy1 = monitor(cv, 4, 14, 157, 176)
    L = ["C:\\>DIR /W", "", " VOLUME: MIRL_CD", "", "[DOS]   [GAMES]", "[UTIL]  [MUSIC]",
         "AUTOEXEC.BAT", "CONFIG.SYS", "COMMAND.COM", " 3 FILE(S)", " 410K FREE", "",
         "C:\\>_"]
    text_lines(cv, sx0 + 3, sy0 + 4, L, GREY[10], dy=9)
    cv.rect(sx0 + 3 + 3 * 6, sy0 + 4 + 12 * 9 + 6, sx0 + 3 + 3 * 6 + 4, sy0 + 4 + 12 * 9 + 7,
            GREY[6])
    cv.poly([(40, 176), (122, 176), (132, 190), (30, 190)], GREY[16])


def floppy(cv, x0, y0, w, h, col=BLUE[8], label="MIRL"):
    s = w / 100.0
    cv.rect(x0 + 1, y0 + 1, x0 + w, y0 + h, BLACK)
    cv.rect(x0, y0, x0 + w - 1, y0 + h - 1, col)
    cv.poly([(x0 + w - 1 - 8 * s, y0), (x0 + w - 1, y0 + 8 * s), (x0 + w - 1, y0)], BLACK)
    cv.rect(x0, y0, x0 + w - 1, y0, BLUE[14])
    cv.rect(x0 + 24 * s, y0, x0 + 74 * s, y0 + 32 * s, GREY[16])
    cv.rect(x0 + 24 * s, y0, x0 + 74 * s, y0, GREY[24])
    cv.rect(x0 + 56 * s, y0 + 4 * s, x0 + 66 * s, y0 + 28 * s, GREY[6])
    cv.rect(x0 + 14 * s, y0 + 44 * s, x0 + 86 * s, y0 + h - 3, GREY[28])
    for k in range(4):
        yy = y0 + 52 * s + k * 8 * s
        if yy < y0 + h - 6:
            cv.rect(x0 + 20 * s, yy, x0 + 80 * s, yy, BLUE[14])
    if label and w >= 50:
        cv.text(x0 + (w - text_width(label)) // 2, int(y0 + 48 * s + 2), label, 254)
    cv.rect(x0 + 4 * s, y0 + h - 10 * s, x0 + 9 * s, y0 + h - 5 * s, BLACK)


@pic("DOS2", 120, 80)
def p_dos2(cv):
    cv.vgrad(0, 0, 119, 79, TEAL, 0.2, 0.5)
    floppy(cv, 30, 6, 62, 66, BLUE[9], "1.44")


@pic("XMS1", 240, 100)
def p_xms1(cv):
    cv.rect(0, 0, 239, 99, BLUE[2])
    cv.text(6, 4, "MEMÓRIATÉRKÉP", YEL)
    boxes = [("640K", 0, 60, GREEN), ("UMB", 60, 100, PURPLE), ("HMA", 100, 124, FIRE),
             ("XMS", 124, 232, TEAL)]
    for name, a, b, r in boxes:
        x0, x1 = 4 + a, 4 + b
        for y in range(22, 62):
            cv.rect(x0, y, x1, y, ramp(r, 0.4 + 0.3 * (1 - (y - 22) / 40.0)))
        cv.frame(x0, 22, x1, 61, WHITE)
        cv.text(x0 + (x1 - x0 - text_width(name)) // 2 + 1, 38, name, WHITE, shadow=BLACK)
    for x, s in ((4, "0"), (60, "640K"), (100, "1M"), (128, "1M+64K")):
        cv.rect(x, 62, x, 67, WHITE)
    cv.text(4, 70, "0", GREY[8])
    cv.text(52, 70, "640K", GREY[8])
    cv.text(100, 78, "1M", GREY[8])
    cv.text(132, 70, "1088K", GREY[8])
    cv.text(196, 86, "16M", GREY[8])
    cv.rect(236, 62, 236, 67, WHITE)


@pic("PARTY1", 162, 200)
def p_party1(cv):
    vgrad_full(cv, PURPLE, 0.0, 0.12)
    # big screen at the back with a plasma
    for y in range(14, 62):
        for x in range(30, 132):
            v = math.sin(x / 9.0) + math.sin(y / 7.0) + math.sin((x + y) / 13.0)
            cv.set(x, y, hue(v / 6.0 + 0.5))
    cv.frame(29, 13, 132, 62, GREY[20])
    # light beams
    for i in range(6):
        x = 10 + i * 28
        cv.line(81, 0, x, 90, PURPLE[10])
    rng = Rng(3)
    # rows of tables with monitors, receding into the hall
    for row in range(5):
        y = 80 + row * 24 + row * row * 2
        sc = 0.6 + row * 0.22
        cv.rect(0, y + int(12 * sc), 161, y + int(16 * sc), WARM[6 + row * 2])
        n = int(8 - row)
        for k in range(n + 1):
            x = int(k * (162.0 / n)) - int(6 * sc)
            mw, mh = int(12 * sc), int(10 * sc)
            cv.rect(x, y, x + mw, y + mh, GREY[22])
            cv.rect(x + 1, y + 1, x + mw - 1, y + mh - 2, hue(rng.random()))
            # people (dark heads)
            cv.disc(x + mw // 2, y + mh + int(10 * sc), 3 * sc, BLACK)
            cv.rect(x + mw // 2 - 4 * sc, y + mh + int(12 * sc), x + mw // 2 + 4 * sc,
                    y + mh + int(20 * sc), PURPLE[2])
    caption(cv, "PARTY 95", 186, YEL, PURPLE[3])


def plasma(cv, x0, y0, w, h, f, pal):
    for y in range(h):
        for x in range(w):
            cv.set(x0 + x, y0 + y, pal(f(x, y)))


@pic("PARTY2", 162, 200)
def p_party2(cv):
    def f(x, y):
        return (math.sin(x / 16.0) + math.sin(y / 11.0) + math.sin((x + y) / 22.0)
                + math.sin(math.hypot(x - 80, y - 100) / 9.0))
    plasma(cv, 0, 0, 162, 200, f, lambda v: hue(v / 8.0 + 0.5))


@pic("PARTY3", 320, 120)
def p_party3(cv):
    # copper-bar background
    for y in range(120):
        rs = [FIRE, BLUE, PURPLE, GREEN, TEAL]
        k = (y // 24) % 5
        t = 1 - abs((y % 24) - 11.5) / 12.0
        cv.rect(0, y, 319, y, ramp(rs[k], 0.1 + 0.8 * t))
    # checker floor running to the horizon
    for y in range(84, 120):
        z = 300.0 / (y - 76)
        for x in range(320):
            u = (x - 160) * z / 40.0
            c = GREY[24] if (int(math.floor(u)) + int(z * 2)) % 2 else BLUE[4]
            cv.set(x, y, c)
    s = "MIRL PARTY"
    fancy_text(cv, (320 - text_width(s, 5)) // 2, 18, s, 5, GREY[4:], outline=BLACK,
               shadow=BLACK, sdx=3, sdy=3)
    s2 = "1995 NYÁR"
    cv.text((320 - text_width(s2, 2)) // 2, 66, s2, YEL, 2, shadow=BLACK)


@pic("GAME1", 162, 200)
def p_game1(cv):
    W, H = 162, 170
    maze = ["1111111111",
            "1000000001",
            "1011011101",
            "1010000101",
            "1010110101",
            "1000100001",
            "1110101111",
            "1000000001",
            "1111111111"]
    px, py, ang = 1.4, 7.5, 0.12
    for x in range(W):
        ra = ang + (x / W - 0.5) * 1.1
        dx, dy = math.cos(ra), math.sin(ra)
        d = 0.0
        side = 0
        while d < 20:
            d += 0.01
            mx, my = px + dx * d, py + dy * d
            if maze[int(my)][int(mx)] == "1":
                fx, fy = mx - int(mx), my - int(my)
                side = 0 if min(fx, 1 - fx) < min(fy, 1 - fy) else 1
                tex = fy if side == 0 else fx
                break
        dist = d * math.cos(ra - ang)
        hh = min(H, int(H / max(0.1, dist) * 0.9))
        top = (H - hh) // 2
        for y in range(H):
            if y < top:
                c = ramp(GREY, 0.12 + 0.1 * y / H)
            elif y > top + hh:
                c = ramp(WARM, 0.05 + 0.3 * (y - H / 2) / (H / 2))
            else:
                v = (y - top) / max(1, hh)
                bx = int(tex * 4 + (0.5 if int(v * 8) % 2 else 0)) % 4
                mortar = (v * 8) % 1 < 0.1 or (tex * 4 + (0.5 if int(v * 8) % 2 else 0)) % 1 < 0.06
                shade = max(0.1, 1.0 - dist / 7.0) * (0.75 if side else 1.0)
                c = GREY[int(8 * shade)] if mortar else ramp(WARM, 0.15 + 0.45 * shade
                                                             + 0.05 * (bx % 2))
            cv.set(x, y, c)
    # weapon and status bar
    cv.poly([(70, 170), (92, 170), (88, 140), (74, 140)], GREY[14])
    cv.rect(78, 134, 84, 140, GREY[8])
    cv.rect(0, 170, 161, 199, GREY[22])
    cv.frame(0, 170, 161, 199, GREY[10])
    cv.text(6, 176, "HP 100", RED)
    cv.text(6, 188, "AMMO 50", YEL)
    cv.disc(136, 185, 10, 197)
    cv.disc(132, 182, 1.5, BLACK)
    cv.disc(140, 182, 1.5, BLACK)
    cv.rect(132, 189, 140, 190, 254)


@pic("GAME2", 162, 200)
def p_game2(cv):
    vgrad_full(cv, BLUE, 0.75, 0.45)
    for (cx, cy) in ((30, 30), (120, 50)):
        for k in range(4):
            cv.disc(cx + k * 9, cy + (k % 2) * 3, 9, WHITE)
    # hills
    for x in range(162):
        h = 120 + 15 * math.sin(x / 20.0)
        cv.rect(x, h, x, 199, GREEN[14])
    # ground tiles
    def tiles(x0, y0, n, m):
        for i in range(n):
            for j in range(m):
                x, y = x0 + i * 12, y0 + j * 12
                cv.rect(x, y, x + 11, y + 11, WARM[12])
                cv.rect(x, y, x + 11, y, WARM[18])
                cv.rect(x, y, x, y + 11, WARM[18])
                cv.rect(x + 11, y, x + 11, y + 11, WARM[6])
                cv.rect(x, y + 11, x + 11, y + 11, WARM[6])
                if j == 0:
                    cv.rect(x, y, x + 11, y + 2, GREEN[18])
    tiles(0, 176, 14, 2)
    tiles(20, 130, 4, 1)
    tiles(96, 100, 5, 1)
    tiles(60, 62, 3, 1)
    for (x, y) in ((30, 114), (42, 114), (106, 84), (118, 84), (130, 84), (70, 46)):
        cv.ellipse(x, y, 3.5, 5, 12)
        cv.rect(x, y - 3, x, y + 3, 78)
    # hero
    hx, hy = 40, 152
    cv.rect(hx, hy, hx + 9, hy + 12, 11)
    cv.rect(hx + 1, hy - 9, hx + 8, hy - 1, 197)
    cv.rect(hx, hy - 11, hx + 9, hy - 8, RED)
    cv.set(hx + 6, hy - 6, BLACK)
    cv.rect(hx, hy + 13, hx + 3, hy + 23, WARM[8])
    cv.rect(hx + 6, hy + 13, hx + 9, hy + 23, WARM[8])
    # enemy
    cv.ellipse(120, 170, 7, 6, 13)
    cv.disc(117, 168, 1.5, WHITE)
    cv.disc(123, 168, 1.5, WHITE)
    cv.text(4, 4, "SCORE 004200", WHITE, shadow=BLACK)


@pic("GAME3", 120, 120)
def p_game3(cv):
    cv.vgrad(0, 0, 119, 119, PURPLE, 0.15, 0.35)
    # base
    cv.ellipse(60, 96, 46, 14, BLACK)
    cv.ellipse(60, 92, 46, 14, GREY[26])
    cv.ellipse(60, 88, 44, 12, GREY[22])
    cv.ellipse(60, 87, 14, 5, GREY[28])
    # stick
    for y in range(28, 88):
        for x in range(54, 67):
            t = 1 - abs(x - 58) / 8.0
            cv.set(x, y, ramp(GREY, 0.15 + 0.7 * t))
    # knob
    for y in range(8, 40):
        for x in range(44, 77):
            r = math.hypot(x - 60, y - 24)
            if r <= 15:
                l = max(0, 1 - math.hypot(x - 54, y - 18) / 20.0)
                cv.set(x, y, ramp(FIRE, 0.3 + 0.65 * l))
    # fire buttons
    cv.ellipse(28, 84, 7, 4, 254)
    cv.ellipse(28, 82, 7, 4, RED)
    cv.ellipse(92, 84, 7, 4, 254)
    cv.ellipse(92, 82, 7, 4, RED)
    cv.line(100, 96, 118, 110, BLACK, 2)


@pic("MODEM1", 162, 200)
def p_modem1(cv):
    vgrad_full(cv, TEAL, 0.1, 0.35)
    # box in three-quarter view
    cv.poly([(12, 80), (130, 70), (152, 86), (34, 98)], GREY[26])
    cv.poly([(34, 98), (152, 86), (152, 118), (34, 132)], GREY[20])
    cv.poly([(12, 80), (34, 98), (34, 132), (12, 112)], GREY[14])
    leds = ["HS", "AA", "CD", "OH", "RD", "SD", "TR", "MR"]
    on = [1, 1, 1, 1, 0, 1, 1, 1]
    for i, n in enumerate(leds):
        x = 42 + i * 13
        y = 108 - i * 1.3
        cv.rect(x, y, x + 5, y + 3, (254 if i in (4, 5) else 10) if not on[i] else
                (12 if i in (4, 5) else LIME))
        cv.rect(x, y - 1, x + 5, y - 1, GREY[28])
    cv.text(42, 118, "MODEM 28.8", GREY[6])
    # phone cable
    prev = (152, 100)
    for k in range(40):
        t = k / 39.0
        p = (152 + t * 8 + 3 * math.sin(t * 20), 100 + t * 80)
        cv.line(prev[0], prev[1], p[0], p[1], GREY[4], 2)
        prev = p
    cv.text(8, 150, "ATDT 1234567", LBAR)
    cv.text(8, 162, "CONNECT 28800", LIME)
    cv.text(8, 174, "ÜDVÖZÖL A BBS!", YEL)


@pic("MODEM2", 200, 80)
def p_modem2(cv):
    cv.rect(0, 0, 199, 79, BLACK)
    # ANSI-like block letters: full blocks, a half-tone shadow, colour per text row
    s = "BBS"
    pts = cv.text_mask(s, 1, 1)
    cell = 9
    ox = (200 - (17 * cell)) // 2
    cols = [RED, 78, 12, 81, 14, 80, 13]
    for (px, py) in pts:     # shadow first
        x0, y0 = ox + px * cell + 3, 4 + py * cell + 3
        for yy in range(cell):
            for xx in range(cell):
                if (xx + yy) % 2 == 0:
                    cv.set(x0 + xx, y0 + yy, 11)
    for (px, py) in pts:
        x0, y0 = ox + px * cell, 4 + py * cell
        c = cols[py % len(cols)]
        cv.rect(x0, y0, x0 + cell - 2, y0 + cell - 2, c)
    for x in range(0, 200, 2):
        cv.set(x, 67, 11)
    cv.text(8, 70, "0-24H  28800  MIRL BBS", 14)


@pic("CDROM1", 162, 200)
def p_cdrom1(cv):
    vgrad_full(cv, GREY, 0.3, 0.1)
    # drive front
    cv.bevel(6, 40, 155, 92, GREY[24], GREY[28], GREY[14], 2)
    cv.rect(14, 52, 146, 58, GREY[14])
    cv.rect(14, 52, 146, 52, GREY[8])
    cv.text(14, 64, "CD-ROM 4X", GREY[8])
    cv.rect(104, 66, 114, 70, GREY[12])
    cv.rect(122, 64, 142, 74, GREY[18])
    cv.frame(122, 64, 142, 74, GREY[10])
    cv.rect(92, 68, 96, 70, LIME)
    cv.disc(28, 82, 3, GREY[12])
    # tray out with a disc, seen from above at a slant
    cv.poly([(14, 93), (148, 93), (160, 150), (2, 150)], GREY[6])
    cv.poly([(16, 94), (146, 94), (156, 148), (6, 148)], GREY[10])
    for y in range(96, 147):
        for x in range(8, 156):
            dx = (x - 81) / 66.0
            dy = (y - 121) / 24.0
            r = math.hypot(dx, dy)
            if r <= 1:
                a = math.atan2(dy, dx)
                if r < 0.15:
                    c = GREY[6] if r < 0.1 else GREY[18]
                elif r < 0.35:
                    c = GREY[24]
                else:
                    sh = abs(math.cos(2 * a))
                    c = ramp(GREY, 0.8 + (sh - 0.85)) if sh > 0.85 else hue(a / math.pi + r)
                cv.set(x, y, c)
    caption(cv, "CD-ROM MEGHAJTÓ", 176, WHITE, BLACK)


@pic("CDROM2", 120, 120)
def p_cdrom2(cv):
    cdisc(cv, 59.5, 59.5, 58, hole=True, spin=0.3)


@pic("ASM1", 162, 200)
def p_asm1(cv):
    vgrad_full(cv, GREY, 0.2, 0.4)
    sx0, sy0, sx1, sy1 = monitor(cv, 4, 10, 157, 184)
    L = [(GREY[14], "; VGA 13H"), (CYAN, "MOV AX,13H"), (CYAN, "INT 10H"),
         (CYAN, "MOV AX,0A000H"), (CYAN, "MOV ES,AX"), (CYAN, "XOR DI,DI"),
         (YEL, "@LOOP:"), (CYAN, "MOV AL,DL"), (CYAN, "ADD AL,CL"), (CYAN, "STOSB"),
         (CYAN, "INC CL"), (CYAN, "CMP DI,64000"), (CYAN, "JB @LOOP"), (GREY[14], "; KESZ"),
         (CYAN, "MOV AH,4CH"), (CYAN, "INT 21H")]
    cv.rect(sx0, sy0, sx1, sy0 + 8, 11)
    cv.text(sx0 + 2, sy0 + 1, "PLASMA.ASM", WHITE)
    text_lines(cv, sx0 + 3, sy0 + 12, L, CYAN, dy=9)


@pic("ASM2", 240, 120)
def p_asm2(cv):
    cv.rect(0, 0, 239, 119, BLUE[2])
    cv.text(6, 4, "REGISZTEREK", YEL)
    regs = ["AX", "BX", "CX", "DX"]
    rs = [GREEN, FIRE, PURPLE, TEAL]
    for i, r in enumerate(regs):
        y = 20 + i * 24
        cv.text(8, y + 6, r, WHITE, scale=1)
        for half in range(2):
            x0 = 30 + half * 100
            for yy in range(y, y + 18):
                cv.rect(x0, yy, x0 + 98, yy, ramp(rs[i], 0.55 - 0.25 * (yy - y) / 18.0))
            cv.frame(x0, y, x0 + 98, y + 17, WHITE)
            nm = r[0] + ("H" if half == 0 else "L")
            cv.text(x0 + 4, y + 6, nm, WHITE, shadow=BLACK)
            for b in range(8):
                bit = ((i * 37 + half * 11) >> b) & 1
                cv.text(x0 + 90 - b * 7, y + 6, "1" if bit else "0", YEL if bit else GREY[18])
    cv.text(30, 112, "15        8 7        0", GREY[10])


@pic("ASM3", 162, 200)
def p_asm3(cv):
    cv.rect(0, 0, 161, 199, BLUE[1])
    cv.text(6, 4, "VGA MEMÓRIA", YEL)
    rs = [GREEN, BLUE, PURPLE, FIRE, TEAL]
    for k in range(5):
        y0 = 18 + k * 34
        h = 30 if k < 4 else 14
        for y in range(y0, y0 + h):
            cv.rect(40, y, 120, y, ramp(rs[k], 0.35 + 0.3 * (y - y0) / h))
        cv.frame(40, y0, 120, y0 + h - 1, WHITE)
        cv.text(56, y0 + (h - 7) // 2, "BANK %d" % k, WHITE, shadow=BLACK)
        cv.text(4, y0 + 1, "%d" % (k * 64), GREY[10])
        cv.text(4, y0 + 9, "K", GREY[10])
    cv.text(4, 176, "A000:0000", LBAR)
    cv.text(4, 186, "64K ABLAK", LBAR)
    # window arrow
    cv.line(124, 60, 150, 60, YEL)
    cv.line(124, 60, 128, 57, YEL)
    cv.line(124, 60, 128, 63, YEL)
    cv.frame(136, 50, 158, 70, YEL)
    cv.text(138, 57, "WIN", YEL)


@pic("ASM4", 200, 100)
def p_asm4(cv):
    cv.rect(0, 0, 199, 99, BLACK)
    bars = [(FIRE, 20), (BLUE, 45), (GREEN, 65), (PURPLE, 80), (TEAL, 35)]
    for r, cy in bars:
        for dy in range(-9, 10):
            t = 1 - abs(dy) / 9.5
            y = cy + dy
            cv.rect(0, y, 199, y, ramp(r, t ** 0.8))
    for x in range(200):
        y = 50 + 30 * math.sin(x / 18.0)
        cv.rect(x, y - 1, x, y + 1, WHITE)


@pic("PASCAL1", 162, 200)
def p_pascal1(cv):
    cv.rect(0, 0, 161, 199, 11)
    cv.rect(0, 0, 161, 9, GREY[24])
    cv.text(2, 2, "FILE EDIT RUN", BLACK)
    cv.text(2, 2, "F    E    R", RED)
    cv.frame(2, 12, 159, 188, GREY[20])
    cv.frame(4, 14, 157, 186, GREY[20])
    cv.rect(60, 12, 102, 14, 11)
    cv.text(64, 11, "DEMO", WHITE)
    L = [(WHITE, "PROGRAM DEMO;"), (YEL, "USES CRT;"), (WHITE, "VAR I: INTEGER;"),
         (YEL, "BEGIN"), (WHITE, " CLRSCR;"), (WHITE, " FOR I:=1 TO 10"), (WHITE, " DO"),
         (WHITE, "  WRITELN('MIRL');"), (WHITE, " READLN;"), (YEL, "END.")]
    text_lines(cv, 8, 20, L, WHITE, dy=10)
    cv.rect(8, 124, 154, 132, 14)
    cv.text(10, 125, " COMPILE OK ", BLACK)
    cv.rect(0, 190, 161, 199, GREY[24])
    cv.text(2, 192, "F1 HELP F2 SAVE", BLACK)


@pic("PASCAL2", 240, 100)
def p_pascal2(cv):
    cv.rect(0, 0, 239, 99, WARM[29])

    def box(x, y, w, h, s, c, round_=False):
        if round_:
            cv.ellipse(x + w / 2 + 1, y + h / 2 + 1, w / 2, h / 2, GREY[16])
            cv.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, c)
        else:
            cv.rect(x + 2, y + 2, x + w + 2, y + h + 2, GREY[16])
            cv.rect(x, y, x + w, y + h, c)
            cv.frame(x, y, x + w, y + h, BLACK)
        cv.text(int(x + (w - text_width(s)) / 2) + 1, int(y + (h - 7) / 2) + 1, s, BLACK)

    def arrow(x0, y0, x1, y1):
        cv.line(x0, y0, x1, y1, BLACK)
        a = math.atan2(y1 - y0, x1 - x0)
        for s in (-0.5, 0.5):
            cv.line(x1, y1, x1 - 5 * math.cos(a + s), y1 - 5 * math.sin(a + s), BLACK)
    box(4, 38, 40, 20, "START", GREEN[20], True)
    arrow(44, 48, 58, 48)
    box(58, 38, 44, 20, "I:=1", SKY)
    arrow(102, 48, 116, 48)
    cv.poly([(140, 30), (166, 48), (140, 66), (114, 48)], YEL)
    cv.text(128, 45, "I>9", BLACK)
    arrow(166, 48, 186, 48)
    box(186, 38, 48, 20, "VÉGE", 82, True)
    cv.text(168, 40, "I", BLACK)
    arrow(140, 66, 140, 84)
    box(100, 80, 80, 14, "I:=I+1", SKY)
    cv.line(100, 87, 80, 87, BLACK)
    arrow(80, 87, 80, 59)
    cv.text(144, 70, "N", BLACK)
    cv.text(4, 4, "FOLYAMATÁBRA", 254)


@pic("FRACT1", 162, 200)
def p_fract1(cv):
    W, H = 162, 200
    for y in range(H):
        for x in range(W):
            # the set stands upright: its long axis runs down the picture
            ci = (x - W / 2) / (W) * 2.1
            cr = (y - H * 0.62) / H * 2.6
            zr = zi = 0.0
            n = 0
            while n < 96 and zr * zr + zi * zi < 16:
                zr, zi = zr * zr - zi * zi + cr, 2 * zr * zi + ci
                n += 1
            if n >= 96:
                c = BLACK
            else:
                mu = n + 1 - math.log(math.log(math.sqrt(zr * zr + zi * zi) + 1e-9) + 1e-9) / 0.693
                c = hue(mu / 40.0) if mu > 12 else ramp(BLUE, mu / 12.0)
            cv.set(x, y, c)


@pic("FRACT2", 162, 200)
def p_fract2(cv):
    W, H = 162, 200
    kr, ki = -0.8, 0.156
    for y in range(H):
        for x in range(W):
            zr = (y - H / 2) / H * 3.0
            zi = (x - W / 2) / W * 2.3
            n = 0
            while n < 80 and zr * zr + zi * zi < 4:
                zr, zi = zr * zr - zi * zi + kr, 2 * zr * zi + ki
                n += 1
            c = ramp(PURPLE, 0.15 + n / 30.0) if n < 80 else WHITE
            if 20 < n < 80:
                c = ramp(TEAL, (n - 20) / 25.0)
            cv.set(x, y, c)


@pic("FRACT3", 200, 200)
def p_fract3(cv):
    cv.vgrad(0, 0, 199, 199, BLUE, 0.05, 0.2)
    # Pascal's triangle mod 2
    for j in range(192):
        for i in range(j + 1):
            if (i & (j - i)) == 0:
                x = 100 - j / 2.0 + i
                cv.set(x, 4 + j, hue(j / 192.0 * 0.8))
                cv.set(x + 0.5, 4 + j, hue(j / 192.0 * 0.8))


@pic("FRACT4", 162, 200)
def p_fract4(cv):
    cv.vgrad(0, 0, 161, 199, GREEN, 0.0, 0.12)
    rng = Rng(42)
    x = y = 0.0
    for i in range(60000):
        r = rng.random()
        if r < 0.01:
            x, y = 0.0, 0.16 * y
        elif r < 0.86:
            x, y = 0.85 * x + 0.04 * y, -0.04 * x + 0.85 * y + 1.6
        elif r < 0.93:
            x, y = 0.2 * x - 0.26 * y, 0.23 * x + 0.22 * y + 1.6
        else:
            x, y = -0.15 * x + 0.28 * y, 0.26 * x + 0.24 * y + 0.44
        if i > 20:
            px, py = 81 + x * 28, 196 - y * 19
            cv.set(px, py, ramp(GREEN, 0.45 + y / 20.0))


@pic("TRACKER1", 162, 200)
def p_tracker1(cv):
    cv.rect(0, 0, 161, 199, BLACK)
    cv.bevel(0, 0, 161, 28, GREY[24], GREY[28], GREY[14])
    cv.text(4, 4, "SONG: MIRL", BLACK)
    cv.text(4, 14, "POS 05 PAT 08", BLACK)
    for i in range(4):
        h = [10, 18, 6, 14][i]
        cv.rect(110 + i * 12, 24 - h, 118 + i * 12, 24, LIME if h < 14 else YEL)
    notes = ["C-3", "---", "E-3", "---", "G-3", "---", "C-4", "---"]
    for r in range(17):
        y = 32 + r * 10
        cur = r == 8
        if cur:
            cv.rect(0, y - 2, 161, y + 7, BLUE[10])
        cv.text(1, y, "%02d" % (r + 24), YEL if r % 4 == 0 else GREY[12])
        for ch in range(2):
            n = notes[(r + ch * 3) % 8]
            ins = "01" if n != "---" else "  "
            s = "%s %s" % (n, ins)
            cv.text(16 + ch * 74, y, s, WHITE if n != "---" else GREY[20])
            cv.text(16 + ch * 74 + 40, y, "C40" if n != "---" else "000", 77 if n != "---"
                    else GREY[24])
        cv.rect(88, 30, 88, 199, GREY[16])


@pic("TRACKER2", 240, 80)
def p_tracker2(cv):
    cv.rect(0, 0, 239, 79, GREY[28])
    cv.rect(0, 0, 239, 10, WARM[8])
    cv.text(4, 2, "C  D  E  F  G  A  H", YEL)
    kw = 240 // 21
    for i in range(21):
        x = i * kw + 3
        pressed = i in (7, 9, 11)
        cv.rect(x, 12, x + kw - 2, 76, GREY[3] if not pressed else SKY)
        cv.rect(x + kw - 2, 12, x + kw - 2, 76, GREY[14])
        cv.rect(x, 72, x + kw - 2, 76, GREY[10] if not pressed else BLUE[16])
    for i in range(21):
        if i % 7 in (0, 1, 3, 4, 5):
            x = i * kw + 3 + kw - 4
            cv.rect(x, 12, x + 6, 52, BLACK)
            cv.rect(x + 1, 12, x + 4, 50, GREY[26])


@pic("NET1", 162, 200)
def p_net1(cv):
    cv.rect(0, 0, 161, 199, BLACK)
    rng = Rng(5)
    for i in range(80):
        cv.set(rng.randint(0, 161), rng.randint(0, 199), ramp(GREY, rng.random()))
    cx, cy, R = 81, 100, 66
    lon0 = 0.6
    for y in range(cy - R, cy + R + 1):
        for x in range(cx - R, cx + R + 1):
            dx, dy = (x - cx) / R, (y - cy) / R
            rr = dx * dx + dy * dy
            if rr > 1:
                continue
            dz = math.sqrt(1 - rr)
            lat = math.asin(-dy)
            lon = math.atan2(dx, dz) + lon0
            land = fbm(lon * 1.6 + 10, lat * 2.2 + 10, 8, 4) > 0.53
            light = max(0.15, dx * -0.4 + dy * -0.4 + dz * 0.8)
            c = ramp(GREEN, 0.2 + 0.6 * light) if land else ramp(BLUE, 0.15 + 0.6 * light)
            if abs((lat * 180 / math.pi) % 30) < 1.2 or abs((lon * 180 / math.pi) % 30) < 1.2:
                c = ramp(TEAL, 0.4 + 0.5 * light)
            cv.set(x, y, c)
    # network arcs between cities
    cities = []
    for i in range(7):
        a = rng.random() * 2 * math.pi
        r = rng.random() * 0.8
        cities.append((cx + R * r * math.cos(a), cy + R * r * math.sin(a)))
    for i in range(len(cities)):
        for j in range(i + 1, len(cities)):
            if (i + j) % 3 == 0:
                continue
            (x0, y0), (x1, y1) = cities[i], cities[j]
            mx, my = (x0 + x1) / 2, (y0 + y1) / 2 - 18
            prev = (x0, y0)
            for k in range(1, 21):
                t = k / 20.0
                p = ((1 - t) ** 2 * x0 + 2 * (1 - t) * t * mx + t * t * x1,
                     (1 - t) ** 2 * y0 + 2 * (1 - t) * t * my + t * t * y1)
                cv.line(prev[0], prev[1], p[0], p[1], YEL)
                prev = p
    for (x, y) in cities:
        cv.disc(x, y, 2.5, WHITE)
        cv.disc(x, y, 1.2, RED)
    caption(cv, "INTERNET", 186, LIME, BLACK)


@pic("NET2", 200, 100)
def p_net2(cv):
    cv.vgrad(0, 0, 199, 99, TEAL, 0.25, 0.5)
    x0, y0, x1, y1 = 40, 14, 160, 86
    cv.rect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, TEAL[2])
    cv.rect(x0, y0, x1, y1, WARM[28])
    cv.poly([(x0, y1), (100, 52), (x1, y1)], WARM[25])
    cv.poly([(x0, y0), (100, 58), (x1, y0)], WARM[30])
    cv.line(x0, y0, 100, 58, WARM[18])
    cv.line(x1, y0, 100, 58, WARM[18])
    cv.line(x0, y1, 99, 54, WARM[20])
    cv.line(x1, y1, 101, 54, WARM[20])
    cv.frame(x0, y0, x1, y1, WARM[16])
    cv.rect(136, 20, 154, 40, 254)
    cv.frame(138, 22, 152, 38, WARM[28])
    fancy_text(cv, 92, 62, "@", 3, BLUE[8:], outline=WHITE)
    cv.text(44, 90, "E-MAIL: MIRL@CD.HU", BLACK)


@pic("WIN1", 162, 200)
def p_win1(cv):
    cv.rect(0, 0, 161, 199, TEAL[6])
    icons = [("PROGRAM", 11), ("JÁTÉK", 10), ("ZENE", 13), ("KÉP", 12)]
    for i, (n, c) in enumerate(icons):
        y = 8 + i * 30
        cv.bevel(8, y, 26, y + 16, c, WHITE, BLACK)
        cv.text(4, y + 19, n[:6], WHITE)

    def window(x0, y0, x1, y1, title, active):
        cv.rect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, TEAL[2])
        cv.rect(x0, y0, x1, y1, GREY[26])
        cv.frame(x0, y0, x1, y1, GREY[10])
        cv.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 10, 11 if active else GREY[16])
        cv.text(x0 + 14, y0 + 3, title, WHITE)
        cv.bevel(x0 + 2, y0 + 2, x0 + 10, y0 + 9, GREY[24], WHITE, GREY[10])
        cv.bevel(x1 - 10, y0 + 2, x1 - 2, y0 + 9, GREY[24], WHITE, GREY[10])
        cv.rect(x0 + 1, y0 + 11, x1 - 1, y0 + 19, GREY[28])
        cv.text(x0 + 3, y0 + 12, "FÁJL NÉZET", BLACK)
    window(44, 20, 150, 110, "PROGRAMOK", False)
    for i in range(6):
        x = 52 + (i % 3) * 32
        y = 46 + (i // 3) * 30
        cv.bevel(x, y, x + 14, y + 14, hue(i / 6.0), WHITE, BLACK)
    window(34, 96, 140, 176, "JEGYZET", True)
    cv.rect(36, 117, 138, 174, WHITE)
    text_lines(cv, 40, 120, ["KEDVES", "OLVASO!", "", "MIRL CD_"], BLACK)
    cv.rect(0, 186, 161, 199, GREY[26])
    cv.bevel(2, 188, 40, 197, GREY[26], WHITE, GREY[10])
    cv.text(6, 189, "START", BLACK)


@pic("WIN2", 120, 80)
def p_win2(cv):
    cv.vgrad(0, 0, 119, 79, GREY, 0.55, 0.75)
    cx = 60
    cv.rect(cx - 22, 6, cx + 22, 11, WARM[10])
    cv.rect(cx - 22, 68, cx + 22, 73, WARM[10])
    cv.rect(cx - 22, 6, cx + 22, 6, WARM[16])
    cv.rect(cx - 22, 68, cx + 22, 68, WARM[16])
    glass = [(cx - 18, 12), (cx + 18, 12), (cx + 3, 40), (cx + 18, 67), (cx - 18, 67),
             (cx - 3, 40)]
    cv.poly(glass, GREY[24])
    cv.poly([(cx - 12, 22), (cx + 12, 22), (cx + 1, 38), (cx - 1, 38)], WARM[24])
    cv.poly([(cx - 1, 42), (cx + 1, 42), (cx + 12, 60), (cx + 16, 66), (cx - 16, 66),
             (cx - 12, 60)], WARM[22])
    cv.rect(cx - 1, 38, cx, 64, WARM[22])
    for i in range(len(glass)):
        cv.line(glass[i][0], glass[i][1], glass[(i + 1) % 6][0], glass[(i + 1) % 6][1],
                GREY[12])
    cv.line(cx - 14, 14, cx - 6, 28, WHITE)


@pic("VIRUS1", 162, 200)
def p_virus1(cv):
    for y in range(200):
        for x in range(162):
            v = fbm(x / 30.0, y / 30.0, 2, 3)
            cv.set(x, y, ramp(GREEN, 0.05 + 0.2 * v))
    cx, cy = 81, 104
    # legs
    for s in (-1, 1):
        for k in range(3):
            y = cy - 14 + k * 16
            x1 = cx + s * 54
            cv.line(cx + s * 16, y, cx + s * 36, y - 10 + k * 4, BLACK, 3)
            cv.line(cx + s * 36, y - 10 + k * 4, x1, y + 12 + k * 6, BLACK, 3)
    # body segments
    for y in range(cy - 30, cy + 50):
        for x in range(cx - 30, cx + 31):
            d = ((x - cx) / 26.0) ** 2 + ((y - cy - 10) / 40.0) ** 2
            if d <= 1:
                l = max(0, 1 - math.hypot(x - cx + 10, y - cy + 10) / 50.0)
                c = ramp(FIRE, 0.3 + 0.5 * l)
                if abs(x - cx) < 1:
                    c = BLACK
                cv.set(x, y, c)
    for (sx, sy) in ((-12, 0), (12, 10), (-10, 26), (10, 34)):
        cv.disc(cx + sx, cy + sy, 5, BLACK)
    # head
    cv.disc(cx, cy - 38, 15, GREY[4])
    cv.disc(cx - 6, cy - 42, 4, WHITE)
    cv.disc(cx + 6, cy - 42, 4, WHITE)
    cv.disc(cx - 6, cy - 41, 2, RED)
    cv.disc(cx + 6, cy - 41, 2, RED)
    cv.line(cx - 4, cy - 52, cx - 14, cy - 72, BLACK, 2)
    cv.line(cx + 4, cy - 52, cx + 14, cy - 72, BLACK, 2)
    cv.disc(cx - 14, cy - 72, 3, RED)
    cv.disc(cx + 14, cy - 72, 3, RED)
    caption(cv, "VÍRUSVADÁSZ", 186, LIME, BLACK)


@pic("VIRUS2", 200, 100)
def p_virus2(cv):
    cv.rect(0, 0, 199, 99, T)
    ox = -42
    tri = [(52 + ox, 94), (100 + ox, 4), (148 + ox, 94)]
    cv.poly(tri, RED)
    cv.poly([(62 + ox, 88), (100 + ox, 16), (138 + ox, 88)], YEL)
    cv.rect(96 + ox, 36, 104 + ox, 68, BLACK)
    cv.rect(96 + ox, 74, 104 + ox, 82, BLACK)
    cv.rect(112, 22, 196, 80, BLACK)
    cv.frame(112, 22, 196, 80, RED)
    fancy_text(cv, 119, 32, "VIGYÁZ", 2, FIRE[14:], outline=None)
    fancy_text(cv, 125, 58, "VÍRUS!", 2, FIRE[14:], outline=None)


@pic("PRINTER1", 162, 200)
def p_printer1(cv):
    vgrad_full(cv, BLUE, 0.15, 0.4)
    # paper coming out (with tractor holes)
    cv.poly([(42, 14), (120, 14), (124, 90), (38, 90)], WHITE)
    for y in range(18, 90, 8):
        cv.disc(46, y, 1.5, GREY[20])
        cv.disc(116, y, 1.5, GREY[20])
    for k in range(6):
        y = 24 + k * 9
        for x in range(54, 54 + (50 if k % 2 else 58), 2):
            if noise2(x, k, 1) > 0.25:
                cv.set(x, y, GREY[4])
                cv.set(x + 1, y + 1, GREY[8])
    # printer body
    cv.poly([(14, 96), (148, 96), (156, 110), (6, 110)], GREY[26])
    cv.rect(6, 110, 156, 158, GREY[22])
    cv.rect(6, 158, 156, 162, GREY[12])
    cv.rect(30, 90, 132, 100, GREY[14])
    cv.rect(30, 90, 132, 91, GREY[6])
    cv.disc(20, 102, 5, GREY[16])
    cv.disc(142, 102, 5, GREY[16])
    cv.text(14, 118, "MÁTRIXNYOMTATÓ", GREY[6])
    for i, c in enumerate((LIME, 12, GREY[14])):
        cv.rect(120 + i * 10, 140, 126 + i * 10, 144, c)
    cv.rect(14, 136, 80, 150, GREY[18])
    cv.frame(14, 136, 80, 150, GREY[12])
    cv.text(20, 140, "24 TŰ", GREY[6])


@pic("HWNEWS1", 162, 200)
def p_hwnews1(cv):
    vgrad_full(cv, TEAL, 0.05, 0.3)
    x0, y0, s = 21, 40, 120
    # pins (pin grid)
    cv.rect(x0, y0, x0 + s, y0 + s, GREY[22])
    for i in range(8, s - 4, 8):
        for j in range(8, s - 4, 8):
            if i < 28 or j < 28 or i > s - 28 or j > s - 28:
                cv.disc(x0 + i, y0 + j, 1.5, 196)
    # ceramic and die
    cv.rect(x0 + 30, y0 + 30, x0 + s - 30, y0 + s - 30, GREY[4])
    cv.rect(x0 + 36, y0 + 36, x0 + s - 36, y0 + s - 36, 196)
    cv.rect(x0 + 40, y0 + 40, x0 + s - 40, y0 + s - 40, PURPLE[10])
    for k in range(8):
        cv.rect(x0 + 42, y0 + 42 + k * 5, x0 + s - 42, y0 + 43 + k * 5, PURPLE[14 + k])
    cv.text(x0 + 6, y0 + 6, "586", GREY[8])
    cv.text(x0 + 6, y0 + 14, "133MHZ", GREY[10])
    cv.frame(x0, y0, x0 + s, y0 + s, GREY[10])
    cv.poly([(x0, y0), (x0 + 10, y0), (x0, y0 + 10)], GREY[10])
    caption(cv, "PROCESSZOR", 176, WHITE, TEAL[3])


@pic("HWNEWS2", 162, 200)
def p_hwnews2(cv):
    vgrad_full(cv, GREY, 0.1, 0.3)
    cv.bevel(10, 16, 151, 184, GREY[18], GREY[24], GREY[10], 2)
    cx, cy = 76, 84
    for y in range(20, 150):
        for x in range(14, 148):
            r = math.hypot(x - cx, y - cy)
            if r < 58:
                a = math.atan2(y - cy, x - cx)
                sh = 0.5 + 0.4 * math.cos(2 * a + 0.6)
                c = ramp(GREY, 0.45 + 0.45 * sh) if r > 14 else GREY[8]
                if abs(r - 14) < 1:
                    c = GREY[24]
                cv.set(x, y, c)
    cv.disc(cx, cy, 8, GREY[14])
    cv.disc(cx, cy, 3, GREY[22])
    # actuator arm
    cv.disc(130, 160, 12, GREY[12])
    cv.disc(130, 160, 5, GREY[26])
    cv.line(130, 160, 98, 64, GREY[26], 5)
    cv.line(130, 160, 98, 64, GREY[8], 1)
    cv.rect(94, 60, 100, 66, FIRE[22])
    for x in (14, 146):
        for y in (20, 180):
            cv.disc(x, y, 2, GREY[8])
    cv.text(20, 170, "1.2 GB", BLACK)


@pic("HWNEWS3", 240, 120)
def p_hwnews3(cv):
    pcb(cv, 0, 0, 239, 119, seed=17)
    # slots
    for k in range(4):
        cv.rect(10, 12 + k * 12, 120, 17 + k * 12, GREY[4] if k < 2 else WHITE)
        cv.rect(12, 14 + k * 12, 118, 15 + k * 12, 196)
    # cpu socket
    cv.rect(140, 10, 196, 66, WHITE)
    cv.rect(146, 16, 190, 60, GREY[6])
    cv.text(156, 34, "CPU", GREY[22])
    # memory sockets
    for k in range(4):
        cv.rect(204 + k * 8, 8, 208 + k * 8, 108, GREY[4])
    # chips
    chip(cv, 14, 68, 40, 24, "CHIP")
    chip(cv, 64, 68, 28, 24, None)
    chip(cv, 100, 76, 22, 16, "BIOS")
    cv.disc(160, 90, 9, GREY[20])
    cv.disc(160, 90, 6, GREY[26])
    cv.text(140, 104, "486 DX", WHITE)
    for k in range(6):
        cv.rect(14 + k * 10, 100, 20 + k * 10, 110, 11 if k % 2 else 254)


@pic("LETTERS1", 162, 200)
def p_letters1(cv):
    vgrad_full(cv, WARM, 0.08, 0.25)
    rng = Rng(21)
    for k in range(8):
        w, h = 110, 66
        cx = 81 + rng.randint(-8, 8)
        cy = 160 - k * 17 + rng.randint(-3, 3)
        a = (rng.random() - 0.5) * 0.4
        ca, sa = math.cos(a), math.sin(a)

        def tr(px, py):
            return (cx + px * ca - py * sa, cy + px * sa + py * ca)
        corners = [tr(-w / 2, -h / 2), tr(w / 2, -h / 2), tr(w / 2, h / 2), tr(-w / 2, h / 2)]
        centre = tr(0, 2)
        cv.poly([(x + 2, y + 3) for x, y in corners], WARM[4])
        cv.poly(corners, WARM[27 + k % 4] if k % 3 else WHITE)
        cv.line(corners[0][0], corners[0][1], centre[0], centre[1], WARM[18])
        cv.line(corners[1][0], corners[1][1], centre[0], centre[1], WARM[18])
        sx, sy = tr(w / 2 - 18, -h / 2 + 5)
        cv.rect(sx, sy, sx + 10, sy + 12, [RED, 11, 10, 13][k % 4])
        if k == 7:
            for j, ln in enumerate(("KEDVES MIRL!", "A CIKKETEK", "NAGYON JÓK!")):
                x, y = tr(-w / 2 + 10, 6 + j * 10)
                cv.text(x, y, ln, BLUE[6])
    caption(cv, "OLVASÓI LEVELEK", 6, WHITE, WARM[4])


@pic("ADS1", 200, 100)
def p_ads1(cv):
    cv.vgrad(0, 0, 199, 99, BLUE, 0.55, 0.8)
    cv.rect(96, 60, 104, 99, WARM[8])
    cv.rect(20, 8, 180, 66, WARM[10])
    cv.rect(24, 12, 176, 62, WHITE)
    cv.frame(24, 12, 176, 62, RED)
    fancy_text(cv, 100 - text_width("ELADÓ", 4) // 2, 22, "ELADÓ", 4, FIRE[10:],
               outline=BLACK)
    cv.text(100 - text_width("APRÓHIRDETÉS") // 2, 52, "APRÓHIRDETÉS", GREY[8])
    cv.rect(0, 92, 199, 99, GREEN[10])


@pic("STAFF1", 162, 200)
def p_staff1(cv):
    cv.rect(0, 0, 161, 199, GREY[26])
    faces = [(WARM[20], WARM[5], HUE[20]), (197, WARM[14], HUE[2]),
             (WARM[22], GREY[4], HUE[12]), (WARM[18], FIRE[14], HUE[8])]
    names = ["ANNA", "BÉLA", "ÖDÖN", "JUDIT"]
    for i, (skin, hair, shirt) in enumerate(faces):
        x0 = 4 + (i % 2) * 78
        y0 = 4 + (i // 2) * 96
        cv.vgrad(x0, y0, x0 + 74, y0 + 80, [BLUE, PURPLE, TEAL, GREEN][i], 0.3, 0.6)
        cx = x0 + 37
        cv.ellipse(cx, y0 + 84, 30, 22, shirt)
        cv.rect(cx - 6, y0 + 52, cx + 6, y0 + 64, skin)
        cv.ellipse(cx, y0 + 36, 18, 22, hair)
        cv.ellipse(cx, y0 + 40, 15, 19, skin)
        if i in (0, 3):
            cv.rect(cx - 18, y0 + 30, cx - 14, y0 + 62, hair)
            cv.rect(cx + 14, y0 + 30, cx + 18, y0 + 62, hair)
        cv.ellipse(cx, y0 + 24, 16, 7, hair)
        cv.disc(cx - 6, y0 + 38, 2, BLACK)
        cv.disc(cx + 6, y0 + 38, 2, BLACK)
        if i == 2:
            cv.frame(cx - 10, y0 + 34, cx - 2, y0 + 41, BLACK)
            cv.frame(cx + 2, y0 + 34, cx + 10, y0 + 41, BLACK)
        cv.line(cx - 5, y0 + 50, cx + 5, y0 + 50, WARM[6])
        cv.set(cx - 6, y0 + 49, WARM[6])
        cv.set(cx + 6, y0 + 49, WARM[6])
        cv.rect(x0, y0 + 80, x0 + 74, y0 + 90, BLACK)
        cv.text(cx - text_width(names[i]) // 2, y0 + 82, names[i], WHITE)
        cv.frame(x0, y0, x0 + 74, y0 + 90, GREY[12])


@pic("NEXT1", 240, 120)
def p_next1(cv):
    for y in range(120):
        for x in range(240):
            a = math.atan2(y - 60, x - 120)
            cv.set(x, y, PURPLE[3] if int((a / math.pi + 1) * 12) % 2 else PURPLE[6])
    fancy_text(cv, (240 - text_width("KÖVETKEZŐ", 3)) // 2, 24, "KÖVETKEZŐ", 3, FIRE[12:],
               outline=BLACK, glow=PURPLE[8:26], glow_r=4)
    fancy_text(cv, (240 - text_width("SZÁMUNKBAN", 3)) // 2, 58, "SZÁMUNKBAN", 3, FIRE[12:],
               outline=BLACK, glow=PURPLE[8:26], glow_r=4)
    cv.text((240 - text_width("3D, ZENE, DEMÓK...")) // 2, 98, "3D, ZENE, DEMÓK...", YEL,
            shadow=BLACK)


@pic("PLASMA1", 162, 200)
def p_plasma1(cv):
    def f(x, y):
        u, v = x / 162.0, y / 200.0
        return (math.sin(u * 10 + math.sin(v * 6) * 2) + math.sin(v * 12 - u * 4)
                + math.sin(math.hypot(u - 0.3, v - 0.7) * 18))
    allr = PURPLE + FIRE[8:] + list(reversed(TEAL))
    plasma(cv, 0, 0, 162, 200, f, lambda val: allr[int((val + 3) / 6.0 * (len(allr) - 1)
                                                     * 1.999) % len(allr)])


@pic("PLASMA2", 320, 80)
def p_plasma2(cv):
    def f(x, y):
        return math.sin(x / 14.0 + math.sin(y / 9.0)) + math.sin(y / 7.0 + x / 31.0)
    plasma(cv, 0, 0, 320, 80, f, lambda v: hue(v / 4.0 + 0.5))


@pic("TUNNEL1", 162, 200)
def p_tunnel1(cv):
    cx, cy = 81, 92
    for y in range(200):
        for x in range(162):
            dx, dy = x - cx, y - cy
            r = math.hypot(dx, dy) + 0.001
            a = math.atan2(dy, dx)
            depth = 700.0 / r
            u = int(a / math.pi * 6 + depth * 0.03) % 2
            v = int(depth * 0.12) % 2
            shade = min(1.0, (r / 100.0) ** 0.7)
            rr = BLUE if (u ^ v) else PURPLE
            c = ramp(rr, 0.1 + 0.85 * shade)
            if r < 6:
                c = BLACK
            cv.set(x, y, c)


@pic("FIRE1", 162, 200)
def p_fire1(cv):
    W, H = 162, 200
    buf = [[0.0] * W for _ in range(H + 2)]
    rng = Rng(99)
    for step in range(260):
        for x in range(W):
            buf[H + 1][x] = rng.random() ** 0.5 * (1.0 if 10 < x < W - 10 else 0.4)
            buf[H][x] = rng.random() ** 0.5
        for y in range(0, H):
            row, below, b2 = buf[y], buf[y + 1], buf[min(H + 1, y + 2)]
            for x in range(W):
                s = (below[x - 1 if x else x] + below[x] + below[(x + 1) % W] + b2[x]) / 4.0
                row[x] = max(0.0, s - 0.0052)
    for y in range(H):
        for x in range(W):
            cv.set(x, y, ramp(FIRE, min(1.0, buf[y][x] * 1.25)))


@pic("STARS1", 320, 100)
def p_stars1(cv):
    cv.rect(0, 0, 319, 99, BLACK)
    rng = Rng(77)
    for i in range(420):
        x, y, z = (rng.random() - 0.5) * 320, (rng.random() - 0.5) * 100, rng.random() * 0.9 + 0.1
        sx, sy = 160 + x / z * 0.5, 50 + y / z * 0.5
        if not (0 <= sx < 320 and 0 <= sy < 100):
            continue
        b = 1 - z
        # streak towards the outside
        L = int(b * 8)
        dx, dy = (sx - 160), (sy - 50)
        n = math.hypot(dx, dy) + 1e-6
        for k in range(L + 1):
            cv.set(sx + dx / n * k, sy + dy / n * k, ramp(GREY, b * (1 - k / (L + 1.0))))
        cv.set(sx, sy, ramp(GREY, 0.3 + 0.7 * b) if i % 9 else ramp(TEAL, 0.5 + b * 0.5))


@pic("LOGO2", 120, 60)
def p_logo2(cv):
    fancy_text(cv, 10, 10, "MIRL", 4, WARM[6:], outline=BLACK, glow=BLUE[6:] + TEAL[8:],
               glow_r=3)
    cdisc(cv, 24, 47, 10, hole=True)
    cv.text(40, 44, "CD MAGAZIN", WHITE, shadow=BLACK)


@pic("CHIP1", 56, 40)
def p_chip1(cv):
    cv.rect(0, 0, 55, 39, TEAL[4])
    for x in range(8, 50, 5):
        cv.rect(x, 4, x + 2, 8, GREY[14])
        cv.rect(x, 31, x + 2, 35, GREY[14])
    cv.rect(5, 8, 50, 31, GREY[29])
    cv.rect(5, 8, 50, 8, GREY[24])
    cv.disc(10, 13, 1.5, GREY[24])
    cv.text(17, 16, "CPU", GREY[10])


@pic("DISK1", 80, 60)
def p_disk1(cv):
    cv.vgrad(0, 0, 79, 59, GREY, 0.6, 0.8)
    floppy(cv, 14, 4, 52, 52, 254, None)


# ------------------------------------------------------------------ main
def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    d = os.path.join(here, "..", "pictures")
    os.makedirs(d, exist_ok=True)
    want = set(a.upper() for a in argv)
    for name, w, h, fn in PICS:
        if want and name not in want:
            continue
        cv = Canvas(w, h, 0)
        fn(cv)
        if name not in ("MIRL", "LOGO2", "CDROM2", "VIRUS2"):
            # opaque pictures: no stray transparent pixels
            cv.p = bytearray(BLACK if c == 0 else c for c in cv.p)
        cv.save(os.path.join(d, name.lower() + ".png"))
    print("wrote %d pictures to %s" % (len(PICS) if not want else len(want), os.path.normpath(d)))


if __name__ == "__main__":
    main(sys.argv[1:])
