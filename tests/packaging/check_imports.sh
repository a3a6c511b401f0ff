#!/bin/sh
# orvessa.exe must run on a bare Windows: it may import only the system's own
# DLLs, never a MinGW runtime (libstdc++, libgcc, libwinpthread) that a user
# would not have (oleacc.dll, Active Accessibility, is part of every Windows).
# It must also be a GUI program, so no console opens with it.
#   check_imports.sh OBJDUMP EXE
objdump=$1 exe=$2
# objdump speaks the locale's language; its field names are matched in English.
export LC_ALL=C
headers=$("$objdump" -p "$exe") || { echo "cannot read $exe"; exit 1; }

dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }

status=0
for dll in $dlls; do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|shell32.dll|advapi32.dll|ws2_32.dll|\
    msvcrt.dll|ucrtbase.dll|api-ms-win-crt-*.dll|api-ms-win-core-*.dll|ole32.dll|oleaut32.dll|\
    uxtheme.dll|comdlg32.dll|shlwapi.dll|version.dll|imm32.dll|winmm.dll|bcrypt.dll|oleacc.dll)
      echo "ok       $dll" ;;
    *)
      echo "FORBIDDEN $dll"; status=1 ;;
  esac
done

subsystem=$(printf '%s\n' "$headers" | sed -n 's/^Subsystem[[:space:]]*\([0-9a-f]*\).*/\1/p')
case $subsystem in
  *2) echo "ok       Windows GUI subsystem" ;;
  *) echo "WRONG    subsystem $subsystem (not the Windows GUI)"; status=1 ;;
esac
exit $status
