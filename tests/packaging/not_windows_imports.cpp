// An exe that check_imports.py must refuse, never run: a console program
// that imports a DLL of no Windows at its start and delay-loads another,
// and imports ws2_32 at its start.
#include <winsock2.h>

extern "C" __declspec(dllimport) int NotWindowsFunction();
extern "C" __declspec(dllimport) int NotWindowsLaterFunction();

int main() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) + NotWindowsFunction() + NotWindowsLaterFunction();
}
