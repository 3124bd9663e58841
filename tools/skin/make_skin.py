#!/usr/bin/env python3
"""Draws the skin artwork of every window as SVG files.

    python3 tools/skin/make_skin.py [output folder]

The default output folder is resources/skin/svg in this checkout. The files are committed; run
the script again after changing it. Only the standard library is used.

The drawings stay inside what Qt's SVG renderer supports (SVG Tiny 1.2): no filters, masks or
clip paths. Shadows are therefore layered translucent shapes, and every panel that follows a
window's outline is a polygon computed here from the same ellipses and rectangles that shape the
window.
"""

import math
import sys
from pathlib import Path
from xml.sax.saxutils import escape

# --------------------------------------------------------------------------------------------
# Palette: deep teal chrome, light panes, warm amber and coral accents.

RIM = "#072533"
CHROME_TOP = "#1A5C73"
CHROME_MID = "#124457"
CHROME_BOTTOM = "#0D3444"
SIDEBAR_TOP = "#0C3546"
SIDEBAR_BOTTOM = "#0F3F52"
PANE_TOP = "#FFFFFF"
PANE_BOTTOM = "#EEF3F6"
PANE_EDGE = "#9DB6C1"
STRIP_TOP = "#E3EEF2"
STRIP_BOTTOM = "#D0E1E8"
INK = "#16495C"
ON_DARK = "#FFFFFF"
ON_DARK_SOFT = "#9ED2DE"
AMBER = "#F4A73B"
AMBER_LIGHT = "#FFD27F"
CORAL = "#EE6A4A"

FONTS = {"tc": "Noto Sans CJK TC", "sc": "Noto Sans CJK SC"}

# Resting ("D") and hover ("U") looks of a button face: gradient top, gradient bottom, border,
# caption colour, and the tint behind an icon. Every hover look is lighter than its resting look.
LOOKS = {
    "teal": {
        "D": ("#248199", "#166079", "#0B4254", ON_DARK, "#FFFFFF", 0.16),
        "U": ("#4DB5CB", "#2F91A9", "#9BE1EE", ON_DARK, "#FFFFFF", 0.24),
    },
    "amber": {
        "D": ("#F8C05A", "#E39222", "#9E5A08", "#3B2300", "#3B2300", 0.14),
        "U": ("#FFE09E", "#F7B556", "#FFF0CC", "#3B2300", "#3B2300", 0.14),
    },
    "coral": {
        "D": ("#EF7060", "#C8423A", "#8A231E", ON_DARK, "#FFFFFF", 0.18),
        "U": ("#FF9C90", "#E56A5F", "#FFD0C9", ON_DARK, "#FFFFFF", 0.24),
    },
    "send": {
        "D": ("#FF9D5A", "#E9652A", "#A84216", ON_DARK, "#FFFFFF", 0.0),
        "U": ("#FFC08C", "#FF8C4C", "#FFE2CC", ON_DARK, "#FFFFFF", 0.0),
    },
    "muted": {
        "D": ("#BCC9D0", "#9FB0B9", "#7F939D", "#596C76", "#5D717B", 0.0),
        "U": ("#DAE3E8", "#C1CDD4", "#F0F5F7", "#546874", "#586C77", 0.0),
    },
    "light": {
        "D": ("#E4ECF0", "#C9D8DF", "#9FB6C1", "#284F5F", "#4F7888", 0.0),
        "U": ("#FFFFFF", "#F2F8FA", "#5DB3C7", "#176178", "#1E7A90", 0.0),
    },
}

# --------------------------------------------------------------------------------------------
# Icons, drawn on a 24 x 24 grid with round strokes. Each entry is a list of (kind, data):
# "s" a stroked path, "f" a filled path, "c" a stroked circle (cx, cy, r), "d" a filled circle.

