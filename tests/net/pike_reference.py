#!/usr/bin/env python3
"""A deliberately plain second implementation of the connection's keystream cipher, written step
by step from its description, for cross-checking the host's optimised one.

Usage: pike_reference.py SEED MASK LENGTH...
Enciphers a zero buffer with one context, one call per LENGTH, and prints the resulting bytes as hex
(that is, the keystream), one line per call.
"""
import sys

M32 = 0xFFFFFFFF


def linearity(x):
    b = (x ^ (x >> 1) ^ (x >> 2) ^ (x >> 4) ^ (x >> 6) ^ (x >> 31)) & 1
    return ((b << 31) | (x >> 1)) & M32


class AddiKey:
    def __init__(self):
        self.sd = 0
        self.dis1 = 0
        self.dis2 = 0
        self.index = 0
        self.carry = 0
        self.buffer = [0] * 64


class Ctx:
    def __init__(self):
        self.sd = 0
        self.index = 0
        self.addikey = [AddiKey(), AddiKey(), AddiKey()]
        self.buffer = bytearray(4096)


def addikey_next(g):
    n = g.index + 1
    g.index = n & 63
    a = g.buffer[(n - g.dis1) & 63]
    b = g.buffer[(n - g.dis2) & 63]
    s = (a + b) & M32
    g.buffer[n & 63] = s
    g.carry = 1 if (s < a or s < b) else 0


def ctx_init(seed, ctx, mask):
    s = (seed ^ mask) & M32
    ctx.sd = s
    swapped_bits = ((s >> 1) & 0x55555555) | ((s << 1) & 0xAAAAAAAA)
    swapped_nibbles = ((s >> 4) & 0x0F0F0F0F) | ((s << 4) & 0xF0F0F0F0)
    initial = [linearity(s), linearity(swapped_bits & M32), linearity((~swapped_nibbles) & M32)]
    lags = [(55, 24), (57, 7), (58, 19)]
    for g, key in enumerate(ctx.addikey):
        key.sd = initial[g]
        key.dis1, key.dis2 = lags[g]
    for key in ctx.addikey:
        t = key.sd
        for j in range(64):
            for _ in range(32):
                t = linearity(t)
            key.buffer[j] = t
        key.index = 63
        key.carry = 0
    ctx.index = 4096


def ctx_generate(ctx):
    g = ctx.addikey
    for i in range(1024):
        c = g[0].carry + g[1].carry + g[2].carry
        if c == 0 or c == 3:
            addikey_next(g[0])
            addikey_next(g[1])
            addikey_next(g[2])
        elif c == 2:
            for k in (0, 1, 2):
                if g[k].carry == 1:
                    addikey_next(g[k])
        else:
            for k in (0, 1, 2):
                if g[k].carry == 0:
                    addikey_next(g[k])
        w = g[0].buffer[g[0].index] ^ g[1].buffer[g[1].index] ^ g[2].buffer[g[2].index]
        ctx.buffer[4 * i] = w & 0xFF
        ctx.buffer[4 * i + 1] = (w >> 8) & 0xFF
        ctx.buffer[4 * i + 2] = (w >> 16) & 0xFF
        ctx.buffer[4 * i + 3] = (w >> 24) & 0xFF
    ctx.index = 0


def ctx_encode(ctx, buffer, length):
    if buffer is None or length < 1:
        return
    pos = 0
    while length > 0:
        avail = 4096 - ctx.index
        if avail <= 0:
            ctx_generate(ctx)
            continue
        n = min(length, avail)
        for k in range(n):
            buffer[pos + k] ^= ctx.buffer[ctx.index + k]
        ctx.index += n
        pos += n
        length -= n


def main(argv):
    seed, mask = int(argv[1], 0), int(argv[2], 0)
    ctx = Ctx()
    ctx_init(seed, ctx, mask)
    for length in argv[3:]:
        data = bytearray(int(length))
        ctx_encode(ctx, data, len(data))
        print(data.hex())


if __name__ == "__main__":
    main(sys.argv)
