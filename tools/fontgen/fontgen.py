#!/usr/bin/env python3
"""Builds the two 8x16 fonts of mirlcd from a free VGA-style console font.

Run by hand; the outputs are committed:

    python3 tools/fontgen/fontgen.py [--psf FONT.psf.gz] [--root REPO]

writes
    src/platform/bios_font.cpp   the video BIOS's own font, code page 437 order
    issue/font/mirl8x16.bin      the issue's Font8x16: 4,096 bytes, glyph c at 16*c,
                                 bit 7 leftmost; code page 437 with the Hungarian
                                 letters the texts use at thirteen positions

The source is Uni2-VGA16 from Debian's console-setup-linux (public domain console font
built from u_vga16.bdf, see issue/font/LICENSE). Each code page 437 character is looked
up in the font's Unicode table. Glyphs the source lacks are drawn here, and a few source
glyphs are adjusted so that the proportions hold that the reader's text pages rely on:
capitals on rows 2 to 11, accented capitals on rows 3 to 11 under an accent on rows 0
and 1, lower case on rows 5 to 11 with ascenders from row 2, descenders down to row 13
and accents on rows 2 and 3. The script checks those rules before it writes anything.
Python 3 standard library only.
"""

import argparse
import gzip
import os
import struct
import sys
import unicodedata

DEFAULT_PSF = "/usr/share/consolefonts/Uni2-VGA16.psf.gz"

# Code page 437 positions 01h-1Fh and 7Fh as the symbols the BIOS font shows there.
CP437_LOW = [
    None, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]

# The issue font's own letters at positions where code page 437 has something else.
HUNGARIAN = {
    0x8A: "Ő", 0x8B: "ő", 0x8F: "Á", 0x93: "ő", 0x96: "ű", 0xA4: "õ", 0xA5: "Õ",
    0xB5: "Á", 0xD6: "Í", 0xE0: "Ó", 0xE9: "Ú", 0xEB: "Ű", 0xFB: "ű",
}


def cp437_code_point(c):
    if c == 0:
        return None
    if c < 0x20:
        return CP437_LOW[c]
    if c == 0x7F:
        return 0x2302
    return ord(bytes([c]).decode("cp437"))


def art(*rows, top=0):
    """A glyph drawn as text: '#' is a set pixel; rows start at row `top`."""
    glyph = [0] * 16
    for i, row in enumerate(rows):
        assert len(row) == 8, row
        glyph[top + i] = int(row.replace("#", "1").replace(".", "0"), 2)
    return glyph


def triangle(pointing_right):
    glyph = [0] * 16
    for r in range(1, 14):
        width = 7 - abs(7 - r)
        bits = ((1 << width) - 1) << (8 - width) if pointing_right else ((1 << width) - 1) << 1
        glyph[r] = bits
    return glyph