ICONS = {
    "profile": [
        ("c", (9.5, 7.5, 3.6)),
        ("s", "M3 20.5a6.5 6.5 0 0 1 13 0"),
        ("s", "M15.2 19.6l5.6-5.6 2 2-5.6 5.6h-2v-2z"),
    ],
    "book": [
        ("s", "M6 3h11.5a1.5 1.5 0 0 1 1.5 1.5v15a1.5 1.5 0 0 1-1.5 1.5H6z"),
        ("s", "M4 7h3.5M4 12h3.5M4 17h3.5"),
        ("c", (12.8, 10, 2.4)),
        ("s", "M9.2 17.2c0.6-2.6 6.6-2.6 7.2 0"),
    ],
    "checklist": [
        ("s", "M3.5 6.5l2 2 3.5-3.5M3.5 13.5l2 2 3.5-3.5"),
        ("s", "M12 7h8.5M12 14h8.5M12 20h8.5"),
        ("d", (5.5, 20, 1.4)),
    ],
    "import": [
        ("s", "M9 3.5h6.5l4.5 4.5v11.5a1.5 1.5 0 0 1-1.5 1.5H9a1.5 1.5 0 0 1-1.5-1.5v-2"),
        ("s", "M15.5 3.5V8h4.5"),
        ("s", "M2.5 12.5h10M9.5 9.5l3 3-3 3"),
    ],
    "card": [
        ("s", "M4 4.5h16a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2v-11a2 2 0 0 1 2-2z"),
        ("c", (8.2, 10, 2.2)),
        ("s", "M4.6 16.2c0.8-3 6.4-3 7.2 0"),
        ("s", "M14.5 9h4.5M14.5 12.5h4.5M14.5 16h2.8"),
    ],
    "calendar": [
        ("s", "M5 5h14a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2z"),
        ("s", "M3 9.5h18M8 3v4M16 3v4"),
        ("s", "M12 12.5v3h2.5"),
    ],
    "report": [
        ("s", "M8 4.5H6.5A1.5 1.5 0 0 0 5 6v14a1.5 1.5 0 0 0 1.5 1.5h11A1.5 1.5 0 0 0 19 20V6a1.5 1.5 0 0 0-1.5-1.5H16"),
        ("s", "M9 3h6v3H9z"),
        ("s", "M8.5 13.5l2.5 2.5 4.5-5"),
    ],
    "coin": [
        ("c", (12, 12, 8.5)),
        ("s", "M12 7.5v9M7.5 12h9"),
    ],
    "chest": [
        ("s", "M3 10h18v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 19z"),
        ("s", "M3 10c0-3.6 2.8-5.5 9-5.5s9 1.9 9 5.5"),
        ("s", "M10.2 10h3.6v4.2h-3.6z"),
    ],
    "search_coin": [
        ("c", (10.5, 10.5, 6.5)),
        ("s", "M15.3 15.3l5.5 5.5"),
        ("s", "M10.5 7.5v6M8.3 9.2c0-1 4.4-1 4.4 0.5s-4.4 1-4.4 2.6 4.4 1.4 4.4 0"),
    ],
    "refresh": [
        ("s", "M20 12a8 8 0 1 1-2.4-5.7"),
        ("s", "M20.2 3.6v4.4h-4.4"),
    ],
    "wrench": [
        ("s", "M14.8 6.2a4.2 4.2 0 0 0-5.5 5.5l-5.8 5.8a1.8 1.8 0 0 0 2.5 2.5l5.8-5.8a4.2 4.2 0 0 0 5.5-5.5l-2.6 2.6-2.3-0.5-0.5-2.3z"),
    ],
    "plane": [
        ("f", "M2.2 11.3L21.6 3.1 17.6 20.9 11.5 16.2 8.4 20.3 8.2 14.3z"),
    ],
    "globe": [
        ("c", (12, 12, 8.5)),
        ("s", "M3.5 12h17M12 3.5c-3.2 3.5-3.2 13.5 0 17M12 3.5c3.2 3.5 3.2 13.5 0 17"),
    ],
    "pencil": [
        ("s", "M4 20l1-4.5L15.5 5l3.5 3.5L8.5 19z"),
        ("s", "M13 7.5l3.5 3.5M4 20h16"),
    ],
    "group": [
        ("c", (9, 8.5, 3.2)),
        ("s", "M3 19.5a6 6 0 0 1 12 0"),
        ("c", (16.5, 9.5, 2.6)),
        ("s", "M16.5 14.2a5 5 0 0 1 5 5"),
    ],
    "find_person": [
        ("c", (9, 8, 3.4)),
        ("s", "M2.8 19.5a6.2 6.2 0 0 1 9.6-5.2"),
        ("c", (17, 16, 3)),
        ("s", "M19.2 18.2l2.6 2.6"),
    ],
    "cake": [
        ("s", "M4 12.5h16v7.5H4z"),
        ("s", "M4 15.5c2 1.6 4 1.6 6 0 2 1.6 4 1.6 6 0 2 1.6 3 1.2 4 0"),
        ("s", "M8 12.5v-3M12 12.5v-3M16 12.5v-3"),
        ("d", (8, 6.8, 1.2)),
        ("d", (12, 6.8, 1.2)),
        ("d", (16, 6.8, 1.2)),
    ],
    "textfile": [
        ("s", "M6 3h8.5L19 7.5V20a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"),
        ("s", "M8.5 11h7M8.5 14.5h7M8.5 18h4.5"),
    ],
    "sheet": [
        ("s", "M4.5 3.5h15a1 1 0 0 1 1 1v15a1 1 0 0 1-1 1h-15a1 1 0 0 1-1-1v-15a1 1 0 0 1 1-1z"),
        ("s", "M3.5 9h17M3.5 14.5h17M9.5 3.5v17"),
    ],
    "person": [
        ("c", (12, 8, 3.8)),
        ("s", "M4.5 20.5a7.5 7.5 0 0 1 15 0"),
    ],
    "members": [
        ("c", (12, 7.5, 3)),
        ("s", "M7 16a5 5 0 0 1 10 0"),
        ("c", (5, 10.5, 2.2)),
        ("c", (19, 10.5, 2.2)),
        ("s", "M1.5 19a4 4 0 0 1 5-3.6M22.5 19a4 4 0 0 0-5-3.6"),
    ],
    "loose": [
        ("c", (10, 8, 3.4)),
        ("s", "M3.5 19.5a6.5 6.5 0 0 1 10.3-5.3"),
        ("c", (18, 17, 4)),
        ("s", "M16.3 17h3.4"),
    ],
    "megaphone": [
        ("s", "M3.5 9.5h3l8-4.5v14l-8-4.5h-3z"),
        ("s", "M6.5 14.5l1.2 5h2.6l-1-4.2"),
        ("s", "M18 9.5c1.4 1.4 1.4 3.6 0 5"),
    ],
    "key": [
        ("c", (8, 12, 4)),
        ("s", "M12 12h9M18 12v3.5M21 12v2.5"),
    ],
    "logo_plane": [
        ("f", "M5.5 12.2L19 6.4 16.3 18.6 12 15.4 9.9 18.3 9.8 14.1z"),
    ],
}


def fmt(v):
    """A number as short SVG text."""
    if isinstance(v, str):
        return v
    t = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if t in ("-0", "") else t


