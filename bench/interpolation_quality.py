#!/usr/bin/env python3
"""Interpolation quality, run by hand: bench/interpolation_quality.py MODTOOL EXTENSIONS_DIR WORK_DIR.

A full-scale 16-bit sine (QUALITY_POINTS frames a period, 16 by default) in a 64-frame loop, in an XM written here, swept over six octaves by portamento
(QUALITY_STEPS=1: held notes instead), rendered by modtool in every mode and by
openmpt123 --filter 1/2/4/8 (as 32-bit float, so only its interpolation is measured). Prints the energy of
everything but the tone in dB below the tone, and the floor that rounding to 16 bits alone sets at the level
of our render.

The pitch moves only between ticks, so within a tick the ideal output is one sine. Each tick (without a few
frames at its edges) is fitted by least squares with a sine of its own frequency, amplitude and phase plus an
offset; what the fit leaves is the error. A short-time spectrum would smear the sweep's steps and its window's
leakage into the error and hide the modes' differences below about -50 dB."""
import math, os, struct, subprocess, sys

STEPS = os.environ.get("QUALITY_STEPS") == "1"
# Frames per period of the sine (64, 32 or 16: the 64-frame loop holds whole periods). At 64 a cubic
# spline already follows the sine closer than an 8-point windowed sinc does; fewer points tell the modes apart
# where the sinc's longer reach pays.
POINTS = int(os.environ.get("QUALITY_POINTS", "16"))
RATE = 44100
TICK = 882  # frames per tick at 125 beats per minute
ROWS, SPEED = 64, 6
EDGE = 40  # frames left out at each end of a tick, so that a renderer's start offset does not matter