# Glyphs that the source font does not have, by code point.
DRAWN = {
    0x263A: art("..####..", ".#....#.", "#......#", "#.#..#.#", "#......#", "#......#",
                "#.####.#", "#..##..#", "#......#", ".#....#.", "..####..", top=1),
    0x263B: art("..####..", ".######.", "########", "##.##.##", "########", "########",
                "##....##", "###..###", "########", ".######.", "..####..", top=1),
    0x2665: art(".##.##..", "#######.", "#######.", "#######.", "#######.", ".#####..",
                "..###...", "...#....", top=4),
    0x2663: art("...##...", "..####..", "..####..", "##.##.##", "########", "########",
                "##.##.##", "...##...", "..####..", top=3),
    0x2660: art("...##...", "..####..", ".######.", "########", "########", ".######.",
                "...##...", "...##...", "..####..", top=3),
    0x25D8: [0xFF] * 6 + [0xE7, 0xC3, 0xC3, 0xE7] + [0xFF] * 6,
    0x25CB: art("..####..", ".##..##.", ".#....#.", ".#....#.", ".##..##.", "..####..",
                top=5),
    0x25D9: [0xFF] * 5 + [0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3] + [0xFF] * 5,
    0x2642: art("....####", "......##", ".....#.#", "....#..#", ".####...", "##..##..",
                "##..##..", "##..##..", "##..##..", ".####...", top=2),
    0x2640: art("..####..", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "..####..",
                "...##...", ".######.", "...##...", "...##...", top=2),
    0x266A: art("...##...", "...###..", "...####.", "...##.##", "...##...", "...##...",
                "...##...", ".####...", "#####...", ".###....", top=2),
    0x266B: art(".#######", ".##...##", ".#######", ".##...##", ".##...##", ".##...##",
                ".##..###", "###.####", "###..##.", top=2),
    0x263C: art("...##...", "##.##.##", ".######.", "###..###", ".######.", "##.##.##",
                "...##...", top=4),
    0x25BA: triangle(True),
    0x25C4: triangle(False),
    0x2195: art("...##...", "..####..", ".######.", "...##...", "...##...", "...##...",
                ".######.", "..####..", "...##...", top=2),
    0x25AC: art("#######.", "#######.", "#######.", "#######.", top=8),
    0x21A8: art("...##...", "..####..", ".######.", "...##...", "...##...", "...##...",
                ".######.", "..####..", "...##...", ".######.", top=2),
    0x221F: art("##......", "##......", "##......", "#######.", top=8),
    0x2194: art("..#..#..", ".##..##.", "########", ".##..##.", "..#..#..", top=6),
    0x2302: art("...#....", "..###...", ".##.##..", "##...##.", "##...##.", "##...##.",
                "#######.", top=4),
    0x2580: [0xFF] * 8 + [0x00] * 8,
    0x2584: [0x00] * 8 + [0xFF] * 8,
    0x258C: [0xF0] * 16,
    0x2590: [0x0F] * 16,
}


def load_psf(path):
    """Glyphs (lists of 16 row bytes) by Unicode code point, from a PSF1 or PSF2 file."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    by_code_point = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        if height != 16 or not mode & 2:
            sys.exit(f"{path}: need an 8x16 PSF with a Unicode table")
        glyphs = [list(data[4 + i * 16:4 + (i + 1) * 16]) for i in range(count)]
        pos, index = 4 + count * 16, 0
        while index < count:
            (cp,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if cp == 0xFFFF:
                index += 1
            elif cp == 0xFFFE:  # a sequence follows: skip it
                while struct.unpack_from("<H", data, pos)[0] != 0xFFFF:
                    pos += 2
            else:
                by_code_point.setdefault(cp, glyphs[index])
        return by_code_point
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        if height != 16 or width != 8 or size != 16 or not flags & 1:
            sys.exit(f"{path}: need an 8x16 PSF with a Unicode table")
        glyphs = [list(data[header + i * 16:header + (i + 1) * 16]) for i in range(count)]
        table = data[header + count * 16:]
        for index, entry in enumerate(table.split(b"\xff")[:count]):
            text = entry.split(b"\xfe")[0].decode("utf-8")
            for ch in text:
                by_code_point.setdefault(ord(ch), glyphs[index])
        return by_code_point
    sys.exit(f"{path}: not a PSF font")


def rows_used(glyph):
    used = [r for r in range(16) if glyph[r]]
    return (used[0], used[-1]) if used else None


def adjust(cp, glyph):
    """Moves the source glyph into the proportions the reader's text pages want."""
    glyph = list(glyph)
    ch = chr(cp)
    category = unicodedata.category(ch)
    if cp == 0x00C5:
        # The ring of Å takes rows 0 to 2 in the source; capitals' accents use rows 0-1.
        glyph[0], glyph[1], glyph[2] = 0x38, 0x6C, 0x00
    if category == "Ll" and glyph[1] and not glyph[0]:
        # Circumflex and ring of â ê î ô û å start on row 1: accents use rows 2-3.
        glyph[1] = 0
    if category in ("Ll", "Lu") and rows_used(glyph)[1] == 14:
        # Descenders and cedillas reach row 14 in the source; they end on row 13 here.
        drop = 12 if cp in (0x0079, 0x00FF) else 13
        del glyph[drop]
        glyph.insert(15, 0)
    return glyph