class Svg:
    """One SVG document under construction."""

    def __init__(self, width, height, lang="tc"):
        self.width = width
        self.height = height
        self.font = FONTS[lang]
        self.defs = []
        self.items = []
        self._next_id = 0

    def _id(self, prefix):
        self._next_id += 1
        return f"{prefix}{self._next_id}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        """A linear gradient; stops are (offset, colour[, opacity]). Returns the fill text."""
        gid = self._id("g")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        parts = [f'<linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" '
                 f'y2="{fmt(y2)}"{units}>']
        for stop in stops:
            opacity = f' stop-opacity="{fmt(stop[2])}"' if len(stop) > 2 else ""
            parts.append(f'<stop offset="{fmt(stop[0])}" stop-color="{stop[1]}"{opacity}/>')
        parts.append("</linearGradient>")
        self.defs.append("".join(parts))
        return f"url(#{gid})"

    def radial(self, stops, cx, cy, r):
        """A radial gradient in user space; stops as for linear()."""
        gid = self._id("r")
        parts = [f'<radialGradient id="{gid}" cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" '
                 f'fx="{fmt(cx)}" fy="{fmt(cy)}" gradientUnits="userSpaceOnUse">']
        for stop in stops:
            opacity = f' stop-opacity="{fmt(stop[2])}"' if len(stop) > 2 else ""
            parts.append(f'<stop offset="{fmt(stop[0])}" stop-color="{stop[1]}"{opacity}/>')
        parts.append("</radialGradient>")
        self.defs.append("".join(parts))
        return f"url(#{gid})"

    def glow(self, cx, cy, rx, ry, colour, strength):
        """A soft elliptic glow that fades out before its edge."""
        gid = self._id("r")
        self.defs.append(f'<radialGradient id="{gid}" cx="0.5" cy="0.5" r="0.5">'
                         f'<stop offset="0" stop-color="{colour}" stop-opacity="{fmt(strength)}"/>'
                         f'<stop offset="1" stop-color="{colour}" stop-opacity="0"/>'
                         "</radialGradient>")
        self.add(f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(rx)}" ry="{fmt(ry)}" '
                 f'fill="url(#{gid})"/>')

    def add(self, text):
        self.items.append(text)

    def rect(self, x, y, w, h, r=0, fill="none", stroke=None, width=1, opacity=None):
        attrs = [f'x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}"']
        if r:
            attrs.append(f'rx="{fmt(r)}" ry="{fmt(r)}"')
        attrs.append(paint(fill, stroke, width, opacity))
        self.add(f"<rect {' '.join(attrs)}/>")

    def path(self, d, fill="none", stroke=None, width=1, opacity=None, extra=""):
        self.add(f'<path d="{d}" {paint(fill, stroke, width, opacity)}{extra}/>')

    def circle(self, cx, cy, r, fill="none", stroke=None, width=1, opacity=None):
        self.add(f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" '
                 f'{paint(fill, stroke, width, opacity)}/>')

    def text(self, x, y, s, size, fill, weight="bold", anchor="middle", opacity=None,
             font=None, shadow=False):
        if shadow:
            # White captions keep their edge on the lighter hover faces.
            self.text(x, y + 0.9, s, size, "#04202B", weight, anchor, 0.35, font)
        extra = f' fill-opacity="{fmt(opacity)}"' if opacity is not None else ""
        self.add(f'<text x="{fmt(x)}" y="{fmt(y)}" font-family="{font or self.font}" '
                 f'font-size="{fmt(size)}" font-weight="{weight}" text-anchor="{anchor}" '
                 f'fill="{fill}"{extra}>{escape(s)}</text>')

    def icon(self, name, cx, cy, size, colour, weight=2.0, opacity=None):
        """Draws a named icon centred on (cx, cy), size pixels wide."""
        s = size / 24.0
        op = f' opacity="{fmt(opacity)}"' if opacity is not None else ""
        parts = [f'<g transform="translate({fmt(cx - size / 2)},{fmt(cy - size / 2)}) '
                 f'scale({s:.4f})"{op}>']
        stroke = (f'fill="none" stroke="{colour}" stroke-width="{fmt(weight)}" '
                  'stroke-linecap="round" stroke-linejoin="round"')
        for kind, data in ICONS[name]:
            if kind == "s":
                parts.append(f'<path d="{data}" {stroke}/>')
            elif kind == "f":
                parts.append(f'<path d="{data}" fill="{colour}"/>')
            elif kind == "c":
                parts.append(f'<circle cx="{fmt(data[0])}" cy="{fmt(data[1])}" '
                             f'r="{fmt(data[2])}" {stroke}/>')
            else:
                parts.append(f'<circle cx="{fmt(data[0])}" cy="{fmt(data[1])}" '
                             f'r="{fmt(data[2])}" fill="{colour}"/>')
        parts.append("</g>")
        self.add("".join(parts))

    def document(self):
        defs = f"<defs>{''.join(self.defs)}</defs>" if self.defs else ""
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
                f'width="{self.width}" height="{self.height}" '
                f'viewBox="0 0 {self.width} {self.height}">\n'
                f"{defs}\n" + "\n".join(self.items) + "\n</svg>\n")


def paint(fill, stroke, width, opacity):
    attrs = [f'fill="{fill}"']
    if stroke:
        attrs.append(f'stroke="{stroke}" stroke-width="{fmt(width)}"')
    if opacity is not None:
        attrs.append(f'opacity="{fmt(opacity)}"')
    return " ".join(attrs)


def rounded(x, y, w, h, tl, tr=None, br=None, bl=None):
    """Path data of a rectangle with its own radius per corner."""
    tr = tl if tr is None else tr
    br = tl if br is None else br
    bl = tl if bl is None else bl
    d = [f"M{fmt(x + tl)} {fmt(y)}", f"H{fmt(x + w - tr)}"]
    if tr:
        d.append(f"A{fmt(tr)} {fmt(tr)} 0 0 1 {fmt(x + w)} {fmt(y + tr)}")
    d.append(f"V{fmt(y + h - br)}")
    if br:
        d.append(f"A{fmt(br)} {fmt(br)} 0 0 1 {fmt(x + w - br)} {fmt(y + h)}")
    d.append(f"H{fmt(x + bl)}")
    if bl:
        d.append(f"A{fmt(bl)} {fmt(bl)} 0 0 1 {fmt(x)} {fmt(y + h - bl)}")
    d.append(f"V{fmt(y + tl)}")
    if tl:
        d.append(f"A{fmt(tl)} {fmt(tl)} 0 0 1 {fmt(x + tl)} {fmt(y)}")
    d.append("Z")
    return "".join(d)


def text_width(s, size):
    """Rough advance of a caption: ideographs are one em, Latin about 0.6 em."""
    return sum(size if ord(ch) > 0x2E80 else size * 0.6 for ch in s)


def fit(s, size, room, what):
    """Stops the run when a caption would not fit inside its button."""
    if text_width(s, size) > room:
        raise SystemExit(f"caption of {what} too wide: {s!r} at {size}px needs "
                         f"{text_width(s, size):.0f}px, has {room}px")


def baseline(cy, size):
    """Baseline that centres an ideograph of the given size on cy."""
    return cy + size * 0.36


# --------------------------------------------------------------------------------------------
# Window shapes. A shape is built like the window's region: ellipses and rectangles, given as
# (left, top, right, bottom) in window pixels, added or cut in order. The panels drawn along a
# window's outline are polygons computed from the shape, grown or shrunk by an inset. A cut that
# starts at the window's left edge or ends past its right edge is written as open on that side,
# so that growing the shape cannot leave a sliver beside it.

FAR = 10000

MAIN_SHAPE = [
    ("add", "ellipse", (0, 0, 160, 180)),
    ("add", "ellipse", (495, 0, 655, 180)),
    ("add", "ellipse", (495, 255, 655, 435)),
    ("add", "ellipse", (0, 255, 160, 435)),
    ("add", "rect", (80, 0, 575, 435)),
    ("add", "rect", (3, 80, 670, 360)),
    ("cut", "rect", (-FAR, 95, 5, 356)),
    ("cut", "rect", (652, 96, FAR, 305)),
]

CHILD_SHAPE = [
    ("add", "ellipse", (0, 3, 160, 180)),
    ("add", "ellipse", (442, 3, 592, 180)),
    ("add", "ellipse", (442, 197, 592, 378)),
    ("add", "ellipse", (0, 197, 160, 378)),
    ("add", "rect", (80, 3, 512, 378)),
    ("add", "rect", (3, 80, 582, 300)),
    ("cut", "rect", (-FAR, 75, 20, 305)),
    ("cut", "rect", (580, 75, FAR, 305)),
]


def with_tab(shape, right):
    """The child shape with the tab on its right edge, as far as x = right.

    The tab starts at x 580; it is written as starting further in (inside the body anyway) so
    that a shrunk shape keeps the tab joined to the body.
    """
    return shape + [("add", "rect", (560, 121, right, 237))]


def _span(kind, box, inset, y, grow):
    left, top, right, bottom = box
    d = -inset if grow else inset
    if kind == "rect":
        if top + d <= y <= bottom - d:
            return (left + d, right - d)
        return None
    cx, cy = (left + right) / 2, (top + bottom) / 2
    rx, ry = (right - left) / 2 - d, (bottom - top) / 2 - d
    t = (y - cy) / ry
    if abs(t) >= 1:
        return None
    half = rx * math.sqrt(1 - t * t)
    return (cx - half, cx + half)


def _row(shape, inset, y):
    """The spans of the shape on the horizontal line at y."""
    spans = []
    for op, kind, box in shape:
        s = _span(kind, box, inset, y, grow=(op == "cut"))
        if s is None:
            continue
        if op == "add":
            spans.append(s)
            spans.sort()
            merged = [spans[0]]
            for a, b in spans[1:]:
                if a <= merged[-1][1] + 3:
                    merged[-1] = (merged[-1][0], max(merged[-1][1], b))
                else:
                    merged.append((a, b))
            spans = merged
        else:
            a, b = s
            cut = []
            for lo, hi in spans:
                if hi <= a or lo >= b:
                    cut.append((lo, hi))
                    continue
                if lo < a:
                    cut.append((lo, a))
                if hi > b:
                    cut.append((b, hi))
            spans = cut
    return spans


def outline(shape, inset=0.0, top=-1e9, bottom=1e9, left=-1e9, right=1e9):
    """Polygon path data of the shape shrunk by inset (grown when negative), limited to a band."""
    ys = set()
    y_min, y_max = 1e9, -1e9
    for op, kind, box in shape:
        l, t, r, b = box
        d = -inset if op == "cut" else inset
        for edge in (t + d, b - d):
            ys.update((edge - 1e-4, edge + 1e-4))
        if op == "add":
            y_min, y_max = min(y_min, t + d), max(y_max, b - d)
        if kind == "ellipse" and op == "add":
            cy, ry = (t + b) / 2, (b - t) / 2 - inset
            ys.update(cy - ry * math.cos(math.radians(a)) for a in range(0, 181))
    y_min, y_max = max(y_min, top), min(y_max, bottom)
    ys.update((top, bottom, y_min + 1e-4, y_max - 1e-4))
    ys.update(y_min + k * 0.5 for k in range(int((y_max - y_min) * 2) + 1))
    rows = []
    for y in sorted(v for v in ys if y_min <= v <= y_max):
        spans = _row(shape, inset, y)
        if not spans:
            continue
        # Where an inset shape begins, the tips of its ellipses stand apart from the rectangles
        # for a moment (gaps of a few pixels are closed when adding); such slivers are dropped.
        spans.sort(key=lambda s: s[1] - s[0], reverse=True)
        if len(spans) > 1 and spans[1][1] - spans[1][0] > 8:
            raise SystemExit(f"shape splits at y={y:.2f}: {spans}")
        a, b = max(spans[0][0], left), min(spans[0][1], right)
        if a < b:
            rows.append((y, a, b))
    points = [(b, y) for y, a, b in rows] + [(a, y) for y, a, b in reversed(rows)]
    out = []
    for x, y in points:
        p = (round(x, 2), round(y, 2))
        if not out or p != out[-1]:
            out.append(p)
    # Points on a straight run add nothing.
    slim = [out[0]]
    for i in range(1, len(out) - 1):
        (x0, y0), (x1, y1), (x2, y2) = slim[-1], out[i], out[i + 1]
        if abs((x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0)) > 0.02:
            slim.append(out[i])
    slim.append(out[-1])
    return "M" + " ".join(f"{fmt(x)} {fmt(y)}" for x, y in slim) + "Z"


# --------------------------------------------------------------------------------------------
# Buttons.


def face(svg, x, y, w, h, r, look, state, on_dark):
    """A raised button face with a soft shadow and a gloss; returns the caption colours."""
    top, bottom, border, ink, icon, tint = LOOKS[look][state]
    shadow = "#031820" if on_dark else "#1B4656"
    svg.path(rounded(x, y + 1.6, w, h, r), fill=shadow, opacity=0.30 if on_dark else 0.16)
    svg.path(rounded(x - 0.5, y + 0.8, w + 1, h + 0.6, r + 0.5), fill=shadow,
             opacity=0.18 if on_dark else 0.10)
    svg.path(rounded(x, y, w, h, r), fill=svg.linear([(0, top), (1, bottom)]), stroke=border,
             width=1)
    svg.path(rounded(x + 1, y + 1, w - 2, h * 0.5, r - 1, r - 1, 2, 2),
             fill=svg.linear([(0, "#FFFFFF", 0.30), (1, "#FFFFFF", 0.04)]))
    return ink, icon, tint


def side_button(svg, caption, icon, look, state, badge=False):
    """A button of the main window's left column, 130 x 46."""
    ink, icon_ink, tint = face(svg, 1.5, 1.5, 127, 41, 9, look, state, on_dark=True)
    svg.circle(23, 22, 14, fill="#FFFFFF", opacity=tint)
    svg.icon(icon, 23, 22, 18, icon_ink, weight=2.1)
    size = 13.5 if text_width(caption, 13.5) <= 82 else 13
    fit(caption, size, 84, caption)
    svg.text(84, baseline(22, size), caption, size, ink, shadow=(ink == ON_DARK))
    if badge:
        svg.circle(34.5, 10.5, 6.2, fill=CORAL, stroke="#FFFFFF", width=1.4)
        svg.text(34.5, 14.1, "!", 10, "#FFFFFF", font="Noto Sans CJK TC")


