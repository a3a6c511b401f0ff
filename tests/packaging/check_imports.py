#!/usr/bin/env python3
"""What orvessa.exe needs from the system, read from the exe itself.

It must run on a bare Windows: it may import, at its start or delay-loaded
at a first use, only the system's own DLLs, never a MinGW runtime
(libstdc++, libgcc, libwinpthread) that a user would not have. Each DLL
named with --delay-loaded must be delay-loaded and not imported at the start
as well (a later link of its ordinary import library would bring it back).
The exe must also be a GUI program, so that no console opens with it.

    check_imports.py EXE [--delay-loaded DLL]...

Prints one line per finding and exits with 1 if any is wrong.

The PE file is read here rather than with objdump: MinGW's linker leaves the
delay-import directory of the header empty and objdump shows no delay
imports, so they are found by their descriptors (ImgDelayDescr, as
dlltool's delay-import libraries lay them out: attributes 1, then the RVAs
of the DLL's name, of its module handle, of its import address and name
tables, the rest 0).
"""
import argparse
import re
import struct
import sys

WINDOWS_OWN = re.compile(
    r"(kernel32|user32|gdi32|comctl32|shell32|advapi32|ws2_32|msvcrt|ucrtbase|"
    r"api-ms-win-crt-.*|api-ms-win-core-.*|ole32|oleaut32|oleacc|uxtheme|comdlg32|"
    r"shlwapi|version|imm32|winmm|bcrypt)\.dll")
DLL_NAME = re.compile(rb"[A-Za-z0-9_.\-]+\.dll", re.IGNORECASE)
GUI_SUBSYSTEM = 2


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)  # PE32+ or PE32
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            entry = optional + optional_size + 40 * i
            virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", data, entry + 8)
            self.sections.append((address, max(virtual_size, raw_size), raw, raw_size))

    def offset(self, rva):
        for address, size, raw, raw_size in self.sections:
            if address <= rva < address + size and rva - address < raw_size:
                return raw + rva - address
        return None

    def string(self, rva):
        start = self.offset(rva)
        if start is None:
            return None
        end = self.data.find(b"\0", start)
        return self.data[start:end] if end >= 0 else None

    def imports(self):
        rva, _ = self.directories[1]
        names, start = [], self.offset(rva) if rva else None
        while start is not None:
            name_rva, first_thunk = struct.unpack_from("<12xII", self.data, start)
            if not name_rva and not first_thunk:
                break
            names.append(self.string(name_rva).decode("ascii"))
            start += 20
        return names

    def delay_imports(self):
        names = []
        for address, size, raw, raw_size in self.sections:
            for at in range(raw, raw + raw_size - 31, 4):
                attributes, name, module, iat, int_, bound, unload, stamp = struct.unpack_from(
                    "<8I", self.data, at)
                if attributes != 1 or bound or unload or stamp:
                    continue
                if None in (self.offset(module), self.offset(iat), self.offset(int_)):
                    continue
                text = self.string(name) if name else None
                if text and DLL_NAME.fullmatch(text):
                    names.append(text.decode("ascii"))
        return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--delay-loaded", action="append", default=[], metavar="DLL")
    arguments = parser.parse_args()
    try:
        with open(arguments.exe, "rb") as file:
            pe = PeFile(file.read())
        imports, delayed = pe.imports(), pe.delay_imports()
    except (OSError, ValueError, struct.error) as error:
        print(f"cannot read {arguments.exe}: {error}")
        return 1
    if not imports:
        print(f"no imports found in {arguments.exe}")
        return 1

    wrong = False
    for dll, when in [(d, "") for d in imports] + [(d, " (delay-loaded)") for d in delayed]:
        if WINDOWS_OWN.fullmatch(dll.lower()):
            print(f"ok        {dll}{when}")
        else:
            print(f"FORBIDDEN {dll}{when}")
            wrong = True
    for dll in arguments.delay_loaded:
        at_start = any(d.lower() == dll.lower() for d in imports)
        later = any(d.lower() == dll.lower() for d in delayed)
        if at_start:
            print(f"AT START  {dll} is imported at the start")
        elif not later:
            print(f"MISSING   {dll} is not delay-loaded")
        else:
            print(f"ok        {dll} loaded at its first use only")
        wrong = wrong or at_start or not later
    if pe.subsystem == GUI_SUBSYSTEM:
        print("ok        Windows GUI subsystem")
    else:
        print(f"WRONG     subsystem {pe.subsystem} (not the Windows GUI)")
        wrong = True
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
