#!/usr/bin/env python3
"""Writes the small IT and S3M files that seed the it_fuzz and s3m_fuzz targets (seeds/it_fuzz, seeds/s3m_fuzz).
Each file reaches a different part of its reader: compressed samples of both widths and delta levels,
instruments with envelopes, a message, packed patterns."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.used = 0

    def put(self, value, count):
        for i in range(count):
            if self.used == 0:
                self.out.append(0)
            if (value >> i) & 1:
                self.out[-1] |= 1 << self.used
            self.used = (self.used + 1) % 8


def compress(values, sixteen, it215):
    """One block per call, every delta at the widest code, then a width change and back."""
    width, mask = (17, 0xFFFF) if sixteen else (9, 0xFF)
    bits = Bits()
    prev = prev_delta = 0
    for v in values:
        delta = v - prev
        prev = v
        code = delta - prev_delta if it215 else delta
        prev_delta = delta
        bits.put(code & mask, width)
    return struct.pack('<H', len(bits.out)) + bytes(bits.out)


def wave(n, sixteen):
    return [((i * 37) % 200 - 100) * (250 if sixteen else 1) for i in range(n)]


def it_file(instrument_mode, samples, message=b'', compatible=0x214):
    orders = bytes([0, 1, 255])
    instruments = [1] if instrument_mode else []
    patterns = [bytes([0x81, 0x0F, 60, 1, 70, 4, 0x0F, 0x83, 0x01, 254, 0, 0x81, 0xF0, 0]),
                bytes([0xC0, 0x0B, 200, 255, 1, 2, 0, 0])]
    head = bytearray(b'IMPM' + b'Seed song'.ljust(26, b'\0'))
    head += struct.pack('<HHHHHHHHH', 0x1004, len(orders), len(instruments), len(samples), len(patterns),
                        0x214, compatible, 4 if instrument_mode else 0, 1 if message else 0)
    head += bytes([128, 48, 6, 125, 128, 0])
    head += struct.pack('<HII', len(message), 0, 0)
    head += bytes([32] * 64) + bytes([64] * 64)
    assert len(head) == 192
    body = bytearray(head + orders)
    table = len(body)
    body += bytes(4 * (len(instruments) + len(samples) + len(patterns)))
    slots = []
    if message:
        struct.pack_into('<I', body, 56, len(body))
        body += message
    for _ in instruments:
        slots.append(len(body))
        rec = bytearray(554)
        rec[0:4] = b'IMPI'
        rec[17:20] = bytes([1, 1, 2])
        struct.pack_into('<H', rec, 20, 64)
        rec[32:40] = b'Seed ins'
        rec[58] = 200
        rec[59] = 100
        for k in range(120):
            rec[64 + 2 * k] = min(k + 1, 119)
            rec[65 + 2 * k] = 1 + (k // 60) % max(1, len(samples))
        for e, base in enumerate((304, 386, 468)):
            rec[base:base + 6] = bytes([0x07 | (0x80 if e == 2 else 0), 3, 0, 2, 1, 2])
            for n, (value, tick) in enumerate(((64, 0), (32, 10), (-32 & 0xFF, 40))):
                struct.pack_into('<bH', rec, base + 6 + 3 * n, value - 256 if value > 127 else value, tick)
        body += rec
    records = []
    for flags, convert, frames, _ in samples:
        slots.append(len(body))
        rec = bytearray(80)
        rec[0:4] = b'IMPS'
        rec[17:20] = bytes([64, flags, 48])
        rec[20:30] = b'Seed smp  '
        rec[46] = convert
        rec[47] = 0x80 | 20
        struct.pack_into('<IIII', rec, 48, frames, 2, frames - 1, 22050)
        records.append(len(body) + 72)
        body += rec
    for (flags, convert, frames, data), at in zip(samples, records):
        struct.pack_into('<I', body, at, len(body))
        body += data
    for p in patterns:
        slots.append(len(body))
        body += struct.pack('<HHI', len(p), 64, 0) + p
    for i, offset in enumerate(slots):
        struct.pack_into('<I', body, table + 4 * i, offset)
    return bytes(body)


def s3m_file(samples):
    orders = bytes([0, 254, 1, 255])
    patterns = [bytes([0x21, 0x42, 1, 0x41, 0x32, 0x84, 4, 0x5F, 0xE2, 0xFE, 2, 40, 19, 0x84, 0x83, 0]),
                bytes([0x80 | 0x40 | 3, 70, 17, 0x23, 0, 0])]
    head = bytearray(b'Seed S3M'.ljust(28, b'\0') + bytes([0x1A, 16, 0, 0]))
    head += struct.pack('<HHHHHH', len(orders), len(samples), len(patterns), 0, 0x1320, 2)
    head += b'SCRM' + bytes([64, 6, 125, 0xB0, 16, 0xFC]) + bytes(10)
    head += bytes([0, 8, 1, 9] + [255] * 28)
    assert len(head) == 96
    body = bytearray(head + orders)
    table = len(body)
    body += bytes(2 * (len(samples) + len(patterns)))
    while len(body) % 16:
        body.append(0)
    pointers = []
    data_at = []
    for flags, pack, frames, _ in samples:
        pointers.append(len(body) // 16)
        rec = bytearray(80)
        rec[0] = 1
        struct.pack_into('<III', rec, 16, frames, 1, frames - 1)
        rec[28] = 50
        rec[30] = pack
        rec[31] = flags
        struct.pack_into('<I', rec, 32, 8363)
        rec[48:56] = b'Seed smp'
        rec[76:80] = b'SCRS'
        data_at.append(len(body) + 13)
        body += rec
    for (flags, pack, frames, data), at in zip(samples, data_at):
        while len(body) % 16:
            body.append(0)
        para = len(body) // 16
        body[at] = para >> 16
        struct.pack_into('<H', body, at + 1, para & 0xFFFF)
        body += data
    for p in patterns:
        while len(body) % 16:
            body.append(0)
        pointers.append(len(body) // 16)
        body += struct.pack('<H', len(p) + 2) + p
    for i, p in enumerate(pointers):
        struct.pack_into('<H', body, table + 2 * i, p)
    return bytes(body)


def main():
    w8, w16 = wave(64, False), wave(48, True)
    plain8 = bytes((v + 128) & 0xFF for v in w8)
    plain16 = b''.join(struct.pack('<h', v) for v in w16)
    seeds = {
        'it_fuzz/sample_mode.it': it_file(False, [(0x01 | 0x08, 1, 64, compress(w8, False, False)),
                                                  (0x01 | 0x02 | 0x08, 5, 48, compress(w16, True, True)),
                                                  (0x01 | 0x10, 0, 64, plain8)], message=b'seed\rtext'),
        'it_fuzz/instrument_mode.it': it_file(True, [(0x01 | 0x02 | 0x10 | 0x40, 1, 48, plain16),
                                                     (0x01 | 0x04 | 0x08, 1, 32,
                                                      compress(w8[:32], False, False) * 2)]),
        's3m_fuzz/plain.s3m': s3m_file([(0x01, 0, 64, plain8), (0x04, 0, 48, plain16)]),
        's3m_fuzz/packed.s3m': s3m_file([(0x00, 1, 64, compress(w8, False, False)),
                                         (0x02, 0, 32, plain8[:32] * 2)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, 'seeds', name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
