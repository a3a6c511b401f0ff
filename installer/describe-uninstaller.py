#!/usr/bin/env python3
"""Gives the uninstaller a FileDescription of its own:

    ORVESSA_UNINSTALLER_DESCRIPTION=<text> installer/describe-uninstaller.py UNINSTALLER.EXE

makensis builds the uninstaller from the installer's own stub, version
record included, so without this the uninstaller would describe itself as the
setup. makensis runs this on the uninstaller (!uninstfinalize) before it is
signed and packed.

The text comes in the environment, in UTF-8, because makensis hands the
command of !uninstfinalize to the shell in the locale's charset: in a C locale
a Cyrillic argument would arrive as question marks, while the environment
passes through it untouched.

The value is replaced in place: the new text must take the same room once
padded to 32 bits (as "Удаление Orvessa" does in place of "Установка
Orvessa"), so no length of an enclosing block changes and nothing of the
file moves. makensis writes no PE checksum (the field is 0), so none is due;
but the uninstaller checks its own integrity at start by a CRC-32 over all of
itself from byte 512 (the headers that signing changes are left out) up to the
CRC, which closes its NSIS data block: that CRC is written anew.
"""
import os
import struct
import sys
import zlib


def utf16(text):
    return (text + "\0").encode("utf-16-le")


def padded(length):
    return (length + 3) & ~3


# The NSIS data block's first header, at a multiple of 512 bytes: flags,
# 0xDEADBEEF, "NullsoftInst", the header's length, then the length of all
# that follows it, the closing CRC included.
NSIS_SIGNATURE = struct.pack("<I", 0xDEADBEEF) + b"NullsoftInst"
CRC_FROM = 512


def rewrite_crc(data):
    for block in range(CRC_FROM, len(data), 512):
        if data[block + 4:block + 20] == NSIS_SIGNATURE:
            following = struct.unpack_from("<I", data, block + 24)[0]
            crc_at = block + following - 4
            struct.pack_into("<I", data, crc_at, zlib.crc32(bytes(data[CRC_FROM:crc_at])))
            return
    sys.exit("no NSIS data block")


def main(path, new):
    data = bytearray(open(path, "rb").read())
    # A version record's String block: wLength, wValueLength (in characters,
    # the closing zero included), wType 1 for text, the key, zeros up to 32
    # bits, the value.
    key = utf16("FileDescription")
    start = data.find(key)
    header = start - 6
    if start < 6 or data.find(key, start + 2) != -1:
        sys.exit("%s: not exactly one FileDescription" % path)
    length, value_length, kind = struct.unpack_from("<HHH", data, header)
    value_at = header + padded(6 + len(key))
    if kind != 1 or value_at + 2 * value_length != header + length:
        sys.exit("%s: the FileDescription block is not one of text" % path)
    new_length = value_at - header + len(utf16(new))
    if padded(new_length) != padded(length):
        sys.exit("%r does not fit in the room of the setup's description" % new)
    room = padded(length) - (value_at - header)
    data[value_at:value_at + room] = utf16(new).ljust(room, b"\0")
    struct.pack_into("<HH", data, header, new_length, len(new) + 1)
    if header < CRC_FROM:
        sys.exit("%s: the version record is among the headers" % path)
    rewrite_crc(data)
    open(path, "wb").write(data)


if __name__ == "__main__":
    description = os.environb.get(b"ORVESSA_UNINSTALLER_DESCRIPTION", b"").decode("utf-8")
    if len(sys.argv) != 2 or not description:
        sys.exit(__doc__)
    main(sys.argv[1], description)
