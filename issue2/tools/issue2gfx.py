"""Shared bits of the second sample issue's generators: the first issue's drawing kit
(issue/tools/mirlgfx.py and its generators) on the import path, where the outputs go, and
a small 3D kit (rotation, projection, flat shading) for the issue's 3D pictures."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ISSUE2 = os.path.normpath(os.path.join(HERE, ".."))
FIRST_TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "issue", "tools"))
if FIRST_TOOLS not in sys.path:
    sys.path.insert(0, FIRST_TOOLS)


def out(*parts):
    """A path under issue2/, its folder made."""
    path = os.path.join(ISSUE2, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def rotate(p, ax, ay, az):
    x, y, z = p
    c, s = math.cos(ax), math.sin(ax)
    y, z = y * c - z * s, y * s + z * c
    c, s = math.cos(ay), math.sin(ay)
    x, z = x * c + z * s, -x * s + z * c
    c, s = math.cos(az), math.sin(az)
    x, y = x * c - y * s, x * s + y * c
    return (x, y, z)


def project(p, cx, cy, scale, dist):
    x, y, z = p
    f = scale / (z + dist)
    return (cx + x * f, cy - y * f)


CUBE_V = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1),
          (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
CUBE_E = [(0, 1), (1, 2), (2, 3), (3, 0), (4, 5), (5, 6), (6, 7), (7, 4),
          (0, 4), (1, 5), (2, 6), (3, 7)]
CUBE_F = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (2, 3, 7, 6), (1, 2, 6, 5), (0, 4, 7, 3)]


def normal(a, b, c):
    ux, uy, uz = b[0] - a[0], b[1] - a[1], b[2] - a[2]
    vx, vy, vz = c[0] - a[0], c[1] - a[1], c[2] - a[2]
    n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
    d = math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2) or 1.0
    return (n[0] / d, n[1] / d, n[2] / d)


def wire(cv, verts, edges, col, cx, cy, scale, dist, angles):
    pts = [project(rotate(v, *angles), cx, cy, scale, dist) for v in verts]
    for a, b in edges:
        cv.line(pts[a][0], pts[a][1], pts[b][0], pts[b][1], col)
    return pts


def solid(cv, verts, faces, shade, cx, cy, scale, dist, angles, light=(0.4, 0.6, -0.7)):
    """A convex solid around the origin, flat-shaded, far faces first (the eye looks
    along +z); shade(t) gives the colour for brightness t."""
    rv = [rotate(v, *angles) for v in verts]
    pts = [project(v, cx, cy, scale, dist) for v in rv]
    ln = math.sqrt(sum(c * c for c in light))
    light = tuple(c / ln for c in light)
    order = sorted(faces, key=lambda f: -sum(rv[i][2] for i in f) / len(f))
    for f in order:
        c = [sum(rv[i][k] for i in f) / len(f) for k in range(3)]
        d = math.sqrt(sum(v * v for v in c)) or 1.0
        if c[2] / d > 0.15:  # turned away
            continue
        t = max(0.0, (c[0] * light[0] + c[1] * light[1] + c[2] * light[2]) / d)
        cv.poly([pts[i] for i in f], shade(0.15 + 0.85 * t))
