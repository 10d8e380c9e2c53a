"""Small drawing kit shared by the issue's art generators (stdlib only).

Canvas of palette indices, indexed PNG writer whose PLTE is the issue palette,
a tiny 5x7 capital-letter bitmap font of our own (with Hungarian accents),
shapes, gradients and palette ramps.  Everything is deterministic.
"""
import math
import struct
import zlib

from gen_palette import build_palette8

PAL8 = build_palette8()

# ramps, dark -> light (lists of palette indices)
GREY = list(range(47, 15, -1))          # 32 greys
BLUE = list(range(48, 73))              # 25 blues
GREEN = list(range(84, 112))            # 28 greens
PURPLE = list(range(112, 144))          # 32 purples
FIRE = list(range(144, 176))            # 32 fire colours
WARM = list(range(176, 208))            # 32 warm/skin/browns
TEAL = list(range(208, 225))            # 17 teals
HUE = list(range(226, 254))             # 28 hues (cyclic)
BLACK = 225                             # opaque black inside pictures
WHITE = 255
T = 0                                   # transparent in CEL pictures


def ramp(r, t):
    """index from ramp r at t in 0..1 (clamped)."""
    if t <= 0:
        return r[0]
    if t >= 1:
        return r[-1]
    return r[int(t * (len(r) - 1) + 0.5)]


def hue(t):
    return HUE[int(t * len(HUE)) % len(HUE)]


_near_cache = {}


def nearest(rgb, allow0=False):
    """nearest palette index to an 8-bit rgb triple (never 0 unless allow0)."""
    key = (rgb, allow0)
    if key in _near_cache:
        return _near_cache[key]
    best, bi = None, 1
    for i, c in enumerate(PAL8):
        if i == 0 and not allow0:
            continue
        d = (c[0] - rgb[0]) ** 2 * 3 + (c[1] - rgb[1]) ** 2 * 4 + (c[2] - rgb[2]) ** 2 * 2
        if best is None or d < best:
            best, bi = d, i
    _near_cache[key] = bi
    return bi


# ---------------------------------------------------------------- PNG output
def write_png(path, w, h, pix):
    """pix: bytearray of w*h palette indices. 8-bit indexed PNG, PLTE = issue palette."""
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += pix[y * w:(y + 1) * w]
    plte = b"".join(bytes(c) for c in PAL8)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- font
_G = {
    'A': ".###.|#...#|#...#|#####|#...#|#...#|#...#",
    'B': "####.|#...#|#...#|####.|#...#|#...#|####.",
    'C': ".###.|#...#|#....|#....|#....|#...#|.###.",
    'D': "###..|#..#.|#...#|#...#|#...#|#..#.|###..",
    'E': "#####|#....|#....|####.|#....|#....|#####",
    'F': "#####|#....|#....|####.|#....|#....|#....",
    'G': ".###.|#...#|#....|#.###|#...#|#...#|.####",
    'H': "#...#|#...#|#...#|#####|#...#|#...#|#...#",
    'I': ".###.|..#..|..#..|..#..|..#..|..#..|.###.",
    'J': "..###|...#.|...#.|...#.|...#.|#..#.|.##..",
    'K': "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",
    'L': "#....|#....|#....|#....|#....|#....|#####",
    'M': "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",
    'N': "#...#|##..#|#.#.#|#..##|#...#|#...#|#...#",
    'O': ".###.|#...#|#...#|#...#|#...#|#...#|.###.",
    'P': "####.|#...#|#...#|####.|#....|#....|#....",
    'Q': ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",
    'R': "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    'S': ".####|#....|#....|.###.|....#|....#|####.",
    'T': "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    'U': "#...#|#...#|#...#|#...#|#...#|#...#|.###.",
    'V': "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",
    'W': "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.",
    'X': "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",
    'Y': "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..",
    'Z': "#####|....#|...#.|..#..|.#...|#....|#####",
    '0': ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",
    '1': "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    '2': ".###.|#...#|....#|...#.|..#..|.#...|#####",
    '3': "####.|....#|....#|.###.|....#|....#|####.",
    '4': "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",
    '5': "#####|#....|####.|....#|....#|#...#|.###.",
    '6': ".###.|#....|#....|####.|#...#|#...#|.###.",
    '7': "#####|....#|...#.|..#..|.#...|.#...|.#...",
    '8': ".###.|#...#|#...#|.###.|#...#|#...#|.###.",
    '9': ".###.|#...#|#...#|.####|....#|....#|.###.",
    ' ': ".....|.....|.....|.....|.....|.....|.....",
    '.': ".....|.....|.....|.....|.....|.##..|.##..",
    ',': ".....|.....|.....|.....|.##..|..#..|.#...",
    ':': ".....|.##..|.##..|.....|.##..|.##..|.....",
    ';': ".....|.##..|.##..|.....|.##..|..#..|.#...",
    '-': ".....|.....|.....|#####|.....|.....|.....",
    '+': ".....|..#..|..#..|#####|..#..|..#..|.....",
    '=': ".....|.....|#####|.....|#####|.....|.....",
    '/': "....#|....#|...#.|..#..|.#...|#....|#....",
    '\\': "#....|#....|.#...|..#..|...#.|....#|....#",
    '>': ".#...|..#..|...#.|....#|...#.|..#..|.#...",
    '<': "...#.|..#..|.#...|#....|.#...|..#..|...#.",
    '(': "...#.|..#..|.#...|.#...|.#...|..#..|...#.",
    ')': ".#...|..#..|...#.|...#.|...#.|..#..|.#...",
    '[': ".###.|.#...|.#...|.#...|.#...|.#...|.###.",
    ']': ".###.|...#.|...#.|...#.|...#.|...#.|.###.",
    '!': "..#..|..#..|..#..|..#..|..#..|.....|..#..",
    '?': ".###.|#...#|....#|...#.|..#..|.....|..#..",
    "'": "..#..|..#..|.#...|.....|.....|.....|.....",
    '"': ".#.#.|.#.#.|.....|.....|.....|.....|.....",
    '_': ".....|.....|.....|.....|.....|.....|#####",
    '#': ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.",
    '$': "..#..|.####|#.#..|.###.|..#.#|####.|..#..",
    '%': "##..#|##..#|...#.|..#..|.#...|#..##|#..##",
    '*': ".....|#.#.#|.###.|#####|.###.|#.#.#|.....",
    '@': ".###.|#...#|#.###|#.#.#|#.###|#....|.###.",
    '&': ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#",
    '|': "..#..|..#..|..#..|..#..|..#..|..#..|..#..",
}
_ACUTE = ["...#.", "..#.."]
_DACUTE = [".#.#.", "#.#.."]
_UML = [".#.#.", "....."]
_ACC = {'Á': ('A', _ACUTE), 'É': ('E', _ACUTE), 'Í': ('I', _ACUTE), 'Ó': ('O', _ACUTE),
        'Ú': ('U', _ACUTE), 'Ö': ('O', _UML), 'Ü': ('U', _UML), 'Ő': ('O', _DACUTE),
        'Ű': ('U', _DACUTE)}


