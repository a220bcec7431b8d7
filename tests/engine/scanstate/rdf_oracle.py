#!/usr/bin/env python3
"""Independent reader of ".rdf" files: prints the header and each section, writes each payload to OUT/N.bin,
and writes OUT/rebuilt.rdf, the same state encoded again by this script's own block writer."""
import struct
import sys
import zlib

FILE_GUID = bytes.fromhex("eaf4b31c0543b64ab4b8244a33d913bb")


def encode(payload):
    out = b""
    for at in range(0, len(payload), 4096):
        chunk = payload[at:at + 4096]
        c = zlib.compressobj(5, zlib.DEFLATED, 15, 8)
        packed = c.compress(chunk) + c.flush()
        if len(packed) < len(chunk):
            out += struct.pack("<H", (len(packed) - 1) | 0x8000) + packed
        else:
            out += struct.pack("<H", len(chunk) - 1) + chunk
    return out


def main(path, out_dir):
    data = open(path, "rb").read()
    if len(data) < 124 or data[:16] != FILE_GUID:
        print("bad header")
        return 1
    kind, length = struct.unpack_from("<II", data, 16)
    print("kind %d desc %s" % (kind, data[24:24 + length].decode("latin-1")))
    rebuilt = data[:124]
    at, index = 124, 0
    while at + 36 <= len(data):
        guid = data[at + 16:at + 32]
        (size,) = struct.unpack_from("<I", data, at + 32)
        payload = data[at + 36:at + 36 + size]
        if data[at:at + 16] != FILE_GUID or len(payload) != size:
            print("bad section at %d" % at)
            return 1
        out, pos, blocks = b"", 0, []
        while pos < size:
            (header,) = struct.unpack_from("<H", payload, pos)
            stored = (header & 0x0FFF) + 1
            chunk = payload[pos + 2:pos + 2 + stored]
            if header & 0x8000:
                chunk = zlib.decompress(chunk)
                blocks.append("z%d" % len(chunk))
            else:
                blocks.append("r%d" % len(chunk))
            out += chunk
            pos += 2 + stored
        open("%s/%d.bin" % (out_dir, index), "wb").write(out)
        block = encode(out)
        rebuilt += FILE_GUID + guid + struct.pack("<I", len(block)) + block
        print("section %s %d %s" % (guid.hex(), size, " ".join(blocks)))
        at += 36 + size
        index += 1
    open("%s/rebuilt.rdf" % out_dir, "wb").write(rebuilt)
    print("zlib %s" % zlib.ZLIB_RUNTIME_VERSION)
    print("end %d" % at)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
