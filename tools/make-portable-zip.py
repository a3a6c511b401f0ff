#!/usr/bin/env python3
"""Writes the portable zip of a release, the same bytes for the same inputs:

    tools/make-portable-zip.py OUT.zip NAME=FILE...

Each NAME=FILE puts FILE into the archive as NAME, in the order given. Every
entry gets the time of SOURCE_DATE_EPOCH (the last commit's, in UTC), the
attributes of a plain MS-DOS file, and the deflate level 9 of Python's zlib;
nothing of the build machine (its clock, time zone, umask, owner or the
order of its folder listing) goes in.
"""
import os
import sys
import time
import zipfile


def main(out, members):
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))
    # Zip times are local times of two-second steps from 1980 on.
    date_time = tuple(max(stamp[:6], (1980, 1, 1, 0, 0, 0)))
    date_time = date_time[:5] + (date_time[5] - date_time[5] % 2,)
    with zipfile.ZipFile(out, "w") as archive:
        for member in members:
            name, path = member.split("=", 1)
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 0           # MS-DOS
            info.external_attr = 0x20        # the archive bit only
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) < 3 or "SOURCE_DATE_EPOCH" not in os.environ:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