def service_button(svg, caption, icon, look, state, badge=False):
    """A button of the main window's bottom row, 64 x 38."""
    ink, icon_ink, _ = face(svg, 1.5, 1, 61, 34, 7, look, state, on_dark=True)
    svg.icon(icon, 32, 12, 15, icon_ink, weight=2.2)
    fit(caption, 11, 58, caption)
    svg.text(32, 31, caption, 11, ink, shadow=(ink == ON_DARK))
    if badge:
        svg.circle(54.5, 8, 5.2, fill=AMBER_LIGHT if state == "U" else AMBER, stroke="#FFFFFF",
                   width=1.4)
        svg.path("M54.5 10.6v-5M52.3 7.5l2.2-2.3 2.2 2.3", stroke="#5A3300", width=1.3,
                 extra=' stroke-linecap="round" stroke-linejoin="round"')


def segment_button(svg, caption, selected, state):
    """One half of the send-time choice, 64 x 26, with a radio mark."""
    look = "teal" if selected else "light"
    ink, _, _ = face(svg, 1, 1, 62, 22.5, 6, look, state, on_dark=False)
    if selected:
        svg.circle(8.8, 12.2, 3.5, fill="none", stroke="#FFFFFF", width=1.3)
        svg.circle(8.8, 12.2, 1.7, fill="#FFFFFF")
    else:
        svg.circle(8.8, 12.2, 3.5, fill="#FFFFFF", stroke="#7C9FAD", width=1.2)
    fit(caption, 11, 46, caption)
    svg.text(38.5, baseline(12.2, 11), caption, 11, ink, shadow=selected)


