#!/usr/bin/env python3
"""Writes the shipped icon bars into the picture folder of the home (data/LOGO/): the glyphs (16 by 16
PNG with transparency, drawn here from lines and circles, as this machine has no imaging library),
one menu file per command set and the icon-menu file whose records name the set of each mode.

Run it from anywhere after changing a set: python3 tools/icon_sets/make_icon_sets.py
The output is kept in data/LOGO/ so that a home is seeded without a build step; the data test
checks what it wrote against the mode table and the menu-file rules."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'data', 'LOGO')
SIZE = 16

K = (0, 0, 0, 255)        # outline
B = (0, 70, 190, 255)     # the thing acted on
R = (200, 20, 20, 255)    # what the button changes
G = (110, 110, 110, 255)  # grid, helpers
Y = (230, 180, 0, 255)


class Glyph:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, dash=0):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err, n = dx + dy, 0
        while True:
            if not dash or (n // dash) % 2 == 0:
                self.dot(x0, y0, c)
            n += 1
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, c, dash=0):
        self.line(x0, y0, x1, y0, c, dash)
        self.line(x1, y0, x1, y1, c, dash)
        self.line(x1, y1, x0, y1, c, dash)
        self.line(x0, y1, x0, y0, c, dash)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def circle(self, cx, cy, r, c, arc=None):
        """Midpoint circle; arc limits it to the octant points whose angle (degrees, y up) lies inside."""
        import math
        x, y, err = r, 0, 1 - r
        pts = []
        while x >= y:
            for px, py in ((x, y), (y, x), (-y, x), (-x, y), (-x, -y), (-y, -x), (y, -x), (x, -y)):
                pts.append((px, py))
            y += 1
            if err < 0:
                err += 2 * y + 1
            else:
                x -= 1
                err += 2 * (y - x) + 1
        for px, py in pts:
            a = math.degrees(math.atan2(-py, px)) % 360
            if arc is None or (arc[0] <= a <= arc[1]) or (arc[0] > arc[1] and (a >= arc[0] or a <= arc[1])):
                self.dot(cx + px, cy + py, c)

    def head(self, x, y, direction, c):
        """An arrow head with its tip at x, y pointing left, right, up or down."""
        step = {'l': (1, 0), 'r': (-1, 0), 'u': (0, 1), 'd': (0, -1)}[direction]
        for i in range(4):
            bx, by = x + step[0] * i, y + step[1] * i
            for j in range(-i, i + 1):
                if step[0]:
                    self.dot(bx, by + j, c)
                else:
                    self.dot(bx + j, by, c)

    def text(self, x, y, s, c):
        for ch in s:
            rows = FONT[ch]
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == '#':
                        self.dot(x + i, y + j, c)
            x += len(rows[0]) + 1

    def png(self):
        return png_bytes(self.px)


def png_bytes(rows):
    """RGBA rows as a PNG file."""
    raw = b''.join(b'\0' + b''.join(struct.pack('4B', *p) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


FONT = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#', '##', '.#', '.#', '.#'],
    '9': ['###', '#.#', '###', '..#', '###'], '+': ['...', '.#.', '###', '.#.', '...'],
    ':': ['.', '#', '.', '#', '.'], 'A': ['.#.', '#.#', '###', '#.#', '#.#'],
    'b': ['#..', '#..', '###', '#.#', '###'], 'L': ['#..', '#..', '#..', '#..', '###'],
    'n': ['...', '...', '##.', '#.#', '#.#'], '|': ['#', '#', '#', '#', '#'],
}


def magnifier(g, inside=None):
    g.circle(6, 6, 5, K)
    if inside:
        inside(g)
    g.line(10, 10, 14, 14, K)
    g.line(11, 10, 15, 14, K)
    g.line(10, 11, 14, 15, K)


def small_drawing(g, x, y):
    g.line(x, y + 5, x + 3, y + 2, B)
    g.line(x + 3, y + 2, x + 6, y + 5, B)
    g.rect(x + 1, y + 5, x + 5, y + 8, B)


def dot_grid(g, step=4, c=G, start=1):
    for y in range(start, SIZE, step):
        for x in range(start, SIZE, step):
            g.dot(x, y, c)


def base_line(g):
    g.line(1, 13, 14, 2, B)


def draw(name):
    g = Glyph()
    DRAW[name](g)
    return g


def zoom_extents(g):
    g.rect(0, 0, 15, 15, K)
    small_drawing(g, 4, 3)
    for x, y, dx, dy in ((2, 2, 1, 1), (13, 2, -1, 1), (2, 13, 1, -1), (13, 13, -1, -1)):
        g.line(x, y, x + dx * 2, y + dy * 2, R)
        g.dot(x + dx, y, R)
        g.dot(x, y + dy, R)


def zoom_recalc(g):
    g.rect(0, 0, 15, 15, G)
    g.circle(8, 8, 5, B, (30, 330))
    g.head(13, 4, 'd', R)
    g.fill(7, 7, 8, 8, B)


def zoom_table(g):
    def ruler(g):
        g.line(3, 8, 9, 8, B)
        for x in (3, 5, 7, 9):
            g.line(x, 8, x, 6 if x % 4 == 3 else 7, B)
    magnifier(g, ruler)


def zoom_pixel(g):
    def check(g):
        for y in range(3, 10):
            for x in range(3, 10):
                if ((x // 2) + (y // 2)) % 2 == 0:
                    g.dot(x, y, B)
    magnifier(g, check)


def leave(g):
    g.rect(7, 1, 14, 14, K)
    g.fill(8, 2, 13, 13, (200, 200, 200, 255))
    g.line(1, 8, 10, 8, R)
    g.line(1, 7, 10, 7, R)
    g.head(0, 7, 'l', R)
    g.head(0, 8, 'l', R)


def view_save(g):
    g.fill(1, 1, 14, 14, B)
    g.fill(4, 1, 11, 5, (230, 230, 230, 255))
    g.fill(9, 2, 10, 4, B)
    g.fill(3, 8, 12, 14, (255, 255, 255, 255))
    g.line(4, 10, 11, 10, G)
    g.line(4, 12, 11, 12, G)


def view_rename(g):
    g.rect(0, 4, 15, 12, G)
    g.text(2, 6, 'A', K)
    g.text(6, 6, 'b', K)
    g.line(11, 3, 11, 13, R)
    g.dot(10, 3, R), g.dot(12, 3, R), g.dot(10, 13, R), g.dot(12, 13, R)


def view_scale(g):
    g.text(1, 1, '1:', K)
    g.text(6, 1, '9', K)
    g.text(10, 1, '0', K)
    g.rect(0, 9, 15, 14, B)
    for x in range(2, 15, 3):
        g.line(x, 9, x, 11, B)


def view_zoom_window(g):
    g.rect(0, 0, 12, 9, R, 2)
    magnifier(g)


def layers(g, c=B):
    for k, y in enumerate((10, 6, 2)):
        g.line(4, y, 15, y, c)
        g.line(0, y + 3, 11, y + 3, c)
        g.line(4, y, 0, y + 3, c)
        g.line(15, y, 11, y + 3, c)
        if k == 2:
            for yy in range(y + 1, y + 3):
                g.line(4 - (yy - y), yy, 14 - (yy - y), yy, Y)


def view_layers(g):
    layers(g)


def grid_snap(g):
    dot_grid(g, 4, G, 1)
    g.line(9, 2, 9, 16, R)
    g.line(2, 9, 16, 9, R)
    g.rect(7, 7, 11, 11, R)


def grid_one(g):
    for y in range(1, SIZE, 3):
        for x in range(1, SIZE, 3):
            g.dot(x, y, B)


def grid_two(g):
    for y in (2, 7, 12):
        for x in (2, 7, 12):
            g.line(x, y + 1, x + 2, y + 1, B)
            g.line(x + 1, y, x + 1, y + 2, B)


def grid_step(g):
    dot_grid(g, 4, G, 1)
    g.fill(0, 4, 2, 6, B)
    g.fill(12, 4, 14, 6, B)
    g.line(2, 10, 12, 10, R)
    g.head(1, 10, 'l', R)
    g.head(13, 10, 'r', R)


def grid_colours(g):
    g.fill(1, 1, 6, 6, R)
    g.fill(9, 1, 14, 6, B)
    g.fill(1, 9, 6, 14, Y)
    g.fill(9, 9, 14, 14, (0, 150, 60, 255))


def grid_angles(g):
    for x, y in ((15, 15), (15, 9), (13, 4), (9, 1), (3, 0)):
        g.line(1, 15, x - (1 if y == 15 else 0), y if y != 15 else 14, B)
    g.circle(1, 14, 7, R, (0, 90))


def grid_rotation(g):
    for i in range(-2, 3):
        for j in range(-2, 3):
            g.dot(8 + 3 * i - 2 * j, 8 + 2 * i + 3 * j, G)
    g.circle(8, 8, 7, R, (20, 160))
    g.head(1, 8, 'd', R)


def grid_origin(g):
    dot_grid(g, 4, G, 3)
    g.line(2, 1, 2, 13, K)
    g.line(2, 13, 15, 13, K)
    g.head(2, 0, 'u', K)
    g.head(15, 13, 'r', K)
    g.fill(1, 12, 3, 14, R)


def grid_switch(g):
    dot_grid(g, 4, G, 1)
    g.fill(2, 5, 13, 10, (255, 255, 255, 255))
    g.rect(2, 5, 13, 10, K)
    g.fill(8, 6, 12, 9, R)


def grid_relative(g):
    g.line(2, 13, 8, 2, B)
    g.line(8, 2, 14, 13, B)
    g.line(2, 13, 14, 13, B)
    g.fill(1, 12, 3, 14, R)


def snap_marker(g, x, y):
    g.rect(x - 2, y - 2, x + 2, y + 2, R)


def snap_nearest(g):
    base_line(g)
    g.line(5, 5, 9, 9, R)
    g.line(5, 9, 9, 5, R)
    g.line(5, 5, 9, 5, R)
    g.line(5, 9, 9, 9, R)


def snap_end(g):
    base_line(g)
    snap_marker(g, 12, 4)


def snap_middle(g):
    base_line(g)
    g.line(5, 10, 11, 10, R)
    g.line(5, 10, 8, 5, R)
    g.line(11, 10, 8, 5, R)


def snap_division(g):
    base_line(g)
    for x, y in ((1, 13), (5, 10), (10, 6), (14, 2)):
        g.line(x - 1, y - 1, x + 1, y + 1, R)
        g.line(x - 1, y + 1, x + 1, y - 1, R)


def snap_centre(g):
    g.circle(7, 8, 6, B)
    g.line(5, 8, 9, 8, R)
    g.line(7, 6, 7, 10, R)


def snap_quadrant(g):
    g.circle(8, 9, 6, B)
    g.line(8, 0, 11, 3, R), g.line(11, 3, 8, 6, R), g.line(8, 6, 5, 3, R), g.line(5, 3, 8, 0, R)


def snap_intersection(g):
    g.line(1, 14, 14, 1, B)
    g.line(1, 1, 14, 14, B)
    snap_marker(g, 7, 7)


def snap_perpendicular(g):
    g.line(0, 13, 15, 13, B)
    g.line(7, 1, 7, 12, B)
    g.rect(7, 9, 10, 12, R)


def snap_tangent(g):
    g.circle(9, 9, 5, B)
    g.line(0, 4, 15, 4, B)
    g.fill(8, 3, 10, 5, R)


def snap_height(g):
    g.line(1, 13, 7, 10, B), g.line(7, 10, 15, 13, B)
    g.line(8, 2, 8, 11, R)
    g.head(8, 1, 'u', R)
    g.line(4, 2, 12, 2, K)


def snap_all_off(g):
    base_line(g)
    g.line(2, 2, 13, 13, R)
    g.line(3, 2, 14, 13, R)
    g.line(13, 2, 2, 13, R)
    g.line(14, 2, 3, 13, R)


def snap_first(g):
    base_line(g)
    g.line(1, 3, 14, 10, G)
    g.text(2, 8, '1', R)


def snap_set(g):
    g.rect(1, 1, 14, 14, R, 2)
    g.circle(6, 6, 3, B)
    g.line(7, 12, 13, 5, B)


def ortho_frame(g, c=B):
    g.line(2, 1, 2, 13, c)
    g.line(2, 13, 15, 13, c)


def ortho_two_lines(g):
    g.line(0, 14, 15, 6, B)
    g.line(2, 15, 9, 0, B)
    g.circle(5, 12, 5, R, (30, 65))


def ortho_step(g):
    for x, y in ((15, 14), (14, 8), (11, 3), (6, 0)):
        g.line(1, 14, x, y, B)
    g.text(10, 9, '+', R)


def ortho_cancel(g):
    ortho_frame(g)
    g.line(6, 3, 13, 10, R)
    g.line(7, 3, 14, 10, R)
    g.line(13, 3, 6, 10, R)
    g.line(14, 3, 7, 10, R)


def ortho_plus90(g):
    ortho_frame(g)
    g.circle(2, 13, 9, R, (5, 80))
    g.head(3, 4, 'l', R)


def circle_rubber(g):
    g.fill(1, 13, 3, 15, B)
    g.circle(8, 14, 7, R, (90, 180))
    g.line(2, 14, 8, 7, G, 1)
    g.circle(8, 8, 6, G, (0, 90))


def circle_clockwise(g):
    g.circle(8, 8, 6, B, (300, 180))
    g.head(14, 10, 'd', R)
    g.fill(7, 7, 9, 9, K)


def square(g, x, y, c):
    g.rect(x, y, x + 7, y + 7, c)


def move_select(g):
    g.rect(0, 0, 11, 9, R, 2)
    small_drawing(g, 2, 0)
    g.line(9, 7, 9, 15, K), g.line(9, 7, 15, 13, K), g.line(9, 15, 11, 13, K), g.line(11, 13, 15, 13, K)


def move_height(g):
    square(g, 1, 7, B)
    g.line(12, 2, 12, 13, R)
    g.head(12, 1, 'u', R)
    g.head(12, 14, 'd', R)


def move_layer(g):
    layers(g, G)
    g.line(8, 0, 8, 7, R)
    g.head(8, 8, 'd', R)


def move_last(g):
    g.line(1, 12, 11, 4, R)
    g.head(13, 3, 'r', R)
    g.text(1, 1, 'L', K)


def move_new(g):
    g.fill(0, 12, 2, 14, K)
    g.line(2, 12, 12, 3, R)
    g.head(14, 2, 'r', R)
    g.fill(12, 0, 14, 2, K)


def move_reverse(g):
    g.line(2, 8, 13, 8, R)
    g.head(0, 8, 'l', R)
    g.head(15, 8, 'r', R)


def move_copy(g):
    square(g, 1, 1, G)
    g.fill(7, 7, 14, 14, (255, 255, 255, 255))
    square(g, 7, 7, B)


DRAW = {name[0]: name[1] for name in [
    ('zm_ext', zoom_extents), ('zm_recal', zoom_recalc), ('zm_table', zoom_table), ('zm_pixel', zoom_pixel),
    ('leave', leave), ('vw_save', view_save), ('vw_renam', view_rename), ('vw_scale', view_scale),
    ('vw_zoomw', view_zoom_window), ('vw_layer', view_layers), ('gr_snap', grid_snap), ('gr_one', grid_one),
    ('gr_two', grid_two), ('gr_step', grid_step), ('gr_colr', grid_colours), ('gr_angle', grid_angles),
    ('gr_rot', grid_rotation), ('gr_orig', grid_origin), ('gr_swit', grid_switch), ('gr_rel', grid_relative),
    ('sn_near', snap_nearest), ('sn_end', snap_end), ('sn_mid', snap_middle), ('sn_div', snap_division),
    ('sn_cent', snap_centre), ('sn_quad', snap_quadrant), ('sn_inter', snap_intersection),
    ('sn_perp', snap_perpendicular), ('sn_tang', snap_tangent), ('sn_heigh', snap_height),
    ('sn_off', snap_all_off), ('sn_first', snap_first), ('sn_set', snap_set), ('or_two', ortho_two_lines),
    ('or_step', ortho_step), ('or_cancl', ortho_cancel), ('or_plus', ortho_plus90), ('ci_rubb', circle_rubber),
    ('ci_clock', circle_clockwise), ('mv_sel', move_select), ('mv_heigh', move_height), ('mv_layer', move_layer),
    ('mv_last', move_last), ('mv_new', move_new), ('mv_rev', move_reverse), ('mv_copy', move_copy),
]}

LEAVE = ('leave', 'S0', 'Konec příkazu')

# Each set: its caption and buttons (glyph, keyboard-macro text of the command's key, hint); None is
# a separator. The hints are the long texts of the keys' labels.
SETS = {
    'ZOOM': ('Lupa', [
        ('zm_ext', 'F1', 'Celý výkres na obrazovku'),
        ('zm_recal', 'F2', 'Přepočítat rozsahy a celý výkres na obrazovku'),
        ('zm_table', 'F3', 'Okno lupy přichytit k měřítkům'),
        ('zm_pixel', 'F5', 'Pixelovou lupu zapnout / vypnout'), None, LEAVE]),
    'VIEWS': ('Situace', [
        ('vw_save', 'S2', 'Uložit aktuální pohled jako situaci'),
        ('vw_renam', 'S3', 'Přejmenovat situaci'),
        ('vw_scale', 'S4', 'Volba měřítka z tabulky'),
        ('vw_zoomw', 'S5', 'Zvětšení výřezu oknem'),
        ('vw_layer', 'S6', 'Situace obnovují i viditelnost hladin'), None, LEAVE]),
    'GRID': ('Rastr', [
        ('gr_snap', 'F1', 'Přichytávání k rastru úchopu'),
        ('gr_one', 'F2', 'Zobrazit rastr 1 (body)'),
        ('gr_two', 'F3', 'Zobrazit rastr 2 (křížky)'), None,
        ('gr_step', 'F5', 'Krok rastrů'),
        ('gr_colr', 'F7', 'Barvy rastrů'),
        ('gr_angle', 'F0', 'Počet úhlových kroků rastru'),
        ('gr_rot', 'S1', 'Natočení rastru'),
        ('gr_orig', 'S2', 'Počátek rastru'),
        ('gr_swit', 'S4', 'Přepínač rastru'),
        ('gr_rel', 'S6', 'Druh relativního zadání bodu'), None, LEAVE]),
    'SNAP': ('Úchop', [
        ('sn_near', 'F1', 'Úchop nejbližšího bodu na elementu'),
        ('sn_end', 'F2', 'Úchop koncového bodu'),
        ('sn_mid', 'F3', 'Úchop středu úsečky nebo oblouku'),
        ('sn_div', 'F4', 'Úchop dělicích bodů na stejné díly'),
        ('sn_cent', 'F5', 'Úchop centra kružnice nebo oblouku'),
        ('sn_quad', 'F6', 'Úchop kvadrantového bodu'),
        ('sn_inter', 'F7', 'Úchop průsečíku dvou elementů'),
        ('sn_perp', 'F8', 'Úchop paty kolmice z předchozího bodu'),
        ('sn_tang', 'F9', 'Úchop bodu dotyku tečny z předchozího bodu'),
        ('sn_heigh', 'F0', 'Úchop bodu ve výšce pracovní roviny'), None,
        ('sn_off', 'S1', 'Vypnout všechny druhy úchopu'),
        ('sn_first', 'S7', 'Hledat jen do prvního nalezeného elementu'),
        ('sn_set', 'S8', 'Uchopovat jen elementy jedné výběrové sady'), None, LEAVE]),
    'ORTHO': ('Pravoúhlý systém', [
        ('or_two', 'F1', 'Natočit podle osy úhlu dvou úseček'),
        ('or_step', 'F2', 'Počet úhlových kroků pravoúhlého systému'),
        ('or_cancl', 'F3', 'Zrušit natočení pravoúhlého systému'),
        ('or_plus', 'F5', 'Pootočit pravoúhlý systém o 90 stupňů'), None, LEAVE]),
    'CIRCLE': ('Kružnice a oblouky', [
        ('ci_rubb', 'F1', 'Zobrazovat pružnou křivku při zadávání'),
        ('ci_clock', 'F2', 'Oblouk po směru hodinových ručiček'), None, LEAVE]),
    'MOVE': ('Posun', MOVE_BUTTONS := [
        ('mv_sel', 'F1', 'Nejdříve vybrat, potom posunout'),
        ('mv_heigh', 'F2', 'Posun i ve výšce'),
        ('mv_layer', 'F3', 'Posunout do jiné hladiny'),
        ('mv_last', 'F5', 'Použít poslední posun'), None,
        ('mv_new', 'F8', 'Zadat nový posun'),
        ('mv_rev', 'F9', 'Obrátit směr posunu'),
        ('mv_copy', 'S2', 'Kopírovat místo posunu'), None, LEAVE]),
    'COPY': ('Kopie', MOVE_BUTTONS),  # the copy runs in the move command
}

# Record (counted from 1, as the mode table numbers them) -> set. Every other record is blank.
RECORDS = {1: 'MOVE', 2: 'COPY', 18: 'ZOOM', 21: 'VIEWS', 22: 'GRID', 30: 'SNAP', 60: 'ORTHO',
           35: 'CIRCLE', 36: 'CIRCLE', 37: 'CIRCLE', 38: 'CIRCLE', 39: 'CIRCLE', 42: 'CIRCLE', 43: 'CIRCLE',
           44: 'CIRCLE'}
RECORD_COUNT = 130
RECORD_SIZE = 72


def menu_file(caption, buttons):
    lines = ['[MAINMENU]', 'Name=' + caption, 'Items=%d' % len(buttons), '']
    for n, button in enumerate(buttons, 1):
        lines.append('[MAINMENU%d]' % n)
        if button is None:
            lines += ['style=separator', '']
            continue
        glyph, keys, hint = button
        lines += ['name=' + glyph, 'hint=' + hint, 'image=' + glyph + '.png', 'style=button',
                  'sendkavrelmacro=' + keys, '']
    return '\r\n'.join(lines).encode('cp1250')


def main():
    os.makedirs(OUT, exist_ok=True)
    used = set()
    for name, (caption, buttons) in SETS.items():
        with open(os.path.join(OUT, name + '.MNU'), 'wb') as f:
            f.write(menu_file(caption, buttons))
        used.update(b[0] for b in buttons if b)
    for glyph in sorted(used):
        with open(os.path.join(OUT, glyph + '.png'), 'wb') as f:
            f.write(draw(glyph).png())
    records = bytearray()
    for r in range(1, RECORD_COUNT + 1):
        record = bytearray(RECORD_SIZE)
        record[4:12] = RECORDS.get(r, '').ljust(8).encode('ascii')
        records += record
    with open(os.path.join(OUT, 'KVIKONY.DAT'), 'wb') as f:
        f.write(records)
    # A contact sheet of every glyph, four times enlarged, to look at (not shipped).
    sheet = os.environ.get('KV_ICON_SHEET')
    if sheet:
        names = sorted(used)
        cols = 8
        rows = (len(names) + cols - 1) // cols
        scale, cell = 4, 16 * 4 + 8
        W, H = cols * cell, rows * cell
        pix = [[(236, 233, 216, 255)] * W for _ in range(H)]
        for i, n in enumerate(names):
            g = draw(n)
            ox, oy = (i % cols) * cell + 4, (i // cols) * cell + 4
            for y in range(16):
                for x in range(16):
                    p = g.px[y][x]
                    if p[3]:
                        for yy in range(scale):
                            for xx in range(scale):
                                pix[oy + y * scale + yy][ox + x * scale + xx] = p
        with open(sheet, 'wb') as f:
            f.write(png_bytes(pix))
        print('\n'.join('%2d %s' % (i, n) for i, n in enumerate(names)))


if __name__ == '__main__':
    main()
