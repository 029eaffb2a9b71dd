"""Seed files for the box fuzz target (fuzz_mp4_boxes): MP4 files laid out as
this system's writer lays out an ALS file, and variants with the other box
shapes the library reads (64-bit sizes, uuid and unknown boxes, video and
hint tracks, item boxes, iTunes-style metadata, wide descriptor sizes)."""

import os
import struct


def box(kind, content=b""):
    return struct.pack(">I", len(content) + 8) + kind + content


def large_box(kind, content=b""):
    return struct.pack(">I", 1) + kind + struct.pack(">Q", len(content) + 16) + content


def full(kind, version, flags, content=b""):
    return box(kind, struct.pack(">I", version << 24 | flags) + content)


def desc(tag, content, width=0):
    n = 1
    while n < 5 and len(content) >> (7 * n):
        n += 1
    n = max(n, width)
    size = bytes(((len(content) >> (7 * i)) & 0x7F) | (0x80 if i else 0) for i in range(n - 1, -1, -1))
    return bytes([tag]) + size + content


MATRIX = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)


def hdlr(kind, name=b""):
    return full(b"hdlr", 0, 0, struct.pack(">I", 0) + kind + bytes(12) + name + b"\0")


def mdia(handler, media_header, stbl):
    dinf = box(b"dinf", full(b"dref", 0, 0, struct.pack(">I", 1) + full(b"url ", 0, 1)))
    mdhd = full(b"mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, 48000, 9192, 0x55C4, 0))
    return box(b"mdia", mdhd + hdlr(handler) + box(b"minf", media_header + dinf + stbl))


def als_file(width=0, large=False, meta=True):
    config = bytes([0xF8, 0x9E, 0x01, 0x77, 0x00, 0x00]) + b"ALS\0" + struct.pack(">I", 48000)
    es = desc(3, struct.pack(">HB", 0, 0) +
              desc(4, struct.pack(">BIII", 0x40, 0x15000FA0, 375000, 300000) + desc(5, config, width), width) +
              desc(6, b"\x02", width), width)
    mp4a = box(b"mp4a", bytes(6) + struct.pack(">H", 1) + bytes(8) + struct.pack(">HHI", 2, 16, 0) +
               struct.pack(">I", 48000 << 16) + full(b"esds", 0, 0, es))
    offsets = full(b"co64", 0, 0, struct.pack(">IQQ", 2, 48, 4048)) if large else \
        full(b"stco", 0, 0, struct.pack(">III", 2, 40, 4040))
    stbl = box(b"stbl", full(b"stsd", 0, 0, struct.pack(">I", 1) + mp4a) +
               full(b"stts", 0, 0, struct.pack(">IIIII", 2, 1, 4096, 1, 1000)) +
               full(b"stsz", 0, 0, struct.pack(">IIII", 0, 2, 4000, 1200)) +
               full(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, 1, 1)) + offsets)
    smhd = full(b"smhd", 0, 0, bytes(4))
    tkhd = full(b"tkhd", 0, 1, struct.pack(">IIIII", 0, 0, 1, 0, 5096) + bytes(8) +
                struct.pack(">HHHH", 0, 0, 0x100, 0) + MATRIX + bytes(8))
    mvhd = full(b"mvhd", 0, 0, struct.pack(">IIIIIH", 0, 0, 48000, 5096, 0x10000, 0x100) + bytes(10) + MATRIX +
                bytes(24) + struct.pack(">I", 2))
    iods = full(b"iods", 0, 0, desc(0x10, bytes([0, 0x4F, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF]) + desc(0x0E, b"\0\0\0\1")))
    moov = box(b"moov", mvhd + iods + box(b"trak", tkhd + mdia(b"soun", smhd, stbl)))
    ftyp = box(b"ftyp", b"mp42" + bytes(4) + b"mp42isom")
    mdat = large_box(b"mdat", bytes(5200)) if large else box(b"mdat", bytes(5200))
    out = ftyp + mdat + moov
    if meta:
        iloc = full(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0x40, 1) + struct.pack(">HHIHII", 1, 0, 40, 1, 40, 4))
        out += box(b"meta", hdlr(b"oafi") + full(b"data", 0, 0, struct.pack(">BHHH", 0x10, 1, 0, 0)) + iloc)
    return out


def other_shapes():
    uuid = box(b"uuid", bytes(range(16)) + b"payload")
    avc1 = box(b"avc1", bytes(6) + struct.pack(">H", 1) + bytes(16) + struct.pack(">HHIII", 320, 240, 0x480000,
                                                                                   0x480000, 0) +
               struct.pack(">H", 1) + bytes(32) + struct.pack(">Hh", 0x18, -1) + box(b"avcC", b"\1\x64"))
    video = box(b"trak", mdia(b"vide", full(b"vmhd", 0, 1, bytes(8)),
                              box(b"stbl", full(b"stsd", 0, 0, struct.pack(">I", 1) + avc1))))
    rtp = box(b"rtp ", bytes(6) + struct.pack(">HHHI", 1, 1, 1, 1400))
    hint = box(b"trak", box(b"tref", box(b"hint", struct.pack(">I", 1)) + box(b"cdsc", struct.pack(">I", 2))) +
               mdia(b"hint", full(b"hmhd", 0, 0, bytes(12)),
                    box(b"stbl", full(b"stsd", 0, 0, struct.pack(">I", 1) + rtp))))
    itunes = box(b"udta", box(b"meta", bytes(4) + full(b"hdlr", 0, 0, bytes(4) + b"mdirappl" + bytes(9)) +
                              box(b"ilst", box(b"\xa9nam", box(b"data", struct.pack(">II", 1, 0) + b"song")))))
    items = box(b"meta", hdlr(b"oafi") + full(b"pitm", 0, 0, b"\0\1") +
                full(b"iinf", 0, 0, b"\0\2" + full(b"infe", 0, 0, b"\0\1\0\0name\0text/plain\0") +
                     full(b"infe", 1, 0, b"\0\2\0\0n\0t\0e\0l\0m\0" + struct.pack(">IIBI", 1, 2, 1, 7))) +
                full(b"iloc", 0, 0, struct.pack(">BBHHHQHQQ", 0x88, 0x80, 1, 1, 0, 0, 1, 40, 8)) +
                full(b"xml ", 0, 0, b"<a/>\0") + full(b"bxml", 0, 0, b"\1\2") +
                full(b"data", 0, 0, struct.pack(">BHHH", 0xF0, 0, 0, 0) + b"audio/x-test\0"))
    tables = (full(b"stz2", 0, 0, struct.pack(">3xBI", 4, 3) + b"\x12\x30") +
              full(b"ctts", 0, 0, struct.pack(">III", 1, 2, 0)) + full(b"nmhd", 0, 0))
    frag = (box(b"moof", box(b"mfhd", bytes(8)) + box(b"traf", box(b"tfhd", bytes(8)))) +
            box(b"mfra", box(b"mfro", bytes(8))))
    return box(b"ftyp", b"isom" + bytes(4)) + large_box(b"free", b"x") + uuid + \
        box(b"moov", video + hint + itunes + box(b"edts", box(b"elst", bytes(8)))) + items + tables + frag


def write_seeds(out):
    seeds = {"mp4-als": als_file(), "mp4-als-large": als_file(large=True), "mp4-als-wide": als_file(width=4),
             "mp4-als-nometa": als_file(meta=False), "mp4-shapes": other_shapes()}
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return len(seeds)
