#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes COUNT driver scripts into FOLDER, the same ones for the same SEED: aiming, flights,
drift, bounces, hits, level changes and the end of the game, with numbers written every way the
script language reads them. Used to compare the native driver with the browser build's.

usage: make_corpus.py FOLDER COUNT SEED
"""
import os
import random
import sys

CLIENT_W, CLIENT_H = 13740, 9225
SHIP_CENTRE = (7087.5, 4327.5)


def number(r, v):
    """v written in one of the ways the script language reads a number."""
    form = r.randrange(6)
    if form == 0:
        return f"{v:g}"
    if form == 1:
        return f"{v:.3f}"
    if form == 2:
        return f"{v:e}"
    if form == 3:
        return repr(float(v))
    if form == 4 and v == int(v):
        return str(int(v))
    return f"{v:.1f}"


def point(r):
    """A pointer position: mostly over the client area, at times off it or at odd places."""
    pick = r.random()
    if pick < 0.7:
        return r.randrange(CLIENT_W) + r.choice([0, 0, 0.5, 0.25]), r.randrange(CLIENT_H)
    if pick < 0.85:
        return SHIP_CENTRE[0] + r.uniform(-300, 300), SHIP_CENTRE[1] + r.uniform(-300, 300)
    return r.uniform(-40000, 40000), r.uniform(-40000, 40000)


def aiming(r, out):
    for _ in range(r.randrange(3, 25)):
        x, y = point(r)
        out.append(f"move {number(r, x)} {number(r, y)}")
        if r.random() < 0.5:
            out.append(f"tick ship {r.randrange(1, 4)}")
        if r.random() < 0.2:
            out.append("dump")


def flights(r, out):
    for _ in range(r.randrange(1, 5)):
        x, y = point(r)
        out.append(f"down {r.choice([1, 2, 2, 4])} {number(r, x)} {number(r, y)}")
        out.append(f"tick ship {r.randrange(1, 400)}")
        if r.random() < 0.5:
            out.append(f"move {number(r, x + r.uniform(-50, 50))} {number(r, y)}")
        out.append("dump")


def drift(r, out):
    for _ in range(r.randrange(1, 4)):
        if r.random() < 0.3:
            out.append(f"outer {r.randrange(1500, 30000)} {r.randrange(1500, 20000)}")
        out.append(f"tick rocks {r.randrange(1, 150)}")
        if r.random() < 0.3:
            out.append(f"tick shots {r.randrange(1, 20)}")
        out.append("dump")


def bounces(r, out):
    # Rocks close to each other and to the edges, drifting into one another.
    for i in range(4):
        out.append(f"set rock {i} left {number(r, r.uniform(0, 6000) + (i % 2) * 5000)}")
        out.append(f"set rock {i} top {number(r, r.uniform(0, 2500) + (i // 2) * 1500)}")
    for i in range(r.randrange(0, 6)):
        out.append(f"set drift {r.randrange(16)} {number(r, r.uniform(-150000, 150000))} "
                   f"{number(r, r.uniform(-150000, 150000))}")
    out.append(f"tick rocks {r.randrange(5, 60)}")
    out.append("dump")


def hits(r, out):
    # A rock in front of the ship, shots fired at it by the fire button or a click on the rock.
    rock = r.randrange(4)
    width, height = r.choice([(2265, 2355), (1132.5, 1177.5), (600, 700), (400, 500)])
    left = SHIP_CENTRE[0] + r.choice([-1, 1]) * r.uniform(800, 3000) - width / 2
    top = SHIP_CENTRE[1] + r.uniform(-1500, 1500) - height / 2
    out.append(f"set rock {rock} left {number(r, left)}")
    out.append(f"set rock {rock} top {number(r, top)}")
    out.append(f"set rock {rock} width {number(r, width)}")
    out.append(f"set rock {rock} height {number(r, height)}")
    cx, cy = left + width / 2, top + height / 2
    for _ in range(r.randrange(1, 10)):
        x, y = cx + r.uniform(-width / 3, width / 3), cy + r.uniform(-height / 3, height / 3)
        out.append(f"move {number(r, x)} {number(r, y)}")
        if r.random() < 0.2:
            out.append(f"click-rock {rock}")
        else:
            out.append(f"down {r.choice([1, 1, 2])} {number(r, x)} {number(r, y)}")
        out.append(f"tick shots {r.randrange(5, 40)}")
    out.append("dump")


def level_change(r, out):
    # One piece short of the quota, a small rock in the line of fire: its hit vaporises it.
    level = r.randrange(1, 12)
    out.append(f"set caption Level {level}")
    out.append(f"set caption Ghosts {4 * (level + 3) - 1}")
    out.append(f"set caption Score {r.randrange(0, 100000)}")
    out.append("set rock 0 left 9000")
    out.append("set rock 0 top 4000")
    out.append(f"set rock 0 width {number(r, r.uniform(300, 599))}")
    out.append("set rock 0 height 700")
    out.append("move 9200 4327.5")
    out.append("down 1 9200 4327.5")
    out.append("down 2 9200 4327.5")
    if r.random() < 0.3:
        # As a recording ends when the game ended with a level-change box open.
        out.append(f"cut-at-box {r.randrange(1, 3)}")
    out.append(f"tick shots {r.randrange(15, 40)}")
    out.append("dump")
    out.append(f"tick rocks {r.randrange(1, 30)}")
    if r.random() < 0.5:
        out.append(f"move {number(r, r.uniform(0, CLIENT_W))} 300")
        out.append(f"tick rocks {r.randrange(1, 30)}")
    out.append("dump")


def odd_numbers(r, out):
    # Counters and steps that hold numbers far from play's: the text written back must match.
    weird = ["1e300", "0.1", "-5", "123456789012345678", "abc", "nan", "-nan", "inf", "1e-320",
             "99999999999999991611392", "0.30000000000000004", "  7 ", "1e22", "4.5e15"]
    for name in ["Score", "Kills", "Ghosts", "Level"]:
        if r.random() < 0.5:
            out.append(f"set caption {name} {r.choice(weird)}")
    for i in range(r.randrange(0, 4)):
        out.append(f"set shotStep {r.randrange(8)} {number(r, r.uniform(-1e6, 1e6))} "
                   f"{r.choice(['1e-30', '3.4e38', '-0', '0.1', '7'])}")
    out.append(f"set flight {number(r, r.uniform(-1e5, 1e5))} {number(r, r.uniform(-1e5, 1e5))} "
               f"{r.choice(['1e300', '0.5', '-2.5', '1e-300'])} {number(r, r.uniform(-30, 30))}")
    out.append(f"tick ship {r.randrange(1, 10)}")
    out.append(f"tick shots {r.randrange(1, 10)}")
    out.append("dump")


def game_over(r, out):
    rock = r.randrange(4)
    out.append(f"set rock {rock} left {number(r, SHIP_CENTRE[0] + r.uniform(-2500, 200))}")
    out.append(f"set rock {rock} top {number(r, SHIP_CENTRE[1] + r.uniform(-2500, 200))}")
    out.append(f"tick rocks {r.randrange(1, 5)}")
    out.append("dump")


EPISODES = [aiming, flights, drift, bounces, hits, level_change, odd_numbers]


def script(r):
    out = [f"# generated: make_corpus.py"]
    for _ in range(r.randrange(3, 9)):
        r.choice(EPISODES)(r, out)
    if r.random() < 0.3:
        game_over(r, out)
    out.append("dump")
    return "\n".join(out) + "\n"


def main():
    folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    r = random.Random(seed)
    for i in range(count):
        with open(os.path.join(folder, f"corpus-{i:03}.script"), "w") as f:
            f.write(script(r))


if __name__ == "__main__":
    main()