def xm(path):
    chans = 2
    h = b"Extended Module: " + b"sweep".ljust(20, b"\0") + b"\x1a" + b"sorv".ljust(20, b"\0") + struct.pack("<H", 0x104)
    h += struct.pack("<IHHHHHHHH", 276, 1, 0, chans, 1, 1, 1, SPEED, 125) + bytes(256)
    cells = bytearray()
    for r in range(ROWS):
        # Panned hard left (volume column C0): our left channel carries the whole voice, which keeps
        # the render well above 16-bit rounding.
        if STEPS:
            # A new note every 8 rows, from C-2 up over six octaves.
            cells += bytes([25 + (r // 8) * 10, 1, 0xC0, 0, 0]) if r % 8 == 0 else bytes(5)
        elif r == 0:
            cells += bytes([13, 1, 0xC0, 0, 0])  # C-1, instrument 1, the sample's full volume
        else:
            cells += bytes([0, 0, 0, 1, 0x04])  # portamento up
        cells += bytes([0, 0, 0, 0, 0])
    pat = struct.pack("<IBHH", 9, 0, ROWS, len(cells)) + bytes(cells)
    frames = 64
    s = [round(32767 * math.sin(2 * math.pi * i / POINTS)) for i in range(frames)]
    delta, prev = bytearray(), 0
    for v in s:
        delta += struct.pack("<h", (v - prev + 32768) % 65536 - 32768)
        prev = v
    ins = struct.pack("<I", 263) + b"sine".ljust(22, b"\0") + b"\0" + struct.pack("<H", 1) + struct.pack("<I", 40)
    ins += bytes(96) + bytes(48) + bytes(48) + bytes(2) + bytes(6) + bytes(3) + bytes(4) + struct.pack("<HH", 0, 0)
    ins = ins.ljust(263, b"\0")
    smp = struct.pack("<IIIBbBBbB", len(delta), 0, len(delta), 64, 0, 0x11, 128, 0, 0) + b"sine".ljust(22, b"\0")
    with open(path, "wb") as f:
        f.write(h + pat + ins + smp + bytes(delta))


def left_channel(path):
    """The first channel of a 16-bit PCM or 32-bit float WAV, in 16-bit units."""
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, channels, bits = 12, None, 0, 0
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, channels = struct.unpack_from("<HH", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack_from("<H", body, 24)[0]
        elif tag == b"data":
            if fmt == 1 and bits == 16:
                v = struct.unpack("<%dh" % (len(body) // 2), body)
                return list(v[0::channels]), True
            if fmt == 3 and bits == 32:
                v = struct.unpack("<%df" % (len(body) // 4), body)
                return [x * 32768.0 for x in v[0::channels]], False
            raise SystemExit("%s: not 16-bit PCM or 32-bit float" % path)
        pos += 8 + size + (size & 1)
    raise SystemExit("%s: no data" % path)


def solve3(m, v):
    """Solves the symmetric 3x3 system m x = v (Cramer's rule)."""
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for col in range(3):
        a = [row[:] for row in m]
        for r in range(3):
            a[r][col] = v[r]
        out.append(det(a) / d)
    return out


def tick_frequency(tick):
    """The tone's frequency in radians per frame during a tick, from the song's linear periods."""
    row, t = divmod(tick, SPEED)
    if STEPS:
        note = 25 + (row // 8) * 10
        period = 7680 - (note - 1) * 64
    else:
        period = 7680 - 12 * 64 - 16 * (5 * (row - 1) + t)  # portamento up 4: 16 units a tick
    step = 8363 * 2 ** ((4608 - period) / 768) / RATE
    return 2 * math.pi * step / POINTS


def fit(x, w):
    """Least-squares sine plus offset over x, from the frequency w on; returns (tone energy, residual
    energy). The frequency is refined too: both players round the step in their own way."""
    n = len(x)
    centre = (n - 1) / 2.0
    for _ in range(4):
        c = [math.cos(w * (k - centre)) for k in range(n)]
        s = [math.sin(w * (k - centre)) for k in range(n)]
        cc = sum(v * v for v in c)
        ss = sum(v * v for v in s)
        cs = sum(c[k] * s[k] for k in range(n))
        c1, s1 = sum(c), sum(s)
        a, b, dc = solve3([[cc, cs, c1], [cs, ss, s1], [c1, s1, n]],
                          [sum(x[k] * c[k] for k in range(n)), sum(x[k] * s[k] for k in range(n)), sum(x)])
        # One Gauss-Newton step on the frequency, the amplitudes held.
        jr = jj = 0.0
        for k in range(n):
            t = k - centre
            j = t * (b * c[k] - a * s[k])
            jr += j * (x[k] - a * c[k] - b * s[k] - dc)
            jj += j * j
        w += jr / jj
    tone = [a * c[k] + b * s[k] for k in range(n)]
    rest = sum((x[k] - tone[k] - dc) ** 2 for k in range(n))
    return sum(v * v for v in tone), rest


def measured_ticks():
    """The ticks measured: not the first row, and with held notes not the ticks next to a note change."""
    for tick in range(SPEED, ROWS * SPEED):
        if STEPS:
            row, t = divmod(tick, SPEED)
            if (row % 8 == 0 and t < 2) or (row % 8 == 7 and t == SPEED - 1):
                continue
        yield tick


def noise_db(path):
    x, rounded = left_channel(path)
    tone = rest = 0.0
    for tick in measured_ticks():
        start = tick * TICK
        if start + TICK > len(x):
            break
        t, r = fit(x[start + EDGE: start + TICK - EDGE], tick_frequency(tick))
        tone += t
        rest += r
    frames = sum(1 for tick in measured_ticks() if (tick + 1) * TICK <= len(x)) * (TICK - 2 * EDGE)
    # Rounding to whole steps of 16 bits adds 1/12 of a step squared a frame.
    floor = frames / 12.0
    return 10 * math.log10(rest / tone), 10 * math.log10(floor / tone) if rounded else None


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    modtool, extensions, out = sys.argv[1], sys.argv[2], sys.argv[3]
    song = os.path.join(out, "sweep.xm")
    xm(song)
    rows = []
    for mode, name in [(0, "No interpolation"), (1, "Linear"), (2, "Cubic"), (3, "Sinc 8")]:
        wav = os.path.join(out, "mode%d.wav" % mode)
        subprocess.run([modtool, "render", song, wav, "--extensions", extensions, "--interpolation", str(mode)],
                       check=True, stdout=subprocess.DEVNULL)
        rows.append(("modtool " + name, wav))
    for f in (1, 2, 4, 8):
        wav = os.path.join(out, "peer%d.wav" % f)
        subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--output-type", "wav", "--float",
                        "--dither", "0", "--samplerate", str(RATE), "--filter", str(f), song],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(song + ".wav", wav)
        rows.append(("peer --filter %d" % f, wav))
    print("%-26s %9s %16s" % ("", "not tone", "16-bit rounding"))
    for name, wav in rows:
        db, floor = noise_db(wav)
        print("%-26s %6.1f dB %16s" % (name, db, "%.1f dB" % floor if floor is not None else "(float)"))


main()
