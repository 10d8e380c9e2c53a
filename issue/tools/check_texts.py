#!/usr/bin/env python3
"""Check the sample issue's texts: toc.txt and articles/NN.txt.

Usage: check_texts.py [ISSUE_DIR]   (default: the issue folder this script lives in)
Checks line counts, {eof} endings, line widths in glyphs, picture names and placement,
code page 852 encodability and the table-of-contents layout. Exit status 1 on errors.
"""
import math, os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ISSUE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
SLOTS = [27, 28, 29, 30, 31, 32, 33, 44, 45, 50, 51, 56, 57] + list(range(65, 74))
PICLIST = os.path.join(ISSUE, 'pictures.txt')
if not os.path.exists(PICLIST):
    PICLIST = '/tmp/pics.txt'
PICS = {}
for l in open(PICLIST, encoding='utf-8'):
    p = l.split()
    if len(p) >= 3 and p[1].isdigit():
        PICS[p[0]] = (int(p[1]), int(p[2]))

ALLOWED = set(chr(c) for c in range(0x20, 0x7F)) | set('áéíóöőúüűÁÉÍÓÖŐÚÜŰ')
TOKEN = re.compile(r'\{\{|\}\}|\{(hl|n|em|eof|x[0-9A-Fa-f]{2}|pic [A-Z0-9]{1,8})\}')
errors = []
def err(msg):
    errors.append(msg)

def tokens(line, where):
    """Yield (kind, value) for a line: ('g', ch) glyph, ('m', name) markup, ('p', NAME)."""
    i = 0
    while i < len(line):
        c = line[i]
        if c in '{}':
            m = TOKEN.match(line, i)
            if not m:
                err('%s: stray brace at column %d' % (where, i + 1)); i += 1; continue
            t = m.group(0)
            if t in ('{{', '}}'):
                yield ('g', t[0])
            elif t.startswith('{x'):
                yield ('g', chr(int(t[2:4], 16)))
            elif t.startswith('{pic '):
                yield ('p', t[5:-1])
            else:
                yield ('m', t[1:-1])
            i = m.end()
        else:
            if c not in ALLOWED:
                err('%s: character %r at column %d not allowed' % (where, c, i + 1))
            try:
                c.encode('cp852')
            except UnicodeEncodeError:
                err('%s: %r does not encode in cp852' % (where, c))
            yield ('g', c); i += 1

def check_article(nn):
    path = os.path.join(ISSUE, 'articles', '%d.txt' % nn)
    text = open(path, encoding='utf-8').read()
    info = {'slot': nn, 'pics': [], 'marks': set(), 'long': 0, 'bullet': False}
    if text.endswith('{eof}'):
        info['eof'] = True; body = text[:-5]
    else:
        info['eof'] = False; body = text
    if not body.endswith('\n'):
        err('%d: last line not followed by a newline' % nn)
    if '{eof}' in body:
        err('%d: {eof} inside the text' % nn)
    lines = body.split('\n')[:-1]
    info['lines'] = len(lines)
    info['pages'] = len(lines) // 20 + 1
    rects = []
    widths = []
    for idx, line in enumerate(lines):
        where = '%d.txt line %d' % (nn, idx + 1)
        col = 0; after_pic = False
        for kind, v in tokens(line, where):
            if kind == 'g':
                col += 1
                if after_pic:
                    after_pic = 'text'
                if v == '\x07':
                    info['bullet'] = True
            elif kind == 'm':
                info['marks'].add(v)
                if v == 'eof':
                    err(where + ': {eof} inside the text')
            else:
                if v not in PICS:
                    err('%s: unknown picture %s' % (where, v)); continue
                w, h = PICS[v]
                k = idx % 20
                x, y = 10 + 8 * col, 100 + 15 * k
                if x + w > 640: err('%s: %s runs off the right edge (x %d..%d)' % (where, v, x, x + w))
                if y + h > 416: err('%s: %s runs into the button bar (y %d..%d)' % (where, v, y, y + h))
                rects.append((idx, col, v, x, y, w, h))
                info['pics'].append(v)
                after_pic = True
        if after_pic == 'text':
            err('%s: text after a picture on the same line' % where)
        widths.append(col)
        if col > 78:
            info['long'] += 1
            if col != 83:
                err('%s: %d glyphs' % (where, col))
    # text under pictures
    for (idx, col, v, x, y, w, h) in rects:
        page = idx // 20
        n = math.ceil(h / 15)
        for j in range(idx + 1, min(idx + n, (page + 1) * 20, len(lines))):
            if widths[j] > col:
                err('%d.txt line %d: text (%d glyphs) under picture %s (line %d, column %d)'
                    % (nn, j + 1, widths[j], v, idx + 1, col))
    for a in range(len(rects)):
        for b in range(a + 1, len(rects)):
            A, B = rects[a], rects[b]
            if A[0] // 20 != B[0] // 20: continue
            if A[3] < B[3] + B[5] and B[3] < A[3] + A[5] and A[4] < B[4] + B[6] and B[4] < A[4] + A[6]:
                err('%d.txt: pictures %s and %s overlap' % (nn, A[2], B[2]))
    return info

