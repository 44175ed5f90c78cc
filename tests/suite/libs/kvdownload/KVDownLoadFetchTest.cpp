// Fetching a published file from a folder and over HTTP from a server on the loopback.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/rtl/Files.h"
#include "tests/suite/libs/kvdownload/KvdlTestKit.h"
#include "tests/suite/libs/kvdownload/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::KvdlTest;
using testsupport::LoopbackHttpServer;

// Starts size and status at -1, so a test can tell whether the library wrote them.
struct Fetch {
  bool ok = false;
  std::string reason;
  int32_t size = -1;
  int32_t status = -1;
};

class KvdlFetch : public KvdlTest {
 protected:
  // Every fetch goes through here with the agent text "MRTX", which FetchesOverHttp later finds in
  // the User-Agent header. The timeout is passed as text, and an empty base means the remote
  // address stands alone.
  Fetch Get(const std::string& remote, const std::string& local, const char* base = "",
            const char* timeout = "60") {
    Fetch f;
    char reason[KVDL_REASON_SIZE];
    // Filling the buffer with 'X' first means an empty reason after the call comes from the
    // library, not from bytes that happened to be zero.
    std::fill(std::begin(reason), std::end(reason), 'X');
    f.ok = download(nullptr, base, "MRTX", timeout, remote.c_str(), local.c_str(), &f.size, reason,
                    &f.status, 0);
    f.reason = reason;
    return f;
  }
  // Files in the folder other than the given ones (left-over temporary files).
  static int Others(const fs::path& folder, const std::string& except) {
    // Counts entries other than `except`; a count above zero means the fetch left a partly written
    // or temporary file behind.
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != except) ++n;
    return n;
  }
};

TEST_F(KvdlFetch, CopiesFromAFolderFindingLowerCasedNames) {
  dir_.Write("Server/S_PKG/ZKPR42S.DLL.zip", "zip bytes");
  const std::string local = dir_.File("local.zip");
  // Callers lower-case the published path and may write it with backslashes.
  const std::string remote = dir_.path().string() + "\\server\\s_pkg\\zkpr42s.dll.zip";
  Fetch f = Get(remote, local);
  ASSERT_TRUE(f.ok) << f.reason;
  EXPECT_EQ(f.reason, "");
  EXPECT_EQ(f.size, 9);
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(vcl::ReadFileBytes(local), "zip bytes");

  // The base address goes in front of the remote path.
  fs::remove(local);
  // The base is the Server folder and the remote starts with "/", so the two join into the same
  // file as above.
  f = Get("/S_PKG/ZKPR42S.DLL.zip", local, dir_.File("Server").c_str());
  ASSERT_TRUE(f.ok) << f.reason;
  EXPECT_EQ(vcl::ReadFileBytes(local), "zip bytes");
}

TEST_F(KvdlFetch, FolderFailuresLeaveTheLocalFileAlone) {
  const std::string local = dir_.Write("out/local.zip", "old");
  struct Case {
    const char* name;
    std::string remote;
    const char* reason;
  };
  // In each case the call must fail, report size 0, keep "old" in the local file, and leave
  // nothing else in the out folder.
  const Case cases[] = {
      {"missing source", dir_.File("none.zip"), "cannot open"},
      {"a folder", dir_.File("out"), "is not a file"},
      {"unknown scheme", "ftp://127.0.0.1/x.zip", "unsupported address"},
      {"empty remote", "", "no file to fetch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fetch f = Get(c.remote, local);
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.reason.find(c.reason), std::string::npos) << f.reason;
    EXPECT_EQ(f.size, 0);
    EXPECT_EQ(vcl::ReadFileBytes(local), "old");
    EXPECT_EQ(Others(dir_.File("out"), "local.zip"), 0);
  }
  // A folder that cannot hold the file.
  const Fetch f = Get(local, dir_.File("none/local.zip"));
  EXPECT_FALSE(f.ok);
  EXPECT_NE(f.reason.find("cannot create a file"), std::string::npos) << f.reason;
}

TEST_F(KvdlFetch, FetchesOverHttp) {
  LoopbackHttpServer server;
  // Each byte is i*7 cut to a char. Since 7 is odd, every byte value, zero included, appears, so
  // the copy must be binary-exact across 200000 bytes.
  std::string body(200000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  server.Route("/s_pkg/zkpr42s.dll.zip", {200, body, "", false});
  // This redirect stays on http and points back at the route above, so following it yields the
  // same body.
  server.Route("/moved.zip", {302, "", "Location: /s_pkg/zkpr42s.dll.zip\r\n", false});
  const std::string local = dir_.Write("local.zip", "old");

  Fetch f = Get(server.Base() + "/s_pkg/zkpr42s.dll.zip", local);
  ASSERT_TRUE(f.ok) << f.reason;
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.size, 200000);
  EXPECT_EQ(vcl::ReadFileBytes(local), body);
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_NE(server.Requests().back().userAgent.find("MRTX"), std::string::npos);

  // Backslashes of a published path, a base address, and a redirect on the same scheme.
  fs::remove(local);
  f = Get("\\s_pkg\\zkpr42s.dll.zip", local, server.Base().c_str());
  ASSERT_TRUE(f.ok) << f.reason;
  EXPECT_EQ(vcl::ReadFileBytes(local), body);
  fs::remove(local);
  f = Get(server.Base() + "/moved.zip", local);
  ASSERT_TRUE(f.ok) << f.reason;
  EXPECT_EQ(vcl::ReadFileBytes(local), body);
  // Only local.zip may remain in the test folder after three fetches.
  EXPECT_EQ(Others(dir_.path(), "local.zip"), 0);
}

TEST_F(KvdlFetch, HttpFailuresLeaveTheLocalFileAlone) {
  LoopbackHttpServer server;
  const std::string secret = dir_.Write("secret.txt", "secret");
  server.Route("/error.zip", {500, "server error page", "", false});
  server.Route("/to-file.zip", {302, "", "Location: file://" + secret + "\r\n", false});
  // This route reads the request and never replies, so only the 1-second timeout below can end the
  // fetch.
  server.Route("/stall.zip", {200, "", "", true});
  const std::string local = dir_.Write("out/local.zip", "old");
  struct Case {
    const char* name;
    std::string address;
    const char* timeout;
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"not found", server.Base() + "/none.zip", "60", 404, "HTTP status 404"},
      {"server error", server.Base() + "/error.zip", "60", 500, "HTTP status 500"},
      {"redirect to another scheme", server.Base() + "/to-file.zip", "60", 302, "cannot fetch"},
      {"connection refused",
       "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x.zip", "60", 0,
       "cannot fetch"},
      {"time-out", server.Base() + "/stall.zip", "1", 0, "cannot fetch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const Fetch f = Get(c.address, local, "", c.timeout);
    // 20 seconds bounds every case, including the stall and the refused connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.size, 0);
    EXPECT_NE(f.reason.find(c.reason), std::string::npos) << f.reason;
    // The reason text never exceeds 255 bytes.
    EXPECT_LE(f.reason.size(), 255u);
    EXPECT_EQ(vcl::ReadFileBytes(local), "old");
    EXPECT_EQ(Others(dir_.File("out"), "local.zip"), 0);
  }
}

}  // namespace