def check_button(svg, caption, on, state):
    """The signature switch, 90 x 24, with a check box."""
    look = "teal" if on else "light"
    ink, _, _ = face(svg, 1, 1, 88, 20.5, 6, look, state, on_dark=False)
    if on:
        svg.path(rounded(6, 5.2, 12, 12, 3), fill="#FFFFFF")
        svg.path("M8.6 11.3l2.3 2.4 4.4-4.8", stroke="#1A6C83", width=2,
                 extra=' stroke-linecap="round" stroke-linejoin="round"')
    else:
        svg.path(rounded(6, 5.2, 12, 12, 3), fill="#FFFFFF", stroke="#7C9FAD", width=1.3)
    fit(caption, 12, 64, caption)
    svg.text(54, baseline(11.2, 12), caption, 12, ink, shadow=on)


def send_button(svg, caption, ready, state):
    """The send button, 62 x 56: accent colour when ready, muted otherwise."""
    look = "send" if ready else "muted"
    ink, _, _ = face(svg, 1.5, 1.5, 59, 51, 10, look, state, on_dark=False)
    if ready:
        svg.icon("plane", 31.5, 19.5, 24, "#FFFFFF")
        # The fold of the paper plane, on the icon's own grid.
        svg.path("M8.2 14.3L21.6 3.1", stroke="#E9652A", width=1.1, opacity=0.6,
                 extra=' transform="translate(19.5,7.5)"')
    else:
        svg.icon("plane", 31.5, 19.5, 24, "#FFFFFF", opacity=0.75)
    fit(caption, 14, 54, caption)
    svg.text(31, 46, caption, 14, ink, shadow=ready)


