// One horoscope fetch as the program makes it, with the program's bounds
// and the system's resolver, and what came of it: the tool that the
// network table runs inside its namespaces, natively and under Wine.
//   fetch_probe BASE_ADDRESS PAGE_NAME
// prints "page of N bytes in M ms" or "empty page in M ms".
#include <chrono>
#include <cstdio>
#include <string>

#include "horoscope_fetch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fetch_probe BASE_ADDRESS PAGE_NAME\n");
    return 2;
  }
  HoroscopeFetch fetch(argv[1]);
  auto start = std::chrono::steady_clock::now();
  std::string page = fetch.FetchHoroscopePage(argv[2]);
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (page.empty()) {
    std::printf("empty page in %lld ms\n", ms);
  } else {
    std::printf("page of %zu bytes in %lld ms\n", page.size(), ms);
  }
  std::fflush(stdout);
  return 0;
}
