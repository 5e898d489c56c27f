#!/usr/bin/env python3
"""Draws the game's pictures as SVG sources.

The SVG files beside this script are the sources the build renders; this
script is how they were drawn: one palette, light from the top left, bugs
built from a few shared shapes so every kind and every frame agrees. Run it
after changing a drawing and commit the SVG files it writes, together with
pictures.cmake (the list the build renders).
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUTLINE = "#3b2a20"
written = []
# A quarter turn applied around a drawing (right-facing bugs): shading is
# then placed so that the light still falls from the top left on screen.
TURNED = [False]


def svg(path, w, h, body, defs=""):
    full = os.path.join(HERE, path + ".svg")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'<defs>{defs}</defs>\n{body}\n</svg>\n')
    with open(full, "w") as f:
        f.write(text)
    written.append(path)


def shade(hexcolour, k):
    """Lightens (k > 0) or darkens (k < 0) a colour."""
    r, g, b = (int(hexcolour[i:i + 2], 16) for i in (1, 3, 5))
    if k >= 0:
        r, g, b = (int(c + (255 - c) * k) for c in (r, g, b))
    else:
        r, g, b = (int(c * (1 + k)) for c in (r, g, b))
    return f"#{r:02x}{g:02x}{b:02x}"


class Defs:
    """Gradients lit from the top left, one per colour, made on demand."""

    def __init__(self):
        self.items = {}

    def ball(self, colour):
        turned = TURNED[0]
        key = ("t" if turned else "b") + colour[1:]
        cx, cy = (0.3, 0.65) if turned else (0.35, 0.3)
        if key not in self.items:
            self.items[key] = (
                f'<radialGradient id="{key}" cx="{cx}" cy="{cy}" r="0.75">'
                f'<stop offset="0" stop-color="{shade(colour, 0.45)}"/>'
                f'<stop offset="0.55" stop-color="{colour}"/>'
                f'<stop offset="1" stop-color="{shade(colour, -0.35)}"/></radialGradient>')
        return f"url(#{key})"

    def slab(self, colour, vertical=True):
        key = ("v" if vertical else "h") + colour[1:]
        if key not in self.items:
            x2, y2 = ("0", "1") if vertical else ("1", "0")
            self.items[key] = (
                f'<linearGradient id="{key}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
                f'<stop offset="0" stop-color="{shade(colour, 0.3)}"/>'
                f'<stop offset="1" stop-color="{shade(colour, -0.25)}"/></linearGradient>')
        return f"url(#{key})"

    def soft(self, name, colour, opacity=1.0):
        key = "s" + name
        if key not in self.items:
            self.items[key] = (
                f'<radialGradient id="{key}" cx="0.5" cy="0.5" r="0.5">'
                f'<stop offset="0" stop-color="{colour}" stop-opacity="{opacity}"/>'
                f'<stop offset="0.6" stop-color="{colour}" stop-opacity="{opacity * 0.6}"/>'
                f'<stop offset="1" stop-color="{colour}" stop-opacity="0"/></radialGradient>')
        return f"url(#{key})"

    def text(self):
        return "".join(self.items.values())


def ellipse(d, cx, cy, rx, ry, colour, stroke=OUTLINE, sw=2.0, extra=""):
    return (f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{d.ball(colour)}" '
            f'stroke="{stroke}" stroke-width="{sw}" {extra}/>')


def shine(cx, cy, rx, ry, opacity=0.55):
    if TURNED[0]:
        # On screen the drawing's x is its y: offset up and left there.
        sx, sy = cx - rx * 0.4, cy + ry * 0.35
        return (f'<ellipse cx="{sx:.1f}" cy="{sy:.1f}" rx="{rx * 0.22:.1f}" ry="{ry * 0.35:.1f}" '
                f'fill="#ffffff" opacity="{opacity}" transform="rotate(-25 {sx:.1f} {sy:.1f})"/>')
    return (f'<ellipse cx="{cx - rx * 0.35:.1f}" cy="{cy - ry * 0.4:.1f}" rx="{rx * 0.35:.1f}" ry="{ry * 0.22:.1f}" '
            f'fill="#ffffff" opacity="{opacity}" transform="rotate(-25 {cx - rx * 0.35:.1f} {cy - ry * 0.4:.1f})"/>')


def line(x1, y1, x2, y2, colour=OUTLINE, w=2.0):
    return (f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{colour}" '
            f'stroke-width="{w}" stroke-linecap="round"/>')


def poly(points, fill, stroke=OUTLINE, sw=2.0, extra=""):
    pts = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    return f'<polygon points="{pts}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" {extra}/>'


def path(dtext, fill, stroke=OUTLINE, sw=2.0, extra=""):
    return f'<path d="{dtext}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" stroke-linecap="round" {extra}/>'


# ---------------------------------------------------------------- bugs
# A bug is drawn from above with its head up, centred on (0, 0) in a frame
# of unit s (about a tenth of its size); frames differ by leg swing, wing
# beat and pose. Right-facing sequences turn the same drawing a quarter turn.

def legs(s, pairs, swing, length, colour, spread=1.0, thick=1.6):
    out = []
    for i in range(pairs):
        y0 = (-0.6 + 1.2 * i / max(1, pairs - 1)) * s * spread
        base_angle = (-50 + 100 * i / max(1, pairs - 1))
        for side in (-1, 1):
            phase = swing if (i + (side > 0)) % 2 == 0 else -swing
            a = math.radians(base_angle + phase)
            kx, ky = side * s * 1.1 * length * math.cos(a * 0.6), y0 + s * 0.9 * length * math.sin(a) * 0.6
            fx, fy = kx + side * s * 0.9 * length, ky + s * length * math.sin(a) * 1.0
            out.append(f'<polyline points="{side * s * 0.5:.1f},{y0:.1f} {kx:.1f},{ky:.1f} {fx:.1f},{fy:.1f}" '
                       f'fill="none" stroke="{colour}" stroke-width="{thick * s / 5:.1f}" stroke-linecap="round" stroke-linejoin="round"/>')
    return "".join(out)


def antennae(s, y, length, colour, bend=0.0):
    out = []
    for side in (-1, 1):
        out.append(f'<path d="M {side * s * 0.3:.1f},{y:.1f} q {side * s * (0.6 + bend):.1f},{-s * length * 0.6:.1f} '
                   f'{side * s * (1.0 + bend):.1f},{-s * length:.1f}" fill="none" stroke="{colour}" '
                   f'stroke-width="{s / 4:.1f}" stroke-linecap="round"/>')
    return "".join(out)


def wing(s, side, angle, length, width, fill, opacity):
    cx, cy = side * s * 0.5, -s * 0.3
    return (f'<ellipse cx="{cx + side * s * length * 0.5:.1f}" cy="{cy:.1f}" rx="{s * length * 0.55:.1f}" ry="{s * width:.1f}" '
            f'fill="{fill}" fill-opacity="{opacity}" stroke="{OUTLINE}" stroke-opacity="0.6" stroke-width="{s / 6:.1f}" '
            f'transform="rotate({side * angle:.1f} {cx:.1f} {cy:.1f})"/>')


def eyes(d, s, y, r, colour, spread=0.45, dead=False):
    out = []
    for side in (-1, 1):
        x = side * s * spread
        if dead:
            k = r * 0.7
            out.append(line(x - k, y - k, x + k, y + k, OUTLINE, s / 4) + line(x - k, y + k, x + k, y - k, OUTLINE, s / 4))
        else:
            out.append(ellipse(d, x, y, r, r, colour, sw=s / 6))
            out.append(f'<circle cx="{x - r * 0.3:.1f}" cy="{y - r * 0.35:.1f}" r="{r * 0.3:.1f}" fill="#ffffff"/>')
    return "".join(out)


KINDS = {}


def kind(name):
    def wrap(f):
        KINDS[name] = f
        return f
    return wrap


@kind("housefly")
def housefly(d, s, pose, t):
    body = "#56606e"
    out = [legs(s, 3, 18 * math.sin(t * math.pi), 1.0 if pose != "dead" else 0.6, OUTLINE)]
    if pose == "fly":
        beat = [70, 30, 5][t % 3]
        out += [wing(s, side, beat - 20, 2.4, 0.7, "#dff3ff", 0.55) for side in (-1, 1)]
    out.append(ellipse(d, 0, s * 1.3, s * 1.1, s * 1.6, body))
    out += [line(-s * 0.9, s * (1.0 + i * 0.6), s * 0.9, s * (1.0 + i * 0.6), shade(body, -0.4), s / 6) for i in range(3)]
    out.append(ellipse(d, 0, -s * 0.1, s * 1.05, s * 0.95, shade(body, -0.15)))
    out.append(ellipse(d, 0, -s * 1.3, s * 0.85, s * 0.7, body))
    if pose in ("crawl", "attack", "dead"):
        out += [wing(s, side, 150, 2.2, 0.55, "#dff3ff", 0.5) for side in (-1, 1)]
    out.append(eyes(d, s, -s * 1.45, s * 0.55, "#d9412e", 0.5, pose == "dead"))
    if pose == "attack":
        out.append(line(0, -s * 1.9, 0, -s * (2.4 + 0.5 * t), OUTLINE, s / 3.5))
    out.append(shine(0, s * 1.3, s * 1.1, s * 1.6))
    return "".join(out)


@kind("mosquito")
def mosquito(d, s, pose, t):
    body = "#a88a6a"
    out = [legs(s, 3, 14 * math.sin(t * math.pi), 1.7 if pose != "dead" else 0.9, shade(body, -0.5), 1.3, 1.0)]
    if pose == "fly":
        beat = [65, 25, 0][t % 3]
        out += [wing(s, side, beat - 15, 2.4, 0.45, "#eef8ff", 0.55) for side in (-1, 1)]
    else:
        out += [wing(s, side, 160, 2.3, 0.4, "#eef8ff", 0.5) for side in (-1, 1)]
    out.append(ellipse(d, 0, s * 1.5, s * 0.55, s * 1.9, body))
    out += [line(-s * 0.45, s * (0.9 + i * 0.6), s * 0.45, s * (0.9 + i * 0.6), shade(body, -0.45), s / 6) for i in range(4)]
    out.append(ellipse(d, 0, -s * 0.2, s * 0.7, s * 0.7, shade(body, -0.1)))
    out.append(ellipse(d, 0, -s * 1.2, s * 0.5, s * 0.45, shade(body, -0.2)))
    out.append(eyes(d, s, -s * 1.25, s * 0.3, "#3a3a3a", 0.32, pose == "dead"))
    stab = 0.6 * t if pose == "attack" else 0
    out.append(line(0, -s * 1.6, 0, -s * (2.8 + stab), OUTLINE, s / 5))
    out.append(shine(0, s * 1.5, s * 0.55, s * 1.9))
    return "".join(out)


@kind("ant")
def ant(d, s, pose, t):
    body = "#b5462e"
    out = [legs(s, 3, 24 * math.sin(t * math.pi * 2 / 3), 1.1 if pose != "dead" else 0.6, shade(body, -0.5))]
    out.append(antennae(s, -s * 1.6, 1.1, shade(body, -0.5), 0.2 * (t % 2)))
    out.append(ellipse(d, 0, s * 1.35, s * 0.95, s * 1.15, body))
    out.append(ellipse(d, 0, 0, s * 0.55, s * 0.7, body))
    jaw = 0.35 + (0.25 * (t % 2) if pose == "attack" else 0)
    out.append(ellipse(d, 0, -s * 1.25, s * 0.8, s * 0.7, body))
    for side in (-1, 1):
        out.append(path(f"M {side * s * 0.3:.1f},{-s * 1.85:.1f} q {side * s * jaw:.1f},{-s * 0.5:.1f} {side * s * 0.05:.1f},{-s * 0.8:.1f}",
                        "none", OUTLINE, s / 4))
    out.append(eyes(d, s, -s * 1.35, s * 0.2, "#2b1b14", 0.42, pose == "dead"))
    out.append(shine(0, s * 1.35, s * 0.95, s * 1.15))
    return "".join(out)


@kind("beetle")
def beetle(d, s, pose, t):
    shell = "#3f8a6b"
    out = [legs(s, 3, 16 * math.sin(t * math.pi * 2 / 3), 1.0 if pose != "dead" else 0.5, OUTLINE, 1.0, 2.0)]
    out.append(antennae(s, -s * 1.6, 0.8, OUTLINE, 0.4))
    out.append(ellipse(d, 0, -s * 1.45, s * 0.75, s * 0.55, "#2d3a33"))
    jaw = 0.3 + (0.3 * (t % 2) if pose == "attack" else 0)
    for side in (-1, 1):
        out.append(path(f"M {side * s * 0.35:.1f},{-s * 1.85:.1f} q {side * s * jaw:.1f},{-s * 0.4:.1f} 0,{-s * 0.7:.1f}", "none", OUTLINE, s / 3.5))
    out.append(ellipse(d, 0, -s * 0.75, s * 1.05, s * 0.5, "#2d3a33"))
    out.append(ellipse(d, 0, s * 0.8, s * 1.35, s * 1.6, shell))
    out.append(line(0, -s * 0.75, 0, s * 2.35, shade(shell, -0.5), s / 5))
    out.append(eyes(d, s, -s * 1.5, s * 0.2, "#f4d35e", 0.45, pose == "dead"))
    out.append(shine(0, s * 0.8, s * 1.35, s * 1.6, 0.7))
    return "".join(out)


@kind("spider")
def spider(d, s, pose, t):
    body = "#6b4a3a"
    out = [legs(s, 4, 14 * math.sin(t * math.pi), 1.5 if pose != "dead" else 0.7, shade(body, -0.55), 1.0, 1.8)]
    out.append(ellipse(d, 0, s * 1.1, s * 1.3, s * 1.4, body))
    out.append(f'<path d="M 0,{s * 0.4:.1f} l {s * 0.5:.1f},{s * 0.6:.1f} l {-s * 0.5:.1f},{s * 0.6:.1f} l {-s * 0.5:.1f},{-s * 0.6:.1f} z" fill="#e8c66a" opacity="0.9"/>')
    out.append(ellipse(d, 0, -s * 0.75, s * 0.85, s * 0.75, shade(body, -0.15)))
    fang = 0.25 + (0.2 * (t % 2) if pose == "attack" else 0)
    for side in (-1, 1):
        out.append(line(side * s * 0.25, -s * 1.4, side * s * fang, -s * 1.85, OUTLINE, s / 3.5))
    if pose == "dead":
        out.append(eyes(d, s, -s * 0.95, s * 0.22, "#222222", 0.35, True))
    else:
        for ex, ey, r in ((-0.35, -0.95, 0.2), (0.35, -0.95, 0.2), (-0.15, -1.2, 0.13), (0.15, -1.2, 0.13)):
            out.append(f'<circle cx="{ex * s:.1f}" cy="{ey * s:.1f}" r="{r * s:.1f}" fill="#1d1410"/>'
                       f'<circle cx="{(ex - 0.05) * s:.1f}" cy="{(ey - 0.06) * s:.1f}" r="{r * s * 0.35:.1f}" fill="#ffffff"/>')
    out.append(shine(0, s * 1.1, s * 1.3, s * 1.4))
    return "".join(out)


@kind("wasp")
def wasp(d, s, pose, t):
    body = "#f2c12e"
    out = [legs(s, 3, 12 * math.sin(t * math.pi), 0.9 if pose != "dead" else 0.5, OUTLINE)]
    if pose in ("fly", "hover"):
        beat = [60, 25, 5][t % 3]
        out += [wing(s, side, beat - 10, 2.4, 0.6, "#ffe7b0", 0.6) for side in (-1, 1)]
    else:
        out += [wing(s, side, 155, 2.2, 0.5, "#ffe7b0", 0.55) for side in (-1, 1)]
    sting = s * (3.1 + (0.5 * (t % 2) if pose == "attack" else 0))
    out.append(poly([(-s * 0.25, s * 2.6), (s * 0.25, s * 2.6), (0, sting)], "#2a2420", OUTLINE, s / 6))
    out.append(ellipse(d, 0, s * 1.35, s * 0.95, s * 1.4, body))
    for i in range(3):
        y = s * (0.75 + i * 0.55)
        out.append(f'<path d="M {-s * 0.9:.1f},{y:.1f} q {s * 0.9:.1f},{s * 0.35:.1f} {s * 1.8:.1f},0 l 0,{s * 0.22:.1f} '
                   f'q {-s * 0.9:.1f},{s * 0.35:.1f} {-s * 1.8:.1f},0 z" fill="#2a2420"/>')
    out.append(ellipse(d, 0, -s * 0.3, s * 0.75, s * 0.7, shade(body, -0.2)))
    out.append(ellipse(d, 0, -s * 1.35, s * 0.75, s * 0.6, body))
    out.append(antennae(s, -s * 1.7, 0.8, "#2a2420", 0.1))
    out.append(eyes(d, s, -s * 1.45, s * 0.32, "#2a2420", 0.45, pose == "dead"))
    out.append(shine(0, s * 1.35, s * 0.95, s * 1.4))
    return "".join(out)


@kind("ladybird")
def ladybird(d, s, pose, t):
    shell = "#e2412f"
    out = [legs(s, 3, 16 * math.sin(t * math.pi * 2 / 3), 0.8 if pose != "dead" else 0.5, OUTLINE)]
    open_ = [40, 25, 10][t % 3] if pose == "fly" else 0
    if pose == "fly":
        out += [wing(s, side, open_ + 35, 2.5, 0.6, "#f5efe0", 0.6) for side in (-1, 1)]
    out.append(ellipse(d, 0, -s * 1.3, s * 0.8, s * 0.55, "#231f1d"))
    out.append(f'<ellipse cx="{-s * 0.45:.1f}" cy="{-s * 1.3:.1f}" rx="{s * 0.2:.1f}" ry="{s * 0.15:.1f}" fill="#ffffff"/>'
               f'<ellipse cx="{s * 0.45:.1f}" cy="{-s * 1.3:.1f}" rx="{s * 0.2:.1f}" ry="{s * 0.15:.1f}" fill="#ffffff"/>')
    for side in (-1, 1):
        out.append(f'<g transform="rotate({side * open_:.1f} 0 {-s * 0.8:.1f})">'
                   f'<path d="M 0,{-s * 0.85:.1f} a {s * 1.4:.1f},{s * 1.55:.1f} 0 0 {1 if side > 0 else 0} 0,{s * 3.0:.1f} z" '
                   f'fill="{d.ball(shell)}" stroke="{OUTLINE}" stroke-width="{s / 6:.1f}" transform="scale({side},1)"/>'
                   + "".join(f'<circle cx="{side * x * s:.1f}" cy="{y * s:.1f}" r="{r * s:.1f}" fill="#231f1d"/>'
                             for x, y, r in ((0.55, -0.1, 0.3), (0.85, 0.9, 0.25), (0.45, 1.6, 0.22)))
                   + "</g>")
    out.append(eyes(d, s, -s * 1.55, s * 0.15, "#ffffff", 0.4, pose == "dead") if pose == "dead" else "")
    out.append(shine(0, s * 0.65, s * 1.4, s * 1.5, 0.5))
    return "".join(out)


def bug_frame(name, pose, t, size, facing_right):
    d = Defs()
    s = size / 10.0
    TURNED[0] = facing_right
    drawing = KINDS[name](d, s, pose, t)
    TURNED[0] = False
    if pose == "dead":
        # Knocked flat: the second frame lies flatter still.
        sx, sy = ((1.12, 0.85), (1.22, 0.7))[t % 2]
        drawing = f'<g transform="scale({sx},{sy})" opacity="0.95">{drawing}</g>'
    turn = 90 if facing_right else (180 if name == "spider" and pose == "descend" else 0)
    return d, f'<g transform="translate({size / 2},{size / 2}) rotate({turn})">{drawing}</g>'


BUGS = {
    # name: (size, sequences: name -> (pose, frames, facing right))
    "housefly": (72, {"flying": ("fly", 3, False), "crawling": ("crawl", 2, True), "attack": ("attack", 2, True),
                      "death": ("dead", 2, True)}),
    "mosquito": (68, {"flying": ("fly", 3, False), "crawling": ("crawl", 2, True), "attack": ("attack", 2, True),
                      "death": ("dead", 2, True)}),
    "ant": (60, {"crawling": ("crawl", 3, True), "attack": ("attack", 2, True), "top": ("crawl", 3, True),
                 "death": ("dead", 2, True)}),
    "beetle": (80, {"crawling": ("crawl", 3, True), "attack": ("attack", 2, True), "death": ("dead", 2, True)}),
    "spider": (76, {"descending": ("descend", 2, False), "crawling": ("crawl", 2, True), "attack": ("attack", 2, True),
                    "death": ("dead", 2, True)}),
    "wasp": (76, {"hovering": ("hover", 3, False), "attack": ("attack", 2, True), "death": ("dead", 2, True)}),
    "ladybird": (60, {"flying": ("fly", 3, False), "crawling": ("crawl", 3, True), "death": ("dead", 2, True)}),
}


def draw_bugs():
    for name, (size, seqs) in BUGS.items():
        for seq, (pose, frames, right) in seqs.items():
            for t in range(frames):
                d, body = bug_frame(name, pose, t, size, right)
                if pose == "dead":
                    # Cropped to the body: the round-up shows it 20 pixels high.
                    k = int(size * 0.2)
                    svg(f"bugs/{name}/{seq}{t + 1}", size - 2 * k, size - 2 * k,
                        f'<g transform="translate({-k},{-k})">{body}</g>', d.text())
                else:
                    svg(f"bugs/{name}/{seq}{t + 1}", size, size, body, d.text())


# ---------------------------------------------------------------- bosses

def ant_queen(stage, frame):
    d = Defs()
    w, h = 240, 220
    rise = {0: 0.3, 1: 0.65, 2: 1.0}.get(frame, 1.0) if stage == "appear" else 1.0
    out = []
    # The hill, crumbling as the queen takes damage.
    bites = {"appear": 0, "damage1": 1, "damage2": 2, "damage3": 3, "death": 4}[stage]
    hill = "#b98a55"
    out.append(path(f"M 10,{h - 8} Q 40,{h - 90} 120,{h - 110} Q 200,{h - 90} 230,{h - 8} Z", d.slab(hill), OUTLINE, 3))
    for i in range(14):
        x, y = 30 + (i * 37) % 180, h - 20 - (i * 23) % 70
        out.append(f'<circle cx="{x}" cy="{y}" r="{2 + i % 3}" fill="{shade(hill, -0.3)}"/>')
    for b in range(bites):
        x = 40 + b * 45
        out.append(path(f"M {x},{h - 30 - b * 8} l 14,-18 l 10,12 l -8,20 z", shade(hill, -0.45), OUTLINE, 2))
    crown = [(95, h - 105), (108, h - 122), (120, h - 108), (132, h - 122), (145, h - 105)]
    if stage != "death":
        # The queen climbs out of the hole at the top of her hill.
        hole = h - 108
        qy = hole - 46 + 80 * (1 - rise)
        s = 18.0
        body = "#8c3a2a"
        qd = d
        queen = [antennae(s, -s * 1.6, 1.3, OUTLINE, 0.3),
                 ellipse(qd, 0, s * 1.2, s * 1.6, s * 1.3, body),
                 ellipse(qd, 0, -s * 1.1, s * 1.5, s * 1.25, body),
                 eyes(qd, s, -s * 1.2, s * 0.45, "#2b1b14", 0.6, False)]
        for side in (-1, 1):
            queen.append(line(side * s * 1.4, s * 0.6, side * s * 2.4, s * 0.1, OUTLINE, 4))
        angry = bites > 0
        if angry:
            queen.append(line(-s * 1.0, -s * 1.85, -s * 0.3, -s * 1.6, OUTLINE, 3) + line(s * 1.0, -s * 1.85, s * 0.3, -s * 1.6, OUTLINE, 3))
        else:
            queen.append(path(f"M {-s * 0.5:.1f},{-s * 0.55:.1f} q {s * 0.5:.1f},{s * 0.35:.1f} {s:.1f},0", "none", OUTLINE, 2.5))
        queen.append(poly([(-s * 1.0, -s * 2.2), (-s * 0.7, -s * 3.1), (-s * 0.25, -s * 2.5), (0, -s * 3.3),
                           (s * 0.25, -s * 2.5), (s * 0.7, -s * 3.1), (s * 1.0, -s * 2.2)], d.slab("#ffd24a"), OUTLINE, 2))
        queen.append(shine(0, -s * 1.1, s * 1.5, s * 1.25))
        # Behind the hill: its crest hides whatever of her is still inside.
        out.insert(0, f'<g transform="translate(120,{qy:.1f})">{"".join(queen)}</g>')
        out.append(path(f"M 84,{hole + 2} Q 120,{hole - 6} 156,{hole + 2}", "none", "#4a3020", 5))
    elif frame == 0:
        # She is gone down her hole; her crown is knocked flying.
        out.append(poly(crown, "#ffd24a", OUTLINE, 2, f'transform="rotate(35 120 {h - 110})"'))
        for i in range(3):
            out.append(f'<text x="{90 + i * 25}" y="{h - 120 - (i % 2) * 10}" font-family="DejaVu Sans" font-weight="bold" '
                       f'font-size="16" fill="#ffd24a" stroke="{OUTLINE}" stroke-width="1">*</text>')
    else:
        # The last frame stays on screen once she is beaten: the crown has
        # come to rest down the hill's right slope, its rim along the ground
        # and pressed a little into the soil.
        t = 0.4
        (x0, y0), (x1, y1), (x2, y2) = (120, h - 110), (200, h - 90), (230, h - 8)
        gx = (1 - t) ** 2 * x0 + 2 * t * (1 - t) * x1 + t * t * x2
        gy = (1 - t) ** 2 * y0 + 2 * t * (1 - t) * y1 + t * t * y2
        slope = math.degrees(math.atan2((1 - t) * (y1 - y0) + t * (y2 - y1), (1 - t) * (x1 - x0) + t * (x2 - x1)))
        out.append(poly(crown, "#ffd24a", OUTLINE, 2,
                        f'transform="translate({gx:.1f},{gy:.1f}) rotate({slope:.1f}) translate(-120,{-(h - 105) - 2})"'))
    return d, w, h, "".join(out)


def hornet_nest(stage, frame):
    d = Defs()
    w, h = 200, 250
    paper = "#c9b48a"
    grow = {0: 0.6, 1: 0.85, 2: 1.0}.get(frame, 1.0) if stage == "appear" else 1.0
    bites = {"appear": 0, "damage1": 1, "damage2": 2, "damage3": 3, "death": 4}[stage]
    out = [path("M 0,22 Q 100,6 200,26", "none", "#6d4c2f", 9), path("M 0,22 Q 100,6 200,26", "none", "#8a6a45", 4)]
    out.append(f'<g transform="translate(100,30) scale({grow:.2f}) translate(-100,-30)">')
    if stage == "death":
        # What is left hangs from the branch; the rest tumbles down. The
        # last frame stays on screen once the boss is beaten, so by then the
        # pieces have fallen out of the picture (the nest hangs high above
        # the floor) and only the empty husk is left.
        out.append(path("M 70,28 Q 54,70 66,104 L 84,92 L 98,112 L 114,94 L 134,108 Q 146,70 130,28 Z", d.slab(paper, False), OUTLINE, 3))
        for i in range(3):
            y = 60 + i * 14
            out.append(path(f"M {66 + i * 2},{y} Q 100,{y + 8} {134 - i * 2},{y}", "none", shade(paper, -0.3), 2))
        if frame == 0:
            for i in range(6):
                x, y = 30 + i * 28, 150 + (i % 3) * 22
                out.append(poly([(x, y), (x + 22, y - 10), (x + 30, y + 12), (x + 8, y + 18)], d.slab(shade(paper, -0.1 * (i % 2))), OUTLINE, 2,
                                f'transform="rotate({(i * 37) % 90 - 45} {x + 15} {y + 4})"'))
    else:
        out.append(path("M 100,28 C 175,40 190,150 150,210 Q 100,245 50,210 C 10,150 25,40 100,28 Z", d.ball(paper), OUTLINE, 3))
        for i in range(7):
            y = 60 + i * 24
            out.append(path(f"M {38 + abs(3 - i) * 4},{y} Q 100,{y + 10} {162 - abs(3 - i) * 4},{y}", "none", shade(paper, -0.3), 2))
        for b in range(bites):
            cx, cy = [(60, 90), (140, 120), (70, 175), (130, 70)][b]
            out.append(path(f"M {cx},{cy} l 12,-10 l 8,14 l -6,12 l -14,-4 z", "#3b2a20", OUTLINE, 2))
        out.append(ellipse(d, 100, 200, 24, 14, "#2a2420"))
        eye_y = 198
        for side in (-1, 1):
            out.append(f'<circle cx="{100 + side * 9}" cy="{eye_y}" r="5" fill="#ffd24a"/><circle cx="{100 + side * 9}" cy="{eye_y}" r="2" fill="#2a2420"/>')
        if bites:
            out.append(line(84, 188, 96, 193, "#ffd24a", 2.5) + line(116, 188, 104, 193, "#ffd24a", 2.5))
        out.append(shine(100, 120, 70, 90, 0.35))
    out.append("</g>")
    return d, w, h, "".join(out)


def draw_bosses():
    for name, fn in (("ant-queen", ant_queen), ("hornet-nest", hornet_nest)):
        for f in range(3):
            d, w, h, body = fn("appear", f)
            svg(f"bosses/{name}/appear{f + 1}", w, h, body, d.text())
        for stage in ("damage1", "damage2", "damage3"):
            for f in range(2):
                d, w, h, body = fn(stage, f)
                wobble = (-2 if f == 0 else 2)
                svg(f"bosses/{name}/{stage}-{f + 1}", w, h, f'<g transform="rotate({wobble} {w / 2} {h})">{body}</g>', d.text())
        for f in range(2):
            d, w, h, body = fn("death", f)
            svg(f"bosses/{name}/death{f + 1}", w, h, body, d.text())


# ---------------------------------------------------------------- weapons
# Weapons point up with their handle down: the player's hand holds them
# from the bottom of the screen, and the game leans them with the mouse.

def hand(d, pose):
    skin = "#f2c29b"
    out = [f'<g transform="translate(0,62)">{impact(56)}</g>'] if pose == "slap" else []
    spread = {"idle": 1.0, "raise": 0.8, "slap": 1.25, "icon": 1.0}[pose]
    for i, (x, l) in enumerate(((-26, 34), (-10, 44), (6, 46), (22, 40))):
        a = (i - 1.5) * 7 * spread
        out.append(f'<g transform="rotate({a:.1f} {x + 4} 62)"><rect x="{x - 3}" y="{62 - l - 8}" width="15" height="{l + 14}" rx="7.5" '
                   f'fill="{d.slab(skin, False)}" stroke="{OUTLINE}" stroke-width="2.5"/>'
                   f'<rect x="{x + 1}" y="{62 - l - 5}" width="7" height="7" rx="3" fill="#ffffff" opacity="0.35"/></g>')
    out.append(f'<g transform="rotate({-35 * spread:.1f} 32 78)"><rect x="26" y="52" width="14" height="34" rx="7" fill="{d.slab(skin, False)}" stroke="{OUTLINE}" stroke-width="2.5"/></g>')
    out.append(path("M -30,60 Q -32,100 -14,112 L 18,112 Q 36,100 36,60 Z", d.ball(skin), OUTLINE, 2.5))
    out.append(path("M -14,112 L -12,140 L 16,140 L 18,112", d.slab(skin, False), OUTLINE, 2.5))
    out.append(path("M -16,128 L 20,128 L 20,140 L -16,140 Z", "#4aa3df", OUTLINE, 2.5))
    # Raised, the hand is further from the table and looks smaller; on the
    # slap it comes down flat and a little larger.
    k = {"raise": 0.84, "slap": 1.05}.get(pose, 1.0)
    return f'<g transform="translate(0,{(1 - k) * 40:.1f}) scale({k})">' + "".join(out) + "</g>"


def impact(r, colour="#fff2a8"):
    pts = []
    for i in range(16):
        a = i * math.pi / 8
        rr = r if i % 2 == 0 else r * 0.55
        pts.append((math.cos(a) * rr, math.sin(a) * rr))
    return poly(pts, colour, "#e0a030", 2, 'opacity="0.9"')


def net(d, pose):
    out = [f'<rect x="-4" y="40" width="9" height="100" rx="4" fill="{d.slab("#c8894f", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>']
    if pose == "icon":
        # Small, a hoop seen face-on reads as a magnifying glass: the icon
        # shows the net from the side, its bag trailing from the rim.
        bag = [path("M -38,34 Q -44,-30 0,-62 Q 44,-30 38,34 Z", "#ffffff", "#5d8aa0", 3, 'fill-opacity="0.55"')]
        for i in (-2, -1, 0, 1, 2):
            bag.append(path(f"M {i * 15},34 Q {i * 18},-20 0,-60", "none", "#5d8aa0", 2.5))
        for y, w in ((14, 37), (-10, 32), (-34, 20)):
            bag.append(path(f"M {-w},{y} Q 0,{y + 10} {w},{y}", "none", "#5d8aa0", 2.5))
        bag.append(f'<ellipse cx="0" cy="36" rx="40" ry="12" fill="none" stroke="{OUTLINE}" stroke-width="7"/>')
        bag.append('<ellipse cx="0" cy="36" rx="40" ry="12" fill="none" stroke="#e6e6e6" stroke-width="3.5"/>')
        return "".join(out + bag)
    tilt = {"idle": 0, "swing1": -25, "swing2": 20, "swing3": 5, "icon": 0}[pose]
    hoop = []
    hoop.append(f'<ellipse cx="0" cy="0" rx="38" ry="34" fill="#ffffff" fill-opacity="0.35" stroke="none"/>')
    for i in range(-3, 4):
        hoop.append(line(i * 10, -33 + abs(i) * 2, i * 10, 33 - abs(i) * 2, "#8fb7c9", 1.4))
        hoop.append(line(-37 + abs(i) * 2, i * 9, 37 - abs(i) * 2, i * 9, "#8fb7c9", 1.4))
    hoop.append('<ellipse cx="0" cy="0" rx="38" ry="34" fill="none" stroke="#3b2a20" stroke-width="6"/>')
    hoop.append('<ellipse cx="0" cy="0" rx="38" ry="34" fill="none" stroke="#e6e6e6" stroke-width="3"/>')
    out.append(f'<g transform="rotate({tilt} 0 40) translate(0,2)">{"".join(hoop)}</g>')
    if pose.startswith("swing") and pose != "swing3":
        out.append(path(f"M {-50 if tilt < 0 else 50},-20 q {0 if tilt < 0 else 0},30 {20 if tilt < 0 else -20},50", "none", "#ffffff", 4, 'opacity="0.7"'))
    return "".join(out)


def swatter(d, pose):
    tilt = {"idle": 0, "swat1": -12, "swat2": 8, "swat3": 0, "icon": 0}[pose]
    head = [f'<rect x="-34" y="-44" width="68" height="70" rx="12" fill="{d.slab("#4aa3df")}" stroke="{OUTLINE}" stroke-width="3"/>']
    for r in range(5):
        for c in range(5):
            head.append(f'<rect x="{-26 + c * 11}" y="{-36 + r * 11}" width="7" height="7" rx="2" fill="#2d6f9e"/>')
    head.append('<rect x="-28" y="-40" width="30" height="8" rx="4" fill="#ffffff" opacity="0.4"/>')
    out = [f'<g transform="rotate({tilt} 0 60)">',
           f'<rect x="-4" y="24" width="8" height="100" rx="4" fill="{d.slab("#ffd24a", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>',
           "".join(head), "</g>"]
    if pose == "swat2":
        out.append(impact(30))
    return "".join(out)


def spray(d, pose):
    can = "#5fae4e"
    press = 4 if pose in ("fire1", "fire2") else 0
    shake = {"reload1": -12, "reload2": 12}.get(pose, 0)
    out = [f'<g transform="rotate({shake} 0 60)">',
           f'<rect x="-24" y="-20" width="48" height="110" rx="10" fill="{d.slab(can, False)}" stroke="{OUTLINE}" stroke-width="3"/>',
           '<rect x="-24" y="10" width="48" height="46" fill="#f4efe1" stroke="#3b2a20" stroke-width="2"/>',
           path("M -8,44 Q -12,24 6,16 Q 12,34 -8,44 Z", "#5fae4e", OUTLINE, 1.5),
           line(-8, 44, 2, 26, "#2f6b2a", 1.5),
           f'<rect x="-16" y="-34" width="32" height="16" rx="5" fill="{d.slab("#d9d9d9")}" stroke="{OUTLINE}" stroke-width="2.5"/>',
           f'<rect x="-7" y="{-46 + press}" width="14" height="14" rx="3" fill="#e64b3c" stroke="{OUTLINE}" stroke-width="2.5"/>',
           '<rect x="-18" y="-14" width="10" height="96" rx="5" fill="#ffffff" opacity="0.3"/>', "</g>"]
    if pose == "fire1":
        out.append(f'<ellipse cx="0" cy="-56" rx="12" ry="8" fill="#c9f2b8" opacity="0.8"/>')
    if pose == "fire2":
        out.append(f'<ellipse cx="0" cy="-60" rx="18" ry="10" fill="#c9f2b8" opacity="0.6"/>')
    return "".join(out)


def zapper(d, pose):
    glow = {"reload1": 0.25, "reload2": 0.6}.get(pose, 0)
    out = [f'<rect x="-6" y="40" width="12" height="92" rx="6" fill="{d.slab("#3b3f4a", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>',
           '<rect x="-8" y="96" width="16" height="10" rx="3" fill="#e64b3c" stroke="#3b2a20" stroke-width="2"/>',
           f'<ellipse cx="0" cy="-4" rx="42" ry="48" fill="#ffd24a" fill-opacity="{0.15 + glow}" stroke="{OUTLINE}" stroke-width="8"/>',
           '<ellipse cx="0" cy="-4" rx="42" ry="48" fill="none" stroke="#ffd24a" stroke-width="4"/>']
    for i in range(-3, 4):
        out.append(line(i * 11, -50 + abs(i) * 3, i * 11, 42 - abs(i) * 3, "#9aa3ad", 1.2))
    out.append(path("M -8,42 L 0,52 L 8,42", "none", OUTLINE, 3))
    if pose.startswith("fire"):
        k = int(pose[-1])
        for j in range(3):
            a = (j * 2.1 + k) % 6.28
            x0, y0 = math.cos(a) * 10, -4 + math.sin(a) * 12
            pts = [(x0, y0)]
            for step in range(1, 5):
                r = 12 * step
                pts.append((math.cos(a + (0.5 if step % 2 else -0.5)) * r * 1.1, -4 + math.sin(a + (0.5 if step % 2 else -0.5)) * r))
            out.append(f'<polyline points="{" ".join(f"{x:.1f},{y:.1f}" for x, y in pts)}" fill="none" stroke="#bfe9ff" stroke-width="4" stroke-linejoin="round"/>')
            out.append(f'<polyline points="{" ".join(f"{x:.1f},{y:.1f}" for x, y in pts)}" fill="none" stroke="#ffffff" stroke-width="1.5" stroke-linejoin="round"/>')
    if pose == "icon":
        # Small, the racket alone reads as a magnifying glass: a bolt over it
        # says what it does.
        bolt = [(6, -62), (-22, 2), (-2, 2), (-10, 52), (24, -14), (4, -14), (14, -62)]
        out.append(poly(bolt, "#ffd24a", OUTLINE, 5))
    return "".join(out)


def torch(d, pose):
    out = [f'<rect x="-20" y="20" width="40" height="96" rx="12" fill="{d.slab("#e64b3c", False)}" stroke="{OUTLINE}" stroke-width="3"/>',
           '<rect x="-14" y="26" width="8" height="84" rx="4" fill="#ffffff" opacity="0.3"/>',
           f'<rect x="-12" y="-6" width="24" height="28" rx="4" fill="{d.slab("#e0b050", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>',
           f'<rect x="-6" y="-34" width="12" height="30" rx="3" fill="{d.slab("#cfcfcf", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>',
           '<rect x="12" y="2" width="12" height="8" rx="3" fill="#3b3f4a" stroke="#3b2a20" stroke-width="2"/>']
    if pose.startswith("fire"):
        k = int(pose[-1])
        h = 34 + 8 * k
        out.append(path(f"M -9,-34 Q -14,{-34 - h * 0.5} 0,{-34 - h} Q 14,{-34 - h * 0.5} 9,-34 Z", "#ff9a2e", "#e0602a", 2))
        out.append(path(f"M -4,-34 Q -6,{-34 - h * 0.35} 0,{-34 - h * 0.7} Q 6,{-34 - h * 0.35} 4,-34 Z", "#bfe9ff", "none", 0))
    return "".join(out)


def puff(d, colour, r, blobs, seed, opacity=0.9):
    out = []
    for i in range(blobs):
        a = (seed * 1.7 + i * 2.4) % 6.28
        rr = r * (0.35 + 0.25 * ((i * 7 + seed) % 3) / 2)
        out.append(f'<circle cx="{math.cos(a) * r * 0.45:.1f}" cy="{math.sin(a) * r * 0.45:.1f}" r="{rr:.1f}" '
                   f'fill="{d.soft(colour[1:] + str(opacity), colour, opacity)}"/>')
    return "".join(out)


def flame(d, k):
    h = 26 + 4 * k
    return (path(f"M -14,10 Q -18,{-h * 0.3:.0f} 0,{-h} Q 18,{-h * 0.3:.0f} 14,10 Q 0,20 -14,10 Z", d.ball("#ff9a2e"), "#e0602a", 2)
            + path(f"M -7,8 Q -8,{-h * 0.2:.0f} 0,{-h * 0.6:.0f} Q 8,{-h * 0.2:.0f} 7,8 Z", "#ffe27a", "none", 0))


WEAPONS = [
    ("01-hand", hand, {"idle": ["idle"], "firing": ["raise", "slap", "idle"]}, 120, 160, (60, 14)),
    ("02-net", net, {"idle": ["idle"], "firing": ["swing1", "swing2", "swing3"]}, 120, 160, (60, 60)),
    ("03-swatter", swatter, {"idle": ["idle"], "firing": ["swat1", "swat2", "swat3"]}, 120, 160, (60, 60)),
    ("04-spray", spray, {"idle": ["idle"], "firing": ["fire1", "fire2"], "reloading": ["reload1", "reload2"]}, 120, 160, (60, 70)),
    ("05-zapper", zapper, {"idle": ["idle"], "firing": ["fire1", "fire2", "fire3"], "reloading": ["reload1", "reload2"]}, 120, 160, (60, 60)),
    ("06-flamethrower", torch, {"idle": ["idle"], "firing": ["fire1", "fire2", "fire3"]}, 120, 160, (60, 90)),
]


def draw_weapons():
    for folder, fn, seqs, w, h, (ox, oy) in WEAPONS:
        for seq, poses in seqs.items():
            for i, pose in enumerate(poses):
                d = Defs()
                body = fn(d, pose)
                svg(f"weapons/{folder}/animation/{seq}{i + 1}", w, h, f'<g transform="translate({ox},{oy})">{body}</g>', d.text())
        d = Defs()
        body = fn(d, "icon")
        svg(f"weapons/{folder}/icon", 44, 44,
            f'<circle cx="22" cy="22" r="21" fill="#f4efe1" fill-opacity="0.85" stroke="#ffd24a" stroke-width="2"/>'
            f'<g transform="translate(22,22) rotate(35) scale(0.25) translate({-60 + ox},{-80 + oy})">{body}</g>', d.text())
    for k in range(3):
        d = Defs()
        svg(f"weapons/04-spray/animation/mist{k + 1}", 64, 64, f'<g transform="translate(32,32)">{puff(d, "#8fd86a", 28, 5, k, 0.95)}</g>', d.text())
    for k in range(3):
        d = Defs()
        svg(f"weapons/06-flamethrower/animation/flame{k + 1}", 48, 64, f'<g transform="translate(24,44)">{flame(d, k)}</g>', d.text())
    for k in range(2):
        d = Defs()
        bolt = [(0, -26), (8, -8), (-6, -2), (6, 14), (-4, 8), (0, 26)]
        pts = " ".join(f"{x * (1 if k == 0 else -1) + 20:.0f},{y + 28:.0f}" for x, y in bolt)
        svg(f"weapons/05-zapper/animation/spark{k + 1}", 40, 56,
            f'<polyline points="{pts}" fill="none" stroke="#8fd8ff" stroke-width="7" stroke-linejoin="round" opacity="0.7"/>'
            f'<polyline points="{pts}" fill="none" stroke="#ffffff" stroke-width="3" stroke-linejoin="round"/>', d.text())
    d = Defs()
    svg("weapons/06-flamethrower/animation/smoke", 64, 64, f'<g transform="translate(32,32)">{puff(d, "#ffffff", 30, 6, 3, 0.85)}</g>', d.text())


# ---------------------------------------------------------------- power-ups

def powerup_pictures():
    items = {}
    d = Defs()
    heart = path("M 24,42 C 4,28 2,14 12,8 C 18,4 24,10 24,14 C 24,10 30,4 36,8 C 46,14 44,28 24,42 Z", d.ball("#e64b3c"), OUTLINE, 2.5)
    items["health"] = (d, heart + shine(24, 20, 16, 14, 0.5))
    d = Defs()
    items["honey"] = (d, f'<rect x="10" y="14" width="28" height="28" rx="9" fill="{d.ball("#f2a93b")}" stroke="{OUTLINE}" stroke-width="2.5"/>'
                         f'<rect x="9" y="8" width="30" height="9" rx="3" fill="{d.slab("#c8894f")}" stroke="{OUTLINE}" stroke-width="2.5"/>'
                         f'<rect x="15" y="24" width="18" height="10" rx="2" fill="#f4efe1" stroke="#3b2a20" stroke-width="1.5"/>'
                         + shine(24, 30, 12, 12, 0.5))
    for name, fn, scale, dy in (("spray-can", spray, 0.26, 26), ("zapper", zapper, 0.26, 28), ("torch", torch, 0.27, 16),
                                ("swatter", swatter, 0.26, 30)):
        d = Defs()
        items[name] = (d, f'<circle cx="24" cy="24" r="22" fill="#ffffff" fill-opacity="0.75" stroke="#ffd24a" stroke-width="3"/>'
                          f'<g transform="translate(24,{dy}) scale({scale}) rotate(30)">{fn(d, "idle")}</g>')
    d = Defs()
    items["battery"] = (d, f'<rect x="14" y="10" width="20" height="32" rx="4" fill="{d.slab("#3b3f4a", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>'
                           f'<rect x="19" y="5" width="10" height="6" rx="2" fill="#cfcfcf" stroke="{OUTLINE}" stroke-width="2"/>'
                           + poly([(26, 14), (18, 28), (24, 28), (21, 38), (30, 23), (24, 23)], "#ffd24a", OUTLINE, 1.5))
    d = Defs()
    items["gas"] = (d, f'<rect x="13" y="12" width="22" height="30" rx="8" fill="{d.slab("#4aa3df", False)}" stroke="{OUTLINE}" stroke-width="2.5"/>'
                       f'<rect x="19" y="5" width="10" height="8" rx="2" fill="#cfcfcf" stroke="{OUTLINE}" stroke-width="2"/>'
                       + path("M 24,36 Q 16,30 22,20 Q 24,26 27,24 Q 32,30 24,36 Z", "#ff9a2e", OUTLINE, 1.5))
    for name, (d, body) in items.items():
        svg(f"powerups/{name}", 48, 48, body, d.text())


# ---------------------------------------------------------------- interface

def draw_interface():
    d = Defs()
    svg("interface/health", 28, 28, f'<g transform="translate(-3,-4) scale(0.7)">{path("M 24,42 C 4,28 2,14 12,8 C 18,4 24,10 24,14 C 24,10 30,4 36,8 C 46,14 44,28 24,42 Z", d.ball("#e64b3c"), OUTLINE, 3)}</g>', d.text())
    d = Defs()
    star = [(14 + math.cos(math.radians(-90 + i * 36)) * (12 if i % 2 == 0 else 5.5),
             14 + math.sin(math.radians(-90 + i * 36)) * (12 if i % 2 == 0 else 5.5)) for i in range(10)]
    svg("interface/points", 28, 28, poly(star, d.ball("#ffd24a"), OUTLINE, 2), d.text())
    d = Defs()
    jar = (f'<rect x="5" y="7" width="18" height="19" rx="5" fill="#dff3ff" fill-opacity="0.8" stroke="{OUTLINE}" stroke-width="2"/>'
           f'<rect x="4" y="3" width="20" height="5" rx="2" fill="{d.slab("#c8894f")}" stroke="{OUTLINE}" stroke-width="1.5"/>'
           f'<g transform="translate(14,17) scale(0.11)">{KINDS["ladybird"](d, 40, "crawl", 0)}</g>')
    svg("interface/bug", 28, 28, jar, d.text())

    def bar(name, w, h, pattern=""):
        d = Defs()
        svg(f"interface/{name}", w, h,
            f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="{(h - 2) / 2}" fill="{d.slab("#ffffff")}" stroke="#9a9a9a" stroke-width="1"/>'
            f'<rect x="{h / 2}" y="2.5" width="{w - h}" height="{h / 4}" rx="{h / 8}" fill="#ffffff"/>' + pattern, d.text())

    bar("health-bar", 130, 14)
    bar("ammo-bar", 120, 14)
    bar("boss-bar", 276, 12)
    inf = "".join(f'<path d="M {18 + i * 28},7 c 4,-6 8,-6 8,0 c 0,6 4,6 8,0 c -4,-6 -8,-6 -8,0 c 0,6 -4,6 -8,0 z" fill="none" stroke="#7a7a7a" stroke-width="1.5"/>'
                  for i in range(4))
    bar("unlimited-ammo", 120, 14, inf)
    d = Defs()
    svg("interface/hud-strip", 800, 46,
        f'<rect x="-10" y="-10" width="820" height="54" rx="14" fill="#1d2a1f" fill-opacity="0.62"/>'
        f'<rect x="-10" y="40" width="820" height="2" fill="#ffffff" fill-opacity="0.18"/>', d.text())
    d = Defs()
    # Dims the play behind the pause and round-up panels.
    svg("interface/veil", 800, 600, '<rect width="800" height="600" fill="#0d140e" fill-opacity="0.5"/>', d.text())
    d = Defs()
    svg("interface/boss-panel", 316, 46,
        f'<rect x="1.5" y="1.5" width="313" height="43" rx="12" fill="#2a1d14" fill-opacity="0.72" stroke="#ffd24a" stroke-width="2"/>', d.text())
    d = Defs()
    svg("interface/loading-bar", 400, 18,
        f'<rect x="1" y="1" width="398" height="16" rx="8" fill="{d.slab("#7cc36a")}" stroke="{OUTLINE}" stroke-width="2"/>'
        f'<rect x="8" y="3" width="384" height="4" rx="2" fill="#ffffff" opacity="0.45"/>', d.text())
    d = Defs()
    svg("interface/loading-frame", 412, 30,
        f'<rect x="1.5" y="1.5" width="409" height="27" rx="13" fill="#1d2a1f" fill-opacity="0.6" stroke="#f4efe1" stroke-width="3"/>', d.text())


def logo(d, w, h, size):
    letters = "VELTANE"
    out = [f'<text x="{w / 2 + 4}" y="{h * 0.7 + 5}" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
           f'font-size="{size}" fill="#1d2a1f" opacity="0.45">{letters}</text>',
           f'<text x="{w / 2}" y="{h * 0.7}" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
           f'font-size="{size}" fill="{d.slab("#ffd24a")}" stroke="{OUTLINE}" stroke-width="5" paint-order="stroke">{letters}</text>']
    return "".join(out)


def panel(d, w, h, title, headings, extra="", bar=50):
    out = [f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="22" fill="#1d2a1f" fill-opacity="0.86" stroke="#f4efe1" stroke-width="4"/>',
           f'<rect x="14" y="12" width="{w - 28}" height="{bar}" rx="14" fill="{d.slab("#5fae4e")}" stroke="{OUTLINE}" stroke-width="2"/>',
           f'<text x="{w / 2}" y="{12 + bar * 0.5 + bar * 0.2:.0f}" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="{bar * 0.56:.0f}" '
           f'fill="#ffffff" stroke="{OUTLINE}" stroke-width="3" paint-order="stroke">{title}</text>']
    for x, y, text, anchor in headings:
        out.append(f'<text x="{x}" y="{y}" text-anchor="{anchor}" font-family="DejaVu Sans" font-weight="bold" font-size="14" fill="#ffd24a">{text}</text>')
    return "".join(out) + extra


def draw_screens():
    # Round-up panel: drawn at (120, 80); the tally's rows start at y 176,
    # each kind's picture and name from x 140 to about 260, its numbers at
    # x 331, 444 and 585; totals at x 429.
    d = Defs()
    px, py = 120, 80
    heads = [(140 - px, 150 - py, "BUG", "start"), (331 - px, 150 - py, "SWATTED", "middle"),
             (444 - px, 150 - py, "CAUGHT", "middle"), (585 - px, 150 - py, "POINTS", "end")]
    totals = [(419 - px, 414 - py, "Swatted", "end"), (419 - px, 432 - py, "Caught", "end"),
              (419 - px, 450 - py, "Boss", "end"), (419 - px, 468 - py, "Score", "end")]
    extra = (f'<rect x="{136 - px}" y="{158 - py}" width="{464}" height="2" fill="#f4efe1" opacity="0.4"/>'
             f'<rect x="{136 - px}" y="{396 - py}" width="{464}" height="2" fill="#f4efe1" opacity="0.4"/>')
    svg("interface/roundup-panel", 560, 476, panel(d, 560, 476, "Round-up", heads + totals, extra, 40), d.text())
    # High-score panel: drawn at (120, 90); rows from baseline 196, 19 apart;
    # name at x 171, level centred on 373, kills ending at 525, points at 634.
    d = Defs()
    px, py = 120, 90
    heads = [(171 - px, 172 - py, "NAME", "start"), (373 - px, 172 - py, "LEVEL", "middle"),
             (525 - px, 172 - py, "SWATTED", "end"), (634 - px, 172 - py, "POINTS", "end")]
    extra = "".join(f'<rect x="{160 - px}" y="{182 + 19 * i - py}" width="{490}" height="19" fill="#ffffff" opacity="0.06"/>'
                    for i in range(0, 10, 2))
    svg("interface/scores-panel", 560, 320, panel(d, 560, 320, "Best Bug Busters", heads, extra), d.text())
    d = Defs()
    svg("interface/pause-panel", 320, 300, panel(d, 320, 300, "Paused", []), d.text())
    d = Defs()
    help_lines = ["Swat, spray, zap and net the bugs", "before they bite your arm.",
                  "Click to use the tool in your hand.", "1 to 9 or TAB change tools.",
                  "Press ESC to pause the game.", "Catch power-ups as they fall!"]
    text = "".join(f'<text x="280" y="{110 + i * 30}" text-anchor="middle" font-family="DejaVu Sans" font-size="17" fill="#f4efe1">{t}</text>'
                   for i, t in enumerate(help_lines))
    svg("interface/help-panel", 560, 330, panel(d, 560, 330, "How to Play", [], text), d.text())
    d = Defs()
    svg("interface/logo", 520, 150, logo(d, 520, 150, 104), d.text())
    d = Defs()
    svg("interface/tagline", 420, 30,
        '<text x="210" y="22" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="18" fill="#ffffff" '
        f'stroke="{OUTLINE}" stroke-width="3" paint-order="stroke">a garden full of bugs, and one brave arm</text>', d.text())


def draw_misc():
    d = Defs()
    buttons = {"button": ("#5fae4e", 0), "button-hover": ("#7cc36a", 0), "button-down": ("#3f8a3a", 2)}
    for name, (colour, push) in buttons.items():
        d = Defs()
        svg(f"miscellaneous/{name}", 220, 54,
            f'<rect x="4" y="{8}" width="212" height="42" rx="21" fill="#1d2a1f" opacity="0.35"/>'
            f'<rect x="3" y="{3 + push}" width="212" height="44" rx="22" fill="{d.slab(colour)}" stroke="{OUTLINE}" stroke-width="3"/>'
            + ("" if push else f'<rect x="20" y="8" width="176" height="10" rx="5" fill="#ffffff" opacity="0.35"/>'), d.text())
    # Pointer: its tip at (46, 30); the game turns it by -1 radian about
    # the tip, so it is drawn pointing up and to the right.
    d = Defs()
    a = -1.0
    tip = (46, 30)

    def rot(x, y):
        return (tip[0] + x * math.cos(a) - y * math.sin(a), tip[1] + x * math.sin(a) + y * math.cos(a))

    arrow = [(0, 0), (-30, -12), (-22, -4), (-40, 8), (-34, 14), (-18, 3), (-14, 12)]
    # The arrow is described pointing along +x and turned to point up-right.
    pts = [rot(x, y) for x, y in [(0, 0), (-34, -14), (-24, -4), (-42, 6), (-36, 14), (-18, 4), (-12, 14)]]
    del arrow
    svg("miscellaneous/pointer", 72, 72, poly(pts, d.slab("#ffd24a"), OUTLINE, 3) +
        f'<circle cx="{tip[0]}" cy="{tip[1]}" r="1.5" fill="{OUTLINE}"/>', d.text())
    # The arm: a friendly forearm in a striped sleeve reaching in from the
    # right; its top edge is where crawling bugs walk (y 470 on screen).
    d = Defs()
    skin = "#f2c29b"
    arm = [path("M 520,34 L 150,30 Q 118,30 100,40 L 100,118 Q 120,124 150,124 L 520,126 Z", d.slab(skin), OUTLINE, 3),
           '<rect x="150" y="38" width="240" height="10" rx="5" fill="#ffffff" opacity="0.3"/>']
    for i in range(8):
        x = 170 + i * 30
        arm.append(f'<circle cx="{x}" cy="{64 + (i * 17) % 40}" r="1.6" fill="{shade(skin, -0.3)}"/>')
    # The hand resting palm down, fingers towards the left.
    for i, (y, length) in enumerate(((60, 62), (78, 70), (96, 66), (112, 54))):
        arm.append(f'<rect x="{104 - length}" y="{y - 8}" width="{length + 20}" height="17" rx="8.5" fill="{d.slab(skin)}" stroke="{OUTLINE}" stroke-width="2.5"/>')
        arm.append(f'<path d="M {110 - length},{y - 3} q 3,-3 8,-3" fill="none" stroke="#ffffff" stroke-opacity="0.5" stroke-width="2"/>')
    arm.append(path("M 96,44 Q 120,34 150,42 L 152,120 Q 118,128 92,118 Q 80,80 96,44 Z", d.slab(skin), OUTLINE, 3))
    arm.append(path("M 118,46 Q 84,30 60,36 Q 48,40 54,48 Q 76,52 104,60", d.slab(skin), OUTLINE, 2.5))
    arm.append(f'<rect x="400" y="20" width="130" height="114" rx="14" fill="{d.slab("#4aa3df")}" stroke="{OUTLINE}" stroke-width="3"/>')
    for i in range(4):
        arm.append(f'<rect x="{412 + i * 30}" y="20" width="12" height="114" fill="#ffffff" opacity="0.35"/>')
    svg("miscellaneous/arm", 520, 140, "".join(arm), d.text())
    # Effects in white, so the game's tints show through.
    d = Defs()
    blob = []
    for i in range(9):
        ang = i * 0.7
        r = 12 + (i * 5) % 9
        # Every blob stays clear of the picture's edges: one reaching past
        # them would be cut straight.
        blob.append(f'<circle cx="{48 + math.cos(ang) * (16 + i % 3 * 6):.1f}" cy="{48 + math.sin(ang) * (16 + i % 3 * 6):.1f}" r="{r}" fill="#ffffff"/>')
    blob.append('<circle cx="48" cy="48" r="26" fill="#ffffff"/>')
    for i in range(6):
        ang = i * 1.05 + 0.3
        blob.append(f'<circle cx="{48 + math.cos(ang) * 42:.1f}" cy="{48 + math.sin(ang) * 42:.1f}" r="3.5" fill="#ffffff"/>')
    svg("miscellaneous/splat", 96, 96, f'<g opacity="0.95">{"".join(blob)}</g>', d.text())
    d = Defs()
    svg("miscellaneous/smear", 64, 24,
        '<path d="M 4,12 Q 10,2 32,4 Q 56,2 60,12 Q 56,22 32,20 Q 10,22 4,12 Z" fill="#ffffff" opacity="0.9"/>', d.text())
    # The bite's mark: the game draws it untinted (white), so it carries its
    # own red.
    d = Defs()
    svg("miscellaneous/blood", 40, 40,
        path("M 20,4 Q 30,18 30,26 A 10,10 0 0 1 10,26 Q 10,18 20,4 Z", d.ball("#d63a2f"), "#8a1f18", 1.5)
        + '<ellipse cx="16" cy="22" rx="2.5" ry="4" fill="#ffffff" opacity="0.6"/>'
        + f'<circle cx="33" cy="12" r="3" fill="{d.ball("#d63a2f")}"/><circle cx="8" cy="14" r="2.4" fill="{d.ball("#d63a2f")}"/>', d.text())
    d = Defs()
    svg("miscellaneous/dust", 48, 48, f'<circle cx="24" cy="24" r="23" fill="{d.soft("dust", "#ffffff", 0.9)}"/>', d.text())


# ---------------------------------------------------------------- backdrops

def clouds(d, items):
    out = []
    for x, y, k in items:
        out.append(f'<g transform="translate({x},{y}) scale({k})" fill="#ffffff" opacity="0.9">'
                   '<circle cx="0" cy="0" r="22"/><circle cx="26" cy="-10" r="28"/><circle cx="56" cy="0" r="22"/>'
                   '<rect x="0" y="0" width="56" height="22"/></g>')
    return "".join(out)


def flowers(items):
    out = []
    for x, y, colour in items:
        out.append(line(x, y, x, y + 40, "#2f6b2a", 3))
        for i in range(5):
            a = i * 72
            out.append(f'<ellipse cx="{x}" cy="{y - 8}" rx="5" ry="9" fill="{colour}" transform="rotate({a} {x} {y})"/>')
        out.append(f'<circle cx="{x}" cy="{y}" r="4.5" fill="#ffd24a"/>')
    return "".join(out)


def grass_tufts(y0, y1, colour, count, seed):
    out = []
    for i in range(count):
        x = (i * 97 + seed * 31) % 800
        y = y0 + (i * 53 + seed * 17) % max(1, (y1 - y0))
        out.append(f'<path d="M {x},{y} l -4,-12 M {x},{y} l 1,-15 M {x},{y} l 6,-11" stroke="{colour}" stroke-width="2" stroke-linecap="round"/>')
    return "".join(out)


def backdrop_garden(d):
    return (f'<rect width="800" height="600" fill="{d.slab("#9fd6f5")}"/>' + clouds(d, [(90, 80, 1.0), (520, 60, 1.3), (680, 140, 0.8)])
            + '<path d="M 0,300 Q 200,240 420,290 Q 620,330 800,270 L 800,600 L 0,600 Z" fill="#8fcf6a"/>'
            + '<path d="M 0,360 Q 260,320 520,370 Q 680,400 800,360 L 800,600 L 0,600 Z" fill="#6fb552"/>'
            + f'<rect x="0" y="210" width="800" height="18" fill="#c8894f" opacity="0.0"/>'
            + "".join(f'<rect x="{x}" y="190" width="26" height="130" rx="4" fill="{d.slab("#e8d3ad")}" stroke="#b09060" stroke-width="2"/>'
                      f'<polygon points="{x},190 {x + 13},176 {x + 26},190" fill="#e8d3ad" stroke="#b09060" stroke-width="2"/>'
                      for x in range(10, 800, 40))
            + '<rect x="0" y="220" width="800" height="10" fill="#d8c096"/><rect x="0" y="280" width="800" height="10" fill="#d8c096"/>'
            + '<path d="M 0,330 Q 300,300 520,350 Q 690,385 800,340 L 800,600 L 0,600 Z" fill="#7cc36a"/>'
            + grass_tufts(360, 600, "#4e9a3f", 60, 1)
            + flowers([(60, 330, "#ffffff"), (110, 350, "#e64b3c"), (170, 338, "#9b6fd1"), (640, 360, "#ffffff"), (700, 345, "#ffd24a")])
            + "".join(f'<g transform="translate({x},318)">' + "".join(
                f'<circle cx="{dx}" cy="{dy}" r="{r}" fill="{d.ball("#5fae4e")}"/>' for dx, dy, r in
                ((-30, 0, 24), (0, -14, 30), (32, -2, 26), (8, 8, 24))) + '</g>' for x in (250, 470, 730))
            + flowers([(230, 318, "#ffffff"), (500, 322, "#e64b3c")])
            + "".join(f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{rx * 0.45:.0f}" fill="{d.ball("#cbbd9f")}" stroke="#9a8a6a" stroke-width="2"/>'
                      for x, y, rx in ((60, 560, 34), (140, 520, 30), (215, 488, 26), (280, 462, 22)))
            + f'<g transform="translate(380,372)"><path d="M 0,20 L 60,20 L 54,70 L 6,70 Z" fill="{d.slab("#4aa3df")}" stroke="{OUTLINE}" stroke-width="3"/>'
              f'<path d="M 60,30 L 100,0 L 106,6 L 62,44" fill="{d.slab("#4aa3df")}" stroke="{OUTLINE}" stroke-width="3"/>'
              f'<path d="M 10,20 Q 30,-16 50,20" fill="none" stroke="{OUTLINE}" stroke-width="4"/></g>')


def backdrop_kitchen(d):
    tiles = "".join(f'<rect x="{x}" y="{y}" width="58" height="58" rx="4" fill="{"#f4efe1" if (x // 60 + y // 60) % 2 else "#e6f1f3"}" stroke="#d6cdb5" stroke-width="2"/>'
                    for x in range(0, 800, 60) for y in range(0, 330, 60))
    return (f'<rect width="800" height="600" fill="#efe6d2"/>' + tiles
            + f'<rect x="470" y="40" width="260" height="200" rx="8" fill="{d.slab("#bfe6ff")}" stroke="#8a5a32" stroke-width="10"/>'
            + '<rect x="596" y="40" width="8" height="200" fill="#8a5a32"/><rect x="470" y="136" width="260" height="8" fill="#8a5a32"/>'
            + clouds(d, [(500, 90, 0.6), (640, 170, 0.5)])
            + '<path d="M 470,40 L 520,40 L 500,240 L 470,240 Z" fill="#e64b3c" opacity="0.85"/><path d="M 730,40 L 680,40 L 700,240 L 730,240 Z" fill="#e64b3c" opacity="0.85"/>'
            + f'<rect x="0" y="330" width="800" height="40" fill="{d.slab("#c8894f")}"/>'
            + f'<rect x="0" y="370" width="800" height="230" fill="{d.slab("#a8713f")}"/>'
            + "".join(f'<rect x="{x}" y="392" width="180" height="190" rx="8" fill="none" stroke="#8a5a32" stroke-width="4"/>'
                      f'<circle cx="{x + 160}" cy="486" r="6" fill="#e0b050"/>' for x in (20, 220, 420, 620))
            + f'<g transform="translate(90,268)"><rect x="0" y="0" width="70" height="64" rx="10" fill="{d.slab("#4aa3df")}" stroke="{OUTLINE}" stroke-width="3"/>'
              f'<rect x="70" y="14" width="18" height="30" rx="9" fill="none" stroke="{OUTLINE}" stroke-width="6"/></g>'
            + f'<g transform="translate(240,250)"><path d="M 0,80 Q -6,30 30,20 Q 66,30 60,80 Z" fill="{d.ball("#e64b3c")}" stroke="{OUTLINE}" stroke-width="3"/>'
              f'<path d="M 30,20 q 4,-12 14,-14" fill="none" stroke="#2f6b2a" stroke-width="4"/></g>'
            + f'<g transform="translate(330,282)"><ellipse cx="30" cy="34" rx="34" ry="18" fill="{d.ball("#ffd24a")}" stroke="{OUTLINE}" stroke-width="3"/></g>')


def backdrop_picnic(d):
    checks = "".join(f'<rect x="{x}" y="{y}" width="50" height="50" fill="#e64b3c" opacity="0.35"/>'
                     for x in range(0, 800, 100) for y in range(300, 600, 100)) + \
             "".join(f'<rect x="{x}" y="{y}" width="50" height="50" fill="#e64b3c" opacity="0.35"/>'
                     for x in range(50, 800, 100) for y in range(350, 600, 100))
    return (f'<rect width="800" height="600" fill="{d.slab("#a7dcf7")}"/>' + clouds(d, [(140, 60, 1.1), (600, 90, 0.9)])
            + '<path d="M 0,230 Q 240,190 500,240 Q 680,270 800,230 L 800,600 L 0,600 Z" fill="#86c766"/>'
            + "".join(f'<g transform="translate({x},{y})"><rect x="-8" y="0" width="16" height="70" fill="#8a5a32"/>'
                      f'<circle cx="0" cy="-14" r="{r}" fill="{d.ball("#4e9a3f")}"/></g>'
                      for x, y, r in ((90, 160, 60), (700, 150, 70), (560, 190, 40)))
            + '<rect x="0" y="300" width="800" height="300" fill="#f4efe1"/>' + checks
            + f'<g transform="translate(120,330)"><ellipse cx="60" cy="40" rx="80" ry="24" fill="#ffffff" stroke="{OUTLINE}" stroke-width="3"/>'
              f'<path d="M 10,34 Q 60,0 110,34 Z" fill="{d.ball("#f2a93b")}" stroke="{OUTLINE}" stroke-width="3"/></g>'
            + f'<g transform="translate(480,310)"><rect x="0" y="0" width="120" height="80" rx="10" fill="{d.slab("#c8894f")}" stroke="{OUTLINE}" stroke-width="3"/>'
              f'<path d="M 10,0 Q 60,-60 110,0" fill="none" stroke="{OUTLINE}" stroke-width="6"/></g>')


def backdrop_patch(d):
    rows = "".join(f'<path d="M 0,{y} Q 400,{y - 14} 800,{y}" stroke="#6d4c2f" stroke-width="14" fill="none" opacity="0.5"/>'
                   for y in range(330, 600, 46))
    plants = "".join(f'<g transform="translate({x},{y})"><path d="M 0,0 q -14,-26 -4,-40 q 10,16 4,40 z" fill="#5fae4e" stroke="#2f6b2a" stroke-width="2"/>'
                     f'<path d="M 0,0 q 16,-22 22,-30 q 0,20 -22,30 z" fill="#7cc36a" stroke="#2f6b2a" stroke-width="2"/>'
                     f'<ellipse cx="0" cy="4" rx="9" ry="6" fill="#f28c28" opacity="{0.9 if (x // 70) % 2 else 0}"/></g>'
                     for y in range(324, 600, 46) for x in range(30 + (y // 46 % 2) * 35, 800, 70))
    return (f'<rect width="800" height="600" fill="{d.slab("#f7d9a8")}"/>'
            + '<circle cx="640" cy="110" r="60" fill="#ffe27a" opacity="0.9"/>'
            + '<path d="M 0,250 Q 200,200 400,240 Q 600,280 800,220 L 800,600 L 0,600 Z" fill="#9bc96a"/>'
            + '<rect x="0" y="300" width="800" height="300" fill="#a8713f"/>' + rows + plants)


def backdrop_sill(d):
    return (f'<rect width="800" height="600" fill="#e8dcc4"/>'
            + f'<rect x="60" y="30" width="680" height="330" rx="6" fill="{d.slab("#3b4f7a")}" stroke="#f4efe1" stroke-width="18"/>'
            + '<path d="M 560,76 A 44,44 0 1 0 560,164 A 34,44 0 1 1 560,76 Z" fill="#fff6d0"/>'
            + "".join(f'<circle cx="{x}" cy="{y}" r="2" fill="#ffffff"/>' for x, y in ((140, 80), (220, 150), (330, 70), (420, 190), (680, 230), (250, 260), (470, 100)))
            + '<rect x="392" y="30" width="16" height="330" fill="#f4efe1"/>'
            + '<path d="M 0,360 L 800,360 L 800,400 L 0,400 Z" fill="#f4efe1" stroke="#cbbd9f" stroke-width="3"/>'
            + f'<rect x="0" y="400" width="800" height="200" fill="{d.slab("#c9a27a")}"/>'
            + "".join(f'<g transform="translate({x},300)"><path d="M -30,60 L 30,60 L 22,10 L -22,10 Z" fill="{d.slab("#d9713b")}" stroke="{OUTLINE}" stroke-width="3"/>'
                      f'<path d="M 0,10 q -30,-40 -10,-70 M 0,10 q 20,-50 30,-60 M 0,10 q 0,-50 4,-80" stroke="#4e9a3f" stroke-width="6" fill="none" stroke-linecap="round"/></g>'
                      for x in (150, 300, 650)))


def backdrop_porch(d):
    planks = "".join(f'<rect x="0" y="{y}" width="800" height="36" fill="{"#8a5a32" if (y // 36) % 2 else "#946440"}"/>'
                     for y in range(380, 600, 36))
    return (f'<rect width="800" height="600" fill="{d.slab("#2b2f5a")}"/>'
            + "".join(f'<circle cx="{x}" cy="{y}" r="{1 + (x % 3) * 0.6}" fill="#ffffff" opacity="0.8"/>' for x, y in
                      ((60, 40), (170, 90), (260, 30), (380, 120), (480, 60), (590, 30), (720, 100), (770, 200), (40, 220), (320, 210)))
            + '<circle cx="120" cy="110" r="40" fill="#fff6d0"/>'
            + '<path d="M 0,300 Q 180,250 380,300 Q 600,350 800,280 L 800,380 L 0,380 Z" fill="#263a2a"/>'
            + planks
            + f'<g transform="translate(560,60)"><line x1="40" y1="0" x2="40" y2="70" stroke="#3b2a20" stroke-width="3"/>'
              f'<circle cx="40" cy="110" r="90" fill="{d.soft("lamp", "#ffe27a", 0.45)}"/>'
              f'<path d="M 20,70 L 60,70 L 68,110 L 12,110 Z" fill="{d.slab("#ffd24a")}" stroke="{OUTLINE}" stroke-width="3"/></g>'
            + "".join(f'<rect x="{x}" y="320" width="14" height="60" fill="#c8894f" stroke="#6d4c2f" stroke-width="2"/>' for x in range(0, 800, 50))
            + '<rect x="0" y="312" width="800" height="12" fill="#c8894f" stroke="#6d4c2f" stroke-width="2"/>')


def backdrop_menu(d):
    return (backdrop_garden(d)
            + f'<rect width="800" height="600" fill="#1d2a1f" opacity="0.25"/>')


def draw_backdrops():
    for name, fn in (("garden", backdrop_garden), ("kitchen", backdrop_kitchen), ("picnic", backdrop_picnic),
                     ("vegetable-patch", backdrop_patch), ("windowsill", backdrop_sill), ("porch", backdrop_porch),
                     ("menu", backdrop_menu)):
        d = Defs()
        body = fn(d)
        svg(f"backdrops/{name}", 800, 600, body, d.text())


def main():
    draw_bugs()
    draw_bosses()
    draw_weapons()
    powerup_pictures()
    draw_interface()
    draw_screens()
    draw_misc()
    draw_backdrops()
    with open(os.path.join(HERE, "pictures.cmake"), "w") as f:
        f.write("# Written by draw.py: every picture the build renders, relative to content/pictures.\n")
        f.write("set(VELTANE_PICTURES\n")
        for p in sorted(written):
            f.write(f"  {p}\n")
        f.write(")\n")
    print(f"{len(written)} pictures")


if __name__ == "__main__":
    main()
