// The clipboard: text shared between edits, held as bytes in the ANSI code page. Without a
// backend it lives in the process; a window backend can put the system's clipboard behind it
// (converting to and from its own encoding).
#pragma once

#include <functional>

#include "platform/rtl/Types.h"

namespace vcl {

// The clipboard format of ANSI text.
inline constexpr unsigned CF_TEXT = 1;

class TClipboard {
 public:
  // The text on the clipboard; empty when there is none.
  AnsiString AsText() const;
  // Puts `text` on the clipboard, up to its first NUL byte as the platform's text format
  // ends there. Empty text leaves the clipboard empty.
  void SetAsText(const AnsiString& text);
  bool HasText() const { return !AsText().empty(); }
  // True for CF_TEXT while the clipboard holds text; no other format is kept.
  bool HasFormat(unsigned format) const { return format == CF_TEXT && HasText(); }
  void Clear() { SetAsText(AnsiString()); }
};

// The process's clipboard.
TClipboard* Clipboard();

// Reads and writes the clipboard's text somewhere else (the system clipboard of a window
// backend). Both empty: the clipboard is the in-process one again.
using TClipboardGetText = std::function<AnsiString()>;
using TClipboardSetText = std::function<void(const AnsiString&)>;
void SetClipboardBackend(TClipboardGetText get, TClipboardSetText set);

}  // namespace vcl
