#!/usr/bin/env python3
"""Plays an on-access scanner for the installer's tests: while it runs, every
read of a setup's fresh temporary file (ns*.tmp) in one folder is refused, as
a scanner or a sync client that holds such a file refuses it. Linux lets a
scanner do that through fanotify's permission events (the way ClamAV's
on-access scanner works), so the refusal is there before the setup's first
read, whatever the timing; Wine passes it on as "access denied".

    read_refusing_scanner.py FOLDER READY STOP

It creates READY once it is in place, and ends, removing READY, when STOP
appears, or by itself after a bound. Opening, writing, renaming and deleting
stay allowed: only reads are refused. Needs CAP_SYS_ADMIN (root)."""

import ctypes
import os
import re
import select
import struct
import sys
import time

FAN_CLOEXEC = 0x01
FAN_CLASS_CONTENT = 0x04
FAN_MARK_ADD = 0x01
FAN_ACCESS_PERM = 0x00020000
FAN_EVENT_ON_CHILD = 0x08000000
FAN_ALLOW = 0x01
FAN_DENY = 0x02
AT_FDCWD = -100
# struct fanotify_event_metadata: event_len, vers, reserved, metadata_len,
# mask, fd, pid; and struct fanotify_response: fd, response.
EVENT = struct.Struct("=IBBHQii")
RESPONSE = struct.Struct("=iI")
# A test that fails to stop it does not leave it refusing reads for long.
BOUND_SECONDS = 300
FRESH_FILE = re.compile(r"ns[^\\/]*\.tmp", re.IGNORECASE)


def main():
    folder, ready, stop = sys.argv[1:4]
    libc = ctypes.CDLL(None, use_errno=True)
    libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64,
                                   ctypes.c_int, ctypes.c_char_p]
    group = libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, os.O_RDONLY | os.O_LARGEFILE)
    if group < 0:
        sys.exit("fanotify_init: " + os.strerror(ctypes.get_errno()))
    if libc.fanotify_mark(group, FAN_MARK_ADD, FAN_ACCESS_PERM | FAN_EVENT_ON_CHILD,
                          AT_FDCWD, folder.encode()) < 0:
        sys.exit("fanotify_mark: " + os.strerror(ctypes.get_errno()))
    open(ready, "w").close()
    end = time.monotonic() + BOUND_SECONDS
    try:
        while not os.path.exists(stop) and time.monotonic() < end:
            if not select.select([group], [], [], 0.05)[0]:
                continue
            events = os.read(group, 4096)
            offset = 0
            while offset + EVENT.size <= len(events):
                length, _, _, _, _, file, _ = EVENT.unpack_from(events, offset)
                name = os.path.basename(os.readlink(f"/proc/self/fd/{file}"))
                answer = FAN_DENY if FRESH_FILE.fullmatch(name) else FAN_ALLOW
                os.write(group, RESPONSE.pack(file, answer))
                os.close(file)
                offset += length
    finally:
        # Closing the group lets every read that still waits go on.
        os.close(group)
        os.remove(ready)


if __name__ == "__main__":
    main()
