// A server object over a fresh copy of a demo database, and the job requests the condition
// forms send.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/com/Dispatch.h"
#include "suite/appserver/ReportCounterServer.h"
#include "tests/support/TestSupport.h"

namespace appservertest {

using vcl::Variant;

// A demo database made once per test binary; each test works on a copy.
inline const std::string& TemplateDatabase() {
  static testsupport::TempDir dir;
  static const std::string path = [] {
    const std::string file = suite::SuiteDbPath(dir.path().string());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    suite::TSuiteDb made(file, suite::TOpenMode::CreateIfAbsent);
    return file;
  }();
  return path;
}

// Copies the demo database into the installation folder `install`.
inline std::string CopyDatabase(const std::filesystem::path& install) {
  const std::string file = suite::SuiteDbPath(install.string());
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::filesystem::copy_file(TemplateDatabase(), file,
                             std::filesystem::copy_options::overwrite_existing);
  return file;
}

// A one-dimensional array with bounds low..low+n-1.
inline Variant ArrayFrom(int low, std::initializer_list<Variant> items) {
  Variant a = vcl::VarArrayCreate({low, low + static_cast<int>(items.size()) - 1}, vcl::varVariant);
  int i = low;
  for (const Variant& item : items) a[i++] = item;
  return a;
}

inline const vcl::TDateTime kMonday = vcl::EncodeDate(2026, 11, 30) + vcl::EncodeTime(9, 15, 0, 0);

// The request of a queued ZKPR42 job as the option form sends it: environment 1..12, two
// conditions; texts are wide, as the form converts them.
inline Variant QueuedRequest(const char16_t* user = u"ADMIN") {
  const Variant env =
      ArrayFrom(1, {Variant(u"ZKPR42"), Variant(12), Variant(2), Variant(u"01"), Variant(user),
                    Variant(u"demo"), Variant::FromDate(kMonday), Variant(u"TZkpr42S"),
                    Variant(u"R"), Variant(0), Variant::FromDate(kMonday), Variant(u"")});
  const Variant texts = ArrayFrom(1, {vcl::VarArrayOf({Variant(u"公司"), Variant(u"ed01")}),
                                      vcl::VarArrayOf({Variant(u"部门"), Variant(u"sp02")})});
  const Variant values = ArrayFrom(
      1, {Variant(u"01"), vcl::VarArrayOf({Variant(u"\x04"), Variant(u"A01"), Variant(u"B02")})});
  return vcl::VarArrayOf({env, texts, values});
}

class ServerObject : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_shared<suite::TReportCounterServer>(CopyDatabase(dir_.path()));
    object_ = Variant(vcl::DispatchPtr(server_));
  }
  Variant Call(std::string_view name, std::vector<Variant> args = {}) {
    return vcl::OleCall(object_, name, std::move(args));
  }
  // The first column of the first row of a query on the server's database, as text.
  std::string Query(const std::string& sql, const std::string& value = {}) {
    suite::TStatement s = server_->Database().Prepare(sql);
    if (!value.empty()) s.Bind(1, value);
    return s.Step() ? s.Text(0) : std::string("<no row>");
  }

  testsupport::TempDir dir_;
  testsupport::FixedClock clock_{kMonday};
  std::shared_ptr<suite::TReportCounterServer> server_;
  Variant object_;
};

// Code page 936 bytes of a UTF-8 literal.
inline std::string Gb(std::u8string_view utf8) {
  return vcl::DesignText(utf8);
}

}  // namespace appservertest
