// One horoscope fetch as the program makes it, with the program's bounds
// and the system's resolver, and what came of it: the tool that the
// network table runs inside its namespaces, natively and under Wine.
//   fetch_probe BASE_ADDRESS PAGE_NAME
// prints "page of N bytes in M ms" or "empty page in M ms".
//   fetch_probe --idle-limit MS --idle MS BASE_ADDRESS PAGE_NAME
// fetches twice on one client whose kept connection may be idle as long as
// the idle limit says: it prints the first result after "first: ", waits
// for a line on its input (the caller breaks the network meanwhile) and
// until the idle time has passed since the first fetch, and prints the
// second fetch's result.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "horoscope_fetch.h"

namespace {

void FetchAndSay(HoroscopeFetch& fetch, const char* pageName, const char* prefix) {
  auto start = std::chrono::steady_clock::now();
  std::string page = fetch.FetchHoroscopePage(pageName);
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (page.empty()) {
    std::printf("%sempty page in %lld ms\n", prefix, ms);
  } else {
    std::printf("%spage of %zu bytes in %lld ms\n", prefix, page.size(), ms);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    HoroscopeFetch fetch(argv[1]);
    FetchAndSay(fetch, argv[2], "");
    return 0;
  }
  if (argc == 7 && std::strcmp(argv[1], "--idle-limit") == 0 && std::strcmp(argv[3], "--idle") == 0) {
    FetchLimits limits = kDefaultFetchLimits;
    limits.keptConnectionMaxIdle = std::chrono::milliseconds(std::atoll(argv[2]));
    const std::chrono::milliseconds idle(std::atoll(argv[4]));
    HoroscopeFetch fetch(argv[5], limits);
    FetchAndSay(fetch, argv[6], "first: ");
    auto firstEnded = std::chrono::steady_clock::now();
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    std::this_thread::sleep_until(firstEnded + idle);
    FetchAndSay(fetch, argv[6], "");
    return 0;
  }
  std::fprintf(stderr, "usage: fetch_probe [--idle-limit MS --idle MS] BASE_ADDRESS PAGE_NAME\n");
  return 2;
}