def glyph_for(font, cp):
    if cp is None or cp == 0x20:
        return [0] * 16
    if cp in DRAWN:
        return list(DRAWN[cp])
    if cp == 0x2593 and cp not in font:
        # Dark shade: the light shade's pattern inverted.
        return [b ^ 0xFF for b in font[0x2591]]
    if cp not in font:
        sys.exit(f"no glyph for U+{cp:04X} and none drawn")
    return adjust(cp, font[cp])


def build(font, overrides):
    out = []
    for c in range(256):
        cp = ord(overrides[c]) if c in overrides else cp437_code_point(c)
        out.append(glyph_for(font, cp))
    return out


def check(glyphs, overrides, name):
    """The proportion rules; stops the script when one is broken."""
    problems = []

    def code_of(ch):
        for c in range(256):
            cp = ord(overrides[c]) if c in overrides else cp437_code_point(c)
            if cp == ord(ch):
                return c
        return None

    def expect(ch, top, bottom):
        c = code_of(ch)
        if c is not None and rows_used(glyphs[c]) != (top, bottom):
            problems.append(f"{ch!r} uses rows {rows_used(glyphs[c])}, not ({top}, {bottom})")

    if any(glyphs[0]) or any(glyphs[0x20]):
        problems.append("glyph 0 or 20h is not blank")
    dot = rows_used(glyphs[7])
    if not dot or dot[1] - dot[0] > 4:
        problems.append("glyph 7 is not a small dot")
    for ch in "ABCDEFGHIJKLMNOPRSTUVWXYZ":
        expect(ch, 2, 11)
    for ch in "acemnorsuvwxz":
        expect(ch, 5, 11)
    for ch in "bdhkl":
        expect(ch, 2, 11)
    for ch in "gpqy":
        expect(ch, 5, 13)
    for c in range(256):
        cp = ord(overrides[c]) if c in overrides else cp437_code_point(c)
        if cp is None or cp in DRAWN or cp >= 0x2500:
            continue
        ch = chr(cp)
        base = unicodedata.normalize("NFD", ch)
        if len(base) < 2 or not base[0].isascii():
            continue
        if base[1] == "\u0327":  # cedilla: below the letter
            expect(ch, 2 if ch.isupper() else 5, 13)
        elif ch.isupper():
            g = glyphs[c]
            if rows_used(g) != (0, 11) or g[2] or not g[0] or not g[1] or not g[3]:
                problems.append(f"{ch!r}: accent on rows 0-1, letter on rows 3-11 wanted")
        elif ch.islower():
            g = glyphs[c]
            used = rows_used(g)
            if used[0] != 2 or g[4] or not g[3] or used[1] not in (11, 13):
                problems.append(f"{ch!r}: accent on rows 2-3, letter from row 5 wanted")
    if problems:
        sys.exit(f"{name}: " + "; ".join(problems))


def write_bios_font(path, glyphs, psf):
    lines = [
        "// The video BIOS's own 8x16 font, code page 437 order: 256 glyphs of 16 rows, bit 7",
        "// leftmost. Generated by tools/fontgen/fontgen.py; do not edit by hand.",
        f"// Source: {os.path.basename(psf)} from Debian's console-setup-linux, a public domain",
        "// console font built from u_vga16.bdf (see issue/font/LICENSE); glyphs that font",
        "// lacks are drawn by the generator.",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        '#include "platform/video_bios.h"',
        "",
        "namespace mirl::platform {",
        "",
        "const std::array<uint8_t, 4096>& VideoBios::Font() {",
        "  static constexpr std::array<uint8_t, 4096> kFont = {",
    ]
    for c, glyph in enumerate(glyphs):
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        lines.append(f"      {body},  // {c:02X}h")
    lines += ["  };", "  return kFont;", "}", "", "}  // namespace mirl::platform", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--psf", default=DEFAULT_PSF)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    args = parser.parse_args()
    font = load_psf(args.psf)
    bios = build(font, {})
    issue = build(font, HUNGARIAN)
    check(bios, {}, "BIOS font")
    check(issue, HUNGARIAN, "issue font")
    write_bios_font(os.path.join(args.root, "src", "platform", "bios_font.cpp"), bios, args.psf)
    with open(os.path.join(args.root, "issue", "font", "mirl8x16.bin"), "wb") as f:
        f.write(bytes(b for glyph in issue for b in glyph))


if __name__ == "__main__":
    main()
