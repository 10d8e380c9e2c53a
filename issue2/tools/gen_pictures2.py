#!/usr/bin/env python3
"""Generates the CEL pictures of the second sample issue, issue2/pictures/<name>.png
(indexed PNGs in the issue palette). The magazine's recurring pictures (the MIRL logo, the
letters, the staff and the disk) come from the first issue's generator unchanged; the
issue's own pictures are drawn here.

Run: python3 issue2/tools/gen_pictures2.py [NAME ...]   (no names: all pictures)
"""
import math
import sys

from issue2gfx import CUBE_E, CUBE_F, CUBE_V, out, project, rotate, solid, wire
from mirlgfx import (Canvas, GREY, BLUE, GREEN, PURPLE, FIRE, WARM, TEAL, HUE, BLACK, WHITE,
                     ramp, fancy_text, text_width, noise2, fbm, Rng)
import gen_pictures
from gen_pictures import caption, monitor, text_lines, chip

YEL, CYAN, ORANGE, PINK, SKY, LIME, RED = 73, 77, 78, 79, 80, 81, 9
PICS = []
# Taken from the first issue as they are (index 0 stays transparent in MIRL).
REUSED = ["MIRL", "LETTERS1", "STAFF1", "DISK1", "NEXT1"]


def pic(name, w, h):
    def deco(fn):
        PICS.append((name, w, h, fn))
        return fn
    return deco


@pic("JOY1", 160, 150)
def p_joy1(cv):
    cv.vgrad(0, 0, 159, 149, BLUE, 0.05, 0.35)
    # the base, seen from above and in front
    cv.poly([(20, 100), (140, 100), (152, 128), (8, 128)], GREY[12])
    cv.poly([(20, 100), (140, 100), (132, 88), (28, 88)], GREY[20])
    cv.rect(8, 128, 152, 134, GREY[6])
    cv.ellipse(80, 94, 22, 6, GREY[4])
    # the stick, leaning right, with its red ball
    for k in range(0, 60):
        t = k / 60.0
        x = 80 + 22 * t
        y = 94 - 62 * t
        cv.disc(x, y, 5 - 1.5 * t, GREY[26] if k % 7 else GREY[20])
    cv.disc(104, 28, 13, 254)
    cv.disc(100, 24, 5, RED)
    cv.disc(98, 22, 2, WHITE)
    # fire buttons
    for x, c in ((36, RED), (124, YEL)):
        cv.ellipse(x, 106, 8, 3.5, BLACK)
        cv.ellipse(x, 104, 8, 3.5, c)
    cv.text(58, 116, "MIRL-STICK", WHITE)


@pic("JOY2", 200, 130)
def p_joy2(cv):
    cv.rect(0, 0, 199, 129, BLACK)
    cv.frame(0, 0, 199, 129, BLUE[12])
    cv.text(8, 8, "PONTSZÁM (MAX 10)", YEL)
    scores = [9, 7, 8, 5, 6, 4, 8, 3]
    for k, s in enumerate(scores):
        x0 = 12 + k * 23
        top = 116 - s * 9
        for y in range(top, 117):
            cv.rect(x0, y, x0 + 15, y, ramp(GREEN, 0.3 + 0.6 * (116 - y) / 90.0))
        cv.frame(x0, top, x0 + 15, 116, GREEN[24])
        cv.text(x0 + 5, 121 - 4, str(k + 1), WHITE)
    cv.rect(8, 117, 192, 117, GREY[10])


@pic("PAD1", 180, 100)
def p_pad1(cv):
    cv.vgrad(0, 0, 179, 99, PURPLE, 0.05, 0.3)
    body = GREY[8]
    cv.ellipse(46, 56, 38, 30, body)
    cv.ellipse(134, 56, 38, 30, body)
    cv.rect(46, 28, 134, 84, body)
    cv.rect(46, 28, 134, 30, GREY[14])
    # the cross
    cv.rect(30, 50, 62, 62, GREY[2])
    cv.rect(40, 40, 52, 72, GREY[2])
    cv.rect(42, 52, 50, 60, GREY[6])
    # four buttons
    for (x, y, c) in ((134, 42, RED), (148, 56, YEL), (120, 56, 11), (134, 70, 10)):
        cv.disc(x + 1, y + 1, 6, BLACK)
        cv.disc(x, y, 6, c)
    cv.rect(78, 60, 88, 63, GREY[16])
    cv.rect(94, 60, 104, 63, GREY[16])
    cv.text(72, 40, "MIRL", GREY[22])


