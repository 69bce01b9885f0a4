#!/usr/bin/python3
"""Draws the installer's skin images into skin/.

Debian packages: python3-pil, fonts-urw-base35, fonts-cantarell,
fonts-dejavu-core (sheet labels only), optipng (optional, lossless squeeze).

Run from anywhere:  /usr/bin/python3 tools/skin_art/make_skin_art.py
Add --sheet /tmp/skin_sheet.png to also write a preview sheet.

Everything is drawn at SS x the final size and downsampled with LANCZOS, so
every edge is anti-aliased. Pillow premultiplies alpha when resizing RGBA,
so translucent edges do not pick up dark fringes.
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4
# The scale being drawn: 1, 1.5 or 2. Every size and coordinate in the
# drawing code is in 1x pixels; canvas, s() and down() apply the scale, so
# a variant is drawn natively, not resized from the 1x image.
K = 1
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SKIN = os.path.join(ROOT, "skin")

URW = "/usr/share/fonts/opentype/urw-base35/"
FONT_TITLE = URW + "P052-Bold.otf"
FONT_WORD = "/usr/share/fonts/opentype/cantarell/Cantarell-ExtraBold.otf"
FONT_LABEL = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Palette. Main window is dark; message boxes are light.
NAVY_DEEP = (15, 20, 36)
NAVY = (27, 35, 64)
GOLD_HI = (255, 211, 106)
GOLD_LO = (240, 165, 48)
GOLD_EDGE = (196, 122, 22)
INK = (42, 26, 5)
BLUE_HI = (73, 182, 255)
BLUE_LO = (38, 143, 214)
RED = (229, 72, 77)
RED_DARK = (190, 52, 58)
GREEN = (46, 184, 114)
TITLE_GREY = (195, 196, 199)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


# ---------------------------------------------------------------- primitives

def rgba(c, a=1.0):
    return (c[0], c[1], c[2], int(round(255 * a)) if len(c) == 3 else c[3])


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def px(v):
    """1x pixels to pixels of the image being drawn."""
    return int(round(v * K))


def canvas(w, h):
    """Hi-res transparent canvas for a w x h final image."""
    return Image.new("RGBA", (px(w) * SS, px(h) * SS), (0, 0, 0, 0))


def mask(w, h):
    return Image.new("L", (px(w) * SS, px(h) * SS), 0)


def down(img, w, h):
    return img.resize((px(w), px(h)), Image.LANCZOS)


def s(v):
    return v * SS * K


def rrect(m, box, r, fill=255):
    """Rounded rect in final-pixel units; box edges are pixel edges."""
    x0, y0, x1, y1 = box
    ImageDraw.Draw(m).rounded_rectangle(
        [s(x0), s(y0), s(x1) - 1, s(y1) - 1], radius=max(0, s(r)), fill=fill)
    return m


def rr_mask(w, h, box, r):
    return rrect(mask(w, h), box, r)


def ring(w, h, box, r, width):
    """Border of a rounded rect, `width` px wide, inside its edge."""
    outer = rr_mask(w, h, box, r)
    x0, y0, x1, y1 = box
    inner = rr_mask(w, h, (x0 + width, y0 + width, x1 - width, y1 - width), max(0, r - width))
    return ImageChops.subtract(outer, inner)


def ellipse(m, box, fill=255):
    x0, y0, x1, y1 = box
    ImageDraw.Draw(m).ellipse([s(x0), s(y0), s(x1) - 1, s(y1) - 1], fill=fill)
    return m


def polygon(m, pts, fill=255):
    ImageDraw.Draw(m).polygon([(s(x), s(y)) for x, y in pts], fill=fill)
    return m


def stroke(m, pts, width, fill=255):
    """Polyline with round caps and joins, exact to a fraction of a pixel."""
    d = ImageDraw.Draw(m)
    r = s(width) / 2.0
    sp = [(s(x), s(y)) for x, y in pts]
    for (x0, y0), (x1, y1) in zip(sp, sp[1:]):
        L = math.hypot(x1 - x0, y1 - y0) or 1.0
        nx, ny = -(y1 - y0) / L * r, (x1 - x0) / L * r
        d.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], fill=fill)
    for x, y in sp:
        d.ellipse([x - r, y - r, x + r, y + r], fill=fill)
    return m


def scale_mask(m, a):
    return m.point(lambda v: int(round(v * a)))


def mul(a, b):
    return ImageChops.multiply(a, b)


def blur(m, radius):
    return m.filter(ImageFilter.GaussianBlur(s(radius)))


def vgrad(size, stops, y0=0, y1=None):
    """Vertical gradient (hi-res size) between final-pixel rows y0..y1."""
    W, H = size
    y1 = H / s(1) if y1 is None else y1
    col = Image.new("RGBA", (1, H))
    pix = col.load()
    for y in range(H):
        t = ((y + 0.5) / s(1) - y0) / max(1e-6, (y1 - y0))
        t = min(1.0, max(0.0, t))
        for i in range(len(stops) - 1):
            p0, c0 = stops[i]
            p1, c1 = stops[i + 1]
            if t <= p1 or i == len(stops) - 2:
                k = 0.0 if p1 == p0 else min(1.0, max(0.0, (t - p0) / (p1 - p0)))
                pix[0, y] = mix(rgba(c0), rgba(c1), k)
                break
    return col.resize((W, H), Image.NEAREST)


def paint(dst, m, src, opacity=1.0):
    """Composite colour or image `src` onto dst through mask m."""
    if isinstance(src, tuple):
        layer = Image.new("RGBA", dst.size, rgba(src))
    else:
        layer = src.copy()
    a = mul(layer.getchannel("A"), m)
    if opacity != 1.0:
        a = scale_mask(a, opacity)
    layer.putalpha(a)
    dst.alpha_composite(layer)
    return dst


def text_mask(w, h, txt, font_path, size, xy, tracking=0.0, anchor="ls"):
    """Text mask; xy is the anchor point in final px; tracking in px."""
    m = mask(w, h)
    d = ImageDraw.Draw(m)
    f = ImageFont.truetype(font_path, int(round(s(size))))
    x, y = s(xy[0]), s(xy[1])
    if tracking == 0:
        d.text((x, y), txt, font=f, fill=255, anchor=anchor)
        return m
    for ch in txt:
        d.text((x, y), ch, font=f, fill=255, anchor=anchor)
        x += f.getlength(ch) + s(tracking)
    return m


def text_width(txt, font_path, size, tracking=0.0):
    f = ImageFont.truetype(font_path, int(round(s(size))))
    return (sum(f.getlength(ch) for ch in txt) + s(tracking) * (len(txt) - 1)) / s(1)


def strip(frames):
    w = sum(f.width for f in frames)
    h = frames[0].height
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    x = 0
    for f in frames:
        out.paste(f, (x, 0))
        x += f.width
    return out


def ninegrid(render, w, h, l=0, t=0, r=0, b=0, pad=200):
    """Render a stretchable piece as it looks when stretched, then fold it
    back to w x h: the caps come from the big picture's edges and the middle
    from its centre, so the middle cells are exactly uniform."""
    bw = w + (pad if (l or r) else 0)
    bh = h + (pad if (t or b) else 0)
    big = render(bw, bh)
    if (bw, bh) == (w, h):
        return big
    # The grid scales with the image: caps of a 2x image are 2x as wide.
    w, h, bw, bh, l, t, r, b = (px(v) for v in (w, h, bw, bh, l, t, r, b))
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    xs = [(0, 0, l), (l, (bw - (w - l - r)) // 2, w - l - r), (w - r, bw - r, r)]
    ys = [(0, 0, t), (t, (bh - (h - t - b)) // 2, h - t - b), (h - b, bh - b, b)]
    for dx, sx, cw in xs:
        for dy, sy, ch in ys:
            if cw > 0 and ch > 0:
                out.paste(big.crop((sx, sy, sx + cw, sy + ch)), (dx, dy))
    return out


# --------------------------------------------------------------- main window

def root_back():
    w, h = 640, 400
    c = canvas(w, h)
    body = rr_mask(w, h, (0, 0, w, h), 10)
    paint(c, body, vgrad(c.size, [(0, NAVY), (0.35, NAVY_DEEP), (1, NAVY_DEEP)]))
    # A faint lighter edge keeps the window readable on dark desktops.
    paint(c, ring(w, h, (0, 0, w, h), 10, 1), (110, 124, 170), 0.55)
    return down(c, w, h)


def crag_noise(rng, n):
    """1-D value noise, weighted toward short wavelengths (rocky ridges)."""
    out = [0.0] * n
    for period, amp in [(96, 0.8), (48, 0.7), (24, 0.5), (12, 0.3), (6, 0.14), (3, 0.06)]:
        knots = [rng.uniform(-1, 1) for _ in range(n // period + 2)]
        for x in range(n):
            i, f = divmod(x / period, 1)
            i = int(i)
            f = f * f * (3 - 2 * f)
            out[x] += amp * (knots[i] + (knots[i + 1] - knots[i]) * f)
    return [v / 1.6 for v in out]


def ridge(rng, w, base, peaks, crag):
    """Ridge line: a few shaped peaks (x, height, half-width) merged, plus
    jagged noise so the slopes break up like rock."""
    noise = crag_noise(rng, w + 1)
    ys = []
    for x in range(w + 1):
        hgt = 0.0
        for px, ph, hw in peaks:
            d = abs(x - px) / hw
            if d < 1:
                hgt = max(hgt, ph * (1 - d) ** 1.5)
        ys.append(base - hgt - crag * noise[x] * (0.35 + hgt / 50))
    return ys


def ridge_mask(w, h, ys):
    m = mask(w, h)
    pts = [(x * w / (len(ys) - 1), y) for x, y in enumerate(ys)] + [(w, h), (0, h)]
    return polygon(m, pts)


def radial(w, h, cx, cy, rx, ry, color, power=2.0, alpha=1.0):
    """Radial falloff layer (computed small, then scaled up: it is soft)."""
    sw, sh = w // 2, h // 2
    m = Image.new("L", (sw, sh))
    pix = m.load()
    for y in range(sh):
        for x in range(sw):
            dx = (x * 2 + 1 - cx) / rx
            dy = (y * 2 + 1 - cy) / ry
            d = math.sqrt(dx * dx + dy * dy)
            pix[x, y] = int(255 * alpha * max(0.0, 1 - d) ** power)
    m = m.resize(mask(w, h).size, Image.BILINEAR)
    layer = Image.new("RGBA", m.size, rgba(color))
    layer.putalpha(m)
    return layer


def castle(m, x, y, k):
    """Silhouette of a hill keep with spires; (x, y) is the base centre."""
    parts = [
        (-16, -22, 16, 0), (-26, -14, -14, 0), (14, -16, 26, 0),
        (-6, -40, 4, -20), (-20, -30, -14, -12), (17, -28, 23, -14),
    ]
    for x0, y0, x1, y1 in parts:
        polygon(m, [(x + x0 * k, y + y0 * k), (x + x1 * k, y + y0 * k),
                    (x + x1 * k, y + y1 * k), (x + x0 * k, y + y1 * k)])
    for cx, top, half in [(-1, -54, 6), (-17, -38, 4.5), (20, -36, 4.5), (0, -28, 9)]:
        base = {-1: -40, -17: -30, 20: -28, 0: -22}[cx]
        polygon(m, [(x + (cx - half) * k, y + base * k), (x + cx * k, y + top * k),
                    (x + (cx + half) * k, y + base * k)])
    # Battlements.
    for i in range(-16, 16, 5):
        polygon(m, [(x + i * k, y - 22 * k), (x + (i + 2.5) * k, y - 22 * k),
                    (x + (i + 2.5) * k, y - 25 * k), (x + i * k, y - 25 * k)])
    return m


def game_bg():
    w, h = 640, 400
    rng = random.Random(20240611)
    c = Image.new("RGBA", canvas(w, h).size, rgba(NAVY_DEEP))

    # Twilight sky: deep night above, violet, then a warm band at the horizon.
    sky = vgrad(c.size, [(0, (6, 9, 22)), (0.25, (16, 20, 54)), (0.42, (44, 36, 98)),
                         (0.52, (112, 62, 122)), (0.585, (206, 118, 112)), (0.64, (248, 176, 112)),
                         (1, (248, 176, 112))])
    c.alpha_composite(sky)

    # Stars, fading out toward the horizon glow.
    sm = mask(w, h)
    d = ImageDraw.Draw(sm)
    for _ in range(260):
        x = rng.uniform(0, w)
        y = 215 * (rng.random() ** 1.6)
        r = rng.choice([0.45, 0.5, 0.6, 0.7, 0.9, 1.1])
        a = (1 - y / 230) * rng.uniform(0.35, 1.0)
        d.ellipse([s(x - r), s(y - r), s(x + r), s(y + r)], fill=int(255 * a))
    paint(c, sm, (235, 238, 255))
    # A few bright ones with a soft four-point sparkle.
    sp = mask(w, h)
    for _ in range(9):
        x, y = rng.uniform(20, w - 20), rng.uniform(8, 150)
        if 150 < x < 490 and 80 < y < 180:
            continue
        L = rng.uniform(4, 7)
        stroke(sp, [(x - L, y), (x + L, y)], 0.5, 150)
        stroke(sp, [(x, y - L), (x, y + L)], 0.5, 150)
        ellipse(sp, (x - 1.2, y - 1.2, x + 1.2, y + 1.2), 255)
    paint(c, blur(sp, 0.3), (255, 246, 220))

    # Light from a hidden source in the valley: a large glow and faint rays.
    cx, cy = 320, 236
    c.alpha_composite(radial(w, h, cx, cy - 20, 420, 240, (255, 170, 96), 1.8, 0.55))
    c.alpha_composite(radial(w, h, cx, cy, 200, 110, (255, 214, 150), 2.0, 0.65))
    rays = mask(w, h)
    for i in range(26):
        ang = math.radians(-88 + i * 176 / 25 + rng.uniform(-3, 3))
        spread = math.radians(rng.uniform(1.0, 2.6))
        L = 700
        polygon(rays, [(cx, cy),
                       (cx + L * math.sin(ang - spread), cy - L * math.cos(ang - spread)),
                       (cx + L * math.sin(ang + spread), cy - L * math.cos(ang + spread))],
                int(255 * rng.uniform(0.25, 0.6)))
    rays = mul(blur(rays, 3), radial(w, h, cx, cy, 520, 330, WHITE, 1.3).getchannel("A"))
    paint(c, rays, (255, 222, 170), 0.22)

    # Mountain ranges, far to near; far ones take on the sky's haze.
    # (base, peaks, crag, top colour, foot colour); the valley in
    # the middle stays low so the glow shows under the title.
    layers = [
        (214, [(18, 62, 90), (92, 40, 80), (158, 22, 70), (470, 26, 80), (548, 58, 86), (624, 44, 70)],
         16, (108, 78, 140), (168, 104, 132)),
        (244, [(-10, 60, 110), (128, 52, 80), (226, 16, 70), (420, 20, 70), (520, 50, 110), (660, 40, 90)],
         14, (58, 46, 100), (96, 64, 114)),
        (282, [(60, 30, 140), (300, 10, 120), (600, 36, 150)], 9, (28, 30, 66), (40, 38, 80)),
        (320, [(200, 12, 200), (480, 16, 200)], 6, (16, 20, 42), (20, 24, 50)),
    ]
    for i, (base, peaks, crag, top_col, bot_col) in enumerate(layers):
        ys = ridge(rng, w, base, peaks, crag)
        if i == 1:
            # A keep on the left shoulder of the middle range, on a crag
            # broad enough to hold it.
            kx = 128
            ky = min(ys[kx - 6:kx + 7]) + 4
            for x in range(kx - 60, kx + 61):
                d = max(0, abs(x - kx) - 22)
                ys[x] = min(ys[x], ky + 1.5 * d ** 1.15 + rng.uniform(-0.6, 0.6))
        amp = max(p[1] for p in peaks)
        m = ridge_mask(w, h, ys)
        if i == 1:
            castle(m, kx, ky, 0.9)
        paint(c, m, vgrad(c.size, [(0, top_col), (1, bot_col)], min(ys), base + amp + 40))
        # Rim light where the ridge faces the glow.
        rim = ImageChops.subtract(m, m.transform(m.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.2))))
        fall = radial(w, h, cx, cy, 360, 200, WHITE, 1.2).getchannel("A")
        paint(c, mul(rim, fall), (255, 200, 140), 0.55 - i * 0.1)
        if i == 1:
            win = mask(w, h)
            for wx, wy in [(-3, -30), (-1.5, -14), (7, -12), (-12, -9), (10, -6)]:
                ellipse(win, (kx + wx * 0.9 - 0.6, ky + wy * 0.9 - 0.7, kx + wx * 0.9 + 0.6, ky + wy * 0.9 + 0.7))
            paint(c, win, (255, 200, 110), 0.9)
            paint(c, blur(win, 2.5), (255, 190, 100), 0.8)
        # Mist settles in front of each range.
        if i < 3:
            mist = vgrad(c.size, [(0, (0, 0, 0, 0)), (0.5, (255, 255, 255, 255)), (1, (0, 0, 0, 0))],
                         base - 8, base + amp + 18).getchannel("A")
            paint(c, mist, (150, 120, 170) if i == 0 else (90, 80, 140), 0.22)

    # Drifting embers rising from the valley.
    em = mask(w, h)
    for _ in range(70):
        x = rng.gauss(320, 150)
        y = rng.uniform(160, 330)
        r = rng.choice([0.5, 0.6, 0.8, 1.0, 1.3])
        ellipse(em, (x - r, y - r, x + r, y + r), int(255 * rng.uniform(0.35, 0.95)))
    paint(c, blur(em, 0.9), (255, 190, 90), 0.9)
    paint(c, blur(em, 0.3), (255, 232, 170), 0.8)

    # Title bar and the lower form band need calm, dark ground.
    c.alpha_composite(vgrad(c.size, [(0, (6, 8, 18, 200)), (0.62, (6, 8, 18, 110)), (1, (6, 8, 18, 0))], 0, 66))
    c.alpha_composite(vgrad(c.size, [(0, rgba(NAVY_DEEP, 0)), (0.28, rgba(NAVY_DEEP, 0.62)),
                                     (0.55, rgba(NAVY_DEEP, 0.88)), (1, rgba(NAVY_DEEP, 0.96))], 250, 400))
    # Gentle vignette at the sides.
    vig = radial(w, h, 320, 200, 470, 360, WHITE, 0.9).getchannel("A")
    paint(c, ImageChops.invert(vig), (4, 6, 14), 0.55)

    title(c, w, h)
    return down(c, w, h).convert("RGB")


def title(c, w, h):
    txt, size, track = "Tolmara", 78, 3.0
    tw = text_width(txt, FONT_TITLE, size, track)
    base = 157
    x0 = (w - tw) / 2
    tm = text_mask(w, h, txt, FONT_TITLE, size, (x0, base), track)
    # Soft golden halo, then a tight dark shadow to lift the letters.
    paint(c, blur(tm, 16), (255, 170, 70), 0.55)
    paint(c, blur(tm, 5), (255, 196, 100), 0.45)
    sh = tm.transform(tm.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(2.5)))
    paint(c, blur(sh, 2.5), (10, 6, 2), 0.75)
    edge = tm.filter(ImageFilter.MaxFilter(int(s(1)) * 2 + 1))
    paint(c, edge, (58, 34, 8))
    paint(c, tm, vgrad(c.size, [(0, (255, 246, 206)), (0.45, GOLD_HI), (0.55, (250, 186, 72)),
                                (1, (214, 128, 30))], base - 58, base + 2))
    # Thin light bevel along the top of each stroke.
    inner = ImageChops.subtract(tm, tm.transform(tm.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1))))
    paint(c, inner, (255, 252, 236), 0.7)
    # Ornament: tapered rules either side of a small diamond.
    cx, oy = w / 2, 171
    orn = mask(w, h)
    for sgn in (-1, 1):
        polygon(orn, [(cx + sgn * 9, oy - 0.8), (cx + sgn * 112, oy), (cx + sgn * 9, oy + 0.8)])
        ellipse(orn, (cx + sgn * 116 - 1.4, oy - 1.4, cx + sgn * 116 + 1.4, oy + 1.4))
    polygon(orn, [(cx, oy - 4.5), (cx + 4.5, oy), (cx, oy + 4.5), (cx - 4.5, oy)])
    paint(c, blur(orn, 3), (255, 180, 80), 0.5)
    paint(c, orn, GOLD_HI, 0.95)


def emblem(c, w, h, x, y, size):
    """Zavenor mark: a rounded hexagon in the highlight blue with a bold Z."""
    cx, cy, R = x + size / 2, y + size / 2, size / 2
    hexm = mask(w, h)
    pts = [(cx + R * math.cos(math.radians(a)), cy + R * math.sin(math.radians(a)))
           for a in range(-90, 270, 60)]
    polygon(hexm, pts)
    hexm = blur(hexm, size * 0.035).point(lambda v: 255 if v > 140 else int(v * 255 / 140))
    paint(c, blur(hexm, 2.2), (0, 0, 0), 0.45)
    paint(c, hexm, vgrad(c.size, [(0, (112, 206, 255)), (0.5, BLUE_HI), (1, (28, 110, 190))], y, y + size))
    rim = ImageChops.subtract(hexm, hexm.transform(hexm.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.2))))
    paint(c, rim, WHITE, 0.55)
    k = size / 48.0
    zm = stroke(mask(w, h), [(cx - 10 * k, cy - 9 * k), (cx + 10 * k, cy - 9 * k),
                             (cx - 10 * k, cy + 9 * k), (cx + 10 * k, cy + 9 * k)], 5.2 * k)
    paint(c, blur(zm, 1.0), (10, 40, 90), 0.45)
    paint(c, zm, WHITE)
    # A small gold spark: the brand's accent.
    sx, sy = cx + 13 * k, cy - 13 * k
    spark = polygon(mask(w, h), [(sx, sy - 5 * k), (sx + 1.4 * k, sy - 1.4 * k), (sx + 5 * k, sy),
                                 (sx + 1.4 * k, sy + 1.4 * k), (sx, sy + 5 * k), (sx - 1.4 * k, sy + 1.4 * k),
                                 (sx - 5 * k, sy), (sx - 1.4 * k, sy - 1.4 * k)])
    paint(c, spark, (255, 236, 170))


def logo(w, edition=None):
    h = 64
    c = canvas(w, h)
    emblem(c, w, h, 6, 10, 44)
    size, base, x = 36, 44, 62
    tm = text_mask(w, h, "Zavenor", FONT_WORD, size, (x, base), 0.2)
    parts = [(tm, vgrad(c.size, [(0, WHITE), (1, (212, 222, 240))], base - 27, base))]
    if edition:
        ex = x + text_width("Zavenor", FONT_WORD, size, 0.2) + 10
        em = text_mask(w, h, edition, FONT_WORD, size, (ex, base))
        parts.append((em, vgrad(c.size, [(0, (255, 228, 150)), (1, GOLD_LO)], base - 27, base)))
    for m, _ in parts:
        sh = m.transform(m.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.5)))
        paint(c, blur(sh, 2), (0, 0, 0), 0.5)
    for m, g in parts:
        paint(c, m, g)
    return down(c, w, h)


def caption_glyph_frames(glyph, close=False):
    frames = []
    for state in ("normal", "hot", "pushed", "disabled"):
        w = h = 24
        c = canvas(w, h)
        plate = rr_mask(w, h, (1, 1, 23, 23), 5)
        col, a = TITLE_GREY, 1.0
        if state == "hot":
            if close:
                paint(c, plate, RED)
                col = WHITE
            else:
                paint(c, plate, WHITE, 0.14)
                col = WHITE
        elif state == "pushed":
            if close:
                paint(c, plate, RED_DARK)
                col, a = (255, 228, 228), 1.0
            else:
                paint(c, plate, (0, 0, 0), 0.35)
                paint(c, ring(w, h, (1, 1, 23, 23), 5, 1), WHITE, 0.06)
                col = (170, 172, 178)
        elif state == "disabled":
            a = 0.35
        paint(c, glyph(w, h), col, a)
        frames.append(down(c, w, h))
    return strip(frames)


def minimise_glyph(w, h):
    # Top edge on the pixel grid so the bar reads crisp at 1x.
    return rr_mask(w, h, (7, 12, 17, 13.6), 0.8)


def x_glyph(w, h, cx, cy, half, width):
    m = mask(w, h)
    stroke(m, [(cx - half, cy - half), (cx + half, cy + half)], width)
    stroke(m, [(cx - half, cy + half), (cx + half, cy - half)], width)
    return m


def group_glyph(w, h):
    """Two people, the one in front cut out of the one behind."""
    back = mask(w, h)
    ellipse(back, (7.2, 1.6, 11.6, 6.0))
    ellipse(back, (5.6, 6.8, 13.6, 15.4))
    polygon(back, [(0, 11.6), (14, 11.6), (14, 14), (0, 14)], 0)
    front = mask(w, h)
    ellipse(front, (2.6, 2.6, 7.6, 7.6))
    ellipse(front, (0.6, 8.4, 9.6, 18.0))
    polygon(front, [(0, 12.6), (14, 12.6), (14, 14), (0, 14)], 0)
    gap = front.filter(ImageFilter.MaxFilter(int(s(1.2)) * 2 + 1))
    back = ImageChops.subtract(back, gap)
    return ImageChops.lighter(back, front)


def group_frames():
    frames = []
    for col, a in [((168, 174, 190), 1.0), (WHITE, 1.0), ((128, 134, 150), 1.0)]:
        c = canvas(14, 14)
        paint(c, group_glyph(14, 14), col, a)
        frames.append(down(c, 14, 14))
    return strip(frames)


def gold_button(w, h, state, r, glow=2.0, light=False):
    """Primary button frame. light=True is the message-box variant."""
    c = canvas(w, h)
    inset = glow + 1 if glow else 0
    dy = 1 if state == "pushed" else 0
    box = (inset, inset + dy, w - inset, h - inset + dy)
    body = rr_mask(w, h, box, r)
    top, bot, edge = GOLD_HI, GOLD_LO, GOLD_EDGE
    if state == "hot":
        top, bot, edge = (255, 226, 140), (248, 182, 70), (206, 134, 32)
    elif state == "pushed":
        top, bot, edge = (236, 176, 72), (222, 150, 44), (170, 102, 16)
    elif state == "disabled":
        top, bot, edge = (122, 126, 140), (100, 104, 118), (84, 88, 102)
    if glow and state in ("normal", "hot"):
        g = blur(rr_mask(w, h, box, r), glow * 0.8)
        paint(c, g, (255, 180, 70), 0.45 if state == "hot" else 0.28)
    if glow or light:
        # Contact shadow under the body.
        sh = rr_mask(w, h, (box[0], box[1] + 1, box[2], box[3] + 1), r)
        paint(c, blur(sh, 0.8), (0, 0, 0) if not light else (120, 80, 20), 0.35 if not light else 0.18)
    paint(c, body, vgrad(c.size, [(0, top), (1, bot)], box[1], box[3]))
    if state != "pushed":
        # Gloss on the upper half and a bright hairline on top.
        gloss = mul(body, vgrad(c.size, [(0, (0, 0, 0, 110)), (1, (0, 0, 0, 0))],
                                box[1], (box[1] + box[3]) / 2).getchannel("A"))
        paint(c, gloss, WHITE, 0.9 if state != "disabled" else 0.4)
        hl = ImageChops.subtract(body, body.transform(body.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1))))
        paint(c, hl, WHITE, 0.55 if state != "disabled" else 0.2)
    else:
        # Pressed in: shade from the top edge.
        ish = ImageChops.subtract(body, blur(body.transform(body.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(2))), 1))
        paint(c, ish, (120, 70, 0), 0.35)
    paint(c, ring(w, h, box, r, 1), edge, 0.75)
    return down(c, w, h)


def btn_login():
    return strip([gold_button(160, 44, st, 8, 2.0) for st in ("normal", "hot", "pushed", "disabled")])


def btn_sure_big():
    # Caps are 8 px: the glow stays tight so the curve fits inside them.
    return strip([ninegrid(lambda bw, bh, st=st: gold_button(bw, bh, st, 6.5, 0.5), 120, 36, l=8, r=8)
                  for st in ("normal", "hot", "pushed", "disabled")])


def progress_bg():
    def render(w, h):
        c = canvas(w, h)
        body = rr_mask(w, h, (0, 0, w, h), 5)
        paint(c, body, WHITE, 0.15)
        shade = ImageChops.subtract(body, blur(body.transform(body.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.5))), 0.8))
        paint(c, shade, (0, 0, 0), 0.35)
        # Bottom catch-light so the track reads as recessed.
        lip = ImageChops.subtract(body, body.transform(body.size, Image.AFFINE, (1, 0, 0, 0, 1, s(1))))
        paint(c, lip, WHITE, 0.12)
        return down(c, w, h)
    return ninegrid(render, 520, 10, l=10, r=10)


def progress_fg():
    def render(w, h):
        c = canvas(w, h)
        body = rr_mask(w, h, (0, 0, w, h), 5)
        paint(c, body, vgrad(c.size, [(0, (120, 208, 255)), (0.5, BLUE_HI), (1, BLUE_LO)]))
        hl = mul(rr_mask(w, h, (2, 1, w - 2, 4.5), 1.75), body)
        paint(c, blur(hl, 0.4), WHITE, 0.45)
        paint(c, ring(w, h, (0, 0, w, h), 5, 1), (20, 100, 170), 0.35)
        return down(c, w, h)
    return ninegrid(render, 40, 10, l=10, r=10)


def bang(m, cx, top, bottom, width, dot_gap):
    """Exclamation mark: tapered bar plus round dot."""
    polygon(m, [(cx - width / 2, top), (cx + width / 2, top),
                (cx + width * 0.32, bottom), (cx - width * 0.32, bottom)])
    ellipse(m, (cx - width / 2, top - width / 2, cx + width / 2, top + width / 2))
    dy = bottom + dot_gap + width * 0.55
    ellipse(m, (cx - width * 0.6, dy - width * 0.6, cx + width * 0.6, dy + width * 0.6))
    return m


def error_small():
    w = h = 14
    c = canvas(w, h)
    disc = ellipse(mask(w, h), (0.5, 0.5, 13.5, 13.5))
    paint(c, disc, vgrad(c.size, [(0, (240, 96, 100)), (1, (214, 58, 64))]))
    paint(c, bang(mask(w, h), 7, 3.6, 8.2, 1.9, 1.0), WHITE)
    return down(c, w, h)


def download_error():
    w = h = 72
    c = canvas(w, h)
    cloud = mask(w, h)
    ellipse(cloud, (10, 22, 34, 46))
    ellipse(cloud, (22, 12, 52, 42))
    ellipse(cloud, (40, 24, 62, 46))
    rrect(cloud, (8, 32, 64, 54), 11)
    paint(c, blur(cloud.transform(cloud.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(2))), 2), (0, 0, 0), 0.35)
    paint(c, cloud, vgrad(c.size, [(0, (196, 208, 232)), (1, (126, 142, 184))], 12, 54))
    rim = ImageChops.subtract(cloud, cloud.transform(cloud.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.2))))
    paint(c, rim, WHITE, 0.7)
    # Download arrow broken off mid-shaft.
    arrow = mask(w, h)
    stroke(arrow, [(34, 22), (34, 28)], 4.2)
    stroke(arrow, [(34, 34), (34, 41)], 4.2)
    stroke(arrow, [(27.5, 36), (34, 42.5), (40.5, 36)], 4.2)
    paint(c, arrow, NAVY)
    # Red badge, ringed in the window colour so it separates from the cloud.
    bx, by, br = 53, 51, 12.5
    ring_m = ellipse(mask(w, h), (bx - br - 2.5, by - br - 2.5, bx + br + 2.5, by + br + 2.5))
    c.putalpha(ImageChops.subtract(c.getchannel("A"), ring_m))
    badge = ellipse(mask(w, h), (bx - br, by - br, bx + br, by + br))
    paint(c, badge, vgrad(c.size, [(0, (242, 98, 102)), (1, (208, 54, 60))], by - br, by + br))
    paint(c, bang(mask(w, h), bx, by - 6.8, by + 1.6, 3.4, 1.6), WHITE)
    return down(c, w, h)


def check_frames():
    frames = []
    for checked, hot in [(False, False), (False, True), (True, False), (True, True)]:
        w = h = 16
        c = canvas(w, h)
        box = (1, 1, 15, 15)
        if checked:
            if hot:
                paint(c, blur(rr_mask(w, h, box, 3), 0.8), (255, 190, 80), 0.55)
            top, bot = ((255, 228, 140), (248, 182, 70)) if hot else (GOLD_HI, GOLD_LO)
            paint(c, rr_mask(w, h, box, 3), vgrad(c.size, [(0, top), (1, bot)], 1, 15))
            paint(c, ring(w, h, box, 3, 1), GOLD_EDGE, 0.6)
            paint(c, stroke(mask(w, h), [(4.6, 8.2), (7.0, 10.6), (11.6, 5.6)], 1.9), INK)
        else:
            if hot:
                paint(c, rr_mask(w, h, box, 3), WHITE, 0.10)
            paint(c, ring(w, h, box, 3, 1.5), WHITE if hot else (206, 210, 222), 0.95 if hot else 0.7)
        frames.append(down(c, w, h))
    return strip(frames)


def edit_frames():
    frames = []
    for state in ("normal", "hot", "focused"):
        def render(w, h, state=state):
            c = canvas(w, h)
            box = (0, 0, w, h)
            paint(c, rr_mask(w, h, (1, 1, w - 1, h - 1), 3), WHITE, 0.10 if state != "focused" else 0.12)
            if state == "focused":
                paint(c, ring(w, h, box, 4, 1), GOLD_HI, 0.95)
            else:
                paint(c, ring(w, h, box, 4, 1), WHITE, 0.25 if state == "normal" else 0.45)
            return down(c, w, h)
        frames.append(ninegrid(render, 30, 30, l=6, r=6))
    return strip(frames)


def browse_frames():
    frames = []
    for state in ("normal", "hot", "pushed", "disabled"):
        def render(w, h, state=state):
            c = canvas(w, h)
            box = (0, 0, w, h)
            fill, line = {"normal": (0.10, 0.38), "hot": (0.18, 0.62),
                          "pushed": (0.05, 0.30), "disabled": (0.04, 0.14)}[state]
            body = rr_mask(w, h, (1, 1, w - 1, h - 1), 4)
            paint(c, body, WHITE, fill)
            if state in ("normal", "hot"):
                sheen = mul(body, vgrad(c.size, [(0, (0, 0, 0, 255)), (1, (0, 0, 0, 0))], 1, h / 2).getchannel("A"))
                paint(c, sheen, WHITE, 0.06)
            if state == "pushed":
                ish = ImageChops.subtract(body, blur(body.transform(body.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(2))), 1))
                paint(c, ish, BLACK, 0.35)
            paint(c, ring(w, h, box, 5, 1), WHITE, line)
            return down(c, w, h)
        frames.append(ninegrid(render, 60, 30, l=6, r=6))
    return strip(frames)


def scroll_thumb():
    frames = []
    for col, a in [((150, 156, 172), 0.55), ((190, 196, 210), 0.75), ((222, 226, 234), 0.9)]:
        def render(w, h, col=col, a=a):
            c = canvas(w, h)
            paint(c, rr_mask(w, h, (1, 0, 7, h), 3), col, a)
            return down(c, w, h)
        frames.append(ninegrid(render, 8, 40, t=4, b=4))
    return strip(frames)


def scroll_rail():
    w, h = 8, 40
    c = canvas(w, h)
    paint(c, rr_mask(w, h, (1, -4, 7, h + 4), 3), WHITE, 0.05)
    return down(c, w, h)


# -------------------------------------------------------------- message boxes

def ramp_pos(v, lo, hi):
    return min(1.0, max(0.0, (v - lo) / (hi - lo)))


def soft_edge(u):
    """Blurred-edge profile on 0..1, flat at both ends."""
    k = 1.9
    return (math.erf((u - 0.5) * 2 * k) / math.erf(k) + 1) / 2


def shadow_bottom(k):
    """Drop shadow of the message panel (panel at 16..60 of 80, scaled by k).
    The falloff is finite: a blur with tails would leak past the nine-grid
    caps and leave seams where the middle cells stretch. It reaches further
    below than above since the light is overhead."""
    size = int(80 * k)
    left = (2 * k, 22 * k)       # x ramps up across the panel's left edge (16)
    right = (74 * k, 54 * k)     # ... and down across its right edge (60)
    top = (6 * k, 22 * k)
    bottom = (78 * k, 52 * k)
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = img.load()
    ax = [1 - min(ramp_pos(x + 0.5, *left), ramp_pos(x + 0.5, *right)) for x in range(size)]
    ay = [1 - min(ramp_pos(y + 0.5, *top), ramp_pos(y + 0.5, *bottom)) for y in range(size)]
    for y in range(size):
        for x in range(size):
            # Round corners: distance into the falloff measured radially.
            d = min(1.0, math.hypot(ax[x], ay[y]))
            px[x, y] = (0, 0, 0, int(round(255 * 0.30 * soft_edge(1 - d))))
    # An opaque core well inside the panel: the toolkit keeps text drawn
    # where the layered background is opaque, so the panel's texts need it.
    # It starts where the stretched middle rows and columns start, so no
    # stretched cell carries its edge into the panel's text area.
    x0, x1, y0, y1 = int(24 * k), int(56 * k), int(22 * k), int(56 * k)
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[x, y] = (255, 255, 255, 255)
    return img


def panel():
    def render(w, h):
        c = canvas(w, h)
        body = rr_mask(w, h, (0, 0, w, h), 8)
        paint(c, body, WHITE)
        band = mul(body, polygon(mask(w, h), [(0, 0), (w, 0), (w, 34), (0, 34)]))
        paint(c, band, (244, 246, 250))
        paint(c, polygon(mask(w, h), [(1, 34), (w - 1, 34), (w - 1, 35), (1, 35)]), (230, 232, 238))
        paint(c, ring(w, h, (0, 0, w, h), 8, 1), BLACK, 0.08)
        return down(c, w, h)
    return ninegrid(render, 100, 100, 30, 40, 30, 26)


def msg_close():
    w = h = 24
    c = canvas(w, h)
    paint(c, x_glyph(w, h, 12, 12, 4.2, 1.6), (138, 143, 153))
    return down(c, w, h)


def light_button(w, h, state, r=4.5):
    c = canvas(w, h)
    box = (0, 0, w, h)
    body = rr_mask(w, h, box, r)
    top, bot, edge = {
        "normal": ((255, 255, 255), (244, 246, 249), (208, 212, 220)),
        "hot": ((240, 245, 252), (226, 234, 246), (176, 190, 214)),
        "pushed": ((220, 226, 236), (230, 235, 242), (160, 170, 188)),
        "disabled": ((248, 249, 251), (244, 245, 248), (226, 228, 233)),
    }[state]
    paint(c, body, vgrad(c.size, [(0, top), (1, bot)]))
    if state == "pushed":
        ish = ImageChops.subtract(body, blur(body.transform(body.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.5))), 0.8))
        paint(c, ish, (60, 70, 90), 0.18)
    paint(c, ring(w, h, box, r, 1), edge)
    return down(c, w, h)


def msg_gold_button(w, h, state):
    return gold_button(w, h, state, 4.5, glow=0, light=False)


def light_frames(fw, fh, states, fn):
    return strip([ninegrid(lambda bw, bh, st=st: fn(bw, bh, st), fw, fh, 6, 0, 6, 0)
                  for st in states])


def round_icon(size, top, bot, glyph):
    w = h = size
    k = size / 48.0
    c = canvas(w, h)
    disc = ellipse(mask(w, h), (2 * k, 2 * k, size - 2 * k, size - 2 * k))
    paint(c, blur(disc.transform(disc.size, Image.AFFINE, (1, 0, 0, 0, 1, -s(1.2 * k))), 1.2 * k), BLACK, 0.16)
    paint(c, disc, vgrad(c.size, [(0, top), (1, bot)], 2 * k, size - 2 * k))
    gloss = mul(disc, vgrad(c.size, [(0, (0, 0, 0, 255)), (1, (0, 0, 0, 0))], 2 * k, size / 2).getchannel("A"))
    paint(c, gloss, WHITE, 0.14)
    paint(c, glyph(w, h, k), WHITE)
    return down(c, w, h)


def notice_icon(size):
    return round_icon(size, (255, 190, 80), (240, 140, 20),
                      lambda w, h, k: bang(mask(w, h), 24 * k, 12.5 * k, 28 * k, 5.2 * k, 3.2 * k))


def ok_icon():
    return round_icon(48, (66, 206, 138), (36, 160, 98),
                      lambda w, h, k: stroke(mask(w, h), [(14.5, 24.5), (21.2, 31.2), (33.5, 17.5)], 4.6))


# ------------------------------------------------------------------- output

def save(img, rel, out):
    path = os.path.join(SKIN, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if rel.endswith(".jpg"):
        img.save(path, "JPEG", quality=80, optimize=True, progressive=True, subsampling="4:2:0")
    else:
        # A palette with alpha is kept where it is smaller: side by side
        # with the RGBA original it cannot be told apart, and the logos and
        # buttons shrink to less than half. Variants take 128 colours: their
        # dither grain is finer than a 1x pixel.
        img.save(path, "PNG", optimize=True)
        squeeze(path)
        pal = path + ".pal"
        colours = 256 if K == 1 else 128
        keep_runs(img, img.quantize(colours, method=Image.Quantize.LIBIMAGEQUANT)).save(pal, "PNG", optimize=True)
        squeeze(pal)
        if os.path.getsize(pal) < os.path.getsize(path):
            os.replace(pal, path)
        else:
            os.remove(pal)
    out.append((rel, img))


def keep_runs(src, pal):
    """The quantiser dithers, scattering noise over the lines a nine-grid
    stretches: each column or row the original repeats from its neighbour
    is copied from the neighbour again, and the line such a run starts from
    takes each pixel's nearest palette colour, undithered (a dithered pixel
    copied along a run shows as a seam across the stretched middle)."""
    entries = pal.getpalette("RGBA")
    colours = [tuple(entries[i:i + 4]) for i in range(0, len(entries), 4)]
    nearest = {}

    def closest(pixel):
        if pixel not in nearest:
            r, g, b, a = pixel
            nearest[pixel] = min(range(len(colours)), key=lambda i: (
                (colours[i][0] * colours[i][3] - r * a) ** 2 + (colours[i][1] * colours[i][3] - g * a) ** 2 +
                (colours[i][2] * colours[i][3] - b * a) ** 2 + (255 * (colours[i][3] - a)) ** 2))
        return nearest[pixel]

    for axis in (0, 1):
        def box(im, i):
            return (i, 0, i + 1, im.height) if axis == 0 else (0, i, im.width, i + 1)

        def line(im, i):
            return im.crop(box(im, i))
        prev = line(src, 0).tobytes()
        in_run = False
        for i in range(1, src.size[axis]):
            cur = line(src, i).tobytes()
            if cur == prev:
                if not in_run:
                    first = line(src, i - 1)
                    undithered = Image.new("P", first.size)
                    undithered.putdata([closest(p) for p in first.getdata()])
                    pal.paste(undithered, box(pal, i - 1)[:2])
                pal.paste(line(pal, i - 1), box(pal, i)[:2])
            in_run = cur == prev
            prev = cur
    return pal


def squeeze(path):
    if shutil.which("optipng"):
        subprocess.run(["optipng", "-quiet", "-o7", "-nx", "-strip", "all", path], check=True)


def variant(rel, k):
    stem, ext = os.path.splitext(rel)
    return "%s@%gx%s" % (stem, k, ext)


# Each image with the scales it is also drawn at (README.md has the
# choices and what they cost). 1.5x where 2x shrunk to 150 % would smear a
# small glyph. None where the picture is soft enough to be scaled up: the
# photograph, the shadows and the window's rim. The gold buttons and the
# large icons are drawn at 2x: a rounded rim pixel-doubled shows steps.
GLYPH = (1.5, 2)
SHARP = (2,)
SOFT = ()
IMAGES = [
    # Under the background picture but for its rounded rim.
    ("root_back.png", root_back, SOFT),
    ("game_bg.jpg", game_bg, SOFT),
    ("bg_logo.png", lambda: logo(276), SHARP),
    ("bg_logo9.png", lambda: logo(340, "9"), SHARP),
    ("min.png", lambda: caption_glyph_frames(minimise_glyph), GLYPH),
    ("close.png", lambda: caption_glyph_frames(lambda w, h: x_glyph(w, h, 12, 12, 4.2, 1.6), close=True), GLYPH),
    ("addqq_group.png", group_frames, GLYPH),
    ("btn_login.png", btn_login, SHARP),
    ("btn_sure_big.png", btn_sure_big, SHARP),
    ("progressbar_bg.png", progress_bg, SHARP),
    ("progressbar_fg.png", progress_fg, SHARP),
    ("error_icon_small.png", error_small, GLYPH),
    ("downloadError.png", download_error, SHARP),
    ("check_box.png", check_frames, GLYPH),
    ("edit_bg.png", edit_frames, SHARP),
    ("btn_browse.png", browse_frames, SHARP),
    ("scrollbar_thumb.png", scroll_thumb, SHARP),
    ("scrollbar_rail.png", scroll_rail, SOFT),
    ("common/shadow_bottom.png", lambda: shadow_bottom(K), SOFT),
    # The enlarged mode's own pictures, 1.5 times the message box's.
    ("commonEnalarge/shadow_bottom.png", lambda: shadow_bottom(1.5), ()),
    ("common/shadow_top.png", panel, SHARP),
    ("common/close.png", msg_close, GLYPH),
    ("common/btn_bg.png", lambda: light_frames(20, 28, ("normal", "hot", "pushed"), msg_gold_button), SHARP),
    ("common/btn_bg_default.png", lambda: light_frames(20, 28, ("normal", "hot", "pushed"), light_button), SHARP),
    ("common/msg_noice48.png", lambda: notice_icon(48), SHARP),
    ("commonEnalarge/msg_noice48.png", lambda: notice_icon(72), ()),
    ("common/msg_ok48.png", ok_icon, SHARP),
    ("remote/btn_32.png", lambda: light_frames(16, 32, ("normal", "hot", "pushed", "disabled"), light_button), SHARP),
    ("remote/btn_cancel.png", lambda: light_frames(20, 28, ("normal", "hot", "pushed"), light_button), SHARP),
]


def build(only=None):
    global K
    out = []
    for rel, draw, scales in IMAGES:
        for k in (1,) + scales:
            name = rel if k == 1 else variant(rel, k)
            if only and name not in only:
                continue
            K = k
            save(draw(), name, out)
    K = 1
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sheet", help="also write a preview sheet PNG here")
    ap.add_argument("only", nargs="*", help="draw only these files (names as in skin/)")
    args = ap.parse_args()
    out = build(set(args.only))
    total = 0
    for rel, img in out:
        n = os.path.getsize(os.path.join(SKIN, rel))
        total += n
        print("%-34s %4dx%-4d %7d" % (rel, img.width, img.height, n))
    print("%-44s %7d" % ("total", total))
    if args.sheet:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import preview_sheet
        preview_sheet.write(args.sheet, SKIN, [rel for rel, _ in out])
        print("sheet:", args.sheet)


if __name__ == "__main__":
    main()