def check_toc():
    path = os.path.join(ISSUE, 'toc.txt')
    text = open(path, encoding='utf-8').read()
    if not text.endswith('\n'): err('toc.txt: no final newline')
    lines = text.split('\n')[:-1]
    if len(lines) != 82: err('toc.txt: %d lines, want 82' % len(lines))
    titles = {}
    for n, line in enumerate(lines):
        where = 'toc.txt slot %d' % n
        # The attached entry: {entry article articles/NN.txt} ends the line, takes no bytes.
        m = re.search(r'\s*\{entry article articles/(\d+)\.txt\}$', line)
        if m:
            if int(m.group(1)) != n: err('%s: entry of article %s' % (where, m.group(1)))
            line = line[:m.start()]
        elif n in SLOTS:
            err('%s: no {entry article articles/%d.txt}' % (where, n))
        nbytes = 0
        for kind, v in tokens(line, where):
            if kind == 'g': nbytes += 1
            elif kind == 'm':
                if v == 'hl': nbytes += 1
                else: err('%s: markup {%s} not allowed in the toc' % (where, v))
            else:
                nbytes += 1 + len(v) + 4
        if nbytes > 31: err('%s: %d bytes' % (where, nbytes))
        if n in SLOTS:
            if not line.strip() or line.startswith('{hl}') or '{pic' in line or set(line.strip()) <= set('-='):
                err('%s: should be an article title' % where)
            titles[n] = line.rstrip()
        elif n == 3:
            if line.strip() != '{pic MIRL}': err('toc.txt slot 3 must be the logo')
        else:
            s = line.strip()
            if not (s == '' or line.startswith('{hl}') or set(s) <= set('-=')):
                err('%s: neither heading, rule nor blank: %r' % (where, line))
            if 4 <= n <= 12 and s:
                err('%s: must be blank under the logo' % where)
    for n in (80, 81):
        if n < len(lines) and lines[n].strip(): err('toc.txt slot %d should be blank' % n)
    return titles

titles = check_toc()
infos = [check_article(nn) for nn in SLOTS]
lc = [i['lines'] for i in infos]
if max(lc) != 815 or lc.count(815) != 1: err('longest article must be exactly 815 lines (once)')
if not any(l <= 19 for l in lc): err('no one-page article (<= 19 lines)')
if not any(l % 20 == 0 for l in lc): err('no article with a multiple of 20 lines')
if sum(not i['eof'] for i in infos) != 1: err('exactly one article must end without {eof}')
if sum(i['long'] for i in infos) != 1: err('exactly one 83-glyph line wanted, found %d' % sum(i['long'] for i in infos))
marks = set().union(*(i['marks'] for i in infos))
for m in ('hl', 'em', 'n'):
    if m not in marks: err('markup {%s} never used' % m)
if not any(i['bullet'] for i in infos): err('no {x07} bullet')
npic = sum(len(i['pics']) for i in infos)
narts = sum(1 for i in infos if i['pics'])
if narts < 10 or npic < 40: err('pictures: %d placements in %d articles' % (npic, narts))
used = set(p for i in infos for p in i['pics'])
print('slot lines pages eof long pics  title')
for i in infos:
    print('%4d %5d %5d %3s %4d %4d  %s  %s' % (i['slot'], i['lines'], i['pages'], 'yes' if i['eof'] else 'NO',
          i['long'], len(i['pics']), titles.get(i['slot'], '?'), ' '.join(i['pics'])))
print('total lines %d, pictures %d placements in %d articles, %d distinct names of %d'
      % (sum(lc), npic, narts, len(used), len(PICS)))
print('unused pictures:', ' '.join(sorted(set(PICS) - used - {'MIRL'})))
for e in errors: print('ERROR', e)
print('OK' if not errors else '%d errors' % len(errors))
sys.exit(1 if errors else 0)
