#!/usr/bin/env python3
"""Writes the small flag pictures shown beside each language in the language list.

Run once from the repository root; the BMP files it writes under Lang/ are kept in the repository.
Plain 24-bit uncompressed BMPs, written without any imaging library.
"""
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 20, 14


def write_bmp(path, pixel):
    """pixel(x, y) -> (r, g, b); y = 0 is the top row."""
    row_size = (WIDTH * 3 + 3) & ~3
    image_size = row_size * HEIGHT
    header = struct.pack('<2sIHHI', b'BM', 54 + image_size, 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    rows = []
    for y in reversed(range(HEIGHT)):  # BMP rows run bottom-up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b'\0' * (row_size - len(row))
        rows.append(bytes(row))
    path.write_bytes(header + info + b''.join(rows))


def horizontal(bands):
    """bands: list of (colour, weight) from top to bottom."""
    total = sum(w for _, w in bands)

    def pixel(_x, y):
        pos = (y + 0.5) / HEIGHT * total
        for colour, weight in bands:
            if pos < weight:
                return colour
            pos -= weight
        return bands[-1][0]
    return pixel


def vertical(colours):
    def pixel(x, _y):
        return colours[min(len(colours) - 1, x * len(colours) // WIDTH)]
    return pixel


def union_flag(x, y):
    blue, white, red = (1, 33, 105), (255, 255, 255), (200, 16, 46)
    cx, cy = x + 0.5 - WIDTH / 2, y + 0.5 - HEIGHT / 2
    if abs(cx) < 1.5 or abs(cy) < 1.5:
        return red
    if abs(cx) < 2.5 or abs(cy) < 2.5:
        return white
    # distance from the two diagonals, in pixels
    d1 = abs(cx * HEIGHT - cy * WIDTH) / (WIDTH ** 2 + HEIGHT ** 2) ** 0.5
    d2 = abs(cx * HEIGHT + cy * WIDTH) / (WIDTH ** 2 + HEIGHT ** 2) ** 0.5
    if min(d1, d2) < 0.6:
        return red
    if min(d1, d2) < 1.5:
        return white
    return blue


def arabic(x, y):
    green, white = (0, 108, 53), (255, 255, 255)
    if y == 9 and 4 <= x <= 15:  # a plain white bar, standing for no one country
        return white
    if y in (4, 5) and 5 <= x <= 14 and (x % 3 != 0 or y == 5):
        return white
    return green


FLAGS = {
    'English': union_flag,
    'Deutsch': horizontal([((0, 0, 0), 1), ((221, 0, 0), 1), ((255, 206, 0), 1)]),
    'Français': vertical([(0, 35, 149), (255, 255, 255), (237, 41, 57)]),
    'Español': horizontal([((170, 21, 27), 1), ((241, 191, 0), 2), ((170, 21, 27), 1)]),
    'Arabic': arabic,
}


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path('Lang')
    out.mkdir(parents=True, exist_ok=True)
    for name, pixel in FLAGS.items():
        write_bmp(out / f'{name}.bmp', pixel)


if __name__ == '__main__':
    main()
