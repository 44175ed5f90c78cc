/*
 * Provides a text clipboard that goes through the get and set functions installed by
 * SetClipboardBackend, each one on its own, and falls back to an in-process string when a function
 * is not installed.
 */
#include "platform/vcl/Clipbrd.h"

#include <utility>

namespace vcl {

namespace {

struct ClipboardStore {
  AnsiString text;  // the in-process clipboard
  TClipboardGetText get;
  TClipboardSetText set;
};

ClipboardStore& Store() {
  static ClipboardStore store;
  return store;
}

}  // namespace

AnsiString TClipboard::AsText() const {
  const ClipboardStore& s = Store();
  return s.get ? s.get() : s.text;
}

void TClipboard::SetAsText(const AnsiString& text) {
  ClipboardStore& s = Store();
  // Cuts the text at its first NUL, so "ab\0cd" stores "ab"; with no NUL, find returns npos and
  // the whole text is kept.
  const AnsiString value = text.substr(0, text.find('\0'));
  if (s.set)
    s.set(value);
  else
    s.text = value;
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

void SetClipboardBackend(TClipboardGetText get, TClipboardSetText set) {
  ClipboardStore& s = Store();
  s.get = std::move(get);
  s.set = std::move(set);
}

}  // namespace vcl
