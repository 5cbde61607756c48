#!/usr/bin/env python3
"""Makes the clips and the sound in this folder. Needs FFmpeg with libx264."""
import math
import pathlib
import re
import struct
import subprocess

WIDTH, HEIGHT, RATE, FRAMES = 352, 288, 25, 100
DIGITS = ["75557", "26227", "71747", "71717", "55711", "74717", "74757", "71111", "75757", "75717"]  # 3 by 5, octal
HERE = pathlib.Path(__file__).parent


def picture(number):
    """A street with a passing van, and the picture's number."""
    pixels = bytearray(WIDTH * HEIGHT * 3)

    def box(x, y, width, height, colour):
        left, right = max(x, 0), min(x + width, WIDTH)
        for row in range(y, y + height) if left < right else ():
            pixels[(row * WIDTH + left) * 3:(row * WIDTH + right) * 3] = bytes.fromhex(colour) * (right - left)

    def disc(x, y, radius, colour):
        for row in range(-radius, radius + 1):
            half = round(math.sqrt(radius * radius - row * row))
            box(x - half, y + row, 2 * half, 1, colour)

    for y in range(192):
        box(0, y, WIDTH, 1, bytes((70 + y * 3 // 4, 140 + y // 2, 230)).hex())
    disc(300, 44, 20, "ffe9a0")
    for x, width, floors, colour in (8, 72, 4, "b5654a"), (88, 56, 5, "e0cfa9"), (152, 88, 3, "6f8797"):
        top = 184 - floors * 24
        box(x, top, width, 192 - top, colour)
        for floor in range(floors):
            for left in range(x + 8, x + width - 8, 16):
                box(left, top + 8 + floor * 24, 8, 14, "ffe08a" if (left // 8 + floor * 3) % 5 == 0 else "2c3e50")
    for x in 272, 322:
        box(x - 3, 160, 6, 32, "5d4030")
        disc(x, 148, 21, "3f8a4a")
    box(0, 192, WIDTH, 16, "b9b9b4")
    box(0, 208, WIDTH, 80, "45484d")
    for x in range(8, WIDTH, 48):
        box(x, 260, 24, 4, "eeeeee")
    x = (120 + number * 4) % (FRAMES * 4) - 48
    for left in x - FRAMES * 4, x:
        box(left, 206, 64, 36, "f2b530")
        box(left + 64, 216, 22, 26, "d9482f")
        box(left + 70, 220, 16, 9, "cfe8f5")
        for wheel in left + 16, left + 70:
            disc(wheel, 243, 8, "15161a")
            disc(wheel, 243, 3, "cccccc")
    box(8, 8, 40, 28, "15161a")
    for place, digit in enumerate(f"{number:02}"):
        for row, bits in enumerate(DIGITS[int(digit)]):
            for column in range(3):
                if int(bits) & 4 >> column:
                    box(14 + place * 16 + column * 4, 12 + row * 4, 4, 4, "ffffff")
    return pixels


def without_vui(sps):
    """Cuts a baseline sequence parameter set off at vui_parameters_present_flag."""
    bits = "".join(f"{byte:08b}" for byte in sps.replace(b"\0\0\3", b"\0\0"))
    end = 32
    # From seq_parameter_set_id to frame_cropping_flag, for pic_order_cnt_type 2: "e" is Exp-Golomb, "f" a flag.
    for field in "eeeefeefff":
        end += 1 if field == "f" else 2 * (bits.index("1", end) - end) + 1
    bits = bits[:end] + "01"
    bits += "0" * (-len(bits) % 8)
    return int(bits, 2).to_bytes(len(bits) // 8, "big")


def ffmpeg(arguments, data):
    return subprocess.run(f"ffmpeg -v error {arguments} -".split(), input=data, stdout=subprocess.PIPE, check=True).stdout


def clip(pictures, size):
    stream = ffmpeg(f"-f rawvideo -pix_fmt rgb24 -s {WIDTH}x{HEIGHT} -r {RATE} -i - -s {size} -pix_fmt yuv420p "
                    f"-c:v libx264 -profile:v baseline -crf 18 -g {RATE} -sc_threshold 0 -threads 1 -f h264", pictures)
    units = [unit for unit in re.split(b"\0?\0\0\1", stream) if unit and unit[0] & 31 != 6]  # no SEI
    return b"".join(b"\0\0\0\1" + (without_vui(unit) if unit[0] & 31 == 7 else unit) for unit in units)


def sound():
    """A rising tone that swells, at 8 kHz, so that no two blocks are alike."""
    times = [sample / 8000 for sample in range(8000 * FRAMES // RATE)]
    return b"".join(struct.pack("<h", round(7500 * (t + 0.2) * math.sin(2 * math.pi * (220 + 41 * t) * t))) for t in times)


pictures = b"".join(picture(number) for number in range(FRAMES))
(HERE / "main.h264").write_bytes(clip(pictures, "352x288"))
(HERE / "sub.h264").write_bytes(clip(pictures, "176x144"))
for law in "alaw", "mulaw":
    (HERE / f"sound.{law}").write_bytes(ffmpeg(f"-f s16le -ar 8000 -ac 1 -i - -f {law}", sound()))