def glyph(ch):
    """9 rows of 5 columns (True = ink); rows 0-1 hold accents."""
    ch = ch.upper() if ch.upper() in _G or ch.upper() in _ACC else ch
    if ch in _ACC:
        base, acc = _ACC[ch]
        rows = acc + _G[base].split("|")
    else:
        rows = [".....", "....."] + _G.get(ch, _G['?']).split("|")
    return [[c == '#' for c in r] for r in rows]


def text_width(s, scale=1, gap=1):
    return len(s) * (5 + gap) * scale - gap * scale if s else 0


# ---------------------------------------------------------------- canvas
class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.p = bytearray([fill]) * (w * h)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.p[y * self.w + x]
        return None

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        """filled, inclusive corners."""
        x0, x1 = max(0, int(x0)), min(self.w - 1, int(x1))
        y0, y1 = max(0, int(y0)), min(self.h - 1, int(y1))
        if x1 < x0:
            return
        for y in range(y0, y1 + 1):
            o = y * self.w
            self.p[o + x0:o + x1 + 1] = bytes([c]) * (x1 - x0 + 1)

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def bevel(self, x0, y0, x1, y1, face, light, dark, width=1):
        self.rect(x0, y0, x1, y1, face)
        for i in range(width):
            self.rect(x0 + i, y0 + i, x1 - i, y0 + i, light)
            self.rect(x0 + i, y0 + i, x0 + i, y1 - i, light)
            self.rect(x0 + i, y1 - i, x1 - i, y1 - i, dark)
            self.rect(x1 - i, y0 + i, x1 - i, y1 - i, dark)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = x1 - x0, y1 - y0
        n = int(max(abs(dx), abs(dy))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + dx * t, y0 + dy * t
            if width == 1:
                self.set(round(x), round(y), c)
            else:
                r = width / 2.0
                for yy in range(int(y - r), int(y + r) + 1):
                    for xx in range(int(x - r), int(x + r) + 1):
                        if (xx - x) ** 2 + (yy - y) ** 2 <= r * r:
                            self.set(xx, yy, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    self.set(x, y, c)

    def poly(self, pts, c):
        """even-odd scanline fill."""
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h - 1, int(max(ys)) + 1) + 1):
            yc = y + 0.5
            xs = []
            n = len(pts)
            for i in range(n):
                x0, y0 = pts[i]
                x1, y1 = pts[(i + 1) % n]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                xa, xb = int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5))
                if xb >= xa:
                    self.rect(xa, y, xb, y, c)

    def vgrad(self, x0, y0, x1, y1, r, t0=0.0, t1=1.0, dither=True):
        for y in range(int(y0), int(y1) + 1):
            t = t0 + (t1 - t0) * (y - y0) / max(1, (y1 - y0))
            if dither:
                n = len(r) - 1
                f = t * n
                base = int(f)
                frac = f - base
                for x in range(int(x0), int(x1) + 1):
                    b = ((x & 1) * 2 + (y & 1) * 3) % 4 / 4.0 + 0.125
                    k = base + (1 if frac > b else 0)
                    self.set(x, y, r[max(0, min(n, k))])
            else:
                self.rect(x0, y, x1, y, ramp(r, t))

    def text(self, x, y, s, c, scale=1, gap=1, shadow=None, sdx=1, sdy=1):
        if shadow is not None:
            self.text(x + sdx, y + sdy, s, shadow, scale, gap)
        cx = x
        for ch in s:
            g = glyph(ch)
            for gy in range(9):
                for gx in range(5):
                    if g[gy][gx]:
                        self.rect(cx + gx * scale, y + (gy - 2) * scale,
                                  cx + gx * scale + scale - 1, y + (gy - 2) * scale + scale - 1, c)
            cx += (5 + gap) * scale

    def text_mask(self, s, scale=1, gap=1):
        """returns (w, h, set of (x,y)) of rendered text; y from -2*scale (accents)."""
        pts = set()
        cx = 0
        for ch in s:
            g = glyph(ch)
            for gy in range(9):
                for gx in range(5):
                    if g[gy][gx]:
                        for yy in range(scale):
                            for xx in range(scale):
                                pts.add((cx + gx * scale + xx, (gy - 2) * scale + yy))
            cx += (5 + gap) * scale
        return pts

    def blit(self, other, x, y, transparent=None):
        for yy in range(other.h):
            for xx in range(other.w):
                c = other.p[yy * other.w + xx]
                if transparent is not None and c == transparent:
                    continue
                self.set(x + xx, y + yy, c)

    def save(self, path):
        write_png(path, self.w, self.h, self.p)