def tab_button(svg, width, caption, icon, active, state):
    """A tab of a child window, width x 30; the active tab is filled and underlined."""
    look = "teal" if active else "light"
    ink, icon_ink, _ = face(svg, 1, 1, width - 2, 26, 8, look, state, on_dark=False)
    size = 12
    content = 15 + 5 + text_width(caption, size)
    fit(caption, size, width - 30, caption)
    x0 = (width - content) / 2
    svg.icon(icon, x0 + 7.5, 14, 15, icon_ink, weight=2.2)
    svg.text(x0 + 20, baseline(14, size), caption, size, ink, anchor="start", shadow=active)
    if active:
        svg.rect(width / 2 - 14, 23.2, 28, 2.4, r=1.2, fill=AMBER_LIGHT if state == "U" else AMBER)


# --------------------------------------------------------------------------------------------
# Backgrounds.


def chrome(svg, shape, height):
    """The window body: a dark rim, then the chrome gradient inside it.

    The rim reaches two pixels past the outline. Qt builds an ellipse region from a polygon that
    strays a pixel or two from the true curve, and the window shows every pixel of its region, so
    the artwork overlaps the edge rather than leave see-through pixels; the mask trims the rest.
    """
    svg.path(outline(shape, -2.0), fill=RIM)
    fill = svg.linear([(0, CHROME_TOP), (0.22, CHROME_MID), (1, CHROME_BOTTOM)], 0, 0, 0,
                      height, user=True)
    svg.path(outline(shape, 1.6), fill=fill)
    # A thin light edge just inside the rim gives the chrome some depth.
    svg.path(outline(shape, 1.6), fill="none", stroke="#2E7D95", width=0.8, opacity=0.55)


def edge(svg, shape, y):
    """A groove across the window at height y: a dark line over a faint light one."""
    svg.path(outline(shape, 1.6, top=y, bottom=y + 1), fill="#000000", opacity=0.24)
    svg.path(outline(shape, 1.6, top=y + 1, bottom=y + 2), fill="#FFFFFF", opacity=0.07)


def logo(svg, x, y, size):
    """The brand mark: an amber speech bubble carrying a paper plane."""
    s = size / 32.0
    g = svg.linear([(0, AMBER_LIGHT), (1, "#EE8B1E")])
    svg.add(f'<g transform="translate({fmt(x)},{fmt(y)}) scale({s:.4f})">')
    svg.path("M6 2h20a5 5 0 0 1 5 5v13a5 5 0 0 1-5 5H14l-6.5 5.5V25H6a5 5 0 0 1-5-5V7a5 5 0 0 1 5-5z",
             fill="#04202B", opacity=0.35, extra=' transform="translate(0,1.2)"')
    svg.path("M6 2h20a5 5 0 0 1 5 5v13a5 5 0 0 1-5 5H14l-6.5 5.5V25H6a5 5 0 0 1-5-5V7a5 5 0 0 1 5-5z",
             fill=g, stroke="#B4620C", width=0.8)
    svg.path("M6.5 13.8L25 6.2 21.4 22.2 15.9 18 13.2 21.5 13 16.2z", fill="#FFFFFF")
    svg.path("M13 16.2L25 6.2", stroke="#E9922A", width=1.1)
    svg.add("</g>")


def brand(svg, x, y, lang, big=False):
    """Logo, word mark and product line, with the logo's top left corner at (x, y)."""
    product = "簡訊發送系統" if lang == "tc" else "短信发送系统"
    size = 30 if big else 26
    logo(svg, x, y, size)
    word = 24 if big else 21
    wx = x + size + 7
    svg.text(wx + 0.5, y + size * 0.78 + 1, "voka", word, "#031820", anchor="start", opacity=0.35,
             font="Noto Sans CJK TC")
    svg.text(wx, y + size * 0.78, "voka", word, ON_DARK, anchor="start", font="Noto Sans CJK TC")
    sep = wx + text_width("voka", word) * 0.98 + 8
    svg.rect(sep, y + 5, 1.2, size - 8, fill=ON_DARK_SOFT, opacity=0.55)
    svg.text(sep + 9, y + size * 0.72, product, 13 if big else 12, ON_DARK_SOFT, weight="normal",
             anchor="start")


def pane(svg, x, y, w, h, r=6):
    """A light pane sunk into the chrome."""
    svg.path(rounded(x - 1, y - 1, w + 2, h + 2, r + 1), fill="#04202B", opacity=0.35)
    svg.path(rounded(x, y, w, h, r), fill=svg.linear([(0, PANE_TOP), (1, PANE_BOTTOM)]),
             stroke=PANE_EDGE, width=1)


def caption_strip(svg, x, y, w, h, caption, room):
    """The caption strip on top of a pane: accent bar at the left, caption beside it."""
    svg.path(rounded(x, y, w, h, 4), fill=svg.linear([(0, STRIP_TOP), (1, STRIP_BOTTOM)]))
    svg.rect(x, y + h - 1, w, 1, fill="#B5CCD6")
    svg.rect(x + 4, y + 4, 3, h - 8, r=1.5, fill=AMBER)
    fit(caption, 12, room - 14, caption)
    svg.text(x + 12, baseline(y + h / 2, 12), caption, 12, INK, anchor="start")


