/*
 * Converts caller variants into database code-page bytes and builds refusal texts from a reason
 * and an optional ": " detail.
 */
#include "suite/appserver/ServerTexts.h"

#include "platform/rtl/CodePages.h"

namespace suite {

std::string DbText(const vcl::Variant& value) {
  const vcl::Variant& v = value.Deref();
  if (v.IsEmpty() || v.IsNull()) return {};
  if (v.VarType() == vcl::varOleStr) return vcl::WideToCodePage(v.AsWideString(), kDbCodePage);
  return vcl::VarToStr(v);
}

std::string Refusal(std::u8string_view utf8, std::string_view detail) {
  std::string text = vcl::DesignText(utf8);
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

}  // namespace suite
