#!/usr/bin/python3
# Writes the tracemap fixture with Pillow: an uncompressed 32-bit 256 x 256 TGA.
# Grid cell (x, y) is image pixel (x, y) counted from the top; TGA keeps the
# channels as B, G, R, A, so sky is blue, sky ground green, ground red.
import struct
import sys

from PIL import Image

GROUND = (0, 508)      # ground heights: 2 x value
SKYGROUND = (100, 100) # equal limits: value + 100
SKY = (1000, 1254)     # value + 1000


def cell(x, y):
    sky = x % 250 + 1
    skyground = y % 200 + 1
    ground = (x + y) % 254 + 1
    presence = 255
    if (x, y) == (10, 20):
        presence = 0
    if (x, y) == (30, 40):
        sky = 0
    return (ground, skyground, sky, presence)


img = Image.new("RGBA", (256, 256))
for y in range(256):
    for x in range(256):
        img.putpixel((x, y), cell(x, y))
# the first stored row (the bottom image row) starts with the six limits
limits = [GROUND[0], GROUND[1], SKYGROUND[0], SKYGROUND[1], SKY[0], SKY[1]]
for x, value in enumerate(limits):
    b = struct.pack("<i", value)
    img.putpixel((x, 255), (b[2], b[1], b[0], b[3]))
img.save(sys.argv[1], compression=None)