def main_background(lang):
    """The main window's background, 655 x 438 (layout fixed by MainLayout.h)."""
    svg = Svg(655, 438, lang)
    chrome(svg, MAIN_SHAPE, 438)

    # Header band (brand at the left, help, about, exit and version at the right) with a soft
    # sheen, and a footer band under the service buttons and the account labels.
    svg.path(outline(MAIN_SHAPE, 1.6, bottom=51),
             fill=svg.linear([(0, "#226F89"), (1, "#185A70")], 0, 0, 0, 51, user=True))
    svg.glow(300, 4, 205, 46, "#FFFFFF", 0.13)
    edge(svg, MAIN_SHAPE, 51)
    brand(svg, 90, 10, lang)
    svg.path(outline(MAIN_SHAPE, 1.6, top=363),
             fill=svg.linear([(0, "#0F3C4E"), (1, "#0A2D3B")], 0, 363, 0, 438, user=True))
    edge(svg, MAIN_SHAPE, 362)

    # Notice strip (MainLayout::noticeStrip 92,56 470x18) with a megaphone in front of it.
    svg.path(rounded(87, 54.5, 480, 21, 10.5), fill="#04202B", opacity=0.45)
    svg.path(rounded(88, 55.5, 478, 19, 9.5),
             fill=svg.linear([(0, "#E4EEF2"), (0.25, "#F7FAFB"), (1, "#FFFFFF")]))
    svg.icon("megaphone", 76, 65, 16, AMBER, weight=2.2)

    # Left column under buttons 01, 04, 07, 08, 09 (x 14..144, y 84..346).
    svg.path(rounded(8.5, 79.5, 141, 273, 10), fill="#04202B", opacity=0.30)
    svg.path(rounded(9, 80, 140, 272, 10), fill=svg.linear([(0, SIDEBAR_TOP), (1, SIDEBAR_BOTTOM)]),
             stroke="#1F5F75", width=1)

    # Recipient list pane (caption strip 152,80 254x18; the right 54 px stay free for the count).
    pane(svg, 151, 78, 256, 283)
    caption = "本次待發送簡訊名單" if lang == "tc" else "本次待发送短信名单"
    caption_strip(svg, 152, 80, 254, 18, caption, 254 - 54)

    # Message pane (caption strip 412,80 236x18), with a hairline between the counts and the
    # send options.
    pane(svg, 410, 78, 239, 283)
    caption_strip(svg, 411, 80, 237, 18, "簡訊內容" if lang == "tc" else "短信内容", 236)
    svg.rect(414, 246.5, 232, 1, fill="#C9D8DF")

    # Footer: a hairline over the account row, a small mark before each account label.
    svg.rect(92, 405.5, 470, 1, fill="#FFFFFF", opacity=0.10)
    svg.rect(92, 406.5, 470, 1, fill="#000000", opacity=0.18)
    svg.icon("person", 91, 418, 12, ON_DARK_SOFT, weight=2.2)
    svg.icon("key", 321, 418, 12, ON_DARK_SOFT, weight=2.2)
    return svg.document()


def child_background(edition, about):
    """A child window's background, 618 x 380; the about box gets a more decorative variant."""
    lang = "tc" if edition == "BIG5" else "sc"
    svg = Svg(618, 380, lang)
    # The tab reaches the canvas edge on the shared background: five of the six windows that
    # use it have a region that runs on past it. The about box's region stops at 614.
    shape = with_tab(CHILD_SHAPE, 614 if about else 618)
    chrome(svg, shape, 380)

    # Header band y 0..44.
    svg.path(outline(CHILD_SHAPE, 1.6, bottom=44),
             fill=svg.linear([(0, "#22708A", 0.9), (1, "#175A70", 0.0)], 0, 3, 0, 44, user=True))
    svg.path(outline(CHILD_SHAPE, 1.6, bottom=44),
             fill=svg.radial([(0, "#FFFFFF", 0.14), (1, "#FFFFFF", 0)], 170, 4, 230))
    edge(svg, CHILD_SHAPE, 44)
    brand(svg, 88, 9, lang)

    # The tab: a grip of dots in its middle, the usual sign of a place that drags the window (a
    # drag on the tab, as on any bare part of the window, moves it; the window shows the move
    # pointer over it). Three lines would read as a menu button, and the tab opens nothing.
    for dx in (-2.5, 2.5):
        for dy in (-10, -5, 0, 5, 10):
            svg.circle(598 + dx, 178 + dy, 1.3, fill=ON_DARK_SOFT, opacity=0.7)

    if about:
        # A warm glow behind the brand and a warm line under the header.
        svg.glow(170, 26, 120, 20, AMBER, 0.20)
        svg.rect(88, 46, 300, 2, r=1, fill=svg.linear([(0, AMBER), (1, AMBER, 0)], 0, 0, 1, 0))

    # Content pane: large and light, its corners kept well inside the window outline.
    top = 54 if about else 52
    svg.path(rounded(25, top - 1, 552, 349 - top, 13), fill="#04202B", opacity=0.35)
    svg.path(rounded(26, top, 550, 347 - top, 12),
             fill=svg.linear([(0, "#FFFFFF"), (1, "#EAF1F4")]), stroke=PANE_EDGE, width=1)
    if about:
        # Two soft waves along the foot of the page, a paper plane with its dashed trail in the
        # corner, and a warm bar along the top edge.
        right, foot = 576, 347
        for crest, colour, strength in ((292, "#7FC4D4", 0.22), (310, "#2F8FA8", 0.16)):
            svg.path(f"M26 {crest + 14}C150 {crest - 18} 260 {crest + 34} 400 {crest + 6}"
                     f"S540 {crest - 6} {right} {crest + 4}V{foot - 12}"
                     f"A12 12 0 0 1 {right - 12} {foot}H38A12 12 0 0 1 26 {foot - 12}Z",
                     fill=colour, opacity=strength)
        svg.path("M330 262C380 250 410 214 452 206S520 196 540 168", stroke="#2F8FA8",
                 width=1.6, opacity=0.35, extra=' stroke-dasharray="5,5" stroke-linecap="round"')
        svg.icon("plane", 548, 158, 34, "#2F8FA8", opacity=0.45)
        svg.rect(38, top + 1.5, 526, 3.5, r=1.75,
                 fill=svg.linear([(0, AMBER), (0.6, AMBER_LIGHT), (1, AMBER, 0)], 0, 0, 1, 0))
    return svg.document()


# --------------------------------------------------------------------------------------------
# The resource set.

