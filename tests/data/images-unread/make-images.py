#!/usr/bin/python3
# Writes the valid files of this folder: variants of formats the image
# decoder reads that it does not read itself, each 3 x 2 pixels (the JPEG
# 16 x 16), which loading refuses with a line that says why. Run once; the
# tests read the files as committed. Needs python3-pil for the JPEG.
import io, os, struct
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 3, 2
PIXELS = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)], [(255, 255, 255), (10, 20, 30), (90, 160, 220)]]


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as out:
        out.write(data)


def bmp(info_size, bits, compression, extra, rows):
    info = struct.pack('<IiiHHIIiiII', info_size, W, H, 1, bits, compression, len(rows), 2835, 2835, 0, 0) + extra
    assert len(info) == info_size
    return b'BM' + struct.pack('<IHHI', 14 + info_size + len(rows), 0, 0, 14 + info_size) + info + rows


# bottom-up rows padded to four bytes
rows24 = b''
for row in reversed(PIXELS):
    line = b''.join(bytes((b, g, r)) for (r, g, b) in row)
    rows24 += line + b'\0' * (-len(line) % 4)
rows32 = b''.join(struct.pack('<I', 0xff000000 | r << 16 | g << 8 | b) for row in reversed(PIXELS) for (r, g, b) in row)

# OS/2 2.x: the 40 bytes of the Windows header, then 24 of OS/2's own (all zero here)
write('os2-2x-64-byte-header.bmp', bmp(64, 24, 0, b'\0' * 24, rows24))
# BITMAPV3INFOHEADER: the red, green, blue and alpha masks inside the header
write('bit-fields-56-byte-header.bmp', bmp(56, 32, 3, struct.pack('<IIII', 0xff0000, 0xff00, 0xff, 0xff000000), rows32))

# indexed colour (mode 2): one 8-bit channel of indices into a 256-entry
# palette, given as 256 reds, 256 greens, then 256 blues
colours = [c for row in PIXELS for c in row] + [(0, 0, 0)] * (256 - W * H)
palette = bytes(c[0] for c in colours) + bytes(c[1] for c in colours) + bytes(c[2] for c in colours)
psd = b'8BPS' + struct.pack('>H', 1) + b'\0' * 6 + struct.pack('>HIIHH', 1, H, W, 8, 2)
psd += struct.pack('>I', len(palette)) + palette + struct.pack('>II', 0, 0) + struct.pack('>H', 0) + bytes(range(W * H))
write('indexed-colour.psd', psd)

# a baseline JPEG whose last two bytes, its end marker FF D9, are left off
picture = Image.new('RGB', (16, 16))
for y in range(16):
    for x in range(16):
        picture.putpixel((x, y), (x * 16, y * 16, 128))
encoded = io.BytesIO()
picture.save(encoded, 'JPEG', quality=90)
whole = encoded.getvalue()
assert whole[-2:] == b'\xff\xd9'
write('no-end-marker.jpg', whole[:-2])
