"""What the game's window must show, worked out in the tests from the drawing rules: the
main loop's frame (tiled background, frame window, push button, board with its
highlight and numbers, or the victory picture), the intro's frames, and the squares of
the turn animation drawn by the rotate-and-scale rule. Pictures are lists of 0xRRGGBB,
row by row, as the screen shows them (the window ignores the alpha byte).

The board's rules are written here a second time (the quarter turn), so that a turn
seen on the screen is checked against rules of the test's own. The deals and the font's
glyph shapes come from tumblix_board_oracle.
Standard library only.
"""

import math
import struct
import subprocess

WIDTH, HEIGHT = 240, 290

# Colours as the window shows them (RGB) and as the rules give them.
PLAY_BACKGROUND = 0xBF005F      # the clear after the intro, and the highlight
FRAME_COLOUR = 0xE0E0E0         # the frame's backing boxes
TITLE_BAR_RGB = 0xFF0000
TITLE_PLATE_RGB = 0xFF0000
TITLE_PLATE_ALPHA = 0x28
TITLE_RGB = 0x000000
CLOSE_BOX_RGB = 0x000000
CLOSE_MARK_RGB = 0xFF0000
CLOSE_HOVER = 0xFFFFFF
BUTTON_BACKING = 0xF0F0F0
BUTTON_FACE_RGB = 0xFF0000
BUTTON_CAPTION_RGB = 0x000000
HOME_NUMBER = 0x00FF00
AWAY_NUMBER = 0xFFFFFF
MASK_RGB = 0xFF00FF

TITLE = "Tumblix"
TITLE_BAR_ROWS = 27
CLOSE_BOX = (WIDTH - 29, 1, WIDTH - 3, 20)   # (211, 1) - (237, 20)
BUTTON = (95, 260, 50, 17)                   # x, y, width, height
BUTTON_INSIDE = (95, 260, 145, 277)          # the inside test's inclusive edges
TILE_ORIGIN = (4, 26)
BOARD_AREA = (20, 43, 219, 243)
VICTORY_AT = (20, 43)
INTRO_AT = (5, 28)
INTRO_FRAMES = 100

# Turn animation.
TURN_SCALE = struct.unpack("<f", struct.pack("<f", 0.7))[0]   # 0.7 in single precision
TURN_FRAMES = 96
CAPTURE_BEFORE, CAPTURE_SIZE = 35, 76
DEGREE = 0.0174532925199433


# ---- Board rules -------------------------------------------------------------------

def solved():
    return list(range(1, 17))


def block_cells(block):
    """Cells (from 1) of block 1..9 as TL, TR, BL, BR."""
    row, column = (block - 1) // 3, (block - 1) % 3
    tl = 4 * row + column + 1
    return tl, tl + 1, tl + 4, tl + 5


def turned(board, block, button):
    """The board after a quarter turn: button 1 moves the numbers anticlockwise on the
    screen (TR to TL, BR to TR, BL to BR, TL to BL), any other button clockwise."""
    tl, tr, bl, br = (c - 1 for c in block_cells(block))
    out = list(board)
    if button == 1:
        out[tl], out[tr], out[br], out[bl] = board[tr], board[br], board[bl], board[tl]
    else:
        out[tl], out[tr], out[br], out[bl] = board[bl], board[tl], board[tr], board[br]
    return out


def zone_origin(block):
    row, column = (block - 1) // 3, (block - 1) % 3
    return 42 + 50 * column, 65 + 50 * row


def turn_centre(block):
    x0, y0 = zone_origin(block)
    return x0 + 25, y0 + 25


def highlight_rect(block):
    x0, y0 = zone_origin(block)
    return x0 - 10, y0 - 10, x0 + 65, y0 + 65


def hovered_block(x, y):
    """The block whose zone holds window pixel (x, y), or None."""
    for block in range(1, 10):
        x0, y0 = zone_origin(block)
        if x0 <= x < x0 + 50 and y0 <= y < y0 + 50:
            return block
    return None


def number_corner(cell):
    row, column = (cell - 1) // 4, (cell - 1) % 4
    return 42 + 50 * column, 65 + 50 * row


# ---- The oracle and the pictures -------------------------------------------------------