# Main window buttons with their two captions, by number: (Traditional, Simplified, icon). Each
# edition keeps its own words (resources/lang/TERMS.md).
SIDE = {
    "01": ("設定基本資料", "设置基本资料", "profile"),
    "04": ("常用聯絡人", "常用联系人", "book"),
    "07": ("從通訊錄挑選", "从通讯录挑选", "checklist"),
    "08": ("匯入檔案", "导入文件", "import"),
}
SERVICE = {
    "02": ("預約查詢", "定时查询", "calendar"),
    "06": ("發送結果", "发送结果", "report"),
    "03": ("補充餘額", "短信充值", "coin"),
    "13": ("百寶箱", "百宝箱", "chest"),
    "16": ("餘額查詢", "余额查询", "search_coin"),
    "05": ("升級更新", "升级更新", "refresh"),
    "15": ("工具說明", "工具说明", "wrench"),
}


def main_buttons():
    """Every main window button image: name -> SVG text."""
    out = {}
    for lang, suffix in (("tc", ""), ("sc", "_GB")):
        i = 0 if lang == "tc" else 1

        def make(name, w, h, draw):
            svg = Svg(w, h, lang)
            draw(svg)
            out[name + suffix] = svg.document()

        for state in ("D", "U"):
            for num, states in (("01", (0, 1)), ("04", (0,))):
                for s in states:
                    cap, icon = SIDE[num][i], SIDE[num][2]
                    look = "amber" if s == 1 else "teal"
                    make(f"{num}_{s}_{state}", 130, 46,
                         lambda svg, c=cap, ic=icon, lk=look, b=(s == 1):
                         side_button(svg, c, ic, lk, state, badge=b))
            for num in ("07", "08"):
                cap, icon = SIDE[num][i], SIDE[num][2]
                make(f"{num}_{state}", 130, 46,
                     lambda svg, c=cap, ic=icon: side_button(svg, c, ic, "teal", state))
            for num, states in (("02", (0,)), ("06", (0,)), ("03", (0, 1)), ("13", (0,)),
                                ("05", (0, 1))):
                for s in states:
                    cap, icon = SERVICE[num][i], SERVICE[num][2]
                    look = "coral" if (num == "03" and s == 1) else "teal"
                    badge = num == "05" and s == 1
                    make(f"{num}_{s}_{state}", 64, 38,
                         lambda svg, c=cap, ic=icon, lk=look, b=badge:
                         service_button(svg, c, ic, lk, state, badge=b))
            for num in ("15", "16"):
                cap, icon = SERVICE[num][i], SERVICE[num][2]
                make(f"{num}_{state}", 64, 38,
                     lambda svg, c=cap, ic=icon: service_button(svg, c, ic, "teal", state))
            for num, cap in (("10", ("預約發送", "定时发送")), ("11", ("立即發送", "立即发送"))):
                for s in (0, 1):
                    make(f"{num}_{s}_{state}", 64, 26,
                         lambda svg, c=cap[i], sel=(s == 1): segment_button(svg, c, sel, state))
            for s in (0, 1):
                make(f"14_{s}_{state}", 90, 24,
                     lambda svg, on=(s == 1): check_button(svg, ("附加簽名", "附加签名")[i], on,
                                                           state))
                make(f"12_{s}_{state}", 62, 56,
                     lambda svg, on=(s == 1): send_button(svg, ("發送", "发送")[i], on, state))
    # The contacts-file button, like every other, has an image pair in each edition's script.
    for lang, suffix, caption in (("tc", "", "聯絡人檔案"), ("sc", "_GB", "联系人文件")):
        for state in ("D", "U"):
            svg = Svg(130, 46, lang)
            side_button(svg, caption, "card", "teal", state)
            out[f"09_{state}{suffix}"] = svg.document()
    return out


# Tabs of the child windows: name -> (width, Traditional caption, Simplified caption, icon). Like
# the main window's buttons, each edition has its own image with its own words
# (resources/lang/TERMS.md); the Simplified one carries the suffix "_GB".
TABS = {
    "18": (96, "公用訊息", "公用短信", "globe"),
    "19": (96, "自訂訊息", "自定义短信", "pencil"),
    "BT_01": (110, "依群組", "按群组", "group"),
    "BT_02": (110, "依姓名", "按姓名", "find_person"),
    "BT_03": (110, "依生日", "按生日", "cake"),
    "FW_01": (110, "文字檔案", "文本文件", "textfile"),
    "FW_02": (110, "Excel 檔案", "Excel 文件", "sheet"),
    "BV_01": (110, "聯絡人", "联系人", "person"),
    "BV_02": (110, "群組", "群组", "group"),
    "BV_03": (110, "群組成員", "群组成员", "members"),
    "BV_04": (110, "未分組", "未分组", "loose"),
}


def tab_buttons():
    out = {}
    for base, (width, traditional, simplified, icon) in TABS.items():
        for lang, suffix, caption in (("tc", "", traditional), ("sc", "_GB", simplified)):
            for s in (0, 1):
                for state in ("D", "U"):
                    svg = Svg(width, 30, lang)
                    tab_button(svg, width, caption, icon, s == 1, state)
                    out[f"{base}_{s}_{state}{suffix}"] = svg.document()
    return out


def all_images():
    images = {}
    images.update(main_buttons())
    images.update(tab_buttons())
    images["1028"] = main_background("tc")
    images["2052"] = main_background("sc")
    for edition in ("BIG5", "GB2"):
        images[f"102_{edition}"] = child_background(edition, about=False)
        images[f"103_{edition}"] = child_background(edition, about=True)
    return images


def main():
    root = Path(__file__).resolve().parents[2]
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "skin" / "svg"
    target.mkdir(parents=True, exist_ok=True)
    images = all_images()
    for old in target.glob("*.svg"):
        if old.stem not in images:
            old.unlink()
    for name, text in sorted(images.items()):
        (target / f"{name}.svg").write_text(text, encoding="utf-8")
    print(f"wrote {len(images)} images to {target}")


if __name__ == "__main__":
    main()