def fancy_text(cv, x, y, s, scale, face_ramp, outline=BLACK, glow=None, glow_r=0, gap=1,
               shadow=None, sdx=2, sdy=2):
    """big lettering: vertical gradient face from face_ramp, 1px outline, optional glow."""
    pts = cv.text_mask(s, scale, gap)
    if not pts:
        return
    ys = [p[1] for p in pts]
    ymin, ymax = min(ys), max(ys)
    if glow is not None and glow_r > 0:
        # distance-limited glow ring (outside the letters)
        dist = {}
        for (px, py) in pts:
            for dy in range(-glow_r, glow_r + 1):
                for dx in range(-glow_r, glow_r + 1):
                    d = math.sqrt(dx * dx + dy * dy)
                    if d <= glow_r:
                        k = (px + dx, py + dy)
                        if d < dist.get(k, 99):
                            dist[k] = d
        for (px, py), d in dist.items():
            t = 1 - d / (glow_r + 0.5)
            cv.set(x + px, y + py, ramp(glow, t * 0.85))
    if shadow is not None:
        for (px, py) in pts:
            cv.set(x + px + sdx, y + py + sdy, shadow)
    if outline is not None:
        for (px, py) in pts:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1), (-1, 1)):
                if (px + dx, py + dy) not in pts:
                    cv.set(x + px + dx, y + py + dy, outline)
    for (px, py) in pts:
        t = (py - ymin) / max(1, ymax - ymin)
        # chrome-like: light top, dark band in the middle, light bottom
        u = 1 - t
        if face_ramp is not None:
            tt = 0.35 + 0.65 * abs(math.cos(t * math.pi * 1.1)) if t < 0.95 else 0.8
            # edge highlight at top-left of each stroke
            if (px - 1, py) not in pts or (px, py - 1) not in pts:
                tt = min(1, tt + 0.25)
            cv.set(x + px, y + py, ramp(face_ramp, tt * (0.6 + 0.4 * u)))
    return pts


def noise2(x, y, seed=0):
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xffffffff
    n = ((n ^ (n >> 13)) * 1274126177) & 0xffffffff
    return ((n ^ (n >> 16)) & 0xffff) / 65535.0


def smooth_noise(x, y, seed=0):
    xi, yi = int(math.floor(x)), int(math.floor(y))
    xf, yf = x - xi, y - yi
    xf = xf * xf * (3 - 2 * xf)
    yf = yf * yf * (3 - 2 * yf)
    a = noise2(xi, yi, seed)
    b = noise2(xi + 1, yi, seed)
    c = noise2(xi, yi + 1, seed)
    d = noise2(xi + 1, yi + 1, seed)
    return (a + (b - a) * xf) * (1 - yf) + (c + (d - c) * xf) * yf


def fbm(x, y, seed=0, octaves=4):
    s, a, tot = 0.0, 1.0, 0.0
    for o in range(octaves):
        s += smooth_noise(x, y, seed + o * 17) * a
        tot += a
        x, y, a = x * 2, y * 2, a * 0.5
    return s / tot


class Rng:
    """tiny deterministic LCG."""
    def __init__(self, seed):
        self.s = seed & 0xffffffff

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xffffffff
        return self.s

    def random(self):
        return self.next() / 4294967296.0

    def randint(self, a, b):
        return a + self.next() % (b - a + 1)
