#!/usr/bin/env python3
"""The drawing commands as tools call them: `redoubt shot` (a package's run, a template) and
`redoubt run --window` under SDL's offscreen video driver."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

REDOUBT, SOURCE = sys.argv[1], sys.argv[2]


def read_png(path):
    """Width, height and a pixel(x, y_from_top) reader of an 8-bit RGBA PNG (what the host writes)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), "expected 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, lambda x, y: tuple(rows[y][x * 4:x * 4 + 4])


def write_png(path, width, height, rgba):
    """An 8-bit RGBA PNG of one colour."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def run(*args, env=None, expect=0):
    done = subprocess.run([REDOUBT, *args], capture_output=True, text=True, timeout=120, env=env)
    if done.returncode != expect:
        sys.exit(f"{' '.join(args)}: exit {done.returncode}, expected {expect}\n{done.stdout}\n{done.stderr}")
    return done.stdout + done.stderr


def near(actual, expected, tolerance=2):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


with tempfile.TemporaryDirectory() as tmp:
    package, data = os.path.join(tmp, "package"), os.path.join(tmp, "data")
    run("package", os.path.join(SOURCE, "demo", "content"), package)

    # A package's run: the boot scene's camera clears to its background colour.
    out = os.path.join(tmp, "run.png")
    said = run("shot", out, "--package", package, "--data", data, "--frames", "3", "--size", "200x100")
    assert "200x100" in said, said
    w, h, pixel = read_png(out)
    assert (w, h) == (200, 100), (w, h)
    assert near(pixel(0, 0), (48, 77, 120, 255)) and near(pixel(199, 99), (48, 77, 120, 255)), pixel(0, 0)

    # A template on its own: its camera's background is what shows.
    template = os.path.join(tmp, "card.json")
    with open(template, "w") as f:
        json.dump({"format": "redoubt-template", "version": 1, "root": {
            "name": "Card", "components": [{"class": "Camera", "values": {"backgroundColor": "#ff8000ff", "depth": 5}}]}}, f)
    out = os.path.join(tmp, "template.png")
    run("shot", out, "--template", template, "--data", data, "--size", "64x48")
    w, h, pixel = read_png(out)
    assert (w, h) == (64, 48) and near(pixel(10, 10), (255, 128, 0, 255)), (w, h, pixel(10, 10))

    # A template's assets without a package: the resources folder it lies in.
    resources = os.path.join(tmp, "content", "resources")
    os.makedirs(os.path.join(resources, "pics"))
    os.makedirs(os.path.join(resources, "screens"))
    write_png(os.path.join(resources, "pics", "dot.png"), 4, 4, (20, 200, 90, 255))
    picture_template = {"format": "redoubt-template", "version": 1, "root": {
        "name": "Screen", "rect": True, "components": [{"class": "Canvas"}], "children": [
            {"name": "Picture", "rect": True, "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             "components": [{"class": "RawImage", "values": {"texture": {"asset": "pics/dot"}}}]}]}}
    with open(os.path.join(resources, "screens", "picture.prefab"), "w") as f:
        json.dump(picture_template, f)
    out = os.path.join(tmp, "picture.png")
    run("shot", out, "--template", os.path.join(resources, "screens", "picture.prefab"), "--data", data, "--size", "40x30")
    w, h, pixel = read_png(out)
    assert near(pixel(20, 15), (20, 200, 90, 255)), pixel(20, 15)
    # With a package, the package's resources (the demo's emblem) serve the same template file.
    picture_template["root"]["children"][0]["components"][0]["values"]["texture"]["asset"] = "demo/emblem"
    with open(os.path.join(tmp, "emblem.json"), "w") as f:
        json.dump(picture_template, f)
    run("shot", out, "--template", os.path.join(tmp, "emblem.json"), "--package", package, "--data", data, "--size", "40x30")
    assert "not found" in run("shot", out, "--template", os.path.join(tmp, "emblem.json"), "--data", data, expect=1)

    # The demo's own screen without a package: the fonts its source names but does not carry come
    # from the machine's font folders (Latin from the face, the Chinese of its button from the fallback).
    out = os.path.join(tmp, "demo-screen.png")
    screen = os.path.join(SOURCE, "demo", "content", "resources", "demo", "screen.prefab")
    run("shot", out, "--template", screen, "--data", data, "--size", "360x640")
    w, h, pixel = read_png(out)
    title = [pixel(x, y) for y in range(220, 262) for x in range(100, 260)]
    assert any(near(p, (242, 210, 122, 255), 8) for p in title), "the title's text is missing"
    chinese = [pixel(x, y) for y in range(435, 466) for x in range(185, 226)]
    assert any(near(p, (255, 255, 255, 255), 8) for p in chinese), "the button's Chinese text is missing"

    # Wrong forms are refused with a reason.
    assert "WxH" in run("shot", out, "--size", "12", expect=2)
    assert "excludes" in run("shot", out, "--template", template, "--frames", "2", expect=2)
    assert "missing.json" in run("shot", out, "--template", os.path.join(tmp, "missing.json"), expect=1)

    # The window: opened, drawn and closed under SDL's offscreen driver.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    said = run("run", "--window", "--package", package, "--data", data, "--frames", "5", "--size", "320x200", env=env)
    assert "window on offscreen" in said, said
    assert "redoubt run:" in said, said

print("drawing commands: ok")
