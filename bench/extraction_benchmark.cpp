// ExtractHoroscopeText on 8 MiB pages (the largest body the client takes)
// against the bare receive loop of the same bytes over a loopback TCP
// connection: the fastest a page can arrive, so the extraction is measured
// against what the user waits for anyway. Two pages: a realistic one (a
// sample horoscope repeated as paragraphs inside the sample page's frame)
// and one dense with "<p>" and "begin-->", whose every occurrence costs a
// removal. The same pages at 16 times the size (128 MiB) show whether the
// time grows in step with the size. An 8 MiB page and its text fit in the
// last-level cache of many processors, 128 MiB never do, so for that ratio
// the 8 MiB runs start with both out of the caches ("cold"): it then
// measures the extraction, not the memory hierarchy.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ratio_report.h"
#include "text_extraction.h"

namespace {

constexpr std::size_t kPage = 8 * 1024 * 1024;
constexpr std::size_t kSixteenPages = 16 * kPage;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The sample page, with its horoscope repeated as paragraphs until the page
// has the wanted size. Only the closing "</p>" at the end stops the text,
// so the extraction has to go through all of it.
std::string RealisticPage(std::size_t size) {
  const std::string sample = ReadFile(ORVESSA_SAMPLE_SITE "/lov/tom/aries.html");
  const std::size_t textStart = sample.find("begin-->") + 8;
  const std::size_t textEnd = sample.find("</p>", textStart);
  const std::string head = sample.substr(0, textStart);
  const std::string text = sample.substr(textStart, textEnd - textStart);
  const std::string tail = sample.substr(textEnd);
  std::string page = head + text;
  while (page.size() + 5 + text.size() + tail.size() <= size) page += "\r\n<p>" + text;
  page.resize(size - tail.size(), ' ');
  return page + tail;
}

// Markers and paragraph tags every few bytes.
std::string DensePage(std::size_t size) {
  const std::string unit = "begin-->ab<p>c<p><p>begin-->de";
  std::string page = "<html><body><!--";
  while (page.size() + unit.size() + 32 < size) page += unit;
  const std::string tail = "</p></body></html>";
  page.resize(size - tail.size(), ' ');
  return page + tail;
}

// Writes more memory than any last-level cache holds, so that what was
// read before comes from main memory again.
void EvictCaches() {
  static std::vector<char> elsewhere(256 * 1024 * 1024);
  static char fill = 0;
  std::memset(elsewhere.data(), ++fill, elsewhere.size());
  benchmark::ClobberMemory();
}

// A loopback TCP connection whose far end sends the same bytes over and
// over, as fast as the receiver takes them. Plain POSIX sockets: the
// yardstick is the bare system, not the program's own socket layer.
class LoopbackSender {
 public:
  explicit LoopbackSender(std::string_view bytes) : bytes_(bytes) {
    const int listener = Check(socket(AF_INET, SOCK_STREAM, 0), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), "bind");
    Check(listen(listener, 1), "listen");
    socklen_t length = sizeof address;
    Check(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), "getsockname");
    receiving_ = Check(socket(AF_INET, SOCK_STREAM, 0), "socket");
    Check(connect(receiving_, reinterpret_cast<sockaddr*>(&address), sizeof address), "connect");
    sending_ = Check(accept(listener, nullptr, nullptr), "accept");
    close(listener);
    sender_ = std::thread([this] { SendUntilClosed(); });
  }
  ~LoopbackSender() {
    shutdown(sending_, SHUT_RDWR);  // wakes the sender, which then ends
    sender_.join();
    close(sending_);
    close(receiving_);
  }
  LoopbackSender(const LoopbackSender&) = delete;
  LoopbackSender& operator=(const LoopbackSender&) = delete;

  // The receive loop: one whole copy of the bytes into the buffer.
  bool ReceiveOnce(std::vector<char>& into) {
    for (std::size_t got = 0; got < into.size();) {
      const ssize_t n = recv(receiving_, into.data() + got, into.size() - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  static int Check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    return result;
  }

  void SendUntilClosed() {
    while (true) {
      for (std::size_t sent = 0; sent < bytes_.size();) {
        const ssize_t n = send(sending_, bytes_.data() + sent, bytes_.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  std::string_view bytes_;
  int receiving_ = -1;
  int sending_ = -1;
  std::thread sender_;
};

void Receive(benchmark::State& state, const std::string& page) {
  LoopbackSender sender(page);
  std::vector<char> into(page.size(), 1);  // touched, as the client's body is before it fills
  for (auto _ : state) {
    if (!sender.ReceiveOnce(into)) {
      state.SkipWithError("the loopback connection closed");
      break;
    }
    benchmark::DoNotOptimize(into.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

template <bool kCold>
void Extract(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    if constexpr (kCold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    std::string text = ExtractHoroscopeText(page);
    benchmark::DoNotOptimize(text.data());
    if (text.empty()) {
      state.SkipWithError("no horoscope text in the page");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void Register(const std::string& name, void (*function)(benchmark::State&, const std::string&),
              const std::string& page) {
  benchmark::RegisterBenchmark(name.c_str(), function, page)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

// A cold run spends most of its time evicting the caches, outside the
// measured time; a fixed number of iterations keeps that short.
void RegisterCold(const std::string& name,
                  void (*function)(benchmark::State&, const std::string&),
                  const std::string& page) {
  benchmark::RegisterBenchmark(name.c_str(), function, page)
      ->Repetitions(9)
      ->Iterations(10)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // glibc gives blocks of more than 32 MiB straight back to the kernel, so
  // every 128 MiB text would land on fresh pages that the kernel first
  // zeroes, while 8 MiB ones reuse the heap. Keeping every block in the heap
  // lets both sizes measure the extraction rather than the kernel.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  const std::string realistic = RealisticPage(kPage);
  const std::string realisticHuge = RealisticPage(kSixteenPages);
  const std::string dense = DensePage(kPage);
  const std::string denseHuge = DensePage(kSixteenPages);
  Register("receive_8MiB", Receive, realistic);
  Register("receive_128MiB", Receive, realisticHuge);
  Register("extract_realistic_8MiB", Extract<false>, realistic);
  RegisterCold("extract_realistic_8MiB_cold", Extract<true>, realistic);
  Register("extract_realistic_128MiB", Extract<false>, realisticHuge);
  Register("extract_dense_8MiB", Extract<false>, dense);
  RegisterCold("extract_dense_8MiB_cold", Extract<true>, dense);
  Register("extract_dense_128MiB", Extract<false>, denseHuge);
  return RunBenchmarksAndReportRatios(
      argc, argv,
      {
          // The extraction within a few times of the page's own arrival.
          {"extraction of a realistic 8 MiB page / its receive", "extract_realistic_8MiB",
           "receive_8MiB", 5.0},
          {"extraction of a dense 8 MiB page / its receive", "extract_dense_8MiB",
           "receive_8MiB", 5.0},
          // Time in step with the length: 16 times the bytes, at most 17 times the time.
          {"realistic page, 128 MiB / cold 8 MiB (16 times)", "extract_realistic_128MiB",
           "extract_realistic_8MiB_cold", 17.0},
          {"dense page, 128 MiB / cold 8 MiB (16 times)", "extract_dense_128MiB",
           "extract_dense_8MiB_cold", 17.0},
          // What the connection alone does with 16 times the bytes.
          {"receive, 128 MiB / 8 MiB", "receive_128MiB", "receive_8MiB", 0},
      });
}
