// The real steward-appserver over loopback: calls, many clients at once, stopping, and a
// server that dies under a connected client.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "platform/db/SConnect.h"
#include "platform/rtl/DateTime.h"
#include "tests/suite/appserver/AppServerFixture.h"
#include "tests/suite/appserver/ServerProcess.h"

namespace appservertest {
namespace {

using ConnectionPtr = std::unique_ptr<vcl::TSocketConnection, vcl::TFreeDeleter>;
using Clock = std::chrono::steady_clock;

// Each test copies the database into its own temp directory and starts the server on port 0, which
// lets the system pick a free port; if no port was printed, the server's output is shown.
class OverTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = CopyDatabase(dir_.path());
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--install", dir_.path().string(), "--port", "0"});
    ASSERT_GT(server_->Port(), 0) << server_->Output();
  }
  // Connects to the loopback address at the printed port; the server name selects the object, and
  // an unknown name makes the connection throw.
  ConnectionPtr Connect(int timeoutMs = 10000,
                        const char* serverName = suite::kReportCounterProgID) {
    ConnectionPtr c(new vcl::TSocketConnection(nullptr));
    c->SetAddress("127.0.0.1");
    c->SetPort(server_->Port());
    c->SetServerName(serverName);
    c->SetTimeout(timeoutMs);
    c->SetConnected(true);
    return c;
  }
  // Members are destroyed in reverse order, so server_ is killed before the directory it uses is
  // removed.
  testsupport::TempDir dir_;
  std::string database_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(OverTcp, ServesTheObjectAndStopsCleanlyOnSigterm) {
  // The output is exactly the one listening line, so the server printed nothing else before
  // serving.
  EXPECT_EQ(server_->Output(), "listening on 127.0.0.1:" + std::to_string(server_->Port()) + "\n");
  {
    ConnectionPtr c = Connect();
    const Variant server = c->AppServer();
    EXPECT_EQ(vcl::VarToStr(vcl::OleGet(server, "SQLType")), "SQLITE");
    const std::string number = vcl::VarToStr(vcl::OleCall(server, "Request", {QueuedRequest()}));
    // A job number is 14 characters; the load test shows its first eight are the date.
    EXPECT_EQ(number.size(), 14u);
    // A bad request returns the text ERROR and sets ErrorDescript instead of throwing.
    EXPECT_EQ(vcl::VarToStr(vcl::OleCall(server, "Request", {Variant(u"no")})), "ERROR");
    EXPECT_NE(vcl::VarToStr(vcl::OleGet(server, "ErrorDescript")), "");
    // By-reference records travel both ways.
    Variant record = vcl::VarArrayOf({Variant(u"远程"), Variant(u"ADMIN"), Variant("20261130"),
                                      Variant(u"ZKPR42"), Variant("ed01.text;"), Variant("01\r\n"),
                                      Variant(false)});
    EXPECT_EQ(vcl::VarToStr(vcl::OleCall(server, "InsertConTable", {vcl::VarRef(record)})), "");
  }
  // The earlier connection is already closed here, so this checks only that the server refuses an
  // unknown object name.
  EXPECT_THROW(Connect(10000, "Other.Server"), vcl::EOleError);
  EXPECT_EQ(server_->Stop(SIGTERM), 0);
  EXPECT_NE(server_->Output().find("stopped\n"), std::string::npos);
}

// 20 clients, each on its own connection and user U0 to U19, submit 50 jobs each (1000 in total);
// the numbers and any exception texts are collected under one mutex.
TEST_F(OverTcp, TwentyClientsSubmitAThousandJobsEachStoredOnce) {
  constexpr int kClients = 20, kEach = 50;
  const auto start = Clock::now();
  std::mutex mutex;
  std::vector<std::string> numbers, failures;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      try {
        ConnectionPtr c = Connect(30000);
        const Variant server = c->AppServer();
        const std::u16string user = u"U" + vcl::Utf8ToWide(std::to_string(i));
        for (int k = 0; k < kEach; ++k) {
          std::string n =
              vcl::VarToStr(vcl::OleCall(server, "Request", {QueuedRequest(user.c_str())}));
          std::lock_guard<std::mutex> lock(mutex);
          numbers.push_back(std::move(n));
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back(e.what());
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(90));
  // front() is evaluated only when the assertion fails, so an empty list is never read.
  ASSERT_TRUE(failures.empty()) << failures.front();
  ASSERT_EQ(numbers.size(), size_t(kClients * kEach));

  const std::string today = vcl::FormatDateTime("yyyymmdd", vcl::Now());
  const std::set<std::string> distinct(numbers.begin(), numbers.end());
  // The set is as large as the list, so no job number was handed out twice.
  EXPECT_EQ(distinct.size(), numbers.size());
  for (const std::string& n : distinct) {
    ASSERT_EQ(n.size(), 14u) << n;
    // The run may cross midnight: the day is today's or yesterday's.
    const std::string yesterday = vcl::FormatDateTime("yyyymmdd", vcl::Now() - 1);
    ASSERT_TRUE(n.compare(0, 8, today) == 0 || n.compare(0, 8, yesterday) == 0) << n;
  }
  suite::TSuiteDb db(database_, suite::TOpenMode::ReadOnly);
  // The stored jobs must match what the clients saw: 1000 rows, 1000 distinct numbers and 20
  // distinct users.
  suite::TStatement s =
      db.Prepare("SELECT COUNT(*), COUNT(DISTINCT JOBNO), COUNT(DISTINCT USERID) FROM JOBS");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Int(0), kClients * kEach);
  EXPECT_EQ(s.Int(1), kClients * kEach);
  EXPECT_EQ(s.Int(2), kClients);
}

TEST_F(OverTcp, AClientOfAKilledServerGetsAnErrorNotAHang) {
  ConnectionPtr c = Connect(3000);
  const Variant server = c->AppServer();
  ASSERT_EQ(vcl::VarToStr(vcl::OleGet(server, "SQLType")), "SQLITE");
  // Kill sends SIGKILL and reaps the process before the next call is made.
  server_->Kill();
  const auto start = Clock::now();
  EXPECT_THROW(vcl::OleCall(server, "Request", {QueuedRequest()}), vcl::EOleError);
  // The 3000 ms connection timeout plus a 500 ms margin; a hang would exceed it.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500));
}

// Each case waits only 100 ms for a port that never comes; Stop(0) then sends signal 0, which only
// checks that the process exists, and waits for its exit code: 1 for bad arguments, 2 for an
// installation path under a regular file.
TEST(AppServerCommand, BadArgumentsEndWithUsageAndExitCode) {
  struct TCase {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  testsupport::TempDir dir;
  const std::string file = dir.Write("file", "x");
  const std::vector<TCase> cases = {
      {{"--port", "0"}, 1, "--install and --port are required"},
      {{"--install", dir.path().string(), "--port", "70000"}, 1, "from 0 to 65535"},
      {{"--install", dir.path().string(), "--port"}, 1, "incomplete argument"},
      {{"--install", file + "/inst", "--port", "0"}, 2, "cannot open the installation"},
  };
  for (const TCase& c : cases) {
    ServerProcess p(c.args, 100);
    const int code = p.Stop(0);
    EXPECT_EQ(code, c.code) << p.Output();
    EXPECT_NE(p.Output().find(c.says), std::string::npos) << p.Output();
  }
}

// The second server, on the first one's port, must exit with code 3 and name the address it could
// not listen on.
TEST(AppServerCommand, AnAddressInUseIsReported) {
  testsupport::TempDir dir;
  CopyDatabase(dir.path());
  ServerProcess first({"--install", dir.path().string(), "--port", "0"});
  ASSERT_GT(first.Port(), 0);
  ServerProcess second({"--install", dir.path().string(), "--port", std::to_string(first.Port())},
                       100);
  EXPECT_EQ(second.Stop(0), 3);
  EXPECT_NE(second.Output().find("cannot listen on 127.0.0.1:"), std::string::npos)
      << second.Output();
}

}  // namespace
}  // namespace appservertest
