#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks a screenshot of the game full screen against one of the same frame in a window.

Usage: letterbox_check.py FULL.png X Y W H WINDOW.png WX WY SCALE [FROM TO]
       letterbox_check.py FULL.png X Y W H


FULL.png shows the screen (W x H pixels at X, Y of the picture: the X screen, or weston's output
inside it); WINDOW.png shows the game's window, its client area at WX, WY, at SCALE device pixels
to a game pixel. The field must fill the screen's width or height, its proportions kept (916 x 615
game pixels), centred between black bars, and show each game pixel as a block of whole device
pixels in the window's colours (give or take a little): device pixel p of the field, which is D pixels across for the
field's F, shows game pixel ((p + 1) F - 1) // D, the last whose block starts at or before p.
Game rows FROM to TO - 1, where the two pictures are known to differ, are left out.
Without a window's screenshot only the field's place is checked: a compositor that scales the
window's pixels itself blends them.
Prints the field's place on the screen ("X Y W H", relative to the screen) and exits 0, or says
what is wrong and exits 1.
"""
import sys

from PIL import Image

FIELD_W, FIELD_H = 916, 615


def fail(message):
    print(message)
    sys.exit(1)


def main():
    full_path, sx, sy, sw, sh = sys.argv[1:6]
    sx, sy, sw, sh = map(int, (sx, sy, sw, sh))
    screen = Image.open(full_path).convert('RGB').crop((sx, sy, sx + sw, sy + sh))
    # The field: everything that is not black. Its corners hold the background picture and the
    # status line's colour, neither of them black.
    box = screen.point(lambda v: 255 if v else 0).getbbox()
    if box is None:
        fail('the screen is black')
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    if width != sw and height != sh:
        fail(f'the field, {width} x {height} at {left}, {top}, fills neither the width nor '
             f'the height of the screen ({sw} x {sh})')
    if abs(width * FIELD_H - height * FIELD_W) > max(FIELD_W, FIELD_H):
        fail(f'the field, {width} x {height}, is not in the proportions of {FIELD_W} x {FIELD_H}')
    # Within a pixel, or two where a compositor's blending spreads the field's edges.
    if abs(left - (sw - right)) > 2 or abs(top - (sh - bottom)) > 2:
        fail(f'the field, {width} x {height} at {left}, {top}, is not centred on {sw} x {sh}')
    if len(sys.argv) == 6:
        print(left, top, width, height)
        return
    window_path, wx, wy, scale = sys.argv[6:10]
    wx, wy, scale = map(int, (wx, wy, scale))
    skipped = range(*map(int, sys.argv[10:12])) if len(sys.argv) == 12 else range(0)
    window = Image.open(window_path).convert('RGB')
    field = screen.crop(box).tobytes()
    # Each game pixel in the window, at the top-left device pixel of its square.
    game = window.crop((wx, wy, wx + FIELD_W * scale, wy + FIELD_H * scale))
    if scale > 1:
        game = game.resize((FIELD_W, FIELD_H), Image.NEAREST, box=(0, 0, FIELD_W * scale,
                                                                  FIELD_H * scale))
        # resize's NEAREST samples the middle of each square: the same pixel in a square.
    game_bytes = game.tobytes()
    columns = [((p + 1) * FIELD_W - 1) // width for p in range(width)]
    wrong = 0
    first = None
    for y in range(height):
        row = ((y + 1) * FIELD_H - 1) // height
        if row in skipped:
            continue
        source = game_bytes[row * FIELD_W * 3:(row + 1) * FIELD_W * 3]
        expected = b''.join(source[3 * c:3 * c + 3] for c in columns)
        shown = field[y * width * 3:(y + 1) * width * 3]
        if shown != expected:
            for x in range(width):
                # Give or take a little: a window's pictures are stretched in its own pixel
                # format, which differs between X and Wayland by a last bit here and there.
                if any(abs(a - b) > 4 for a, b in zip(shown[3 * x:3 * x + 3],
                                                      expected[3 * x:3 * x + 3])):
                    wrong += 1
                    if first is None:
                        first = (x, y, tuple(shown[3 * x:3 * x + 3]),
                                 tuple(expected[3 * x:3 * x + 3]))
    if wrong:
        x, y, got, want = first
        fail(f'{wrong} pixels of the field differ from the window\'s, the first at {x}, {y} of '
             f'the field: {got}, not {want}')
    print(left, top, width, height)


main()
