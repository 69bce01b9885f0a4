"""Preview sheet for the skin images: mock-ups of the main window and a
message box put together the way the program does, then every image on a
dark and a light backdrop: 1x ones blown up 2x, each variant as drawn.
For eyeballing only; nothing ships it."""

import os

from PIL import Image, ImageDraw, ImageFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"


def font(size, bold=False):
    return ImageFont.truetype(DEJAVU + ("DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"), size)


def frame(img, n, i):
    fw = img.width // n
    return img.crop((fw * i, 0, fw * (i + 1), img.height))


def stretch(img, w, h, l, t, r, b):
    """Nine-grid stretch, as the toolkit draws it."""
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    sx = [0, l, img.width - r, img.width]
    sy = [0, t, img.height - b, img.height]
    dx = [0, l, w - r, w]
    dy = [0, t, h - b, h]
    for i in range(3):
        for j in range(3):
            sw, sh = sx[i + 1] - sx[i], sy[j + 1] - sy[j]
            tw, th = dx[i + 1] - dx[i], dy[j + 1] - dy[j]
            if sw > 0 and sh > 0 and tw > 0 and th > 0:
                cell = img.crop((sx[i], sy[j], sx[i + 1], sy[j + 1])).resize((tw, th), Image.BILINEAR)
                out.paste(cell, (dx[i], dy[j]))
    return out


def main_window(skin, downloading):
    L = lambda p: Image.open(os.path.join(skin, p)).convert("RGBA")
    root = L("root_back.png")
    win = root.copy()
    win.alpha_composite(L("game_bg.jpg"))
    win.putalpha(root.getchannel("A"))
    d = ImageDraw.Draw(win)
    d.text((14, 20), "Tolmara - Zavenor", font=font(12), fill=(195, 196, 199), anchor="lm")
    win.alpha_composite(frame(L("min.png"), 4, 0), (576, 8))
    win.alpha_composite(frame(L("close.png"), 4, 1 if downloading else 0), (604, 8))
    win.alpha_composite(frame(L("addqq_group.png"), 3, 0), (552, 13))
    if not downloading:
        win.alpha_composite(frame(L("btn_login.png"), 4, 0), (240, 234))
        d.text((320, 256), "Install now", font=font(15, True), fill=(42, 26, 5), anchor="mm")
        win.alpha_composite(stretch(frame(L("edit_bg.png"), 3, 2), 420, 30, 6, 6, 6, 6), (60, 296))
        d.text((72, 311), r"C:\Program Files\Zavenor", font=font(12), fill=(255, 255, 255), anchor="lm")
        win.alpha_composite(stretch(frame(L("btn_browse.png"), 4, 0), 92, 30, 6, 6, 6, 6), (488, 296))
        d.text((534, 311), "Browse", font=font(12), fill=(255, 255, 255), anchor="mm")
        win.alpha_composite(L("error_icon_small.png"), (60, 338))
        d.text((80, 345), "Not enough free space on this drive.", font=font(12), fill=(229, 72, 77), anchor="lm")
        win.alpha_composite(frame(L("check_box.png"), 4, 2), (60, 366))
        d.text((82, 374), "I have read and agree to the licence", font=font(12), fill=(255, 255, 255), anchor="lm")
    else:
        win.alpha_composite(L("bg_logo9.png"), (150, 222))
        win.alpha_composite(L("progressbar_bg.png"), (60, 320))
        win.alpha_composite(stretch(L("progressbar_fg.png"), 312, 10, 10, 4, 10, 4), (60, 320))
        d.text((60, 306), "Downloading 60%  (12.4 MB/s)", font=font(12), fill=(255, 255, 255), anchor="lm")
        d.text((580, 306), "Details", font=font(12), fill=(38, 143, 214), anchor="rm")
        win.alpha_composite(stretch(frame(L("btn_sure_big.png"), 4, 1), 140, 36, 8, 8, 8, 8), (250, 346))
        d.text((320, 364), "Cancel", font=font(13, True), fill=(42, 26, 5), anchor="mm")
    return win


