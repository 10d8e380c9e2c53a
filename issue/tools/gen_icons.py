#!/usr/bin/env python3
"""Generates the 14 button icons, issue/icons/*.png (indexed, issue palette, opaque).

Icons 0-11 are 49x49, 12-13 50x49.  Even numbers: normal look (raised bevel),
odd numbers: pressed look (sunken bevel, darker face, symbol moved 1 px down-right;
it also serves as the unavailable look of the page buttons).
Run: python3 issue/tools/gen_icons.py
"""
import os

from mirlgfx import Canvas, BLUE, GREY, HUE, BLACK, WHITE, ramp, text_width

ICONS = [  # (file stem, width, motif)
    ("prev", 49, "left"), ("next", 49, "right"), ("back", 49, "up"),
    ("music", 49, "ZENE"), ("export", 49, "MENT"), ("quit", 49, "KILÉP"),
    ("colour", 50, "SZÍN"),
]
YELLOW, ORANGE, DKRED = 73, 78, 254


def _arrow(cv, kind, ox, oy, col, shadow):
    cx, cy = cv.w / 2.0 + ox, 24.5 + oy
    if kind == "left":
        pts = [(cx - 15, cy), (cx - 2, cy - 13), (cx - 2, cy - 6), (cx + 14, cy - 6),
               (cx + 14, cy + 6), (cx - 2, cy + 6), (cx - 2, cy + 13)]
    elif kind == "right":
        pts = [(cx + 15, cy), (cx + 2, cy - 13), (cx + 2, cy - 6), (cx - 14, cy - 6),
               (cx - 14, cy + 6), (cx + 2, cy + 6), (cx + 2, cy + 13)]
    else:
        pts = [(cx, cy - 15), (cx - 13, cy - 2), (cx - 6, cy - 2), (cx - 6, cy + 14),
               (cx + 6, cy + 14), (cx + 6, cy - 2), (cx + 13, cy - 2)]
    cv.poly([(x + 2, y + 2) for x, y in pts], shadow)
    cv.poly(pts, col)
    return pts


def _pictogram(cv, word, ox, oy, col, pressed):
    w = cv.w
    cx = w // 2 + ox
    top = 7 + oy
    if word == "ZENE":   # two beamed eighth notes
        for (x, y) in ((cx - 8, top + 17), (cx + 6, top + 15)):
            cv.ellipse(x + 1, y + 1, 4.2, 3.0, BLACK)
            cv.ellipse(x, y, 4.2, 3.0, col)
        cv.rect(cx - 5, top + 2, cx - 4, top + 17, col)
        cv.rect(cx + 9, top + 0, cx + 10, top + 15, col)
        cv.poly([(cx - 5, top + 2), (cx + 11, top), (cx + 11, top + 4), (cx - 5, top + 6)], col)
    elif word == "MENT":  # a floppy disk
        x0, y0 = cx - 10, top
        cv.rect(x0 + 1, y0 + 1, x0 + 21, y0 + 21, BLACK)
        cv.rect(x0, y0, x0 + 20, y0 + 20, GREY[10] if not pressed else GREY[7])
        cv.rect(x0 + 5, y0, x0 + 15, y0 + 7, GREY[24])
        cv.rect(x0 + 11, y0 + 1, x0 + 13, y0 + 6, GREY[8])
        cv.rect(x0 + 3, y0 + 10, x0 + 17, y0 + 20, col)
        for k in range(3):
            cv.rect(x0 + 5, y0 + 13 + 2 * k, x0 + 15, y0 + 13 + 2 * k, GREY[14])
    elif word == "KILÉP":  # an open door with an arrow going out
        x0, y0 = cx - 10, top
        cv.rect(x0, y0, x0 + 12, y0 + 21, GREY[6])
        cv.rect(x0 + 1, y0 + 1, x0 + 11, y0 + 21, BLACK)
        cv.poly([(x0 + 1, y0 + 1), (x0 + 8, y0 + 4), (x0 + 8, y0 + 23), (x0 + 1, y0 + 21)],
                176 + 14 if not pressed else 176 + 10)
        cv.rect(x0 + 6, y0 + 12, x0 + 6, y0 + 13, YELLOW)
        ax, ay = x0 + 12, y0 + 11
        cv.poly([(ax, ay - 2), (ax + 8, ay - 2), (ax + 8, ay - 6), (ax + 14, ay),
                 (ax + 8, ay + 6), (ax + 8, ay + 2), (ax, ay + 2)], col)
    elif word == "SZÍN":  # four colour drops
        cols = [HUE[0], HUE[5], HUE[11], HUE[18]]
        for k, c in enumerate(cols):
            x = cx - 12 + (k % 2) * 14
            y = top + 1 + (k // 2) * 11
            cv.rect(x + 1, y + 1, x + 10, y + 9, BLACK)
            cv.rect(x, y, x + 9, y + 8, c if not pressed else ramp(GREY, 0.45))
            cv.rect(x, y, x + 9, y, WHITE if not pressed else GREY[20])


def make_icon(width, motif, pressed):
    cv = Canvas(width, 49, BLACK)
    face0 = BLUE[9] if not pressed else BLUE[5]
    light = BLUE[20] if not pressed else BLUE[2]
    dark = BLUE[2] if not pressed else BLUE[16]
    cv.rect(0, 0, width - 1, 48, 0)              # black rim (colour 0 is fine in icons)
    cv.bevel(1, 1, width - 2, 47, face0, light, dark, width=2)
    # soft vertical gradient on the face
    for y in range(3, 46):
        t = (y - 3) / 42.0
        c = BLUE[int(12 - 5 * t)] if not pressed else BLUE[int(7 - 3 * t)]
        cv.rect(3, y, width - 4, y, c)
    if not pressed:
        cv.rect(3, 3, width - 4, 3, BLUE[16])
    o = 1 if pressed else 0
    col = YELLOW if not pressed else ORANGE
    if motif in ("left", "right", "up"):
        _arrow(cv, motif, o, o, col, BLACK)
    else:
        _pictogram(cv, motif, o, o, col, pressed)
        tw = text_width(motif)
        tx = (width - tw) // 2 + o
        cv.text(tx, 35 + o, motif, WHITE if not pressed else GREY[10], shadow=BLACK)
    return cv


def all_icons():
    """list of 14 (name, Canvas) in icon number order."""
    out = []
    for stem, w, motif in ICONS:
        out.append(("%s-normal" % stem, make_icon(w, motif, False)))
        out.append(("%s-pressed" % stem, make_icon(w, motif, True)))
    return out


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    d = os.path.join(here, "..", "icons")
    os.makedirs(d, exist_ok=True)
    for name, cv in all_icons():
        cv.save(os.path.join(d, name + ".png"))
    print("wrote 14 icons to", os.path.normpath(d))
