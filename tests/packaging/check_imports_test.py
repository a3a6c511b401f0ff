#!/usr/bin/env python3
"""check_imports.py says FAIL where it must: on an exe that imports DLLs of
no Windows, at its start and delay-loaded, imports at its start a DLL that
must be delay-loaded, lacks one that must be, and is a console program.

    check_imports_test.py CHECK_IMPORTS_PY NOT_WINDOWS_EXE
"""
import subprocess
import sys

check, exe = sys.argv[1:3]
run = subprocess.run(
    [sys.executable, check, exe, "--delay-loaded", "ws2_32.dll", "--delay-loaded", "oleacc.dll"],
    capture_output=True, text=True, check=False)
print(run.stdout, end="")
expected_lines = [
    "ok        KERNEL32.dll",
    "FORBIDDEN libnot-windows-1.dll",
    "FORBIDDEN libnot-windows-later-1.dll (delay-loaded)",
    "AT START  ws2_32.dll is imported at the start",
    "MISSING   oleacc.dll is not delay-loaded",
    "WRONG     subsystem 3 (not the Windows GUI)",
]
failures = [f"missing line: {line}" for line in expected_lines if line not in run.stdout.splitlines()]
if run.returncode != 1:
    failures.append(f"exit status {run.returncode}, not 1")
for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
