"""Files that keep a reader busy, made at test time.

make_hostile.py noise PATH SIZE      a SIZE x SIZE PNG of grey noise (nothing to recognise, but
                                     countless specks for the layout analysis)
make_hostile.py glyphs PATH RUNS     a PDF whose first page says "Vorwort" and whose second page
                                     holds RUNS short text runs on a few lines, in random places
"""
import os
import random
import struct
import sys
import zlib


def noise(path, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    packer = zlib.compressobj(1)
    data = bytearray()
    for _ in range(size):
        data += packer.compress(b"\0" + os.urandom(size))
    data += packer.flush()
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 0, 0, 0, 0)))
        out.write(chunk(b"IDAT", bytes(data)))
        out.write(chunk(b"IEND", b""))


def glyphs(path, runs):
    rnd = random.Random(7)
    first = b"BT /F1 24 Tf 72 700 Td (Vorwort) Tj ET\n"
    ops = ["BT /F1 4 Tf"]
    for _ in range(runs):
        text = "".join(rnd.choice("abcdefgh") for _ in range(2))
        ops.append("1 0 0 1 %d %d Tm (%s) Tj" % (rnd.randrange(600), rnd.randrange(8) * 100, text))
    ops.append("ET")
    second = ("\n".join(ops) + "\n").encode()
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        page % 6,
        page % 7,
        b"<< /Length %d >>\nstream\n" % len(first) + first + b"endstream",
        b"<< /Length %d >>\nstream\n" % len(second) + second + b"endstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as file:
        file.write(out)


if __name__ == "__main__":
    kind, path, amount = sys.argv[1], sys.argv[2], int(sys.argv[3])
    {"noise": noise, "glyphs": glyphs}[kind](path, amount)
