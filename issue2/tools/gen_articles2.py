#!/usr/bin/env python3
"""Lays out the second sample issue's articles: each draft tools/drafts/NNN.txt becomes
issue2/articles/NNN.txt in the issue's text notation (issue/README.md), wrapped to the
reader's 20-line pages with its pictures beside the text.

Draft notation, line by line:
  # Title          a heading line, {hl}Title{n} (a blank line before it unless a page starts)
  @pic NAME        the picture pictures/NAME.png beside the next lines, at the right edge:
                   where it fits on the current page below its top, else at the top of the
                   next page; the text beside it is wrapped short of it
  @code ... @end   lines kept as they are (no picture beside them)
  | text           a line of its own, as it stands (a picture may stand beside it)
  a blank line     the end of a paragraph (a blank line in the article)
  other lines      the paragraph's words, wrapped to 76 glyphs ({em}, {n}, {x07}, {{ and }}
                   are the article notation's markup and take no column, or one)
Every article ends with {eof}. Run: python3 issue2/tools/gen_articles2.py
"""
import os
import re
import struct

from issue2gfx import ISSUE2, out

DRAFTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drafts")
PAGE_LINES = 20
FULL = 76
TOKEN = re.compile(r"\{\{|\}\}|\{[^{}]*\}")


def glyphs(text):
    """Columns a piece of article text takes: markup none, {{ }} and {xHH} one."""
    n = 0
    for part in TOKEN.split(text):
        n += len(part)
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t in ("{{", "}}") or re.fullmatch(r"\{x[0-9A-Fa-f]{2}\}", t):
            n += 1
    return n


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class Layout:
    def __init__(self, name):
        self.name = name
        self.lines = []
        self.float_end = -1   # first line after the current picture
        self.float_col = FULL + 1
        self.pending = None   # (NAME, w, h) waiting for a place

    def width(self):
        n = len(self.lines)
        if n < self.float_end:
            return self.float_col - 1
        return FULL

    def place_pending(self):
        if not self.pending:
            return ""
        name, w, h = self.pending
        k = len(self.lines) % PAGE_LINES
        rows = -(-h // 15)
        if k + rows > PAGE_LINES or 100 + 15 * k + h > 416 or len(self.lines) < self.float_end:
            return ""
        self.pending = None
        self.float_end = len(self.lines) + rows
        self.float_col = (630 - w) // 8
        return "{pic %s}" % name

    def emit(self, text):
        pic = self.place_pending()
        if pic:
            assert glyphs(text) <= self.float_col - 1, (self.name, text)
            text = text + " " * (self.float_col - glyphs(text)) + pic
        self.lines.append(text.rstrip() if not pic else text)

    def blank(self):
        if len(self.lines) % PAGE_LINES == 0 and not self.pending:
            return  # no blank line opens a page
        self.emit("")

    def paragraph(self, words):
        line = ""
        for word in words:
            self.place_pending_width_check()
            cand = word if not line else line + " " + word
            if glyphs(cand) <= self.current_width():
                line = cand
            else:
                self.emit(line)
                line = word
        if line:
            self.emit(line)

    def current_width(self):
        # the width of the line about to be emitted, a picture placed on it counted
        n = len(self.lines)
        if self.pending:
            name, w, h = self.pending
            k = n % PAGE_LINES
            rows = -(-h // 15)
            if (k + rows <= PAGE_LINES and 100 + 15 * k + h <= 416 and n >= self.float_end):
                return (630 - w) // 8 - 1
        return self.width()

    def place_pending_width_check(self):
        pass

    def flush_float(self):
        while len(self.lines) < self.float_end:
            self.emit("")


def layout(draft_path):
    name = os.path.basename(draft_path)
    lay = Layout(name)
    text = open(draft_path, encoding="utf-8").read().split("\n")
    para = []
    code = None
    first = True

    def end_para():
        nonlocal para
        if para:
            lay.paragraph(para)
            para = []
            return True
        return False

    for raw in text:
        line = raw.rstrip()
        if code is not None:
            if line == "@end":
                code = None
                continue
            assert glyphs(line) <= 78, (name, line)
            lay.emit(line)
            continue
        if line == "@code":
            end_para()
            lay.flush_float()
            code = []
            continue
        if line.startswith("@pic "):
            end_para()
            pname = line.split()[1]
            w, h = png_size(os.path.join(ISSUE2, "pictures", pname.lower() + ".png"))
            assert w <= 300 and h <= 300, (name, pname)
            lay.pending = (pname, w, h)
            continue
        if line.startswith("# "):
            end_para()
            if not first:
                lay.blank()
            lay.emit("{hl}" + line[2:] + "{n}")
            first = False
            continue
        if line.startswith("| ") or line == "|":
            end_para()
            kept = line[2:]
            assert glyphs(kept) <= lay.current_width(), (name, kept)
            lay.emit(kept)
            continue
        if not line:
            if end_para() or (lay.lines and lay.lines[-1] != ""):
                lay.blank()
            continue
        para.extend(line.split())
    end_para()
    while lay.pending:  # a picture left over: blank lines until it has a place
        lay.emit("")
    lay.flush_float()
    while lay.lines and lay.lines[-1] == "":
        lay.lines.pop()
    lay.lines.append("{eof}")
    return "\n".join(lay.lines) + "\n"


def main():
    made = 0
    for entry in sorted(os.listdir(DRAFTS)):
        if entry.endswith(".txt"):
            with open(out("articles", entry), "w", encoding="utf-8", newline="\n") as f:
                f.write(layout(os.path.join(DRAFTS, entry)))
            made += 1
    print("laid out %d articles into issue2/articles" % made)


if __name__ == "__main__":
    main()
