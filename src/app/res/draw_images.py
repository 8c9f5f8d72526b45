#!/usr/bin/env python3
"""Draws the program's pictures and writes them beside this script:

  toolbar.bmp    the toolbar strip: 8 images of 16x15, 4 bits per pixel
  korvalith.ico  the application icon: 48, 32 and 16 pixels at 4, 8 and 24 bits
  doctype.ico    the document icon: 32 and 16 pixels at 4 bits
  hicolor/NxN/apps/korvalith.png   desktop icons made from the application icon

Run it again after changing a picture and commit what it writes.
Only the standard library is used.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The standard 16-colour palette, in its usual order.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# One letter per palette entry in the text grids; ' ' is transparent in icons.
LETTERS = "Krgonpt.dRGYBMCW"

# ---- Toolbar images: 16 x 15 each, in bar order --------------------------------

TOOLBAR = [
    # 1. New: a blank page with a folded corner
    [
        "................",
        "...KKKKKKKK.....",
        "...KWWWWWWKK....",
        "...KWWWWWWKWK...",
        "...KWWWWWWKWWK..",
        "...KWWWWWWKKKKK.",
        "...KWWWWWWWWWWK.",
        "...KWWWWWWWWWWK.",
        "...KWWWWWWWWWWK.",
        "...KWWWWWWWWWWK.",
        "...KWWWWWWWWWWK.",
        "...KWWWWWWWWWWK.",
        "...KWWWWWWWWWWK.",
        "...KKKKKKKKKKKK.",
        "................",
    ],
    # 2. Open: an opening folder with a bent arrow
    [
        "................",
        "..........KKK...",
        ".........K...K.K",
        "..............KK",
        ".KKK.........KKK",
        "KoooKKKKKKK.....",
        "KoooooooooK.....",
        "KoooooooooK.....",
        "KoooooKKKKKKKKKK",
        "KooooKYYYYYYYYYK",
        "KoooKYYYYYYYYYK.",
        "KooKYYYYYYYYYK..",
        "KoKYYYYYYYYYK...",
        "KKKKKKKKKKKKK...",
        "................",
    ],
    # 3. Save: a diskette with its label and shutter
    [
        "................",
        ".KKKKKKKKKKKKKK.",
        ".KnKWWWWWWWWKnK.",
        ".KnKWWWWWWWWKKK.",
        ".KnKWWWWWWWWKnK.",
        ".KnKWWWWWWWWKnK.",
        ".KnnKKKKKKKKnnK.",
        ".KnnnnnnnnnnnnK.",
        ".KnnnnnnnnnnnnK.",
        ".KnnKKKKKKKKnnK.",
        ".KnnKddKdddKnnK.",
        ".KnnKddKdddKnnK.",
        ".KnnKddKdddKnnK.",
        "..KKKKKKKKKKKKK.",
        "................",
    ],
    # 4. Cut: scissors, blades up, finger rings down
    [
        "................",
        "...K.......K....",
        "...KK.....KK....",
        "....K.....K.....",
        "....KK...KK.....",
        ".....K...K......",
        ".....KK.KK......",
        "......KKK.......",
        ".......K........",
        "......R.R.......",
        "..RRRR...RRRR...",
        ".R...R...R...R..",
        ".R...R...R...R..",
        "..RRR.....RRR...",
        "................",
    ],
    # 5. Copy: two overlapping pages
    [
        "KKKKKKKK........",
        "KWWWWWWK........",
        "KWnnnnWK........",
        "KWWWWWWK........",
        "KWnnnKKKKKKKK...",
        "KWWWWKWWWWWWKK..",
        "KWnnnKWnnnnWKWK.",
        "KWWWWKWWWWWWKKKK",
        "KKKKKKWnnnnnnnWK",
        ".....KWWWWWWWWWK",
        ".....KWnnnnnnnWK",
        ".....KWWWWWWWWWK",
        ".....KWnnnnnnnWK",
        ".....KWWWWWWWWWK",
        ".....KKKKKKKKKKK",
    ],
    # 6. Paste: a clipboard with a page on it
    [
        "....KKKKK.......",
        ".KKKKWWWKKKK....",
        "KooKdKKKdKooK...",
        "KoooKKKKKoooK...",
        "KoooooooooooK...",
        "KooooooKKKKKKKK.",
        "KooooooKWWWWWWKK",
        "KooooooKWnnnnWWK",
        "KooooooKWWWWWWWK",
        "KooooooKWnnnnnWK",
        "KooooooKWWWWWWWK",
        "KooooooKWnnnnnWK",
        "KKKKKKKKWWWWWWWK",
        ".......KKKKKKKKK",
        "................",
    ],
    # 7. Print: a printer with a sheet going in and one coming out
    [
        "................",
        "....KKKKKKKK....",
        "....KWWWWWWK....",
        "....KWnnnnWK....",
        "....KWWWWWWK....",
        "..KKKKKKKKKKKK..",
        ".KWWWWWWWWWWWWK.",
        ".KWWWWWWWWWGGWK.",
        ".KddddddddddddK.",
        ".KddKKKKKKKKddK.",
        ".KKKKWWWWWWKKKK.",
        "....KWnnnnWK....",
        "....KWWWWWWK....",
        "....KKKKKKKK....",
        "................",
    ],
    # 8. About: a yellow question mark
    [
        ".....KKKKKK.....",
        "....KYYYYYYK....",
        "...KYYKKKKYYK...",
        "...KYYK..KYYK...",
        "....KK...KYYK...",
        ".......KKYYK....",
        "......KYYYK.....",
        "......KYYK......",
        "......KYYK......",
        "......KKKK......",
        "................",
        "......KKKK......",
        "......KYYK......",
        "......KYYK......",
        "......KKKK......",
    ],
]


def grid_indices(grid, width, height):
    assert len(grid) == height, (len(grid), height)
    rows = []
    for row in grid:
        assert len(row) == width, row
        rows.append([LETTERS.index(c) for c in row])
    return rows


def bmp_rows(pixels, bits):
    """Packs rows of palette indices (top row first) bottom-up, 4-byte padded."""
    out = b""
    for row in reversed(pixels):
        if bits == 4:
            data = bytes((row[i] << 4) | (row[i + 1] if i + 1 < len(row) else 0) for i in range(0, len(row), 2))
        elif bits == 8:
            data = bytes(row)
        elif bits == 24:
            data = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        elif bits == 1:
            data = bytearray((len(row) + 7) // 8)
            for i, v in enumerate(row):
                if v:
                    data[i // 8] |= 0x80 >> (i % 8)
            data = bytes(data)
        out += data + b"\0" * (-len(data) % 4)
    return out


def palette_bytes(colours):
    return b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)


def write_toolbar():
    width, height = 16 * len(TOOLBAR), 15
    images = [grid_indices(g, 16, 15) for g in TOOLBAR]
    pixels = [sum((img[y] for img in images), []) for y in range(height)]
    bits = bmp_rows(pixels, 4)
    assert len(bits) == 960
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 0, 0, 0, 0)
    body = header + palette_bytes(PALETTE16) + bits
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + 40 + 64)
    with open(os.path.join(HERE, "toolbar.bmp"), "wb") as f:
        f.write(file_header + body)


# ---- Icons ------------------------------------------------------------------------
# Pictures are drawn in RGB with None for transparent, then stored at each depth.

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
BLUE, RED = (0, 0, 255), (255, 0, 0)
NAVY, DARKGREY, DARKRED = (0, 0, 128), (128, 128, 128), (128, 0, 0)
PALE_BLUE, PALE_RED = (200, 220, 255), (255, 220, 220)
# The 256-colour palette: the 16 standard colours, the two pale fills, then black.
PALETTE256 = PALETTE16 + [PALE_BLUE, PALE_RED] + [(0, 0, 0)] * (256 - 18)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]

    def set(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, outline, fill, thick=1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x < x0 + thick or x > x1 - thick or y < y0 + thick or y > y1 - thick
                self.set(x, y, outline if edge else fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)


def draw_tree(size, rich):
    """A small B+ tree: a blue index box over red leaf boxes, joined by lines."""
    c = Canvas(size)
    fill_index = PALE_BLUE if rich else WHITE
    fill_leaf = PALE_RED if rich else WHITE
    if size == 16:
        c.rect(4, 0, 11, 5, BLUE, fill_index)
        c.set(6, 2, NAVY); c.set(6, 3, NAVY); c.set(9, 2, NAVY); c.set(9, 3, NAVY)
        c.line(5, 6, 3, 9, BLACK)
        c.line(10, 6, 12, 9, BLACK)
        c.rect(0, 10, 6, 15, RED, fill_leaf)
        c.rect(9, 10, 15, 15, RED, fill_leaf)
        for x0 in (2, 11):
            c.set(x0, 12, DARKRED); c.set(x0 + 2, 12, DARKRED)
            c.set(x0, 13, DARKRED); c.set(x0 + 2, 13, DARKRED)
        return c
    s = size / 32.0
    t = 1 if size == 32 else 2

    def R(v):
        return int(round(v * s))

    # Index box with two separator keys.
    c.rect(R(8), R(1), R(24) - 1, R(11) - 1, BLUE, fill_index, t)
    for kx in (12.5, 18.5):
        for y in range(R(4), R(8)):
            for x in range(R(kx), R(kx) + t):
                c.set(x, y, NAVY)
    # Three leaves, joined to the index box and to each other.
    leaves = [(0, 9.7), (11.2, 20.8), (22.3, 32)]
    tops = R(19)
    for i, (a, b) in enumerate(leaves):
        x0, x1 = R(a), R(b) - 1
        c.rect(x0, tops, x1, R(31) - 1, RED, fill_leaf, t)
        # Keys with their values: a short and a long mark on each of two lines.
        for row in (23, 27):
            for y in range(R(row) - (t - 1), R(row) + 1):
                for x in range(x0 + 2 * t, x0 + 2 * t + R(2)):
                    c.set(x, y, DARKRED)
                for x in range(x0 + 3 * t + R(2), x1 - 2 * t + 1):
                    c.set(x, y, DARKGREY)
        # Line from the index box's bottom to the leaf's top centre.
        src_x = R(8) + R(16) * (i + 0.5) / 3
        for dx in range(t):
            c.line(int(src_x) + dx, R(11), (x0 + x1) // 2 + dx, tops - 1, BLACK)
    return c


def draw_document(size):
    """A page with a folded corner and lines of text."""
    c = Canvas(size)
    if size == 16:
        x0, y0, x1, y1, fold = 2, 0, 13, 15, 4
    else:
        x0, y0, x1, y1, fold = 5, 1, 26, 30, 7
    c.rect(x0, y0, x1, y1, BLACK, WHITE)
    for i in range(fold + 1):  # cut the corner and draw the fold
        for x in range(x1 - fold + i + 1, x1 + 1):
            c.px[y0 + i][x] = None
        c.set(x1 - fold + i, y0 + i, BLACK)
        c.set(x1 - fold, y0 + i, BLACK)
        c.set(x1 - fold + i, y0 + fold, BLACK)
    step = 2 if size == 16 else 3
    for y in range(y0 + fold + step, y1 - 1, step):
        for x in range(x0 + 2, x1 - 1):
            c.set(x, y, NAVY)
    return c


def nearest(palette, colour):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def icon_image(canvas, bits):
    size = canvas.size
    mask = [[1 if p is None else 0 for p in row] for row in canvas.px]
    if bits == 24:
        xor = bmp_rows([[p or BLACK for p in row] for row in canvas.px], 24)
        palette = b""
    else:
        pal = PALETTE16 if bits == 4 else PALETTE256
        idx = [[0 if p is None else nearest(pal, p) for p in row] for row in canvas.px]
        xor = bmp_rows(idx, bits)
        palette = palette_bytes(pal)
    andm = bmp_rows(mask, 1)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return header + palette + xor + andm


def write_icon(name, images):
    """images: (canvas, bits) in stored order."""
    blobs = [icon_image(c, b) for c, b in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for (c, bits), blob in zip(images, blobs):
        size = c.size % 256
        out += struct.pack("<BBBBHHII", size, size, 16 if bits == 4 else 0, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out + b"".join(blobs))


def write_png(path, canvas, scale):
    size = canvas.size * scale
    raw = b""
    for y in range(size):
        raw += b"\0"
        for x in range(size):
            p = canvas.px[y // scale][x // scale]
            raw += bytes(p + (255,)) if p is not None else b"\0\0\0\0"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def main():
    write_toolbar()
    plain = {n: draw_tree(n, False) for n in (48, 32, 16)}
    rich = {n: draw_tree(n, True) for n in (48, 32, 16)}
    app = [(plain[n], 4) for n in (48, 32, 16)]
    app += [(rich[n], 8) for n in (48, 32, 16)]
    app += [(rich[n], 24) for n in (48, 32, 16)]
    write_icon("korvalith.ico", app)
    write_icon("doctype.ico", [(draw_document(32), 4), (draw_document(16), 4)])
    # Desktop icons: the 24-bit images, and the 32-pixel one enlarged for the big sizes.
    for size, source, scale in ((16, 16, 1), (32, 32, 1), (48, 48, 1), (64, 32, 2), (128, 32, 4), (256, 32, 8)):
        write_png(os.path.join(HERE, "hicolor", "%dx%d" % (size, size), "apps", "korvalith.png"), rich[source], scale)


if __name__ == "__main__":
    main()
