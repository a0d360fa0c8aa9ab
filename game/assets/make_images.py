#!/usr/bin/python3
# Builds Gorvelle's bitmaps (images/*.bmp) and desktop icons from the text sources in src/:
# sprite grids over one shared palette, a small pixel font for the logos, and the larger
# pictures (start screen, game-over picture, walls, floor) composed here from those grids.
"""Render the game's images.

Usage: make_images.py [--preview DIR]

Writes images/*.bmp (24-bit, black = transparent) beside this script and the icons under
../desktop/. With --preview, also writes every bitmap as a PNG scaled 3x into DIR for viewing.
Needs Python 3 with PIL (Debian: python3-pil) and the Liberation fonts (fonts-liberation2).
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")
OUT = os.path.join(HERE, "images")
DESKTOP = os.path.join(HERE, "..", "desktop")
FONT_DIR = "/usr/share/fonts/truetype/liberation2"
MASK = (0, 0, 0)


class SourceError(Exception):
    pass


# ---------------------------------------------------------------- sources


def load_palette(path):
    """Reads 'char red green blue name' lines into a dict char -> (r, g, b)."""
    palette = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) < 4 or len(parts[0]) != 1:
                raise SourceError(f"{path}:{number}: expected 'char red green blue name'")
            rgb = tuple(int(v) for v in parts[1:4])
            if parts[0] in palette:
                raise SourceError(f"{path}:{number}: '{parts[0]}' defined twice")
            palette[parts[0]] = rgb
    if palette.get(".") != MASK:
        raise SourceError(f"{path}: '.' must be the mask colour 0 0 0")
    return palette


class Sprite:
    """A sprite sheet: equally sized cells laid out left to right, one per frame."""

    def __init__(self, name, width, height, frames):
        self.name = name
        self.width = width
        self.height = height
        self.frames = frames  # list of RGB images, each width x height

    def sheet(self):
        out = Image.new("RGB", (self.width * len(self.frames), self.height), MASK)
        for i, frame in enumerate(self.frames):
            out.paste(frame, (i * self.width, 0))
        return out


def _grid_to_image(rows, palette, where):
    width = len(rows[0])
    img = Image.new("RGB", (width, len(rows)), MASK)
    px = img.load()
    for y, row in enumerate(rows):
        if len(row) != width:
            raise SourceError(f"{where}: row {y} is {len(row)} wide, the first row {width}")
        for x, ch in enumerate(row):
            if ch not in palette:
                raise SourceError(f"{where}: row {y} column {x}: '{ch}' is not in the palette")
            px[x, y] = palette[ch]
    return img


def load_sprite(path, palette):
    """Reads a sprite grid file.

    Lines: 'cell W H' (cell size), 'frames N', 'color C R G B' (a colour of this file only),
    'frame I [at X Y]' followed by the grid rows placed at (X, Y) in the cell, or
    'frame I copy J [recolor A:B ...]' for a frame made from another with colours swapped.
    Lines starting with '#' are comments; grid rows end at the next directive or blank line.
    """
    name = os.path.splitext(os.path.basename(path))[0]
    palette = dict(palette)
    width = height = count = None
    frames = {}
    current = None  # (index, x, y, rows)

    def close():
        nonlocal current
        if current is None:
            return
        index, x, y, rows = current
        where = f"{path} frame {index}"
        if not rows:
            raise SourceError(f"{where}: no rows")
        img = _grid_to_image(rows, palette, where)
        if x + img.width > width or y + img.height > height:
            raise SourceError(f"{where}: {img.width}x{img.height} at ({x},{y}) leaves the cell")
        cell = Image.new("RGB", (width, height), MASK)
        cell.paste(img, (x, y))
        frames[index] = cell
        current = None

    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        line = raw.rstrip()
        words = line.split()
        if line.startswith("#"):
            continue
        if not line:
            close()
            continue
        key = words[0]
        # grid rows never hold a blank, so any line with words is a directive
        if len(words) > 1:
            close()
            if key == "cell":
                width, height = int(words[1]), int(words[2])
            elif key == "frames":
                count = int(words[1])
            elif key == "color":
                palette[words[1]] = tuple(int(v) for v in words[2:5])
            elif key != "frame":
                raise SourceError(f"{path}:{number}: unknown directive '{key}'")
            else:
                if width is None:
                    raise SourceError(f"{path}:{number}: 'cell' must come before frames")
                index = int(words[1])
                if len(words) >= 4 and words[2] == "copy":
                    source = frames.get(int(words[3]))
                    if source is None:
                        raise SourceError(f"{path}:{number}: frame {words[3]} is not drawn yet")
                    swap = {}
                    if len(words) > 4:
                        if words[4] != "recolor":
                            raise SourceError(f"{path}:{number}: expected 'recolor'")
                        for pair in words[5:]:
                            a, b = pair.split(":")
                            swap[palette[a]] = palette[b]
                    frames[index] = recolor(source, swap)
                else:
                    x = y = 0
                    if len(words) >= 5 and words[2] == "at":
                        x, y = int(words[3]), int(words[4])
                    current = (index, x, y, [])
            continue
        if current is None:
            raise SourceError(f"{path}:{number}: grid row outside a frame")
        current[3].append(line)
    close()
    if width is None or count is None:
        raise SourceError(f"{path}: 'cell' and 'frames' are required")
    if sorted(frames) != list(range(count)):
        raise SourceError(f"{path}: frames {sorted(frames)} drawn, {count} declared")
    return Sprite(name, width, height, [frames[i] for i in range(count)])


def recolor(img, swap):
    out = img.copy()
    px = out.load()
    for y in range(out.height):
        for x in range(out.width):
            c = px[x, y]
            if c in swap:
                px[x, y] = swap[c]
    return out


def load_pixel_font(path):
    """Reads the logo font: 'glyph C' lines each followed by rows of '#' (ink) and '.' cells."""
    glyphs = {}
    name = None
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("glyph "):
                if name is not None:
                    glyphs[name] = rows
                name, rows = line[6:7], []
            elif line.startswith(";") or not line.strip():
                continue
            else:
                if name is None:
                    raise SourceError(f"{path}:{number}: row before the first glyph")
                rows.append(line)
    if name is not None:
        glyphs[name] = rows
    height = {len(r) for r in glyphs.values()}
    if len(height) != 1:
        raise SourceError(f"{path}: glyphs differ in height: {sorted(height)}")
    for ch, r in glyphs.items():
        if len({len(row) for row in r}) != 1:
            raise SourceError(f"{path}: glyph '{ch}' has rows of different widths")
    return glyphs


# ---------------------------------------------------------------- drawing helpers


def paste_masked(dest, src, xy):
    """Draws src onto dest at xy, skipping mask-coloured pixels, as the game draws images."""
    dest.paste(src, xy, opaque_mask(src))


def scale(img, factor):
    return img.resize((img.width * factor, img.height * factor), Image.NEAREST)


def pixel_text(glyphs, text, ink, shade=None, outline=None, gap=2, factor=1):
    """Sets text in the pixel font; ink colours the strokes, shade (optional) the bottom half,
    outline (optional) a one-pixel rim with a drop to the lower right, all before scaling by
    factor."""
    height = len(next(iter(glyphs.values())))
    widths = [len(glyphs[c][0]) if c != " " else 5 for c in text]
    width = sum(widths) + gap * (len(text) - 1)
    pad = 1 if outline else 0
    img = Image.new("RGB", (width + 2 * pad + pad, height + 2 * pad + pad), MASK)
    px = img.load()
    x0 = pad
    for c, w in zip(text, widths):
        if c != " ":
            for y, row in enumerate(glyphs[c]):
                for x, cell in enumerate(row):
                    if cell == "#":
                        lower = shade is not None and y >= (height + 1) // 2
                        px[x0 + x, y + pad] = shade if lower else ink
        x0 += w + gap
    if outline:
        ink_at = {(x, y) for y in range(img.height) for x in range(img.width) if px[x, y] != MASK}
        for x, y in ink_at:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1)):
                n = (x + dx, y + dy)
                if n not in ink_at and 0 <= n[0] < img.width and 0 <= n[1] < img.height:
                    px[n] = outline
    return scale(img, factor) if factor != 1 else img


def font(size, bold=True):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def crisp_text(img, xy, text, fnt, fill, shadow=None, anchor="la"):
    """Draws text without anti-aliasing (every pixel fully one colour), with an optional
    one-pixel drop shadow to the lower right."""
    draw = ImageDraw.Draw(img)
    draw.fontmode = "1"
    if shadow is not None:
        draw.text((xy[0] + 1, xy[1] + 1), text, font=fnt, fill=shadow, anchor=anchor)
    draw.text(xy, text, font=fnt, fill=fill, anchor=anchor)


def text_width(text, fnt):
    draw = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    draw.fontmode = "1"
    return draw.textlength(text, font=fnt)


def opaque_mask(img):
    """255 where a pixel is drawn, 0 where it has the mask colour."""
    mask = Image.new("L", img.size, 0)
    mp, sp = mask.load(), img.load()
    for y in range(img.height):
        for x in range(img.width):
            if sp[x, y] != MASK:
                mp[x, y] = 255
    return mask


def opaque_bbox(img):
    """Bounding box of the non-mask pixels (None when there are none)."""
    return opaque_mask(img).getbbox()


def crop_opaque(img):
    return img.crop(opaque_bbox(img))


# ---------------------------------------------------------------- walls and floor


def tile_sheet(tile, width, height, offset=(0, 0)):
    out = Image.new("RGB", (width, height))
    ox, oy = offset[0] % tile.width, offset[1] % tile.height
    for y in range(-oy, height, tile.height):
        for x in range(-ox, width, tile.width):
            out.paste(tile, (x, y))
    return out


def make_walls(brick, pal):
    """The room's brick border as one 640 x 480 picture, cut into the four wall bitmaps so
    the bricks run on across the corners. The room side of each wall gets a dark inner rim
    and a lit edge, so the floor reads as lying below the walls."""
    room = (33, 33, 602, 447)  # inside: x 33..601, y 33..446
    frame = tile_sheet(brick, 640, 480)
    draw = ImageDraw.Draw(frame)
    x0, y0, x1, y1 = room
    # lit top edge of the wall cap, then a dark rim where the wall meets the floor
    draw.rectangle((x0 - 3, y0 - 3, x1 + 2, y1 + 2), outline=pal["q"])
    draw.rectangle((x0 - 2, y0 - 2, x1 + 1, y1 + 1), outline=pal["X"])
    draw.rectangle((x0 - 1, y0 - 1, x1, y1), outline=pal["o"])
    # outer screen edge: a thin dark line frames the whole playfield
    draw.rectangle((0, 0, 639, 479), outline=pal["o"])
    draw.rectangle((1, 1, 638, 478), outline=pal["X"])
    return {
        "leftwall": frame.crop((0, 0, 33, 480)),
        "topwall": frame.crop((33, 0, 602, 33)),
        "bottomwall": frame.crop((33, 447, 602, 480)),
        "rightwall": frame.crop((602, 0, 640, 480)),
    }


# ---------------------------------------------------------------- pictures


def make_title(glyphs, pal):
    """The status bar's name strip, 94 x 11 a frame: gold normally, cyan while the boots
    power is on, white and red when it is about to end."""
    looks = [(pal["y"], pal["n"]), (pal["l"], pal["c"]), (pal["w"], pal["r"])]
    frames = []
    for ink, shade in looks:
        strip = pixel_text(glyphs, "GORVELLE", ink, shade=shade, gap=2)
        cell = Image.new("RGB", (94, 11), MASK)
        cell.paste(strip, ((94 - strip.width) // 2, 0))
        frames.append(cell)
    return Sprite("title", 94, 11, frames)


def panel(width, height, pal, top, bottom):
    """A framed arcade panel with a vertical colour ramp from top to bottom."""
    img = Image.new("RGB", (width, height), MASK)
    draw = ImageDraw.Draw(img)
    for y in range(height):
        t = y / max(1, height - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        draw.line((0, y, width - 1, y), fill=c)
    draw.rectangle((0, 0, width - 1, height - 1), outline=pal["o"])
    draw.rectangle((1, 1, width - 2, height - 2), outline=pal["Y"])
    draw.rectangle((2, 2, width - 3, height - 3), outline=pal["y"])
    draw.rectangle((3, 3, width - 4, height - 4), outline=pal["N"])
    draw.rectangle((4, 4, width - 5, height - 5), outline=pal["o"])
    return img


def make_startscreen(sprites, glyphs, pal):
    """The title and attract screen, 450 x 472: the name, who is who, and the keys."""
    w, h = 450, 472
    img = panel(w, h, pal, (30, 30, 84), (58, 22, 74))
    px = img.load()
    # a few twinkling stars in the sky
    for i, (sx, sy) in enumerate(
        [(22, 18), (60, 70), (400, 22), (428, 80), (140, 14), (310, 12), (380, 112), (30, 118)]
    ):
        c = pal["w"] if i % 2 == 0 else pal["l"]
        px[sx, sy] = c
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            px[sx + dx, sy + dy] = pal["c"] if i % 2 == 0 else pal["b"]

    logo = pixel_text(glyphs, "GORVELLE", pal["y"], shade=pal["n"], outline=pal["o"], gap=3,
                      factor=4)
    paste_masked(img, logo, ((w - logo.width) // 2, 18))
    big, mid, small = font(22), font(16), font(15)
    crisp_text(img, (w // 2, 80), "Find your coat!", big, pal["w"], shadow=pal["o"], anchor="mt")

    # the cast at their real size, standing on one line, each with a word under it
    cast = [
        (sprites["player"].frames[0], "You", pal["w"]),
        (sprites["coatstand"].frames[0], "Avoid!", pal["p"]),
        (sprites["brolly"].frames[0], "Shelter", pal["c"]),
        (sprites["boots"].frames[0], "Power", pal["y"]),
        (sprites["bonus"].frames[3], "Snacks", pal["n"]),
        (sprites["uea"].frames[0], "Hunter", pal["G"]),
        (sprites["coat"].frames[0], "Goal", pal["v"]),
    ]
    slot = (w - 18) // len(cast)
    ground = 172
    for i, (sprite, label, colour) in enumerate(cast):
        pic = crop_opaque(sprite)
        centre = 9 + slot * i + slot // 2
        paste_masked(img, pic, (centre - pic.width // 2, ground - pic.height))
        crisp_text(img, (centre, ground + 6), label, small, colour, shadow=pal["o"], anchor="mt")

    y = ground + 34
    rules = [
        ("Walk about the room and find your coat.", pal["v"]),
        ("One touch of a coat stand is the end of you,", pal["p"]),
        ("unless an umbrella or the boots protect you.", pal["p"]),
        ("With the boots on, eat the stands: 100 points!", pal["y"]),
        ("Snacks are worth 100 to 400 points.", pal["n"]),
        ("From level 15 a storm cloud hunts you.", pal["G"]),
    ]
    for text, colour in rules:
        crisp_text(img, (w // 2, y), text, small, colour, shadow=pal["o"], anchor="mt")
        y += 19

    # the keys
    y += 6
    ImageDraw.Draw(img).line((24, y, w - 25, y), fill=pal["N"])
    y += 9
    keys = [
        ("Arrow keys", "move"),
        ("Space", "start, continue, play again"),
        ("Escape", "quit"),
        ("Alt+Enter", "window or full screen"),
    ]
    for key, what in keys:
        crisp_text(img, (190, y), key, mid, pal["y"], shadow=pal["o"], anchor="ra")
        crisp_text(img, (204, y), what, mid, pal["w"], shadow=pal["o"], anchor="la")
        y += 21
    crisp_text(img, (w // 2, h - 18), "Press SPACE to start", big, pal["y"], shadow=pal["N"],
               anchor="ms")
    if y > h - 44:
        raise SourceError(f"startscreen: content reaches y {y}, too low for the footer")
    return img


def make_gameover(sprites, glyphs, pal):
    """The game-over picture, 254 x 128, shown below the final score."""
    w, h = 254, 128
    img = panel(w, h, pal, (70, 22, 46), (30, 20, 56))
    words = pixel_text(glyphs, "GAME OVER", pal["n"], shade=pal["r"], outline=pal["o"], gap=3,
                       factor=2)
    paste_masked(img, words, ((w - words.width) // 2, 12))
    grave = crop_opaque(sprites["grave"].frames[0])
    stand = crop_opaque(sprites["coatstand"].frames[0])
    base = h - 10
    paste_masked(img, grave, (14, base - grave.height))
    paste_masked(img, stand, (w - 14 - stand.width, base - stand.height))
    text = font(15)
    crisp_text(img, (w // 2, 62), "SPACE: play again", text, pal["y"], shadow=pal["o"], anchor="mt")
    crisp_text(img, (w // 2, 84), "ESCAPE: quit", text, pal["G"], shadow=pal["o"], anchor="mt")
    return img


# ---------------------------------------------------------------- icons


def masked_rgba(img):
    out = img.convert("RGBA")
    px = out.load()
    for y in range(out.height):
        for x in range(out.width):
            if px[x, y][:3] == MASK:
                px[x, y] = (0, 0, 0, 0)
    return out


def make_icons(icon_sprite, small_sprite):
    """PNG icons in the usual sizes, each a whole-number enlargement of a pixel grid so the
    pixels stay sharp, plus a multi-size .ico and a 32 x 32 BMP (black = transparent)."""
    big = icon_sprite.frames[0]      # 32 x 32
    small = small_sprite.frames[0]   # 16 x 16
    plan = {16: (small, 1), 32: (big, 1), 48: (small, 3), 64: (big, 2), 128: (big, 4), 256: (big, 8)}
    images = {}
    for size, (src, factor) in plan.items():
        images[size] = masked_rgba(scale(src, factor))
        folder = os.path.join(DESKTOP, "icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        images[size].save(os.path.join(folder, "gorvelle.png"))
    # each size of the .ico is its own enlargement, not a resampled copy of the largest
    images[256].save(os.path.join(DESKTOP, "gorvelle.ico"), sizes=[(s, s) for s in plan],
                     append_images=[images[s] for s in plan if s != 256])
    big.save(os.path.join(DESKTOP, "gorvelle_32.bmp"))
    return images


# ---------------------------------------------------------------- checks


def check_visible(name, img):
    """Every drawn pixel must stay visible: a colour whose channels all fall to zero in a
    16-bit 5-6-5 display format would turn transparent there."""
    colours = {c for _, c in img.getcolors(1 << 24)}
    for r, g, b in colours:
        if (r, g, b) != MASK and r >> 3 == 0 and g >> 2 == 0 and b >> 3 == 0:
            raise SourceError(f"{name}: colour {(r, g, b)} is too close to the mask colour")


# The bitmaps the game loads, with their cell sizes and frame counts (whole-file images have
# one frame of the file's size).
LAYOUT = {
    "player": (64, 55, 2),
    "coatstand": (28, 53, 3),
    "brolly": (49, 53, 2),
    "bonus": (48, 48, 4),
    "uea": (39, 50, 2),
    "coat": (40, 40, 1),
    "boots": (40, 40, 1),
    "grave": (64, 55, 1),
    "leftwall": (33, 480, 1),
    "topwall": (569, 33, 1),
    "bottomwall": (569, 33, 1),
    "rightwall": (38, 480, 1),
    "floor": (64, 64, 1),
    "gameover2": (254, 128, 1),
    "startscreen": (450, 472, 1),
    "title": (94, 11, 3),
}


def build(preview_dir=None):
    pal = load_palette(os.path.join(SRC, "palette.txt"))
    sprites = {}
    for name in ("player", "coatstand", "brolly", "bonus", "uea", "coat", "boots", "grave",
                 "floor", "brick", "icon", "icon16"):
        sprites[name] = load_sprite(os.path.join(SRC, name + ".txt"), pal)
    glyphs = load_pixel_font(os.path.join(SRC, "logofont.txt"))
    sprites["title"] = make_title(glyphs, pal)

    sheets = {name: sprites[name].sheet() for name in
              ("player", "coatstand", "brolly", "bonus", "uea", "coat", "boots", "grave",
               "floor", "title")}
    sheets.update(make_walls(sprites["brick"].frames[0], pal))
    sheets["startscreen"] = make_startscreen(sprites, glyphs, pal)
    sheets["gameover2"] = make_gameover(sprites, glyphs, pal)

    os.makedirs(OUT, exist_ok=True)
    for name, (cw, ch, frames) in LAYOUT.items():
        img = sheets[name]
        if img.size != (cw * frames, ch):
            raise SourceError(f"{name}: built {img.size}, expected {(cw * frames, ch)}")
        for i in range(frames):
            if opaque_bbox(img.crop((i * cw, 0, (i + 1) * cw, ch))) is None:
                raise SourceError(f"{name}: frame {i} is empty")
        check_visible(name, img)
        img.save(os.path.join(OUT, name + ".bmp"))
        if preview_dir:
            os.makedirs(preview_dir, exist_ok=True)
            scale(img, 3 if img.width < 300 else 1).save(os.path.join(preview_dir, name + ".png"))
    make_icons(sprites["icon"], sprites["icon16"])
    print(f"wrote {len(LAYOUT)} bitmaps to {OUT} and the icons to {os.path.normpath(DESKTOP)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write enlarged PNG previews")
    args = parser.parse_args()
    try:
        build(args.preview)
    except (SourceError, OSError) as e:
        print(f"make_images: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
