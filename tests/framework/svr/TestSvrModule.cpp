// A server module for the tests of local runs. It writes the argument array it was given to
// the file named by STEWARD_TEST_SVR_RECORD, one element a line (arrays in brackets), and
// behaves as STEWARD_TEST_SVR_MODE says: "fail" keeps an error text, "raise" raises, anything
// else succeeds. When STEWARD_TEST_SVR_REPORTS names a folder, a run that succeeds writes
// its report there as <report file id>.pdf. Built without TEST_SVR_EXPORT it lacks
// GetSvrController.
#include <cstdlib>
#include <fstream>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "plugin/SvrCtrller.h"

namespace {

std::string Text(const vcl::Variant& value) {
  const vcl::Variant& v = value.Deref();
  if (!v.IsArray()) return vcl::VarToStr(v);
  std::string out = "[";
  for (int i = vcl::VarArrayLowBound(v, 1); i <= vcl::VarArrayHighBound(v, 1); ++i)
    out += (i > vcl::VarArrayLowBound(v, 1) ? " " : "") + Text(v[i]);
  return out + "]";
}

class TTestSvrController : public kv::TSvrController {
 public:
  void GetErrorText(vcl::WideString& text) override { text = error_; }
  void Run(const vcl::Variant& arguments) override {
    error_.clear();
    if (const char* record = std::getenv("STEWARD_TEST_SVR_RECORD")) {
      std::ofstream out(record, std::ios::binary);
      const vcl::Variant& a = arguments.Deref();
      for (int i = vcl::VarArrayLowBound(a, 1); i <= vcl::VarArrayHighBound(a, 1); ++i)
        out << Text(a[i]) << "\n";
    }
    const std::string mode =
        std::getenv("STEWARD_TEST_SVR_MODE") ? std::getenv("STEWARD_TEST_SVR_MODE") : "";
    if (mode == "fail") error_ = vcl::AnsiToWide("no rows for the conditions");
    if (mode == "raise") throw vcl::Exception("the module raised");
    const char* reports = std::getenv("STEWARD_TEST_SVR_REPORTS");
    const vcl::Variant& a = arguments.Deref();
    if (reports && mode != "fail") {
      // The report file id is element 5 of the seven arguments of kind "B", else element 8.
      const int count = vcl::VarArrayHighBound(a, 1) - vcl::VarArrayLowBound(a, 1) + 1;
      const vcl::Variant& id = a[vcl::VarArrayLowBound(a, 1) + (count == 7 ? 5 : 8)];
      std::ofstream(std::string(reports) + "/" + vcl::VarToStr(id) + ".pdf") << "%PDF-1.4\n";
    }
  }

 private:
  vcl::WideString error_;
};

}  // namespace

#ifdef TEST_SVR_EXPORT
KV_SERVER_MODULE_EXPORT kv::TSvrController* GetSvrController() {
  return new TTestSvrController;
}
#else
KV_SERVER_MODULE_EXPORT kv::TSvrController* SomethingElse() {
  return new TTestSvrController;
}
#endif
