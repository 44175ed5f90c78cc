#include "controls/KvSpin.h"

namespace kv {

namespace {

// True when `sign` occurs after the first character of `text`.
bool SignAfterFirst(const vcl::AnsiString& text, char sign) {
  return text.size() > 1 && text.find(sign, 1) != vcl::AnsiString::npos;
}

}  // namespace

VCL_IMPLEMENT_COMPONENT(TKvSpinEdit, vcl::TSpinEdit)

void TKvSpinEdit::Publish(vcl::TPublisher&) {}

TKvSpinEdit::TKvSpinEdit(vcl::TComponent* owner) : vcl::TSpinEdit(owner) {}

vcl::AnsiString TKvSpinEdit::TrimSigns(const vcl::AnsiString& text) {
  vcl::AnsiString trimmed = text;
  for (char sign : {'+', '-'})
    while (SignAfterFirst(trimmed, sign)) trimmed.pop_back();
  return trimmed;
}

void TKvSpinEdit::Change() {
  const vcl::AnsiString text = GetText();
  const vcl::AnsiString trimmed = TrimSigns(text);
  if (trimmed != text) {
    // Setting the text comes back here with the trimmed text, which raises the event; the
    // user's edit stays an edit: still modified, the caret at the end.
    const bool modified = Modified();
    SetText(trimmed);
    SetModified(modified);
    SetSelStart(static_cast<int>(trimmed.size()));
    return;
  }
  if (!text.empty()) vcl::TSpinEdit::Change();
}

}  // namespace kv