class Oracle:
    """tumblix_board_oracle: deals by seed and the font's glyphs."""

    def __init__(self, path):
        self.path = path
        self._glyphs = None

    def _run(self, *args):
        done = subprocess.run([self.path, *map(str, args)], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=30)
        if done.returncode != 0:
            raise AssertionError(f"{self.path} {' '.join(map(str, args))} failed ({done.returncode}): "
                                 f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode().splitlines()

    def deals(self, seed, count=1):
        """[(board, solution)] of the first `count` deals from `seed`, where a solution is
        [(block, button)]."""
        lines = self._run("deal", seed, count)
        out = []
        for board_line, solution_line in zip(lines[0::2], lines[1::2]):
            board_words = board_line.split()
            solution_words = solution_line.split()
            if board_words[0] != "board" or solution_words[0] != "solution" or len(board_words) != 17:
                raise AssertionError(f"unexpected oracle output: {board_line!r} / {solution_line!r}")
            board = [int(w) for w in board_words[1:]]
            solution = [tuple(int(p) for p in w.split(":")) for w in solution_words[1:]]
            out.append((board, solution))
        if len(out) != count:
            raise AssertionError(f"the oracle gave {len(out)} deals, not {count}")
        return out

    def glyphs(self):
        """{character: eight row bytes, bit 7 the leftmost pixel}."""
        if self._glyphs is None:
            self._glyphs = {}
            for line in self._run("glyphs"):
                code, *rows = line.split()
                self._glyphs[chr(int(code))] = [int(r, 16) for r in rows]
        return self._glyphs


def read_bmp(path):
    """(width, height, pixels) of an uncompressed 24-bit BMP, pixels 0xRRGGBB from the
    top row down: the form of the game's pictures."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        raise AssertionError(f"{path} is no BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0 or width <= 0 or height == 0:
        raise AssertionError(f"{path}: {bits}-bit, compression {compression}, {width} x {height}: not the "
                             f"24-bit form the tests read")
    stride = (width * 3 + 3) // 4 * 4
    rows = abs(height)
    if offset + stride * rows > len(data):
        raise AssertionError(f"{path} is cut short")
    pixels = []
    for y in range(rows):
        stored = rows - 1 - y if height > 0 else y
        at = offset + stored * stride
        for x in range(width):
            b, g, r = data[at + 3 * x], data[at + 3 * x + 1], data[at + 3 * x + 2]
            pixels.append((r << 16) | (g << 8) | b)
    return width, rows, pixels


# ---- Pixel arithmetic ----------------------------------------------------------------

def over(source_rgb, target_rgb, alpha):
    """The alpha blit of one pixel: each channel d + floor((s - d) * a / 256)."""
    out = 0
    for shift in (16, 8, 0):
        s = (source_rgb >> shift) & 0xFF
        d = (target_rgb >> shift) & 0xFF
        out |= (d + (((s - d) * alpha) >> 8)) << shift
    return out


def glyph_pixels(glyphs, text, x, y):
    """Window pixels set by `text` drawn with its top-left corner at (x, y)."""
    points = []
    for i, character in enumerate(text):
        for row, bits in enumerate(glyphs[character]):
            for column in range(8):
                if bits & (0x80 >> column):
                    points.append((x + 8 * i + column, y + row))
    return points


class Pictures:
    """The three pictures and the glyphs, and the frames made from them."""

    def __init__(self, source_dir, oracle):
        self.glyphs = oracle.glyphs()
        self.tile = read_bmp(f"{source_dir}/Res/bg.bmp")
        self.emblem = read_bmp(f"{source_dir}/Res/emblem.bmp")
        self.victory = read_bmp(f"{source_dir}/Res/Victory.bmp")
        for name, (w, h, _), size in (("bg", self.tile, (64, 64)), ("emblem", self.emblem, (230, 257)),
                                      ("Victory", self.victory, (199, 199))):
            if (w, h) != size:
                raise AssertionError(f"Res/{name}.bmp is {w} x {h}, not {size[0]} x {size[1]}")
        self._frame_layer = None
        self._intro_steps = None
        self._bases = {}

    # ---- The frame window ----------------------------------------------------------

    def frame_layer(self):
        """{(x, y): (rgb, alpha)} of the frame image's title bar (rows 0 to 26), as
        rendered: gradient, close box outline and mark, title plate, title."""
        if self._frame_layer is None:
            layer = {}
            for r in range(TITLE_BAR_ROWS):
                for x in range(WIDTH):
                    layer[(x, r)] = (TITLE_BAR_RGB, 9 * r)
            x1, y1, x2, y2 = CLOSE_BOX
            for x in range(x1, x2 + 1):
                layer[(x, y1)] = layer[(x, y2)] = (CLOSE_BOX_RGB, 255)
            for y in range(y1, y2 + 1):
                layer[(x1, y)] = layer[(x2, y)] = (CLOSE_BOX_RGB, 255)
            for point in glyph_pixels(self.glyphs, "x", WIDTH - 18, 6):
                layer[point] = (CLOSE_MARK_RGB, 255)
            tx = (WIDTH - 8 * len(TITLE)) // 2
            for y in range(6, 22):
                for x in range(tx - 2, tx + 8 * len(TITLE) + 1):
                    layer[(x, y)] = (TITLE_PLATE_RGB, TITLE_PLATE_ALPHA)
            for point in glyph_pixels(self.glyphs, TITLE, tx, 10):
                layer[point] = (TITLE_RGB, 255)
            self._frame_layer = layer
        return self._frame_layer

    def draw_frame(self, picture, close_hovered=False):
        """FrameWindow::Draw onto `picture`: backing boxes, then the images by their alpha."""
        border = over(TITLE_BAR_RGB, FRAME_COLOUR, 255)
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if y < TITLE_BAR_ROWS:
                    rgb, alpha = self.frame_layer()[(x, y)]
                    picture[y * WIDTH + x] = over(rgb, FRAME_COLOUR, alpha)
                elif x < 4 or x >= WIDTH - 4 or y >= HEIGHT - 4:
                    picture[y * WIDTH + x] = border   # the border strips, opaque over their backing
        if close_hovered:
            x1, y1, x2, y2 = CLOSE_BOX
            for x in range(x1, x2 + 1):
                picture[y1 * WIDTH + x] = picture[y2 * WIDTH + x] = CLOSE_HOVER
            for y in range(y1, y2 + 1):
                picture[y * WIDTH + x1] = picture[y * WIDTH + x2] = CLOSE_HOVER

    # ---- The main loop's frame -------------------------------------------------------

    def _base(self, caption, close_hovered, button_pressed, won):
        """Everything of a main-loop frame but the board's gradient, highlight and numbers:
        the same in every pass with the same frame, button and win state."""
        key = (caption, close_hovered, button_pressed, won)
        if key not in self._bases:
            picture = [PLAY_BACKGROUND] * (WIDTH * HEIGHT)
            tw, th, tile = self.tile
            ox, oy = TILE_ORIGIN
            for y in range(oy, HEIGHT):
                for x in range(ox, WIDTH):
                    picture[y * WIDTH + x] = over(tile[((y - oy) % th) * tw + (x - ox) % tw], PLAY_BACKGROUND,
                                                  255)
            self.draw_frame(picture, close_hovered)
            self.draw_button(picture, caption, button_pressed)
            if won:
                vw, vh, victory = self.victory
                vx, vy = VICTORY_AT
                for y in range(vh):
                    for x in range(vw):
                        at = (vy + y) * WIDTH + vx + x
                        picture[at] = over(victory[y * vw + x], picture[at], 255)
            self._bases[key] = picture
        return self._bases[key]

    def main_loop_frame(self, board, hover=None, won=False, caption="Reset", close_hovered=False,
                        button_pressed=False):
        """The window after a main-loop pass. While won, the victory picture stands in
        place of the board, with no highlight and no numbers."""
        picture = list(self._base(caption, close_hovered, button_pressed, won))
        if won:
            return picture
        x1, y1, x2, y2 = BOARD_AREA
        for y in range(y1, y2 + 1):
            row = 0xAF0000 | min(y, y2 - 1)   # rows 43 to 242 carry their own blue; 243 repeats 242
            picture[y * WIDTH + x1:y * WIDTH + x2 + 1] = [row] * (x2 - x1 + 1)
        if hover is not None:
            hx1, hy1, hx2, hy2 = highlight_rect(hover)
            for y in range(hy1, hy2 + 1):
                picture[y * WIDTH + hx1:y * WIDTH + hx2 + 1] = [PLAY_BACKGROUND] * (hx2 - hx1 + 1)
        for cell in range(1, 17):
            number = board[cell - 1]
            colour = HOME_NUMBER if number == cell else AWAY_NUMBER
            for x, y in glyph_pixels(self.glyphs, str(number), *number_corner(cell)):
                picture[y * WIDTH + x] = colour
        return picture

    def draw_button(self, picture, caption, pressed):
        bx, by, bw, bh = BUTTON
        for y in range(by, by + bh + 1):
            for x in range(bx - 1, bx + bw + 1):
                picture[y * WIDTH + x] = BUTTON_BACKING
        q = 255 // bh
        face = {}
        for r in range(bh):
            alpha = r * q if not pressed or r == 0 else 255 - (r - 1) * q
            for x in range(bw):
                face[(x, r)] = (BUTTON_FACE_RGB, alpha)
        cx = int((bw - 8 * len(caption)) / 2)   # truncated toward zero
        cy = (bh - 8) // 2
        shift = 2 if pressed else 0
        for x, y in glyph_pixels(self.glyphs, caption, cx + shift, cy + shift):
            if 0 <= x < bw and 0 <= y < bh:
                face[(x, y)] = (BUTTON_CAPTION_RGB, 255)
        for (x, y), (rgb, alpha) in face.items():
            at = (by + y) * WIDTH + bx + x
            picture[at] = over(rgb, picture[at], alpha)

    # ---- The intro -------------------------------------------------------------------

    def intro_steps(self):
        """table[s][k]: a channel of value s in the intro picture after k blends over
        black (k = 0 to 100, blend level i div 3 at frame i)."""
        if self._intro_steps is None:
            table = []
            for s in range(256):
                values = [0]
                v = 0
                for i in range(1, INTRO_FRAMES + 1):
                    level = i // 3
                    if level > 0:
                        v += ((s - v) * (level + 1)) >> 8
                    values.append(v)
                table.append(values)
            self._intro_steps = table
        return self._intro_steps

    def intro_value(self, rgb, k):
        """An intro picture pixel over black after k intro frames."""
        if rgb == MASK_RGB:
            return 0
        steps = self.intro_steps()
        return (steps[rgb >> 16][k] << 16) | (steps[(rgb >> 8) & 0xFF][k] << 8) | steps[rgb & 0xFF][k]

    def intro_frame(self, k):
        """The window after intro frame k: the frame window on black with the intro
        picture blended in k times."""
        picture = [0x000000] * (WIDTH * HEIGHT)
        self.draw_frame(picture)
        ew, eh, emblem = self.emblem
        ex, ey = INTRO_AT
        for y in range(eh):
            for x in range(ew):
                picture[(ey + y) * WIDTH + ex + x] = self.intro_value(emblem[y * ew + x], k)
        return picture


# ---- The rotate-and-scale rule, for the turn animation's squares ------------------------

def _single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def _wrap32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


class TurnFrame:
    """The visible square during a turn at one angle: the capture (76 x 76, list of
    RGB) drawn turned and scaled around the turn centre over the cleared square."""

    def __init__(self, capture, angle):
        self.angle = angle
        theta = angle * DEGREE
        self.cos_step = round(math.cos(theta) * 1048576 / TURN_SCALE)
        self.sin_step = round(-math.sin(theta) * 1048576 / TURN_SCALE)
        half = CAPTURE_SIZE // 2
        b = angle
        while b < 0:
            b = _single(b + 360)
        while b > 360:
            b = _single(b - 360)
        while b > 90:
            b = _single(b - 90)
        radius = math.ceil(half * math.sin((b + 45) * DEGREE) / 0.7071067811865475)
        self.margin = round(radius * TURN_SCALE - half)
        self.capture = capture

    def pixel(self, dx, dy):
        """The square's pixel at offset (dx, dy) from the turn centre."""
        half = CAPTURE_SIZE // 2
        # The box: half + margin columns to the left and above, one more to the right and below.
        if not (-half - self.margin <= dx <= half + self.margin and -half - self.margin <= dy <= half + self.margin):
            return PLAY_BACKGROUND
        u = _wrap32(self.cos_step * dx - self.sin_step * dy)
        v = _wrap32(self.sin_step * dx + self.cos_step * dy)
        sx = half + (u >> 20) + ((u >> 19) & 1)
        sy = half + (v >> 20) + ((v >> 19) & 1)
        if 0 <= sx < CAPTURE_SIZE and 0 <= sy < CAPTURE_SIZE:
            return self.capture[sy * CAPTURE_SIZE + sx]
        return PLAY_BACKGROUND

    def matches(self, square, order):
        """Whether `square` (76 x 76 RGB from the capture's corner) is this frame; pixels
        are tried in `order` so that a wrong angle fails early."""
        for at in order:
            dx = at % CAPTURE_SIZE - CAPTURE_BEFORE
            dy = at // CAPTURE_SIZE - CAPTURE_BEFORE
            if self.pixel(dx, dy) != square[at]:
                return False
        return True


def turn_angles_of(square, capture, signs=(-1.0, 1.0)):
    """Every angle (degrees, -95 to 95, of the given signs) whose turn frame is exactly
    `square`."""
    frames = [TurnFrame(capture, _single(sign * a)) for a in range(TURN_FRAMES) for sign in signs]
    # The pixels that differ from the cleared square first: they tell the angles apart.
    marked = [i for i, p in enumerate(square) if p != PLAY_BACKGROUND]
    rest = [i for i, p in enumerate(square) if p == PLAY_BACKGROUND]
    order = marked + rest
    return sorted({f.angle for f in frames if f.matches(square, order)})


def capture_of(picture, block):
    """The 76 x 76 square of `picture` that a turn of `block` captures."""
    cx, cy = turn_centre(block)
    left, top = cx - CAPTURE_BEFORE, cy - CAPTURE_BEFORE
    out = []
    for y in range(top, top + CAPTURE_SIZE):
        out.extend(picture[y * WIDTH + left:y * WIDTH + left + CAPTURE_SIZE])
    return out
