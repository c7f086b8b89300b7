#!/usr/bin/env python3
"""Builds corvaneconvert.ico from the committed PNG sizes in packaging/icons:
16, 32 and 48 pixels as 32-bit bitmaps (which every Windows version draws),
256 pixels as PNG. The .ico is committed; run this again after render.sh."""
import pathlib
import struct
import zlib

ICONS = pathlib.Path(__file__).resolve().parent.parent / "icons"
BITMAP_SIZES = (16, 32, 48)
PNG_SIZES = (256,)


def read_rgba(png):
    """Rows of RGBA bytes of an 8-bit RGBA, non-interlaced PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, data, width, height = 8, b"", 0, 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), "8-bit RGBA, not interlaced"
        elif kind == b"IDAT":
            data += body
        pos += 12 + length
    raw, stride, rows, previous = zlib.decompress(data), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def bitmap_entry(png):
    width, height, rows = read_rgba(png)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(b for i in range(0, len(r), 4) for b in (r[i + 2], r[i + 1], r[i], r[i + 3]))
                      for r in reversed(rows))
    mask_stride = ((width + 31) // 32) * 4
    return width, header + pixels + b"\0" * (mask_stride * height)


def main():
    entries = []
    for size in BITMAP_SIZES:
        entries.append(bitmap_entry((ICONS / f"corvaneconvert-{size}.png").read_bytes()))
    for size in PNG_SIZES:
        entries.append((size, (ICONS / f"corvaneconvert-{size}.png").read_bytes()))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, data in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in entries)
    (pathlib.Path(__file__).resolve().parent / "corvaneconvert.ico").write_bytes(out)


if __name__ == "__main__":
    main()