@pic("CUBE1", 150, 150)
def p_cube1(cv):
    cv.rect(0, 0, 149, 149, BLACK)
    for k in range(6):
        a = k * 0.13
        col = ramp(TEAL, 0.25 + 0.15 * k)
        wire(cv, CUBE_V, CUBE_E, col, 75, 72, 95, 3.6, (0.5 + a, 0.7 + a * 1.4, 0.1))
    pts = wire(cv, CUBE_V, CUBE_E, WHITE, 75, 72, 95, 3.6, (1.15, 1.61, 0.1))
    for x, y in pts:
        cv.disc(x, y, 2, YEL)
    cv.text(6, 140, "X, Y, Z", GREY[20])


@pic("PROJ1", 230, 120)
def p_proj1(cv):
    cv.rect(0, 0, 229, 119, BLACK)
    cv.frame(0, 0, 229, 119, GREY[12])
    eye = (18, 60)
    cv.disc(eye[0], eye[1], 5, WARM[20])
    cv.disc(eye[0] + 2, eye[1] - 1, 2, BLACK)
    # the screen plane and a far point
    cv.line(90, 14, 90, 106, SKY, 2)
    far = (200, 30)
    cv.disc(far[0], far[1], 4, YEL)
    cv.line(eye[0], eye[1], far[0], far[1], GREY[18])
    t = (90 - eye[0]) / float(far[0] - eye[0])
    hit = (90, eye[1] + (far[1] - eye[1]) * t)
    cv.disc(hit[0], hit[1], 3, RED)
    cv.line(eye[0], eye[1], 200, eye[1], GREY[10])
    cv.line(200, eye[1], far[0], far[1], GREY[10])
    cv.text(98, 96, "KÉPERNYŐ", SKY)
    cv.text(166, 44, "P(X,Y,Z)", YEL)
    cv.text(8, 74, "SZEM", WARM[20])
    cv.text(96, 66, "X' = D*X/Z", WHITE)


@pic("CUBE2", 170, 150)
def p_cube2(cv):
    cv.vgrad(0, 0, 169, 149, BLUE, 0.0, 0.25)
    solid(cv, CUBE_V, CUBE_F, lambda t: ramp(GREEN, 0.1 + 0.85 * t), 60, 70, 120, 4.2,
          (0.5, 0.6, 0.0))
    octa_v = [(1.3, 0, 0), (-1.3, 0, 0), (0, 1.3, 0), (0, -1.3, 0), (0, 0, 1.3), (0, 0, -1.3)]
    octa_f = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5),
              (0, 3, 5)]
    solid(cv, octa_v, octa_f, lambda t: ramp(FIRE, 0.2 + 0.75 * t), 122, 98, 110, 4.0,
          (0.3, 0.4, 0.2))
    cv.text(6, 140, "FLAT SHADING", GREY[22])


@pic("SHIP1", 210, 110)
def p_ship1(cv):
    cv.rect(0, 0, 209, 109, BLACK)
    rng = Rng(41)
    for i in range(70):
        cv.set(rng.randint(0, 209), rng.randint(0, 109), ramp(GREY, 0.4 + 0.6 * rng.random()))
    verts = [(0, 0, 2.2), (-1.6, 0, -1), (1.6, 0, -1), (0, 0.5, -0.8), (0, -0.3, -1),
             (-2.4, -0.2, -1.2), (2.4, -0.2, -1.2)]
    edges = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 3), (2, 3), (1, 4), (2, 4), (1, 5), (2, 6),
             (5, 0), (6, 0), (3, 4)]
    wire(cv, verts, edges, LIME, 105, 58, 170, 4.5, (0.35, 0.9, -0.15))
    # cockpit frame and read-outs
    cv.frame(3, 3, 206, 106, GREEN[14])
    cv.rect(100, 50, 110, 50, GREEN[20])
    cv.rect(105, 45, 105, 55, GREEN[20])
    cv.text(8, 8, "SEBESSÉG 0.8 C", GREEN[22])
    cv.text(8, 96, "PAJZS 73%", ORANGE)


