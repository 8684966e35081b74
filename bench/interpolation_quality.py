#!/usr/bin/env python3
"""Interpolation quality, run by hand: bench/interpolation_quality.py MODTOOL EXTENSIONS_DIR WORK_DIR.

A looped 64-frame sine in an XM written here, swept over six octaves by portamento (QUALITY_STEPS=1: held
notes a little off the semitones instead), rendered by modtool in every mode and by openmpt123 --filter
1/2/4/8; prints the energy of everything but the tone (short-time spectra, Hann window of 4096 frames), in
dB below the tone."""
import cmath, math, os, struct, subprocess, sys, wave

STEPS = os.environ.get("QUALITY_STEPS") == "1"

def xm(path):
    rows, chans = 64, 2
    h = b"Extended Module: " + b"sweep".ljust(20, b"\0") + b"\x1a" + b"sorv".ljust(20, b"\0") + struct.pack("<H", 0x104)
    h += struct.pack("<IHHHHHHHH", 276, 1, 0, chans, 1, 1, 1, 6, 125) + bytes(256)
    cells = bytearray()
    for r in range(rows):
        if STEPS:
            # A new note every 8 rows, from C-2 up over six octaves, a little off the semitones.
            cells += bytes([25 + (r // 8) * 10, 1, 0x50, 0xE5, 0x3]) if r % 8 == 0 else bytes(5)
        elif r == 0:
            cells += bytes([13, 1, 0x50, 0, 0])  # C-1, instrument 1, full volume
        else:
            cells += bytes([0, 0, 0, 1, 0x04])  # portamento up
        cells += bytes([0, 0, 0, 0, 0])
    pat = struct.pack("<IBHH", 9, 0, rows, len(cells)) + bytes(cells)
    frames = 64
    s = [int(20000 * math.sin(2 * math.pi * i / frames)) for i in range(frames)]
    delta, prev = bytearray(), 0
    for v in s:
        delta += struct.pack("<h", (v - prev + 32768) % 65536 - 32768)
        prev = v
    ins = struct.pack("<I", 263) + b"sine".ljust(22, b"\0") + b"\0" + struct.pack("<H", 1) + struct.pack("<I", 40)
    ins += bytes(96) + bytes(48) + bytes(48) + bytes(2) + bytes(6) + bytes(3) + bytes(4) + struct.pack("<HH", 0, 0)
    ins = ins.ljust(263, b"\0")
    smp = struct.pack("<IIIBbBBbB", len(delta), 0, len(delta), 64, 0, 0x11, 128, 0, 0) + b"sine".ljust(22, b"\0")
    with open(path, "wb") as f:
        f.write(h + bytes([0]) * 0 + pat + ins + smp + bytes(delta))

def fft(a):
    n = len(a)
    if n == 1:
        return a
    even, odd = fft(a[0::2]), fft(a[1::2])
    t = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + t[k] for k in range(n // 2)] + [even[k] - t[k] for k in range(n // 2)]

def noise_db(path):
    w = wave.open(path)
    n, ch = w.getnframes(), w.getnchannels()
    data = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    mono = [data[i * ch] for i in range(n)]
    size, tone, rest = 4096, 0.0, 0.0
    win = [0.5 - 0.5 * math.cos(2 * math.pi * i / size) for i in range(size)]
    for start in range(size, n - size, size):
        if STEPS and (start // 42336) != ((start + size) // 42336):
            continue  # a frame across a note change holds two tones
        spectrum = fft([complex(mono[start + i] * win[i]) for i in range(size)])[: size // 2]
        p = [abs(x) ** 2 for x in spectrum]
        peak = max(range(2, len(p)), key=lambda k: p[k])
        half = 6 if STEPS else 6 + int(peak * 0.1)  # a sweep moves by about a semitone within a frame
        t = sum(p[max(0, peak - half): peak + half + 1])
        tone += t
        rest += sum(p) - t
    return 10 * math.log10(rest / tone)

def main():
    modtool, extensions, out = sys.argv[1], sys.argv[2], sys.argv[3]
    song = os.path.join(out, "sweep.xm")
    xm(song)
    rows = []
    for mode, name in [(0, "No interpolation"), (1, "Linear"), (2, "Cubic"), (3, "Sinc 8")]:
        wav = os.path.join(out, "mode%d.wav" % mode)
        subprocess.run([modtool, "render", song, wav, "--extensions", extensions, "--interpolation", str(mode)],
                       check=True, stdout=subprocess.DEVNULL)
        rows.append(("modtool " + name, noise_db(wav)))
    for f in (1, 2, 4, 8):
        wav = os.path.join(out, "peer%d.wav" % f)
        subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--output-type", "wav", "--no-float",
                        "--dither", "0", "--samplerate", "44100", "--filter", str(f), song],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(song + ".wav", wav)
        rows.append(("peer --filter %d" % f, noise_db(wav)))
    for name, db in rows:
        print("%-26s %7.1f dB" % (name, db))

main()