def message_box(skin, icon, enlarge=False):
    L = lambda p: Image.open(os.path.join(skin, p)).convert("RGBA")
    w, h = 436, 196
    box = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    box.alpha_composite(stretch(L("common/shadow_bottom.png"), w, h, 26, 22, 26, 30))
    pw, ph = w - 36, h - 36
    box.alpha_composite(stretch(L("common/shadow_top.png"), pw, ph, 30, 40, 30, 26), (16, 16))
    d = ImageDraw.Draw(box)
    d.text((30, 33), "Zavenor", font=font(13), fill=(40, 40, 46), anchor="lm")
    box.alpha_composite(L("common/close.png"), (16 + pw - 32, 21))
    box.alpha_composite(L(icon), (40, 70))
    d.text((102, 86), "The download could not be finished.", font=font(13), fill=(23, 23, 26), anchor="lm")
    d.text((102, 106), "Check the network and try again.", font=font(12), fill=(110, 114, 124), anchor="lm")
    box.alpha_composite(stretch(frame(L("common/btn_bg_default.png"), 3, 0), 84, 28, 6, 6, 6, 6), (222, 128))
    d.text((264, 142), "Cancel", font=font(12), fill=(0, 0, 0), anchor="mm")
    box.alpha_composite(stretch(frame(L("common/btn_bg.png"), 3, 0), 84, 28, 6, 6, 6, 6), (314, 128))
    d.text((356, 142), "Retry", font=font(12, True), fill=(23, 23, 26), anchor="mm")
    return box


def tiles(skin, names, bg, fg):
    pad, x, y, rowh, W = 14, 14, 14, 0, 1360
    placed = []
    for rel in names:
        im = Image.open(os.path.join(skin, rel)).convert("RGBA")
        if rel.startswith(("game_bg", "root_back")):
            continue
        # 1x images blown up 2x, variants as drawn: a @2x tile sits beside
        # its 1x at the same size, so the two can be compared.
        zoom = 1 if "@" in rel else 2
        im2 = im.resize((im.width * zoom, im.height * zoom), Image.NEAREST)
        tw = max(im2.width, 60 + 6 * len(rel))
        if x + tw > W - pad:
            x, y, rowh = pad, y + rowh + pad + 16, 0
        placed.append((rel, im2, x, y, im.size))
        x += tw + pad
        rowh = max(rowh, im2.height)
    H = y + rowh + pad + 16
    out = Image.new("RGBA", (W, H), bg)
    d = ImageDraw.Draw(out)
    for rel, im2, x, y, size in placed:
        out.alpha_composite(im2, (x, y + 14))
        d.text((x, y), "%s %dx%d" % ((rel,) + size), font=font(10), fill=fg)
    return out


def write(path, skin, names):
    mocks = [main_window(skin, False), main_window(skin, True)]
    boxes = [message_box(skin, "common/msg_noice48.png"), message_box(skin, "common/msg_ok48.png")]
    dark = tiles(skin, names, (18, 22, 38, 255), (200, 204, 214))
    light = tiles(skin, names, (236, 238, 242, 255), (60, 64, 72))
    W = max(1360, dark.width)
    H = 400 + 20 + 196 * 2 + 40 + dark.height + light.height + 60
    sheet = Image.new("RGBA", (W, H), (70, 74, 84, 255))
    sheet.alpha_composite(mocks[0], (20, 10))
    sheet.alpha_composite(mocks[1], (680, 10))
    desk = Image.new("RGBA", (W, 196 * 2 + 30), (120, 128, 140, 255))
    sheet.alpha_composite(desk, (0, 420))
    sheet.alpha_composite(boxes[0], (20, 430))
    sheet.alpha_composite(boxes[1], (480, 430))
    y = 420 + desk.height + 10
    sheet.alpha_composite(dark, (0, y))
    sheet.alpha_composite(light, (0, y + dark.height + 10))
    sheet.convert("RGB").save(path)
