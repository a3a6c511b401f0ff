#!/usr/bin/env python3
"""Writes a program file as an Authenticode signature leaves it when it is
removed again, so that the unsigned and the signed release hold the same
bytes under the signature:

    tools/pe-prepare-for-signing.py IN OUT

osslsigncode pads the file with zeros to a multiple of 8 bytes before it
appends the signature and writes the PE checksum of the result; the
signature's removal keeps both. This does the same without a signature.
"""
import struct
import sys


def pe_checksum(data, checksum_offset):
    """The PE header's checksum: the 16-bit one's-complement-style sum of the
    file, its own field left out, plus the file's length."""
    total = 0
    padded = data + b"\0" * (len(data) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
    # The checksum field's two words are counted as zero.
    low, high = struct.unpack_from("<HH", data, checksum_offset)
    total -= low + high
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(source, target):
    data = bytearray(open(source, "rb").read())
    data += b"\0" * (-len(data) % 8)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("%s: not a PE file" % source)
    checksum_offset = pe + 4 + 20 + 64  # signature, file header, then the field
    struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data), checksum_offset))
    open(target, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
