// A small call to the application server object over loopback ("SQLType" through
// steward-appserver's host) beside a bare TCP echo of a message of the same size, and the
// ratio of the two: what the remote-call layer and the server object add to one round trip.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/db/AppServerHost.h"
#include "platform/db/SConnect.h"
#include "suite/appserver/ReportCounterServer.h"

namespace {

// The bytes of one "SQLType" call as the connection sends it (frame header included).
std::size_t CallSize() {
  // Builds the same message the call sends and frames it, so the echo benchmark moves exactly as
  // many bytes per round trip as a real call.
  vcl::TWireMessage call;
  call.Kind = vcl::TWireMessageKind::Call;
  call.Id = 1;
  call.Member = "SQLType";
  call.CallKind = vcl::TWireCallKind::PropertyGet;
  return vcl::MakeFrame(vcl::EncodeMessage(call)).size();
}

// An installation with a demo database for the time of the run.
struct Installation {
  Installation() {
    // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/appserver-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    database = suite::SuiteDbPath(dir);
    // The database path can lie in a subdirectory of dir, which must exist before the database is
    // created there.
    std::filesystem::create_directories(std::filesystem::path(database).parent_path());
    // Only the file it leaves behind is needed; the object goes out of scope at once.
    suite::TSuiteDb made(database, suite::TOpenMode::CreateIfAbsent);
  }
  ~Installation() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir, database;
};

void BM_ServerCallLoopback(benchmark::State& state) {
  // Function-local static: the installation is made on the first run and shared by every later
  // run, then removed at program exit.
  static Installation install;
  // Each server object the host makes through this factory is given the installation's database
  // path.
  vcl::TAppServerHost host([](const vcl::AnsiString&) -> vcl::DispatchPtr {
    return std::make_shared<suite::TReportCounterServer>(install.database);
  });
  // Started on port 0; the connection takes its port from host.Port() and not from a fixed number.
  host.Start(0);
  std::unique_ptr<vcl::TSocketConnection, vcl::TFreeDeleter> c(new vcl::TSocketConnection(nullptr));
  c->SetAddress("127.0.0.1");
  c->SetPort(host.Port());
  c->SetServerName(suite::kReportCounterProgID);
  // Connecting and fetching the server object happen before the loop, so only the property reads
  // are timed.
  c->SetConnected(true);
  const vcl::Variant server = c->AppServer();
  for (auto _ : state) {
    vcl::Variant result = vcl::OleGet(server, "SQLType");
    benchmark::DoNotOptimize(result);
  }
  // Bytes counted per iteration are the request's size only, the reply is not added.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CallSize()));
  c->SetConnected(false);
  host.Stop();
}
BENCHMARK(BM_ServerCallLoopback)->Unit(benchmark::kMicrosecond);

// Loops because send and recv may move fewer bytes than asked. Returns false on an error or on 0
// (peer closed). MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE.
bool Exactly(int fd, char* buf, std::size_t n, bool send) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t r =
        send ? ::send(fd, buf + done, n - done, MSG_NOSIGNAL) : ::recv(fd, buf + done, n - done, 0);
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

// TCP_NODELAY sends each small message at once rather than holding it to merge with later data,
// which would stretch the round trips.
void NoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void BM_BareEchoLoopback(benchmark::State& state) {
  const std::size_t size = CallSize();
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is left 0 by a{}; getsockname writes the chosen port back into a, which connect uses
  // below.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    state.SkipWithError("no loopback socket");
    ::close(listener);
    return;
  }
  // The echo thread serves one connection, reading a whole message and sending it back, until a
  // read or write fails.
  std::thread echo([listener, size] {
    const int fd = ::accept(listener, nullptr, nullptr);
    NoDelay(fd);
    std::string buf(size, '\0');
    while (Exactly(fd, buf.data(), size, false) && Exactly(fd, buf.data(), size, true)) {
    }
    ::close(fd);
  });
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  NoDelay(fd);
  std::string buf(size, 'x');
  for (auto _ : state) {
    // One round trip: the whole message out, then the whole echo back.
    if (!Exactly(fd, buf.data(), size, true) || !Exactly(fd, buf.data(), size, false)) {
      state.SkipWithError("echo failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  ::close(fd);
  // Joined after the client socket is closed: that close makes the echo thread's recv return 0 so
  // its loop ends; joining first would hang.
  echo.join();
  ::close(listener);
}
BENCHMARK(BM_BareEchoLoopback)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps only iteration runs without errors, not aggregates, by name; both benchmarks use
  // microseconds, so their times divide without conversion.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Names match exactly since neither benchmark has arguments; a filtered-out or failed benchmark
  // leaves no ratio.
  const auto call = reporter.times.find("BM_ServerCallLoopback");
  const auto echo = reporter.times.find("BM_BareEchoLoopback");
  // The zero check keeps the division defined.
  if (call != reporter.times.end() && echo != reporter.times.end() && echo->second > 0)
    std::cout << "server call / bare echo (" << CallSize()
              << " bytes): " << call->second / echo->second << std::endl;
  return 0;
}