@pic("DEV1", 200, 130)
def p_dev1(cv):
    cv.vgrad(0, 0, 199, 129, WARM, 0.1, 0.35)
    monitor(cv, 112, 20, 192, 92)
    cv.rect(121, 29, 183, 76, BLACK)
    for k in range(6):
        cv.rect(124, 32 + k * 7, 124 + (k * 13) % 50 + 8, 34 + k * 7, GREEN[20])
    # two people at the desk: heads and shoulders
    for cx, shirt, hair in ((40, BLUE[10], WARM[4]), (86, 254, GREY[4])):
        cv.ellipse(cx, 112, 24, 24, shirt)
        cv.disc(cx, 64, 15, WARM[22])
        cv.ellipse(cx, 54, 16, 8, hair)
        cv.disc(cx - 5, 64, 1.5, BLACK)
        cv.disc(cx + 5, 64, 1.5, BLACK)
        cv.rect(cx - 4, 72, cx + 4, 73, WARM[12])
    cv.rect(0, 112, 199, 129, WARM[8])
    cv.rect(0, 112, 199, 113, WARM[14])
    cv.text(118, 104, "SÖTÉT", YEL)
    cv.text(118, 114, "FOLYOSÓK 2", YEL)


@pic("CODE1", 230, 100)
def p_code1(cv):
    cv.rect(0, 0, 229, 99, BLUE[2])
    cv.rect(0, 0, 229, 9, GREY[20])
    cv.text(6, 4, "HELLO.C", BLACK)
    text_lines(cv, 8, 16, [(GREEN[22], "#INCLUDE <STDIO.H>"), "",
                           (YEL, "INT MAIN(VOID)"),
                           (WHITE, "  PRINTF(\"SZIA!\\N\");"),
                           (WHITE, "  RETURN 0;")], WHITE, dy=11)
    cv.rect(8, 92, 13, 93, WHITE)


@pic("NEWS4", 180, 110)
def p_news4(cv):
    cv.vgrad(0, 0, 179, 109, TEAL, 0.05, 0.4)
    # a CD-ROM drive bay with a disc half out
    cv.bevel(10, 60, 170, 96, GREY[22], GREY[28], GREY[10], 2)
    cv.rect(24, 72, 156, 76, GREY[6])
    gen_pictures.cdisc(cv, 90, 48, 40, hole=True)
    cv.rect(10, 56, 170, 59, GREY[18])
    cv.rect(140, 84, 150, 88, LIME)
    cv.text(20, 84, "4X SPEED", GREY[8])


def main(argv):
    want = set(a.upper() for a in argv)
    made = 0
    for name, w, h, fn in gen_pictures.PICS:
        if name in REUSED and (not want or name in want):
            cv = Canvas(w, h, 0)
            fn(cv)
            if name != "MIRL":
                cv.p = bytearray(BLACK if c == 0 else c for c in cv.p)
            cv.save(out("pictures", name.lower() + ".png"))
            made += 1
    for name, w, h, fn in PICS:
        if want and name not in want:
            continue
        cv = Canvas(w, h, 0)
        fn(cv)
        cv.p = bytearray(BLACK if c == 0 else c for c in cv.p)  # opaque pictures
        cv.save(out("pictures", name.lower() + ".png"))
        made += 1
    print("wrote %d pictures to issue2/pictures" % made)


if __name__ == "__main__":
    main(sys.argv[1:])
