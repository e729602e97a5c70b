#!/usr/bin/env python3
"""Draws data/Toolbar.bmp (17 button images of 16 x 16, side by side) and data/Icons.bmp (the 16 x 16
state icons of tabs, site tree and favourites menu). Magenta (0xFF00FF) is the transparent colour.

    python3 scripts/make_bitmaps.py [output folder]
"""
import struct
import sys
from pathlib import Path

SIZE = 16
MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
DARK = (64, 64, 64)
RED = (200, 30, 30)
GREEN = (30, 160, 50)
DGREEN = (10, 90, 20)
BLUE = (40, 80, 200)
DBLUE = (20, 40, 120)
YELLOW = (250, 210, 40)
DYELLOW = (170, 130, 0)
ORANGE = (240, 140, 20)
CYAN = (40, 180, 200)


class Canvas:
    def __init__(self, w=SIZE, h=SIZE):
        self.w, self.h = w, h
        self.px = [[MAGENTA] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        """Inclusive corners."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def box(self, x0, y0, x1, y1, inside, edge=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, inside, edge=None):
        for y in range(self.h):
            for x in range(self.w):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if d <= r * r:
                    self.put(x, y, inside)
                    if edge and d > (r - 1.1) ** 2:
                        self.put(x, y, edge)

    def ring(self, cx, cy, r, width, c, skip=None):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r - width <= d <= r and not (skip and skip(x, y)):
                    self.put(x, y, c)

    def polygon(self, points, c):
        """Even-odd fill through pixel centres."""
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 <= b:
                        self.put(x, y, c)

    def outline(self, points, c):
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            self.line(round(x0), round(y0), round(x1), round(y1), c)

    def pattern(self, x0, y0, rows, colours):
        """rows: strings; each character a key of colours ('.' leaves the pixel)."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch != '.':
                    self.put(x0 + i, y0 + j, colours[ch])


def page(c, x0, y0, x1, y1, fill=WHITE):
    c.box(x0, y0, x1, y1, fill)
    # folded corner
    c.fill(x1 - 2, y0, x1, y0 + 2, MAGENTA)
    c.line(x1 - 3, y0, x1, y0 + 3, BLACK)
    c.line(x1 - 3, y0, x1 - 3, y0 + 3, BLACK)
    c.line(x1 - 3, y0 + 3, x1, y0 + 3, BLACK)


def monitor(c, screen):
    c.box(1, 1, 14, 11, GREY)
    c.box(3, 3, 12, 9, screen)
    c.fill(6, 12, 9, 12, DARK)
    c.fill(4, 13, 11, 14, GREY)
    c.frame(4, 13, 11, 14, BLACK)


def star(c, cx, cy, r_out, r_in, inside, edge):
    import math
    pts = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(pts, inside)
    c.outline(pts, edge)


# State icons, in image-list order.
def icon_connected(c):
    monitor(c, DGREEN)
    c.fill(5, 5, 10, 7, (90, 230, 110))


def icon_disconnected(c):
    monitor(c, DARK)
    c.line(4, 4, 11, 8, RED)
    c.line(4, 8, 11, 4, RED)
    c.line(5, 4, 12, 8, RED)
    c.line(5, 8, 12, 4, RED)


def icon_new_data(c):
    monitor(c, DBLUE)
    for y in (4, 6, 8):
        c.line(4, y, 11 if y != 8 else 8, y, (150, 200, 255))


def icon_folder(c):
    c.polygon([(1, 3), (6, 3), (7, 5), (14, 5), (14, 13), (1, 13)], YELLOW)
    c.outline([(1, 3), (6, 3), (7, 5), (14, 5), (14, 13), (1, 13)], DYELLOW)
    c.line(2, 7, 13, 7, DYELLOW)


def icon_site(c):
    c.disc(8, 8, 7, (70, 140, 230), DBLUE)
    c.line(1, 8, 14, 8, WHITE)
    c.ring(8, 8, 7.5, 1, DBLUE)
    for x0 in (5, 10):
        c.line(x0, 2, x0, 13, (190, 220, 255))
    c.line(2, 5, 13, 5, (190, 220, 255))
    c.line(2, 11, 13, 11, (190, 220, 255))


def icon_bell(c):
    bell = [(8, 1), (10, 2), (11, 5), (12, 10), (14, 12), (2, 12), (4, 10), (5, 5), (6, 2)]
    c.polygon(bell, YELLOW)
    c.outline(bell, DYELLOW)
    c.disc(8, 13.5, 1.6, DYELLOW)
    c.line(6, 4, 6, 9, WHITE)


def icon_document(c):
    page(c, 2, 1, 13, 14)
    for y, col in ((4, RED), (6, GREEN), (8, BLUE), (10, ORANGE), (12, CYAN)):
        c.line(4, y, 11 if y > 4 else 9, y, col)


def icon_connecting(c):
    monitor(c, DARK)
    for x, col in ((4, YELLOW), (7, ORANGE), (10, YELLOW)):
        c.fill(x, 5, x + 1, 7, col)


ICONS = [icon_connected, icon_disconnected, icon_new_data, icon_folder, icon_site, icon_bell, icon_document,
         icon_connecting]


# Toolbar images, in Toolbar.bmp order.
def tb_site_list(c):
    c.box(2, 1, 13, 14, WHITE)
    for y in (4, 7, 10):
        c.fill(4, y, 5, y + 1, BLUE)
        c.line(7, y, 11, y, DARK)
        c.line(7, y + 1, 10, y + 1, GREY)


def tb_quick_connect(c):
    bolt = [(9, 0), (3, 9), (7, 9), (5, 15), (13, 5), (9, 5), (11, 0)]
    c.polygon(bolt, YELLOW)
    c.outline(bolt, DYELLOW)


def tb_disconnect(c):
    c.fill(0, 7, 4, 8, DARK)
    c.box(4, 4, 6, 11, GREY)
    c.fill(7, 5, 7, 6, DARK)
    c.fill(7, 9, 7, 10, DARK)
    c.box(10, 4, 12, 11, GREY)
    c.fill(12, 7, 15, 8, DARK)
    c.line(8, 2, 9, 13, RED)
    c.line(9, 2, 10, 13, RED)


def tb_reconnect(c):
    c.ring(8, 8, 7, 2.2, GREEN, skip=lambda x, y: x >= 8 and y < 7)
    c.polygon([(8, 0), (13, 3.5), (8, 7)], GREEN)
    c.outline([(8, 0), (13, 3.5), (8, 7)], DGREEN)


def tb_close(c):
    c.box(1, 2, 14, 13, WHITE)
    c.fill(2, 3, 13, 4, BLUE)
    for d in (0, 1):
        c.line(4 + d, 6, 10 + d, 12, RED)
        c.line(10 + d, 6, 4 + d, 12, RED)


def tb_add_favourite(c):
    star(c, 7, 8, 7, 3, YELLOW, DYELLOW)
    c.fill(11, 11, 15, 12, GREEN)
    c.fill(12, 10, 13, 14, GREEN)
    c.fill(11, 11, 15, 12, GREEN)


def tb_copy(c):
    page(c, 1, 1, 9, 11)
    page(c, 6, 4, 14, 14)
    for y in (8, 10, 12):
        c.line(8, y, 12, y, GREY)


def tb_copy_ansi(c):
    page(c, 1, 1, 9, 11)
    page(c, 6, 4, 14, 14)
    for y, col in ((8, RED), (10, GREEN), (12, BLUE)):
        c.line(8, y, 12, y, col)


def tb_paste(c):
    c.box(2, 2, 12, 14, (180, 130, 70))
    c.box(5, 1, 9, 3, SILVER)
    page(c, 6, 6, 14, 14)
    for y in (9, 11):
        c.line(8, y, 12, y, GREY)


def tb_dbcs(c):
    c.box(1, 3, 14, 12, WHITE)
    c.fill(2, 4, 7, 11, (200, 220, 255))
    c.fill(8, 4, 13, 11, (255, 220, 200))
    c.line(7, 3, 7, 12, BLACK)
    c.line(8, 3, 8, 12, BLACK)
    # a "中" across both halves
    c.frame(4, 5, 11, 9, BLACK)
    c.line(7, 2, 7, 13, BLACK)
    c.line(8, 2, 8, 13, BLACK)


def tb_font(c):
    c.pattern(2, 2, [
        '.....##.....',
        '.....##.....',
        '....####....',
        '....#..#....',
        '...##..##...',
        '...#....#...',
        '..########..',
        '..#......#..',
        '.##......##.',
        '.#........#.',
        '###......###',
    ], {'#': BLACK})
    c.line(1, 14, 14, 14, BLUE)


def tb_settings(c):
    import math
    pts = []
    for i in range(16):
        r = 7.4 if i % 2 == 0 else 5.2
        a = i * math.pi / 8 + math.pi / 16
        pts.append((8 + r * math.cos(a), 8 + r * math.sin(a)))
    c.polygon(pts, GREY)
    c.outline(pts, DARK)
    c.disc(8, 8, 2.5, MAGENTA)
    c.ring(8, 8, 3, 1, DARK)


def tb_full_screen(c):
    c.box(1, 1, 14, 14, (220, 230, 255), DBLUE)
    for (x, y, dx, dy) in ((3, 3, 1, 1), (12, 3, -1, 1), (3, 12, 1, -1), (12, 12, -1, -1)):
        c.line(x, y, x + 3 * dx, y + 3 * dy, BLACK)
        c.line(x, y, x + 2 * dx, y, BLACK)
        c.line(x, y, x, y + 2 * dy, BLACK)


def tb_background(c):
    c.box(1, 2, 14, 13, (150, 200, 250))
    c.disc(11, 5.5, 2, YELLOW)
    c.polygon([(2, 12.5), (6, 6), (9, 10), (10.5, 8.5), (13.5, 12.5)], GREEN)
    c.frame(1, 2, 14, 13, BLACK)


def tb_punctuation(c):
    pen = [(12, 1), (14, 3), (5, 12), (2, 14), (3, 11)]
    c.polygon(pen, ORANGE)
    c.outline(pen, BLACK)
    c.fill(11, 1, 13, 2, RED)
    c.disc(11.5, 12.5, 1.5, BLACK)


def tb_lock(c):
    c.ring(8, 6, 4.5, 1.6, GREY, skip=lambda x, y: y > 6)
    c.fill(4, 6, 4, 8, GREY)
    c.fill(11, 6, 11, 8, GREY)
    c.box(2, 7, 13, 14, YELLOW, DYELLOW)
    c.fill(7, 9, 8, 12, BLACK)


def tb_about(c):
    c.disc(8, 8, 7.5, BLUE, DBLUE)
    c.fill(7, 3, 8, 4, WHITE)
    c.fill(7, 6, 8, 12, WHITE)
    c.fill(6, 6, 6, 6, WHITE)
    c.fill(6, 12, 9, 12, WHITE)


TOOLBAR = [tb_site_list, tb_quick_connect, tb_disconnect, tb_reconnect, tb_close, tb_add_favourite, tb_copy,
           tb_copy_ansi, tb_paste, tb_dbcs, tb_font, tb_settings, tb_full_screen, tb_background, tb_punctuation,
           tb_lock, tb_about]


def strip(drawers):
    images = []
    for draw in drawers:
        c = Canvas()
        draw(c)
        images.append(c)
    width = SIZE * len(images)
    rows = []
    for y in range(SIZE):
        row = []
        for c in images:
            row.extend(c.px[y])
        rows.append(row)
    return width, SIZE, rows


def bmp(width, height, rows):
    """24-bit bottom-up BMP."""
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for r, g, b in rows[y]:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        pixels += line
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / 'data'
    assert len(TOOLBAR) == 17
    (out / 'Toolbar.bmp').write_bytes(bmp(*strip(TOOLBAR)))
    (out / 'Icons.bmp').write_bytes(bmp(*strip(ICONS)))


if __name__ == '__main__':
    main()
