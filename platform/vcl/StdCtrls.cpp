/*
 * Implements the standard text and choice controls, all painted by hand on their canvas. A single
 * TTextEditor buffer holds each edit's text, caret, selection anchor, case rule and length limit,
 * and it keeps double-byte characters whole. TCustomEdit routes keys in a fixed order: clipboard
 * keys first, then the virtual EditKeyDown or EditChar, which edit that buffer and return whether
 * the text changed; a change runs UserChanged, which sets Modified, repaints and fires OnChange.
 * TMemo's Lines re-split the memo text at CR LF on every call. The item lists of combo and list
 * boxes report each insertion, deletion and clear to their control, so the selected index moves
 * with its item.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <climits>

#include "platform/rtl/CodePages.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphUtil.h"

namespace vcl {

namespace {

// CR LF is the only line break the text model knows: LineStarts, the memo's keys and pasting into
// a memo all count it as two bytes.
constexpr std::string_view kLineBreak = "\r\n";

// Converts to unsigned so that bytes above 0x7F are not negative when passed to IsDBCSLeadByte or
// compared with 0x20.
unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

// Only the ASCII letters change case; every other byte, code-page letters included, passes through
// as it is.
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Number of characters (a double-byte character counts once).
int CharCount(std::string_view s) {
  // A lead byte in the last position has no trail byte, so it counts as one character by itself.
  // For example, 'a' followed by a two-byte character gives 2.
  int n = 0;
  for (size_t i = 0; i < s.size(); ++n)
    i += (IsDBCSLeadByte(Byte(s[i])) && i + 1 < s.size()) ? 2 : 1;
  return n;
}

// Start offsets of the lines of a text broken at CR LF; a text ending in CR LF has an empty
// last line.
std::vector<int> LineStarts(std::string_view text) {
  // The list always starts with 0, so an empty text has one line. The search resumes after the two
  // break bytes. For example, "ab\r\ncd" gives {0, 4}, and "ab\r\n" also gives {0, 4}, where 4 is
  // the text's size, so the last line is empty.
  std::vector<int> starts{0};
  for (size_t p = text.find(kLineBreak); p != std::string_view::npos;
       p = text.find(kLineBreak, p + 2))
    starts.push_back(static_cast<int>(p + 2));
  return starts;
}

// What a key does with the clipboard in an edit, as the platform's edit control has it:
// Shift+Del cuts, Ctrl+Ins copies and Shift+Ins pastes on key down; Ctrl+X, Ctrl+C, Ctrl+V
// and Ctrl+A arrive as the characters they type (24, 3, 22, 1), so that a key-press handler
// can still swallow them.
enum class ClipAction { None, Cut, Copy, Paste, SelectAll };

// The control character doing the same as a clipboard key, or 0.
char ClipCharOfKey(std::uint16_t key, TShiftState shift) {
  // Only Shift, Ctrl and Alt are compared, and the set must match exactly, so Ctrl+Shift+Ins
  // matches nothing and yields 0.
  const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
  if (key == VK_DELETE && mods == ssShift) return 24;
  if (key == VK_INSERT && mods == ssCtrl) return 3;
  if (key == VK_INSERT && mods == ssShift) return 22;
  return 0;
}

// The key route (ClipCharOfKey) and the typed-character route both end here, so each clipboard
// action has a single dispatch.
ClipAction ClipActionOfChar(char c) {
  switch (c) {
    case 24:
      return ClipAction::Cut;
    case 3:
      return ClipAction::Copy;
    case 22:
      return ClipAction::Paste;
    case 1:
      return ClipAction::SelectAll;
    default:
      return ClipAction::None;
  }
}

// The first line of a pasted text.
std::string_view FirstLine(std::string_view text) {
  // find_first_of returns npos when the text has no CR or LF, and substr(0, npos) then keeps the
  // whole text.
  return text.substr(0, text.find_first_of("\r\n"));
}

// A pasted text with its line breaks (CR LF, LF or CR) as CR LF.
AnsiString WithCrLf(std::string_view text) {
  // The output grows to at most twice the input, because a lone CR or LF becomes two bytes.
  AnsiString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair becomes one break, and a lone CR or LF becomes one break each, so "a\nb\r\r\nc"
    // becomes "a\r\nb\r\n\r\nc". An LF followed by CR counts as two breaks.
    if (text[i] == '\r' || text[i] == '\n') {
      out += kLineBreak;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Painting pieces of the text controls

using TLine = std::pair<int, int>;  // byte range of a shown line, its line break left out

// Measures "Wg" so that the height covers both ascenders and descenders. Every row height and
// caret height in these controls comes from this value.
int LineHeight(TCanvas* c) {
  return c->TextHeight("Wg");
}

// The lines of a text broken at CR LF.
std::vector<TLine> HardLines(std::string_view text) {
  // Each line ends two bytes before the next line's start, which leaves its CR LF out. The last
  // line runs to the end of the text.
  const std::vector<int> starts = LineStarts(text);
  std::vector<TLine> lines;
  for (size_t i = 0; i < starts.size(); ++i)
    lines.emplace_back(starts[i],
                       i + 1 < starts.size() ? starts[i + 1] - 2 : static_cast<int>(text.size()));
  return lines;
}

// The lines of a text broken at CR LF and wrapped to `width` pixels: after the last blank
// that fits, or inside a word longer than the line; double-byte characters stay whole.
std::vector<TLine> WrappedLines(TCanvas* c, std::string_view text, int width) {
  // Each hard line is filled with characters, measured one at a time and summed, until the next
  // character would pass `width`.
  std::vector<TLine> lines;
  for (const TLine& hard : HardLines(text)) {
    int start = hard.first;
    // An empty hard line still gets its own row, so blank lines take up height.
    if (start == hard.second) lines.push_back(hard);
    while (start < hard.second) {
      int pos = start, used = 0, afterBlank = -1;
      while (pos < hard.second) {
        int next = pos + 1;
        // A lead byte and its trail are measured and placed as one unit, so a wrap never falls
        // between them.
        if (IsDBCSLeadByte(Byte(text[static_cast<size_t>(pos)])) && next < hard.second) ++next;
        const int w = c->TextWidth(
            AnsiString(text.substr(static_cast<size_t>(pos), static_cast<size_t>(next - pos))));
        // The `pos > start` test lets each line take at least one character, even one wider than
        // `width`, so the loop always makes progress.
        if (used + w > width && pos > start) break;
        used += w;
        // Records the offset just after the most recent blank, which is the preferred break point.
        if (text[static_cast<size_t>(pos)] == ' ') afterBlank = next;
        pos = next;
      }
      // When the line stopped early and has a blank, it breaks after that blank, so the blank ends
      // the line. For example, "hello world" at a width that fits "hello wo" breaks into "hello "
      // and "world". With no blank, it breaks inside the word.
      if (pos < hard.second && afterBlank > start) pos = afterBlank;
      lines.emplace_back(start, pos);
      start = pos;
    }
  }
  return lines;
}

// One line of text at (x, y) in `color`, with its bytes [selFrom, selTo) in the highlight
// colours.
void DrawTextRun(TCanvas* c, int x, int y, const AnsiString& text, int selFrom, int selTo,
                 TColor color) {
  // The whole line is drawn in `color` first, and then the selected bytes are painted over it on
  // the highlight background.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetColor(color);
  c->TextOut(x, y, text);
  // The clamps let memo callers pass offsets that run past this line. For example, selFrom -5 and
  // selTo 3 on a 10-byte line give 0..3. selTo is never below selFrom, so a reversed range draws
  // nothing.
  selFrom = std::clamp(selFrom, 0, static_cast<int>(text.size()));
  selTo = std::clamp(selTo, selFrom, static_cast<int>(text.size()));
  if (selFrom < selTo) {
    // Highlight edges come from measured prefix widths, so they line up with the text drawn above.
    const int x1 = x + c->TextWidth(text.substr(0, static_cast<size_t>(selFrom)));
    const int x2 = x + c->TextWidth(text.substr(0, static_cast<size_t>(selTo)));
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clHighlight);
    c->FillRect({x1, y, x2, y + LineHeight(c)});
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Font()->SetColor(clHighlightText);
    c->TextOut(x1, y,
               text.substr(static_cast<size_t>(selFrom), static_cast<size_t>(selTo - selFrom)));
  }
  // Puts the brush back to solid, so later FillRect calls on this canvas fill again.
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void DrawCaret(TCanvas* c, int x, int y, int height) {
  // The caret is a 1-pixel bar filled with the brush, so this call leaves the brush colour set to
  // clWindowText.
  c->Brush()->SetColor(clWindowText);
  c->FillRect({x, y, x + 1, y + height});
}

// Keeps `caretX` (pixels from the text's start) inside a view `avail` pixels wide over text
// `textWidth` wide, moving `scroll` as little as it takes.
void ScrollToCaret(int& scroll, int caretX, int textWidth, int avail) {
  // Scrolls right just enough to keep the caret inside the view, then left if the caret is before
  // it. For example, avail 100, caretX 150 and scroll 0 give scroll 50.
  if (caretX - scroll > avail) scroll = caretX - avail;
  if (caretX < scroll) scroll = caretX;
  // Never scrolls past the point where the text end, or the caret when it is further right, meets
  // the view's right edge, and never below 0.
  scroll = std::clamp(scroll, 0, std::max(0, std::max(textWidth, caretX) - avail));
}

// An item row of a list: the highlight when selected, the text vertically centred.
void PaintItemRow(TCanvas* c, const TRect& rect, const AnsiString& text, bool selected,
                  bool enabled, TColor back, TColor fore) {
  // Selection is shown by the row's background, so the text run is drawn with an empty selection
  // range.
  c->Brush()->SetColor(selected ? clHighlight : back);
  c->FillRect(rect);
  // Clipping to the row keeps long item texts from spilling into the next row or the border.
  const TClipScope clip(c, rect);
  DrawTextRun(c, rect.Left + 2, rect.Top + (rect.Height() - LineHeight(c)) / 2, text, 0, 0,
              selected  ? clHighlightText
              : enabled ? fore
                        : clGrayText);
}

// Prepares the canvas as an owner-drawn item expects it (background filled, colours of its
// state) before the item's event draws it.
void PrepareOwnerDrawnItem(TCanvas* c, const TRect& rect, bool selected, TColor back, TColor fore) {
  // The fill and colours match what PaintItemRow uses, so owner-drawn and standard rows look alike
  // unless the event paints differently.
  c->Brush()->SetColor(selected ? clHighlight : back);
  c->FillRect(rect);
  c->Font()->SetColor(selected ? clHighlightText : fore);
}

// The caption of a check box or radio button in `rect`, with the focus rectangle around it.
void PaintButtonCaption(TCanvas* c, const AnsiString& caption, const TRect& rect, bool enabled,
                        bool focused) {
  // The caption is drawn single-line and vertically centred; the focus rectangle needs the text's
  // measured extent.
  constexpr unsigned kFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  DrawControlText(c, caption, rect, kFlags, enabled);
  if (!focused) return;
  TRect text = rect;
  // An empty caption is measured as one blank, so the focus rectangle still has a line's height.
  c->DrawText(caption.empty() ? AnsiString(" ") : caption, text, kFlags | DT_CALCRECT);
  const int top = rect.Top + (rect.Height() - text.Height()) / 2;
  // The focus rectangle sits 1 pixel outside the text. It is kept from going left of 0 or past the
  // caption area's right edge.
  c->DrawFocusRect({std::max(0, rect.Left - 1), std::max(0, top - 1),
                    std::min(rect.Right, text.Right + 1), top + text.Height() + 1});
}

}  // namespace

// Paints a group frame whose top edge runs through the middle of the caption line.
void PaintGroupFrame(TCanvas* canvas, const TRect& bounds, const AnsiString& caption, TColor color,
                     bool enabled) {
  canvas->Brush()->SetColor(color);
  canvas->FillRect(bounds);
  const int textHeight = LineHeight(canvas);
  // The etched edge starts half a text height down, so the caption sits across the frame's top
  // line.
  DrawEdge(canvas, {bounds.Left, bounds.Top + textHeight / 2, bounds.Right, bounds.Bottom},
           TEdgeKind::Etched);
  if (caption.empty()) return;
  constexpr unsigned kFlags = DT_LEFT | DT_SINGLELINE;
  // The caption starts 8 pixels in and may take the frame's width less 8 pixels on each side.
  TRect text{bounds.Left + 8, bounds.Top, bounds.Right - 8, bounds.Top + textHeight};
  TRect extent = text;
  canvas->DrawText(caption, extent, kFlags | DT_CALCRECT);
  // The caption is cut to its measured width, so the background patch below covers only the text.
  text.Right = std::min(text.Right, extent.Right);
  canvas->Brush()->SetColor(color);
  // The patch reaches 2 pixels beyond the text on each side, which breaks the frame line around
  // the caption.
  canvas->FillRect({text.Left - 2, text.Top, text.Right + 2, text.Bottom});
  DrawControlText(canvas, caption, text, kFlags, enabled);
}

// The enum type is built on the first call and held in a function-local static, so every later
// call returns the same pointer.
const TTypeInfo* TypeBorderStyle() {
  static const TTypeInfo* type = MakeEnumType("TBorderStyle", {"bsNone", "bsSingle"});
  return type;
}

const TTypeInfo* TypeTextLayout() {
  static const TTypeInfo* type = MakeEnumType("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
  return type;
}
const TTypeInfo* TypeEditCharCase() {
  static const TTypeInfo* type =
      MakeEnumType("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
  return type;
}
const TTypeInfo* TypeScrollStyle() {
  static const TTypeInfo* type =
      MakeEnumType("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  return type;
}
const TTypeInfo* TypeCheckBoxState() {
  static const TTypeInfo* type =
      MakeEnumType("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
  return type;
}
const TTypeInfo* TypeComboBoxStyle() {
  static const TTypeInfo* type = MakeEnumType(
      "TComboBoxStyle",
      {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
  return type;
}
const TTypeInfo* TypeListBoxStyle() {
  static const TTypeInfo* type =
      MakeEnumType("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
  return type;
}

// ---------------------------------------------------------------------------------------
// TTextEditor

AnsiString TTextEditor::ConvertCase(std::string_view s, TEditCharCase charCase) {
  // Converts ASCII letters to the given case. Trail bytes of double-byte characters are skipped,
  // because one may have the same value as an ASCII letter.
  AnsiString out(s);
  if (charCase == TEditCharCase::ecNormal) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsDBCSLeadByte(Byte(out[i])) && i + 1 < out.size()) {
      ++i;  // the trail byte may look like a letter
      continue;
    }
    out[i] = charCase == TEditCharCase::ecUpperCase ? UpperAscii(out[i]) : LowerAscii(out[i]);
  }
  return out;
}

int TTextEditor::Clamp(int pos) const {
  // Positions are byte offsets, limited to 0 through the text length.
  return std::clamp(pos, 0, static_cast<int>(text_.size()));
}

void TTextEditor::SetText(std::string_view text) {
  // Text set from outside gets the edit's case rule. The caret and anchor go to the start, so any
  // previous selection is dropped.
  text_ = ConvertCase(text, charCase_);
  anchor_ = caret_ = 0;
  ResetTyping();
}

bool TTextEditor::Replace(std::string_view text, int caret) {
  // Unlike SetText, no case conversion is applied here. The result tells the caller whether the
  // text really differs.
  const bool changed = text != text_;
  text_ = text;
  anchor_ = caret_ = Clamp(caret);
  ResetTyping();
  return changed;
}

void TTextEditor::SetSelStart(int pos) {
  // Collapses the selection to a single caret position.
  anchor_ = caret_ = Clamp(pos);
}

void TTextEditor::SetSelLength(int length) {
  // Keeps the selection's start and moves the caret `length` bytes past it. A negative length
  // counts as 0. For example, start 3 and length 4 in a 5-byte text put the caret at 5.
  const int start = SelStart();
  anchor_ = start;
  caret_ = Clamp(start + std::max(length, 0));
}

void TTextEditor::Select(int anchor, int caret) {
  anchor_ = Clamp(anchor);
  caret_ = Clamp(caret);
}

AnsiString TTextEditor::SelText() const {
  // SelStart and SelLength are taken to be the lower end and span of anchor and caret, which may
  // come in either order.
  return text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

bool TTextEditor::ReplaceSelection(std::string_view s) {
  // Text put in from outside gets the case rule. The length limit is not checked here; Insert and
  // Paste check it before calling.
  const AnsiString insert = ConvertCase(s, charCase_);
  const int start = SelStart();
  const AnsiString old = text_;
  text_.replace(static_cast<size_t>(start), static_cast<size_t>(SelLength()), insert);
  // The caret ends just after the inserted text, with no selection left.
  anchor_ = caret_ = start + static_cast<int>(insert.size());
  // Compares against the old text, so replacing "a" with "a" reports no change and the callers
  // skip OnChange.
  return text_ != old;
}

void TTextEditor::SetCharCase(TEditCharCase value) {
  charCase_ = value;
  text_ = ConvertCase(text_, charCase_);
}

bool TTextEditor::Fits(int bytes) const {
  // Measures the length the text would have after the selection is replaced. For example,
  // MaxLength 10, text size 9, a 2-byte selection and 3 new bytes give 9 - 2 + 3 = 10, which fits.
  // MaxLength 0 means no limit.
  return maxLength_ == 0 || static_cast<int>(text_.size()) - SelLength() + bytes <= maxLength_;
}

bool TTextEditor::Insert(std::string_view s) {
  if (!Fits(static_cast<int>(s.size()))) return false;
  return ReplaceSelection(s);
}

bool TTextEditor::Paste(std::string_view s) {
  ResetTyping();
  size_t take = s.size();
  if (maxLength_ > 0) {
    // `room` is the number of bytes the text can still take once the selection is gone.
    const int room = maxLength_ - (static_cast<int>(text_.size()) - SelLength());
    take = 0;
    while (take < s.size()) {
      // A double-byte character, or a line break, goes whole or not at all.
      const bool pair =
          take + 1 < s.size() && (IsDBCSLeadByte(Byte(s[take])) || s.substr(take, 2) == kLineBreak);
      const size_t next = take + (pair ? 2 : 1);
      // Takes the longest prefix that fits without splitting a pair. For example, with room 3,
      // "ab\r\nc" yields "ab", because the CR LF would need 4 bytes.
      if (static_cast<int>(next) > room) break;
      take = next;
    }
  }
  // Returns false when not even one unit fits, leaving the text and selection unchanged.
  if (take == 0) return false;
  return ReplaceSelection(s.substr(0, take));
}

bool TTextEditor::TypeChar(char c) {
  // A double-byte character arrives as two calls. A lead byte is held until its trail arrives, and
  // then both go in as one insertion.
  if (dropTrail_) {
    dropTrail_ = false;
    return false;
  }
  if (pendingLead_) {
    const char lead = pendingLead_;
    // The held lead is cleared before the insert, so the next byte starts a new character even
    // when the insert is refused.
    pendingLead_ = 0;
    return Insert(std::string{lead, c});
  }
  if (IsDBCSLeadByte(Byte(c))) {
    // The character is refused whole when its two bytes do not fit.
    if (!Fits(2))
      dropTrail_ = true;
    else
      pendingLead_ = c;
    return false;
  }
  // Control characters and DEL never go into the text; Backspace reaches Backspace() by another
  // route.
  if (Byte(c) < 0x20 || c == 0x7F) return false;
  return Insert(std::string(1, c));
}

int TTextEditor::PrevCharPos(int pos) const {
  // The scan starts from the text's beginning, because going backwards a trail byte cannot be told
  // from a lead byte. The cost grows with the caret's offset.
  pos = Clamp(pos);
  int i = 0, prev = 0;
  while (i < pos) {
    prev = i;
    // Returns the start of the character ending at or containing `pos`. For example, with 'a'
    // followed by a two-byte character at offsets 1 and 2, pos 3 gives 1, and pos 2, which lies
    // inside it, also gives 1.
    i = NextCharPos(i);
  }
  return prev;
}

int TTextEditor::NextCharPos(int pos) const {
  const int size = static_cast<int>(text_.size());
  if (pos >= size) return size;
  // A lead byte as the very last byte has no trail byte, so it steps by one.
  if (IsDBCSLeadByte(Byte(text_[static_cast<size_t>(pos)])) && pos + 1 < size) return pos + 2;
  return pos + 1;
}

bool TTextEditor::Backspace() {
  ResetTyping();
  // A selection is deleted as a whole. Without one, the whole character before the caret goes,
  // double-byte characters included.
  if (SelLength() > 0) return ReplaceSelection("");
  if (caret_ == 0) return false;
  const int from = PrevCharPos(caret_);
  text_.erase(static_cast<size_t>(from), static_cast<size_t>(caret_ - from));
  anchor_ = caret_ = from;
  return true;
}

bool TTextEditor::DeleteForward() {
  ResetTyping();
  if (SelLength() > 0) return ReplaceSelection("");
  // At the end of the text there is nothing to delete, and false tells the caller there was no
  // change.
  if (caret_ >= static_cast<int>(text_.size())) return false;
  const int to = NextCharPos(caret_);
  text_.erase(static_cast<size_t>(caret_), static_cast<size_t>(to - caret_));
  anchor_ = caret_;
  return true;
}

void TTextEditor::MoveTo(int pos, bool extend) {
  caret_ = Clamp(pos);
  // With `extend`, the anchor stays put, so the selection grows or shrinks from it.
  if (!extend) anchor_ = caret_;
}

bool TTextEditor::MoveCaret(std::uint16_t key, bool extend) {
  switch (key) {
    case VK_LEFT:
      // With a selection and no Shift, Left collapses the selection to its start instead of moving
      // a character, and Right collapses it to its end.
      if (!extend && SelLength() > 0)
        MoveTo(SelStart(), false);
      else
        MoveTo(PrevCharPos(caret_), extend);
      break;
    case VK_RIGHT:
      if (!extend && SelLength() > 0)
        MoveTo(SelStart() + SelLength(), false);
      else
        MoveTo(NextCharPos(caret_), extend);
      break;
    case VK_HOME:
      MoveTo(0, extend);
      break;
    case VK_END:
      MoveTo(static_cast<int>(text_.size()), extend);
      break;
    default:
      // Unknown keys return false and leave the caret as it is, so callers can pass any key
      // through.
      return false;
  }
  ResetTyping();
  return true;
}

// ---------------------------------------------------------------------------------------
// TLabel

VCL_IMPLEMENT_COMPONENT(TLabel, TGraphicControl)

void TLabel::Publish(TPublisher& p) {
  // Each published property is registered by name with its getter and setter.
  p.String("Caption", &TControl::Caption, &TControl::SetCaption);
  p.Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize);
  p.Object("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  p.Bool("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar);
  p.Enum("Alignment", TypeAlignment(), &TLabel::Alignment, &TLabel::SetAlignment);
  p.Enum("Layout", TypeTextLayout(), &TLabel::Layout, &TLabel::SetLayout);
  p.Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap);
  p.Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent);
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  // Gives the default size before AdjustBounds, which may resize the label again when AutoSize is
  // on.
  SetBounds(0, 0, 65, 17);
  // A label shows on its parent's background.
  SetParentColor(true);
  AdjustBounds();
}

TLabel::~TLabel() = default;

void TLabel::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  AdjustBounds();
}

void TLabel::SetFocusControl(TWinControl* control) {
  if (focusControl_ == control) return;
  // The free notification lets Notification clear the pointer if the focus control is destroyed.
  // It is removed from the old control before switching.
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = control;
  if (control) control->FreeNotification(this);
}

void TLabel::SetShowAccelChar(bool value) {
  if (showAccelChar_ == value) return;
  showAccelChar_ = value;
  // The prefix rule changes the shown text, so both the size and the drawing change.
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  Invalidate();
}

void TLabel::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  Invalidate();
}

AnsiString TLabel::DisplayText() const {
  // Without ShowAccelChar the caption is shown unchanged.
  const AnsiString caption = GetText();
  if (!showAccelChar_) return caption;
  AnsiString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    // A double-byte character is copied whole, so a trail byte with the value of '&' is not taken
    // as a marker.
    if (IsDBCSLeadByte(Byte(c)) && i + 1 < caption.size()) {
      out += c;
      out += caption[++i];
      continue;
    }
    if (c == '&') {
      // "&&" shows one ampersand; a single one marks the next character.
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += c;
  }
  return out;
}

bool TLabel::IsAccel(char key) const {
  // The character 0 never counts as an accelerator.
  if (!showAccelChar_ || key == 0) return false;
  const AnsiString caption = GetText();
  // The loop stops one byte before the end, so a final '&' marks nothing.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    const char c = caption[i];
    if (IsDBCSLeadByte(Byte(c))) {
      ++i;
      continue;
    }
    if (c != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // Only the first single '&' counts: the result is decided here, whatever follows. ASCII
    // letters match regardless of case, so "E&xit" matches 'x' and 'X'.
    return UpperAscii(caption[i + 1]) == UpperAscii(key);
  }
  return false;
}

bool TLabel::DialogChar(char key) {
  // The key is handled only when there is a focus control, the label is enabled, the key matches
  // the label's accelerator and the control can take the focus.
  if (!focusControl_ || !Enabled() || !IsAccel(key)) return false;
  if (!focusControl_->CanFocus()) return false;
  focusControl_->SetFocus();
  return true;
}

void TLabel::TextChanged() {
  TGraphicControl::TextChanged();
  // A new caption may need a new size.
  AdjustBounds();
}

void TLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TLabel::AdjustBounds() {
  // The label is not measured while its component is loading.
  if (!autoSize_ || (ComponentState() & csLoading)) return;
  // Measured as the label draws itself: with its font, prefix rule and word wrapping.
  TRect r{0, 0, wordWrap_ ? Width() : 0, 0};
  const unsigned flags = DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u) |
                         (showAccelChar_ ? 0u : DT_NOPREFIX);
  AnsiString text = GetText();
  // Measuring a blank gives an empty label one line's height.
  if (text.empty()) text = " ";  // an empty label keeps the height of one line
  Canvas()->DrawText(text, r, flags);
  const int height = r.Height();
  if (wordWrap_) {
    SetBounds(Left(), Top(), Width(), height);
    return;
  }
  // An empty caption gets width 0 but keeps the one-line height measured above.
  const int width = GetText().empty() ? 0 : r.Width();
  // The side the text is aligned to stays in place.
  int left = Left();
  // The aligned side stays still. For example, with Left 10, Width 100 and a new width of 40, a
  // right-justified label moves to left 70, and a centred one to 40.
  if (alignment_ == TAlignment::taRightJustify)
    left = Left() + Width() - width;
  else if (alignment_ == TAlignment::taCenter)
    left = Left() + (Width() - width) / 2;
  SetBounds(left, Top(), width, height);
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // A transparent label skips the fill and leaves the parent's painting visible.
  if (!transparent_) c->FillRect(r);
  unsigned flags =
      DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u) | (showAccelChar_ ? 0u : DT_NOPREFIX);
  if (alignment_ == TAlignment::taRightJustify)
    flags |= DT_RIGHT;
  else if (alignment_ == TAlignment::taCenter)
    flags |= DT_CENTER;
  const AnsiString caption = GetText();
  // For tlCenter and tlBottom, the text's height is measured and the top is moved down. For
  // example, client height 30 and text height 14 give room 16, so centring adds 8.
  if (layout_ != TTextLayout::tlTop) {
    TRect extent = r;
    c->DrawText(caption, extent, flags | DT_CALCRECT);
    const int room = r.Height() - extent.Height();
    r.Top += layout_ == TTextLayout::tlBottom ? room : room / 2;
  }
  DrawControlText(c, caption, r, flags, Enabled());
}

// ---------------------------------------------------------------------------------------
// TCustomEdit

VCL_IMPLEMENT_ABSTRACT_COMPONENT(TCustomEdit, TWinControl)

void TCustomEdit::Publish(TPublisher& p) {
  p.String("Text", &TControl::GetText, &TControl::SetText);
  p.Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength);
  p.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly);
  p.Char("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar);
  p.Enum("CharCase", TypeEditCharCase(), &TCustomEdit::CharCase, &TCustomEdit::SetCharCase);
  p.Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect);
  p.Enum("BorderStyle", TypeBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle);
  p.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection);
  p.Event("OnChange", "TNotifyEvent", &TCustomEdit::OnChange);
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  // Edits are tab stops and have the window background.
  SetColor(clWindow);
}

void TCustomEdit::SetTextValue(const AnsiString& text) {
  const AnsiString old = editor_.Text();
  // Programmatic text goes through EditTextFor, which a derived edit can override, as the masked
  // edit does.
  editor_.SetText(EditTextFor(text));
  // Assigned text is not a user change, so Modified is cleared.
  modified_ = false;
  // OnChange is put off until TextChanged and is wanted only when the shown text really differs. A
  // pending change stays pending until TextChanged uses it.
  textChangedPending_ = textChangedPending_ || old != editor_.Text();
}

void TCustomEdit::TextChanged() {
  TWinControl::TextChanged();
  // OnChange fires at most once per pending programmatic change.
  if (!textChangedPending_) return;
  textChangedPending_ = false;
  Change();
}

void TCustomEdit::Change() {
  OnChange(this);
}

void TCustomEdit::UserChanged() {
  // Only user edits set Modified; SetTextValue clears it.
  modified_ = true;
  Invalidate();
  Change();
}

void TCustomEdit::SetSelText(const AnsiString& text) {
  // Repaint and OnChange happen only when the replacement changed the text, and Modified is left
  // as it was.
  if (!editor_.ReplaceSelection(text)) return;
  Invalidate();
  Change();
}

void TCustomEdit::ClearSelection() {
  SetSelText("");
}

void TCustomEdit::SetPasswordChar(char c) {
  if (passwordChar_ == c) return;
  passwordChar_ = c;
  Invalidate();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  // The existing text is converted to the new case, and OnChange fires only when that altered it.
  const AnsiString old = editor_.Text();
  editor_.SetCharCase(value);
  if (old == editor_.Text()) return;
  Invalidate();
  Change();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  Invalidate();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (hideSelection_ == value) return;
  hideSelection_ = value;
  Invalidate();
}

AnsiString TCustomEdit::DisplayText() const {
  // A password edit shows one mask character per character, so a double-byte character shows as
  // one mask character.
  if (!passwordChar_) return editor_.Text();
  return AnsiString(static_cast<size_t>(CharCount(editor_.Text())), passwordChar_);
}

void TCustomEdit::CopyToClipboard() {
  // A password edit never puts its text on the clipboard, and an empty selection copies nothing.
  if (passwordChar_ || editor_.SelLength() == 0) return;
  Clipboard()->SetAsText(editor_.SelText());
}

void TCustomEdit::CutToClipboard() {
  // BeginUserEdit must agree first; TSpinEdit, for one, refuses while its editor is disabled.
  if (passwordChar_ || editor_.SelLength() == 0 || !BeginUserEdit()) return;
  Clipboard()->SetAsText(editor_.SelText());
  // The edit's own deletion of the selection (a masked edit blanks its positions).
  if (EditKeyDown(VK_DELETE, 0)) UserChanged();
}

void TCustomEdit::PasteFromClipboard() {
  const AnsiString text = Clipboard()->AsText();
  // An empty clipboard pastes nothing, and BeginUserEdit can refuse the paste.
  if (text.empty() || !BeginUserEdit()) return;
  if (PasteText(text)) UserChanged();
}

bool TCustomEdit::PasteText(std::string_view text) {
  // A single-line edit takes only the first line of the clipboard. A multi-line one takes it all,
  // with its breaks turned into CR LF.
  if (!MultiLine()) return editor_.Paste(FirstLine(text));
  return editor_.Paste(WithCrLf(text));
}

namespace {

// Runs the clipboard action of control character `c` on an edit; false when `c` has none.
bool EditClipboardChar(TCustomEdit* edit, char c) {
  // Cut and Paste repaint through UserChanged and Copy changes nothing, so only Select All asks
  // for a repaint here.
  switch (ClipActionOfChar(c)) {
    case ClipAction::Cut:
      edit->CutToClipboard();
      return true;
    case ClipAction::Copy:
      edit->CopyToClipboard();
      return true;
    case ClipAction::Paste:
      edit->PasteFromClipboard();
      return true;
    case ClipAction::SelectAll:
      edit->SelectAll();
      edit->Invalidate();
      return true;
    case ClipAction::None:
      break;
  }
  return false;
}

}  // namespace

void TCustomEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  // The base class runs first so that OnKeyDown can swallow the key by setting it to 0.
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  // Shift+Del, Ctrl+Ins and Shift+Ins are dealt with before any editing key.
  if (EditClipboardChar(this, ClipCharOfKey(key, shift))) return;
  // UserChanged runs only when EditKeyDown reports a text change, not for caret moves.
  if (EditKeyDown(key, shift)) UserChanged();
}

void TCustomEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (key == 0) return;
  // Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A arrive here as characters, after OnKeyPress had its chance
  // to swallow them.
  if (EditClipboardChar(this, key)) return;
  if (EditChar(key)) UserChanged();
}

bool TCustomEdit::EditKeyDown(std::uint16_t key, TShiftState shift) {
  // Delete is the only key here that can change the text, and never while the edit is read-only.
  if (key == VK_DELETE) return !readOnly_ && editor_.DeleteForward();
  // A single-line edit moves along its line for Up and Down too.
  if (key == VK_UP) key = VK_LEFT;
  if (key == VK_DOWN) key = VK_RIGHT;
  // Caret movement returns false so that KeyDown does not report a change; keys MoveCaret does not
  // know are ignored.
  editor_.MoveCaret(key, (shift & ssShift) != 0);
  return false;
}

bool TCustomEdit::EditChar(char c) {
  if (readOnly_) return false;
  // Backspace arrives as the character '\b'; every other character goes through TypeChar's filters
  // and double-byte handling.
  if (c == '\b') return editor_.Backspace();
  return editor_.TypeChar(c);
}

// Claims the four arrow keys for the edit; other keys are left to the base class.
bool TCustomEdit::WantsKey(std::uint16_t key, TShiftState shift) const {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      return true;
    default:
      return TWinControl::WantsKey(key, shift);
  }
}

void TCustomEdit::DoEnter() {
  // AutoSelect selects all on entry for single-line edits only; a memo keeps its caret.
  if (autoSelect_ && !MultiLine()) editor_.SelectAll();
  TWinControl::DoEnter();
}

bool TCustomEdit::ShowsSelection() const {
  // The selection shows while the edit is focused, or always when HideSelection is off, and never
  // while disabled.
  return Enabled() && (Focused() || !hideSelection_);
}

void TCustomEdit::Paint() {
  PaintEdit(0);
}

// `reserve` keeps pixels free at the right of the text area, and the inner rectangle inside the
// border is returned for the caller to draw in.
TRect TCustomEdit::PaintEdit(int reserve) {
  TCanvas* c = Canvas();
  TRect inner = ClientRect();
  c->FillRect(inner);
  if (borderStyle_ == TBorderStyle::bsSingle) inner = DrawEdge(c, inner, TEdgeKind::Sunken);
  const TRect area{inner.Left + 1, inner.Top + 1, inner.Right - reserve - 1, inner.Bottom};
  // With no room for the text, only the frame is painted.
  if (area.Width() <= 0 || area.Height() <= 0) return inner;
  // Offsets in the shown text: a password shows one character per character.
  auto shown = [this](int pos) {
    // Maps byte offsets to offsets in the shown text. For example, with 'a' followed by a
    // double-byte character, byte 3 maps to mask character 2.
    return passwordChar_
               ? CharCount(std::string_view(editor_.Text()).substr(0, static_cast<size_t>(pos)))
               : pos;
  };
  const AnsiString text = DisplayText();
  const int caret = shown(editor_.Caret());
  const int caretX = c->TextWidth(text.substr(0, static_cast<size_t>(caret)));
  // The view is 1 pixel narrower than the area, so the caret column at the right edge stays
  // visible.
  ScrollToCaret(scrollX_, caretX, c->TextWidth(text), area.Width() - 1);
  const TClipScope clip(c, area);
  const bool enabled = Enabled();
  const bool selection = ShowsSelection();
  DrawTextRun(c, area.Left - scrollX_, area.Top, text, selection ? shown(SelStart()) : 0,
              selection ? shown(SelStart() + SelLength()) : 0,
              enabled ? Font()->GetColor() : clGrayText);
  // The caret shows only while the edit is enabled and focused.
  if (enabled && Focused()) DrawCaret(c, area.Left - scrollX_ + caretX, area.Top, LineHeight(c));
  return inner;
}

VCL_IMPLEMENT_COMPONENT(TEdit, TCustomEdit)
void TEdit::Publish(TPublisher&) {}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {
  // Default size of a single-line edit.
  SetBounds(0, 0, 121, 21);
}

// ---------------------------------------------------------------------------------------
// TMemo

// The memo's lines as a string list: reads split the memo's text at CR LF; changes rewrite
// it. Between BeginUpdate and EndUpdate changes collect and reach the memo once.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo* memo) : memo_(memo) {}

  // Counts lines from the text. For example, "" gives 0, "a\r\nb" gives 2, and "a\r\n" gives 1,
  // because its final empty line is not counted.
  int Count() const override {
    const AnsiString text = Current();
    if (text.empty()) return 0;
    const int lines = static_cast<int>(LineStarts(text).size());
    // A final line break does not start a line of its own.
    return text.ends_with(kLineBreak) ? lines - 1 : lines;
  }
  AnsiString Get(int index) const override {
    const AnsiString text = Current();
    // The index is checked against Count, so the empty line after a final break cannot be read.
    CheckIndex(index, Count());
    const std::vector<int> starts = LineStarts(text);
    return text.substr(
        static_cast<size_t>(starts[static_cast<size_t>(index)]),
        static_cast<size_t>(LineEnd(text, starts, index) - starts[static_cast<size_t>(index)]));
  }
  // Replaces only the line's text and keeps its line break.
  void Put(int index, const AnsiString& s) override {
    AnsiString text = Current();
    CheckIndex(index, Count());
    const std::vector<int> starts = LineStarts(text);
    const int start = starts[static_cast<size_t>(index)];
    text.replace(static_cast<size_t>(start),
                 static_cast<size_t>(LineEnd(text, starts, index) - start), s);
    Commit(text);
  }
  // The index is checked before the always-empty object is returned.
  TObject* GetObject(int index) const override {
    CheckIndex(index, Count());
    return nullptr;
  }
  // A memo keeps no objects with its lines.
  void PutObject(int index, TObject*) override { CheckIndex(index, Count()); }
  void Insert(int index, const AnsiString& s) override {
    AnsiString text = Current();
    const int count = Count();
    if (index < 0 || index > count) IndexError(index);
    // Appending makes sure the text ends in a break, then adds the line with its own break. For
    // example, "a" with Insert(1, "b") becomes "a\r\nb\r\n".
    if (index == count) {
      if (!text.empty() && !text.ends_with(kLineBreak)) text += kLineBreak;
      text += s;
      text += kLineBreak;
    } else {
      const int start = LineStarts(text)[static_cast<size_t>(index)];
      // Inserting before a line puts the new text and a break at that line's start.
      text.insert(static_cast<size_t>(start), s + AnsiString(kLineBreak));
    }
    Commit(text);
  }
  void Delete(int index) override {
    AnsiString text = Current();
    CheckIndex(index, Count());
    const std::vector<int> starts = LineStarts(text);
    const int start = starts[static_cast<size_t>(index)];
    // A line is removed together with the break that follows it. The last line has no break after
    // it, so deleting it keeps the break before it. For example, "a\r\nb" with Delete(1) becomes
    // "a\r\n", which still counts 1 line.
    const int end = static_cast<size_t>(index) + 1 < starts.size()
                        ? starts[static_cast<size_t>(index) + 1]
                        : static_cast<int>(text.size());
    text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    Commit(text);
  }
  // Clearing writes an empty text, which has no lines at all.
  void Clear() override { Commit(""); }
  void BeginUpdate() override {
    // Nested updates snapshot the memo text only at the outermost BeginUpdate.
    if (updateCount_++ == 0) buffer_ = memo_->GetText();
  }
  void EndUpdate() override {
    // An EndUpdate with no matching BeginUpdate does nothing. The outermost one writes the
    // collected text once, even when no line changed.
    if (updateCount_ == 0 || --updateCount_ > 0) return;
    memo_->SetMemoText(buffer_);
    buffer_.clear();
  }

 private:
  static void CheckIndex(int index, int count) {
    if (index < 0 || index >= count) IndexError(index);
  }
  static int LineEnd(const AnsiString& text, const std::vector<int>& starts, int index) {
    return static_cast<size_t>(index) + 1 < starts.size()
               ? starts[static_cast<size_t>(index) + 1] - 2
               : static_cast<int>(text.size());
  }
  // During an update, reads see the buffered text, so each change builds on the ones before it.
  AnsiString Current() const { return updateCount_ > 0 ? buffer_ : memo_->GetText(); }
  // Changes outside an update reach the memo at once, through SetMemoText.
  void Commit(const AnsiString& text) {
    if (updateCount_ > 0)
      buffer_ = text;
    else
      memo_->SetMemoText(text);
  }
  TMemo* memo_;
  int updateCount_ = 0;
  AnsiString buffer_;
};

VCL_IMPLEMENT_COMPONENT(TMemo, TCustomEdit)

void TMemo::Publish(TPublisher& p) {
  p.Object("Lines", &TMemo::Lines, &TMemo::SetLines);
  p.Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap);
  p.Enum("ScrollBars", TypeScrollStyle(), &TMemo::ScrollBars, &TMemo::SetScrollBars);
  p.Bool("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns);
  p.Bool("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs);
}

// The memo owns its line list and deletes it in the destructor.
TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(new TMemoStrings(this)) {
  SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() {
  delete lines_;
}

TStrings* TMemo::Lines() const {
  return lines_;
}

void TMemo::SetLines(TStrings* lines) {
  // Assigning copies the other list's lines into the memo's own list, which rewrites the text; the
  // memo keeps its own list object.
  if (lines && lines != lines_) lines_->Assign(*lines);
}

void TMemo::SetMemoText(const AnsiString& text) {
  // Goes through SetText, so line edits take the same path as assigning Text, including the
  // deferred OnChange.
  SetText(text);
}

int TMemo::LineStart(int line) const {
  const std::vector<int> starts = LineStarts(editor_.Text());
  // A negative line gives 0, and a line past the last one gives the text's end. End-of-line
  // searches rely on this.
  if (line < 0) return 0;
  if (static_cast<size_t>(line) >= starts.size()) return static_cast<int>(editor_.Text().size());
  return starts[static_cast<size_t>(line)];
}

TPoint TMemo::CaretPos() const {
  const std::vector<int> starts = LineStarts(editor_.Text());
  const int caret = editor_.Caret();
  int line = 0;
  while (static_cast<size_t>(line) + 1 < starts.size() &&
         starts[static_cast<size_t>(line) + 1] <= caret)
    ++line;
  return {caret - starts[static_cast<size_t>(line)], line};
}

void TMemo::SetCaretPos(TPoint pos) {
  const std::vector<int> starts = LineStarts(editor_.Text());
  // The line is clamped to the existing lines, and the column to that line's text, leaving out its
  // break.
  const int line = std::clamp(pos.Y, 0, static_cast<int>(starts.size()) - 1);
  const int start = starts[static_cast<size_t>(line)];
  const int end = static_cast<size_t>(line) + 1 < starts.size()
                      ? starts[static_cast<size_t>(line) + 1] - 2
                      : static_cast<int>(editor_.Text().size());
  int target = std::clamp(start + pos.X, start, end);
  // Never inside a double-byte character.
  if (target > start && editor_.NextCharPos(editor_.PrevCharPos(target)) != target)
    target = editor_.PrevCharPos(target);
  editor_.SetSelStart(target);
}

bool TMemo::EditKeyDown(std::uint16_t key, TShiftState shift) {
  const AnsiString& text = editor_.Text();
  const int caret = editor_.Caret();
  const bool extend = (shift & ssShift) != 0;
  // True when a CR LF starts at `pos`; out-of-range positions give false.
  auto breakAt = [&](int pos) {
    return pos >= 0 && static_cast<size_t>(pos) + 2 <= text.size() &&
           text.compare(static_cast<size_t>(pos), 2, kLineBreak) == 0;
  };
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      // Up and Down keep the byte column, limited to the new line. For example, column 5 moving
      // onto a 2-byte line lands at its end.
      const TPoint pos = CaretPos();
      const int line = pos.Y + (key == VK_UP ? -1 : 1);
      if (line < 0 || static_cast<size_t>(line) >= LineStarts(text).size()) return false;
      // SetCaretPos drops the selection, so with Shift the old anchor is put back afterwards.
      const int anchor = editor_.Anchor();
      SetCaretPos({pos.X, line});
      if (extend) editor_.Select(anchor, editor_.Caret());
      return false;
    }
    case VK_HOME:
    case VK_END: {
      // Ctrl+Home and Ctrl+End fall through to MoveCaret, which goes to the start or end of the
      // whole text.
      if (shift & ssCtrl) break;
      const TPoint pos = CaretPos();
      const int start = LineStart(pos.Y);
      int end = LineStart(pos.Y + 1);
      // The next line's start, less its CR LF, is this line's end. For the empty last line after a
      // final break, end - 2 falls before start, so the end stays put.
      if (breakAt(end - 2) && end - 2 >= start) end -= 2;
      editor_.MoveTo(key == VK_HOME ? start : end, extend);
      return false;
    }
    case VK_LEFT:
      // Left steps over both bytes of a break, so the caret never rests between CR and LF. With a
      // selection and no Shift, it falls through to MoveCaret, which collapses the selection.
      if (breakAt(caret - 2) && (extend || editor_.SelLength() == 0)) {
        editor_.MoveTo(caret - 2, extend);
        return false;
      }
      break;
    case VK_RIGHT:
      if (breakAt(caret) && (extend || editor_.SelLength() == 0)) {
        editor_.MoveTo(caret + 2, extend);
        return false;
      }
      break;
    case VK_DELETE:
      // Delete at a break removes the CR and the LF together.
      if (!ReadOnly() && editor_.SelLength() == 0 && breakAt(caret)) {
        editor_.Select(caret, caret + 2);
        return editor_.ReplaceSelection("");
      }
      break;
  }
  if (key == VK_UP || key == VK_DOWN) return false;
  // Other deletions go through the shared forward delete, still barred while read-only.
  if (key == VK_DELETE) return !ReadOnly() && editor_.DeleteForward();
  editor_.MoveCaret(key, extend);
  return false;
}

bool TMemo::EditChar(char c) {
  if (ReadOnly()) return false;
  const int caret = editor_.Caret();
  const AnsiString& text = editor_.Text();
  switch (c) {
    case '\r':
      // Enter inserts a CR LF only when WantReturns is on, and only if the two bytes fit
      // MaxLength.
      return wantReturns_ && editor_.Insert(kLineBreak);
    case '\t':
      return wantTabs_ && editor_.Insert("\t");
    case '\n':
      // A bare LF is never inserted, so every break in the text stays CR LF.
      return false;
    case '\b':
      // A line break goes as a whole.
      if (editor_.SelLength() == 0 && caret >= 2 &&
          text.compare(static_cast<size_t>(caret - 2), 2, kLineBreak) == 0) {
        editor_.Select(caret - 2, caret);
        return editor_.ReplaceSelection("");
      }
      break;
  }
  return TCustomEdit::EditChar(c);
}

bool TMemo::WantsKey(std::uint16_t key, TShiftState shift) const {
  // With Ctrl held, Enter and Tab are not claimed by the memo, even when WantReturns or WantTabs
  // is on.
  if (key == VK_RETURN) return wantReturns_ && !(shift & ssCtrl);
  if (key == VK_TAB) return wantTabs_ && !(shift & ssCtrl);
  return TCustomEdit::WantsKey(key, shift);
}

void TMemo::Paint() {
  TCanvas* c = Canvas();
  TRect inner = ClientRect();
  c->FillRect(inner);
  if (BorderStyle() == TBorderStyle::bsSingle) inner = DrawEdge(c, inner, TEdgeKind::Sunken);
  const AnsiString& text = editor_.Text();
  const bool vertical =
      scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
  const bool horizontal =
      scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
  // A horizontal scroll bar turns wrapping off, as the platform's memo does.
  const bool wrap = wordWrap_ && !horizontal;
  const int lineHeight = LineHeight(c);
  TRect area{inner.Left + 2, inner.Top + 1, inner.Right - 1, inner.Bottom};
  auto layout = [&] {
    // The wrap width is at least 1 pixel, so a very narrow memo still lays out a character per
    // line.
    return wrap ? WrappedLines(c, text, std::max(1, area.Width())) : HardLines(text);
  };
  std::vector<TLine> lines = layout();
  auto widest = [&] {
    int w = 0;
    for (const TLine& l : lines)
      w = std::max(w, c->TextWidth(text.substr(static_cast<size_t>(l.first),
                                               static_cast<size_t>(l.second - l.first))));
    return w;
  };
  const int lineCount = static_cast<int>(lines.size());
  // Scroll bars are decided in two steps: the horizontal one by the widest line, then the vertical
  // one by the line count. A horizontal bar shortens the area before the vertical test.
  bool showH = horizontal && widest() > area.Width();
  if (showH) area.Bottom -= kScrollBarSize;
  const bool showV = vertical && lineCount * lineHeight > area.Height();
  if (showV) {
    area.Right = inner.Right - kScrollBarSize - 1;
    // The vertical bar narrows the area, so wrapped text is laid out again, and an unwrapped line
    // may now need the horizontal bar.
    if (wrap) lines = layout();
    if (horizontal && !showH && widest() > area.Width()) {
      showH = true;
      area.Bottom -= kScrollBarSize;
    }
  }
  // At least one row counts, even when the area is shorter than a line.
  const int rows = std::max(1, area.Height() / lineHeight);
  const int count = static_cast<int>(lines.size());
  // The caret's line; at a wrapping point the caret starts the next line.
  const int caret = editor_.Caret();
  int caretLine = 0;
  for (int i = 0; i < count; ++i) {
    const TLine& l = lines[static_cast<size_t>(i)];
    if (caret < l.first || caret > l.second) continue;
    caretLine = i;
    if (caret < l.second || i + 1 == count || lines[static_cast<size_t>(i) + 1].first != caret)
      break;
  }
  // Scrolls only as far as needed to bring the caret's line into view, then clamps so the last
  // page stays full.
  if (caretLine < topLine_) topLine_ = caretLine;
  if (caretLine >= topLine_ + rows) topLine_ = caretLine - rows + 1;
  topLine_ = std::clamp(topLine_, 0, std::max(0, count - rows));
  const TLine& current = lines[static_cast<size_t>(caretLine)];
  const AnsiString caretText = text.substr(static_cast<size_t>(current.first),
                                           static_cast<size_t>(current.second - current.first));
  const int caretX = c->TextWidth(
      text.substr(static_cast<size_t>(current.first), static_cast<size_t>(caret - current.first)));
  // Wrapped text never scrolls sideways; otherwise only the caret's line decides the horizontal
  // scroll.
  if (wrap)
    scrollX_ = 0;
  else
    ScrollToCaret(scrollX_, caretX, c->TextWidth(caretText), area.Width() - 1);

  const bool enabled = Enabled();
  const bool selection = ShowsSelection();
  const int selStart = SelStart(), selEnd = SelStart() + SelLength();
  {
    const TClipScope clip(c, area);
    // One row more than fits is drawn, so a partly visible bottom row still shows. Selection
    // offsets are made relative to each line and DrawTextRun clips them to it.
    for (int i = topLine_; i < count && i < topLine_ + rows + 1; ++i) {
      const TLine& l = lines[static_cast<size_t>(i)];
      const int y = area.Top + (i - topLine_) * lineHeight;
      DrawTextRun(
          c, area.Left - scrollX_, y,
          text.substr(static_cast<size_t>(l.first), static_cast<size_t>(l.second - l.first)),
          selection ? selStart - l.first : 0, selection ? selEnd - l.first : 0,
          enabled ? Font()->GetColor() : clGrayText);
    }
    if (enabled && Focused())
      DrawCaret(c, area.Left - scrollX_ + caretX, area.Top + (caretLine - topLine_) * lineHeight,
                lineHeight);
  }
  const int bottom = inner.Bottom - (showH ? kScrollBarSize : 0);
  const int right = inner.Right - (showV ? kScrollBarSize : 0);
  // The vertical bar counts in lines, with a page of `rows`; the horizontal one counts in pixels,
  // with the area's width as its page.
  if (showV)
    DrawScrollBar(c, {right, inner.Top, inner.Right, bottom}, true, 0, count - 1, rows, topLine_,
                  enabled);
  if (showH)
    DrawScrollBar(c, {inner.Left, bottom, right, inner.Bottom}, false, 0, widest() - 1,
                  area.Width(), scrollX_, enabled);
  // With both bars, the corner square between them is filled with the button face colour.
  if (showH && showV) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect({right, bottom, inner.Right, inner.Bottom});
  }
}

// ---------------------------------------------------------------------------------------
// TButton

VCL_IMPLEMENT_COMPONENT(TButton, TWinControl)

void TButton::Publish(TPublisher& p) {
  p.String("Caption", &TControl::Caption, &TControl::SetCaption);
  p.Bool("Default", &TButton::Default, &TButton::SetDefault);
  p.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel);
  p.Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult);
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::Click() {
  // A button with a ModalResult sets its form's modal result before the base class's Click runs.
  if (modalResult_ != mrNone)
    if (TCustomForm* form = GetParentForm()) form->SetModalResult(modalResult_);
  TWinControl::Click();
}

void TButton::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Holding Space shows the button pressed; the click comes on release.
  if (key == VK_SPACE && !spaceDown_) {
    spaceDown_ = true;
    Invalidate();
  }
}

void TButton::KeyUp(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
  // A Space release with no matching press here does not click.
  if (key != VK_SPACE || !spaceDown_) return;
  spaceDown_ = false;
  Invalidate();
  Click();
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A mouse press starts with the pointer over the button, so it draws pressed.
  mouseInside_ = true;
  Invalidate();
  TWinControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
  const bool inside = TRect{0, 0, Width(), Height()}.Contains({x, y});
  // While the mouse is captured, crossing the button's edge switches the pressed look, so a
  // repaint is needed only then.
  if (inside != mouseInside_ && MouseCaptured()) Invalidate();
  mouseInside_ = inside;
  TWinControl::MouseMove(shift, x, y);
}

bool TButton::ShowsPressed() const {
  // Pressed while a captured mouse is inside the button, or while Space is held, and never while
  // disabled.
  return Enabled() && ((MouseCaptured() && mouseInside_) || spaceDown_);
}

bool TButton::ShowsDefaultFrame() const {
  // A focused button always shows the frame.
  if (Focused()) return true;
  if (!default_ || !Enabled()) return false;
  const TCustomForm* form = GetParentForm();
  const auto* active = form ? dynamic_cast<const TButton*>(form->ActiveControl()) : nullptr;
  // A Default button shows the frame unless another button is the form's active control and has
  // the focus. For example, with an edit active the Default button is framed; with a different
  // focused TButton active it is not.
  return !active || active == this || !active->Focused();
}

void TButton::Paint() {
  TCanvas* c = Canvas();
  const bool pressed = ShowsPressed(), framed = ShowsDefaultFrame();
  TRect face = ClientRect();
  DrawButtonFace(c, face, pressed, framed);
  // The frame takes 1 pixel on each side from the face.
  if (framed) face = {face.Left + 1, face.Top + 1, face.Right - 1, face.Bottom - 1};
  TRect text{face.Left + 2, face.Top + 2, face.Right - 2, face.Bottom - 2};
  // A pressed caption moves 1 pixel right and down.
  if (pressed) text = {text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
  DrawControlText(c, GetText(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, Enabled());
  // The focus rectangle sits 3 pixels inside the face.
  if (Focused()) c->DrawFocusRect({face.Left + 3, face.Top + 3, face.Right - 3, face.Bottom - 3});
}

// ---------------------------------------------------------------------------------------
// TCheckBox

VCL_IMPLEMENT_COMPONENT(TCheckBox, TWinControl)

void TCheckBox::Publish(TPublisher& p) {
  p.String("Caption", &TControl::Caption, &TControl::SetCaption);
  p.Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked);
  p.Enum("State", TypeCheckBoxState(), &TCheckBox::State, &TCheckBox::SetState);
  p.Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed);
  p.Enum("Alignment", TypeAlignment(), &TCheckBox::Alignment, &TCheckBox::SetAlignment);
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

void TCheckBox::SetChecked(bool value) {
  SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCheckBox::SetState(TCheckBoxState value) {
  // Setting the same state does nothing and reports no click.
  if (state_ == value) return;
  state_ = value;
  Invalidate();
  // The state change is what a click reports (last: the handler may free the control).
  TWinControl::Click();
}

// Cycles unchecked → grayed (only with AllowGrayed) → checked → unchecked. Without AllowGrayed it
// alternates between unchecked and checked, and a grayed box moves to checked.
TCheckBoxState NextCheckBoxState(TCheckBoxState state, bool allowGrayed) {
  switch (state) {
    case TCheckBoxState::cbUnchecked:
      return allowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
    case TCheckBoxState::cbChecked:
      return TCheckBoxState::cbUnchecked;
    case TCheckBoxState::cbGrayed:
      break;
  }
  return TCheckBoxState::cbChecked;
}

void TCheckBox::Toggle() {
  SetState(NextCheckBoxState(state_, allowGrayed_));
}

void TCheckBox::Click() {
  // Clicking changes the state, and SetState then runs the base Click, so handlers see the new
  // state.
  Toggle();
}

void TCheckBox::Paint() {
  TCanvas* c = Canvas();
  const TRect r = ClientRect();
  c->FillRect(r);
  // The box is 13 pixels, centred vertically, with a 4-pixel gap before the caption.
  constexpr int kBox = 13, kGap = 4;
  // taLeftJustify puts the caption on the left and the box on the right.
  const bool boxRight = alignment_ == TAlignment::taLeftJustify;
  const TCheckMark mark = state_ == TCheckBoxState::cbChecked  ? TCheckMark::Checked
                          : state_ == TCheckBoxState::cbGrayed ? TCheckMark::Grayed
                                                               : TCheckMark::Unchecked;
  DrawCheckMark(c, boxRight ? r.Right - kBox : r.Left, r.Top + (r.Height() - kBox) / 2, mark,
                Enabled());
  const TRect caption = boxRight ? TRect{r.Left, r.Top, r.Right - kBox - kGap, r.Bottom}
                                 : TRect{r.Left + kBox + kGap, r.Top, r.Right, r.Bottom};
  PaintButtonCaption(c, GetText(), caption, Enabled(), Focused());
}

void TCheckBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Space is remembered on press, so only a matching release toggles the box.
  if (key == VK_SPACE) spaceDown_ = true;
}

void TCheckBox::KeyUp(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
  if (key != VK_SPACE || !spaceDown_) return;
  spaceDown_ = false;
  Click();
}

// ---------------------------------------------------------------------------------------
// TRadioButton

VCL_IMPLEMENT_COMPONENT(TRadioButton, TWinControl)

void TRadioButton::Publish(TPublisher& p) {
  p.String("Caption", &TControl::Caption, &TControl::SetCaption);
  p.Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
  p.Enum("Alignment", TypeAlignment(), &TRadioButton::Alignment, &TRadioButton::SetAlignment);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  // The checked button of a group is the one Tab reaches.
  SetTabStop(value);
  Invalidate();
  // Unchecking reports no click, and it does not touch the siblings.
  if (!value) return;
  if (TWinControl* parent = Parent()) {
    // Unchecks every other TRadioButton with the same parent; each sibling's own SetChecked(false)
    // ends early because it does not recheck anyone.
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
      if (sibling && sibling != this) sibling->SetChecked(false);
    }
  }
  TWinControl::Click();
}

void TRadioButton::Click() {
  // Clicking a button that is already checked does nothing, because SetChecked returns early.
  SetChecked(true);
}

void TRadioButton::Paint() {
  TCanvas* c = Canvas();
  const TRect r = ClientRect();
  c->FillRect(r);
  // The mark is 12 pixels with a 5-pixel gap; taLeftJustify puts it to the right of the caption.
  constexpr int kMark = 12, kGap = 5;
  const bool markRight = alignment_ == TAlignment::taLeftJustify;
  DrawRadioMark(c, markRight ? r.Right - kMark : r.Left, r.Top + (r.Height() - kMark) / 2, checked_,
                Enabled());
  const TRect caption = markRight ? TRect{r.Left, r.Top, r.Right - kMark - kGap, r.Bottom}
                                  : TRect{r.Left + kMark + kGap, r.Top, r.Right, r.Bottom};
  PaintButtonCaption(c, GetText(), caption, Enabled(), Focused());
}

void TRadioButton::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // As with the check box, only a Space release after a press here clicks.
  if (key == VK_SPACE) spaceDown_ = true;
}

void TRadioButton::KeyUp(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
  if (key != VK_SPACE || !spaceDown_) return;
  spaceDown_ = false;
  Click();
}

// ---------------------------------------------------------------------------------------
// Item lists of combo and list boxes

// The items of a combo or list box: a string list that tells its control where items come
// and go, so that the selection follows them. Sorted lists keep duplicates; inserting into
// a sorted list adds in order.
class TItemStrings : public TStrings {
 public:
  explicit TItemStrings(TItemListOwner* owner) : owner_(owner) {
    // Duplicate texts are accepted, so the list's indexes match what was added.
    list_.Duplicates = TDuplicates::dupAccept;
  }

  int Count() const override { return list_.Count(); }
  AnsiString Get(int index) const override { return list_.Get(index); }
  void Put(int index, const AnsiString& s) override {
    // An unsorted list replaces the text in place, and the owner repaints or refreshes through
    // ItemsChanged.
    if (!list_.Sorted()) {
      list_.Put(index, s);
      owner_->ItemsChanged();
      return;
    }
    // A sorted list puts the new text in its place.
    TObject* object = list_.GetObject(index);
    // A sorted list removes the item and adds it again, carrying its object over, so the new text
    // lands in sorted order.
    Delete(index);
    PutObject(Add(s), object);
  }
  TObject* GetObject(int index) const override { return list_.GetObject(index); }
  void PutObject(int index, TObject* object) override { list_.PutObject(index, object); }
  void Insert(int index, const AnsiString& s) override {
    if (list_.Sorted()) {
      // A sorted list checks the index and then adds in order, ignoring the position asked for.
      if (index < 0 || index > Count()) IndexError(index);
      Add(s);
      return;
    }
    list_.Insert(index, s);
    owner_->ItemInserted(index);
  }
  int Add(const AnsiString& s) override {
    if (!list_.Sorted()) {
      // An unsorted Add is an Insert at the end, so the owner gets one ItemInserted for it.
      const int index = Count();
      Insert(index, s);
      return index;
    }
    const int index = list_.Add(s);
    // The owner learns the index where the sorted list actually placed the item.
    owner_->ItemInserted(index);
    return index;
  }
  void Delete(int index) override {
    list_.Delete(index);
    // The owner is told after the item has left the list.
    owner_->ItemDeleted(index);
  }
  void Clear() override {
    list_.Clear();
    owner_->ItemsCleared();
  }
  int IndexOf(std::string_view s) const override { return list_.IndexOf(s); }
  // Updates are forwarded to the inner list; owners are still told of each change as it happens.
  void BeginUpdate() override { list_.BeginUpdate(); }
  void EndUpdate() override { list_.EndUpdate(); }
  void SetCaseSensitive(bool value) override {
    // Case sensitivity applies both to this object and to the inner list, which does the searching
    // and sorting.
    TStrings::SetCaseSensitive(value);
    list_.SetCaseSensitive(value);
  }

  bool Sorted() const { return list_.Sorted(); }
  void SetSorted(bool value) { list_.SetSorted(value); }

 private:
  TItemListOwner* owner_;
  TStringList list_;
};

// ---------------------------------------------------------------------------------------
// TComboBox

VCL_IMPLEMENT_COMPONENT(TComboBox, TWinControl)

void TComboBox::Publish(TPublisher& p) {
  p.Enum("Style", TypeComboBoxStyle(), &TComboBox::Style, &TComboBox::SetStyle);
  p.Object("Items", &TComboBox::Items, &TComboBox::SetItems);
  p.Bool("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted);
  p.Integer("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex);
  p.String("Text", &TControl::GetText, &TControl::SetText);
  p.Integer("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount);
  p.Integer("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength);
  p.Enum("CharCase", TypeEditCharCase(), &TComboBox::CharCase, &TComboBox::SetCharCase);
  p.Integer("ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight);
  p.Event("OnChange", "TNotifyEvent", &TComboBox::OnChange);
  p.Event("OnSelect", "TNotifyEvent", &TComboBox::OnSelect);
  p.Event("OnDropDown", "TNotifyEvent", &TComboBox::OnDropDown);
  p.Event("OnCloseUp", "TNotifyEvent", &TComboBox::OnCloseUp);
  p.Event("OnDrawItem", "TDrawItemEvent", &TComboBox::OnDrawItem);
  p.Event("OnMeasureItem", "TMeasureItemEvent", &TComboBox::OnMeasureItem);
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner), items_(new TItemStrings(this)) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  // Combo boxes are tab stops with the window background.
  SetColor(clWindow);
}

TComboBox::~TComboBox() {
  delete items_;
}

TStrings* TComboBox::Items() const {
  return items_;
}

void TComboBox::SetItems(TStrings* items) {
  if (items && items != items_) items_->Assign(*items);
}

bool TComboBox::IsListStyle() const {
  // These styles have no edit, and their text is always the selected item's.
  return style_ == TComboBoxStyle::csDropDownList || style_ == TComboBoxStyle::csOwnerDrawFixed ||
         style_ == TComboBoxStyle::csOwnerDrawVariable;
}

AnsiString TComboBox::GetTextValue() const {
  if (!IsListStyle()) return editor_.Text();
  // A list style with no selection has empty text.
  return itemIndex_ >= 0 ? items_->Get(itemIndex_) : AnsiString();
}

void TComboBox::SetTextValue(const AnsiString& text) {
  if (IsListStyle()) {
    // A list style treats the text as a search: the matching item is selected, or none (-1) when
    // nothing matches.
    itemIndex_ = items_->IndexOf(text);
    return;
  }
  editor_.SetText(text);
  // An edit style keeps the text and selects an item only when one matches it exactly.
  itemIndex_ = items_->IndexOf(editor_.Text());
}

void TComboBox::SetItemIndex(int index) {
  // An index outside the list means no selection.
  if (index < -1 || index >= items_->Count()) index = -1;
  bool changed = index != itemIndex_;
  itemIndex_ = index;
  // The edit styles show the selected item's text, and none for no selection.
  if (!IsListStyle()) {
    const AnsiString text = index >= 0 ? items_->Get(index) : AnsiString();
    // The edit text follows the selected item, and it becomes empty when nothing is selected;
    // OnChange is not fired.
    if (text != editor_.Text()) {
      editor_.SetText(text);
      changed = true;
    }
  }
  if (changed) Invalidate();
}

void TComboBox::SetStyle(TComboBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  // An edit style starts from the selected item's text.
  if (!IsListStyle()) editor_.SetText(itemIndex_ >= 0 ? items_->Get(itemIndex_) : AnsiString());
  Invalidate();
}

bool TComboBox::Sorted() const {
  return items_->Sorted();
}

void TComboBox::SetSorted(bool value) {
  if (Sorted() == value) return;
  const bool hadSelection = itemIndex_ >= 0;
  // The selected item's text is remembered and looked up again after sorting, so the selection
  // follows it to the first item with that text.
  const AnsiString selected = hadSelection ? items_->Get(itemIndex_) : AnsiString();
  items_->SetSorted(value);
  if (hadSelection) itemIndex_ = items_->IndexOf(selected);
}

void TComboBox::SetCharCase(TEditCharCase value) {
  editor_.SetCharCase(value);
}

void TComboBox::SetDroppedDown(bool value) {
  if (droppedDown_ == value) return;
  droppedDown_ = value;
  // Each opening or closing forgets the mouse-highlighted item and the wheel scroll position.
  hotItem_ = listTop_ = -1;
  Invalidate();
  if (value)
    OnDropDown(this);
  else
    OnCloseUp(this);
}

void TComboBox::Clear() {
  // The text is cleared first, then the items; clearing the items resets the selection to -1.
  SetText("");
  items_->Clear();
}

int TComboBox::MeasureItem(int index) {
  int height = itemHeight_;
  // Only csOwnerDrawVariable asks OnMeasureItem; the event starts from ItemHeight and may change
  // it.
  if (style_ == TComboBoxStyle::csOwnerDrawVariable) OnMeasureItem(this, index, height);
  return height;
}

void TComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  // Other styles paint their items themselves and never fire OnDrawItem.
  if (style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable)
    OnDrawItem(this, index, rect, state);
}

void TComboBox::Change() {
  OnChange(this);
}
void TComboBox::Select() {
  OnSelect(this);
}

void TComboBox::UserSelect(int index) {
  // Selecting the current item, or an index out of range, does nothing and fires no events.
  if (index == itemIndex_ || index < 0 || index >= items_->Count()) return;
  hotItem_ = -1;
  // A list scrolled by the wheel moves as far as needed to show the new selection.
  if (listTop_ >= 0) {
    const int rows = std::max(1, std::min(items_->Count(), dropDownCount_));
    // The list moves only as far as needed to show the item. For example, listTop 5, 8 rows and
    // index 14 give clamp(5, 7, 14) = 7.
    listTop_ = std::clamp(listTop_, index - rows + 1, index);
  }
  SetItemIndex(index);
  // In an edit style the new item's text comes in fully selected, so typing replaces it.
  if (!IsListStyle()) editor_.SelectAll();
  // OnChange fires before OnSelect.
  Change();
  Select();
}

int TComboBox::FindItemByChar(char c) const {
  const int count = items_->Count();
  for (int step = 1; step <= count; ++step) {
    // The search starts after the current item, or at item 0 when nothing is selected, and wraps
    // around. For example, with Apple, Avocado and Banana and Apple selected, 'a' finds Avocado;
    // with Avocado selected it wraps back to Apple. An empty list skips the loop and returns -1.
    const int i = ((itemIndex_ < 0 ? -1 : itemIndex_) + step) % count;
    const AnsiString item = items_->Get(i);
    // Only the first byte is compared, with ASCII letters matched regardless of case.
    if (!item.empty() && UpperAscii(item[0]) == UpperAscii(c)) return i;
  }
  return -1;
}

void TComboBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  const int count = items_->Count();
  // A page is one row less than the drop-down count, and at least one row.
  const int page = std::max(1, dropDownCount_ - 1);
  // Alt+Down or F4 opens or closes the list, and the key is swallowed either way.
  if ((key == VK_DOWN && (shift & ssAlt)) || key == VK_F4) {
    SetDroppedDown(!droppedDown_);
    key = 0;
    return;
  }
  if ((key == VK_RETURN || key == VK_ESCAPE) && droppedDown_) {
    // Enter takes the item the mouse highlighted in the open list.
    std::shared_ptr<bool> alive = AliveToken();
    if (key == VK_RETURN && hotItem_ >= 0) UserSelect(hotItem_);
    key = 0;
    if (*alive) SetDroppedDown(false);
    return;
  }
  // Moves in the open list start from the item the mouse highlighted.
  const int current = droppedDown_ && hotItem_ >= 0 ? hotItem_ : itemIndex_;
  switch (key) {
    case VK_DOWN:
      // With no selection (-1), Down picks item 0 and Up also lands on 0. For example, 10 items,
      // current 8 and Page Down with DropDownCount 8 give min(15, 9) = 9.
      if (count > 0) UserSelect(std::min(current + 1, count - 1));
      return;
    case VK_UP:
      if (count > 0) UserSelect(std::max(current - 1, 0));
      return;
    case VK_NEXT:
      if (count > 0) UserSelect(std::min(current + page, count - 1));
      return;
    case VK_PRIOR:
      if (count > 0) UserSelect(std::max(current - page, 0));
      return;
    default:
      break;
  }
  // List styles have no caret: Home and End select the first and last items, and other keys do
  // nothing.
  if (IsListStyle()) {
    if (key == VK_HOME && count > 0) UserSelect(0);
    if (key == VK_END && count > 0) UserSelect(count - 1);
    return;
  }
  // Edit styles handle the clipboard keys first, then Delete and caret movement, the same way
  // TCustomEdit does.
  if (ClipboardChar(ClipCharOfKey(key, shift))) return;
  bool changed = false;
  if (key == VK_DELETE)
    changed = editor_.DeleteForward();
  else
    editor_.MoveCaret(key, (shift & ssShift) != 0);
  // A deletion selects the item that matches the new text, if any.
  if (changed) EditChanged();
}

void TComboBox::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (key == 0) return;
  if (IsListStyle()) {
    // List styles take printable characters as a jump to the next item starting with that letter.
    if (static_cast<unsigned char>(key) < 0x20) return;
    const int index = FindItemByChar(key);
    if (index >= 0) UserSelect(index);
    return;
  }
  if (ClipboardChar(key)) return;
  // Backspace and typing go through the shared editor rules.
  const bool changed = key == '\b' ? editor_.Backspace() : editor_.TypeChar(key);
  if (changed) EditChanged();
}

void TComboBox::EditChanged() {
  // Typing selects the item whose text equals the edit text exactly, or none.
  itemIndex_ = items_->IndexOf(editor_.Text());
  Invalidate();
  Change();
}

bool TComboBox::ClipboardChar(char key) {
  const ClipAction action = ClipActionOfChar(key);
  // List styles swallow the clipboard characters without acting on them, so they are never typed
  // as characters.
  if (action == ClipAction::None || IsListStyle()) return action != ClipAction::None;
  switch (action) {
    case ClipAction::Copy:
      if (editor_.SelLength() > 0) Clipboard()->SetAsText(editor_.SelText());
      break;
    case ClipAction::Cut:
      if (editor_.SelLength() == 0 || !BeginUserEdit()) break;
      Clipboard()->SetAsText(editor_.SelText());
      if (editor_.ReplaceSelection("")) EditChanged();
      break;
    case ClipAction::Paste: {
      const AnsiString text = Clipboard()->AsText();
      // Only the first line of the clipboard is pasted.
      if (!text.empty() && BeginUserEdit() && editor_.Paste(FirstLine(text))) EditChanged();
      break;
    }
    case ClipAction::SelectAll:
      editor_.SelectAll();
      Invalidate();
      break;
    case ClipAction::None:
      break;
  }
  return true;
}

void TComboBox::DoExit() {
  // The open list closes as the focus leaves.
  SetDroppedDown(false);
  TWinControl::DoExit();
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || style_ == TComboBoxStyle::csSimple) return;
  // The drop button lies at the right inside the sunken border (see Paint).
  if (IsListStyle() || x >= Width() - 2 - kScrollBarSize) SetDroppedDown(!droppedDown_);
}

bool TComboBox::WantsKey(std::uint16_t key, TShiftState shift) const {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      // Enter and Escape are claimed only while the list is open.
      return droppedDown_;
    default:
      return TWinControl::WantsKey(key, shift);
  }
}

void TComboBox::ItemInserted(int index) {
  // A selected item at or after the insertion point moves down with its item. For example,
  // itemIndex 3 and an insert at 3 give 4, the same item.
  if (itemIndex_ >= index) ++itemIndex_;
}

void TComboBox::ItemDeleted(int index) {
  // Deleting the selected item leaves no selection; items after it move up by one.
  if (itemIndex_ == index)
    itemIndex_ = -1;
  else if (itemIndex_ > index)
    --itemIndex_;
}

void TComboBox::ItemsCleared() {
  itemIndex_ = -1;
}

void TComboBox::Paint() {
  TCanvas* c = Canvas();
  const TRect r = ClientRect();
  const bool enabled = Enabled(), focused = Focused();
  const TColor fore = enabled ? Font()->GetColor() : clGrayText;
  const int lineHeight = LineHeight(c);
  // csSimple paints in the button face colour outside its edit and list frames.
  c->Brush()->SetColor(style_ == TComboBoxStyle::csSimple ? clBtnFace : Color());
  c->FillRect(r);
  // The edit area: the whole box, or for csSimple a line at the top with the list below.
  const TRect box = style_ == TComboBoxStyle::csSimple
                        ? TRect{r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + lineHeight + 8)}
                        : r;
  TRect inner = DrawEdge(c, box, TEdgeKind::Sunken);
  c->Brush()->SetColor(Color());
  c->FillRect(inner);
  if (style_ != TComboBoxStyle::csSimple) {
    // The drop button takes one scroll-bar width at the right of the sunken area, and the text
    // area ends where it begins.
    const TRect button{std::max(inner.Left, inner.Right - kScrollBarSize), inner.Top, inner.Right,
                       inner.Bottom};
    DrawArrow(c, DrawButtonFace(c, button, false, false), TArrowDirection::Down,
              enabled ? clBtnText : clGrayText);
    inner.Right = button.Left;
  }
  const TRect text{inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1};
  if (IsListStyle()) {
    // The selected item, on the highlight while the box has the focus.
    const bool highlight = enabled && focused;
    // csDropDownList, an owner-draw style without an OnDrawItem handler, or no selection are
    // painted as plain text; only an owner-drawn selected item goes to OnDrawItem, flagged
    // odComboBoxEdit.
    if ((style_ == TComboBoxStyle::csDropDownList || !OnDrawItem) || itemIndex_ < 0) {
      PaintItemRow(c, text, GetText(), highlight, enabled, Color(), fore);
    } else {
      PrepareOwnerDrawnItem(c, text, highlight, Color(), fore);
      DrawItem(
          itemIndex_, text,
          static_cast<TOwnerDrawState>(odComboBoxEdit | (highlight ? odSelected | odFocused : 0) |
                                       (enabled ? 0 : odDisabled)));
    }
    if (focused) c->DrawFocusRect(text);
  } else {
    const AnsiString& shown = editor_.Text();
    const int caretX = c->TextWidth(shown.substr(0, static_cast<size_t>(editor_.Caret())));
    // The edit text starts 1 pixel in and is centred vertically.
    const int x = text.Left + 1, y = text.Top + (text.Height() - lineHeight) / 2;
    const TClipScope clip(c, text);
    // The selection and caret show only while the box is enabled and focused.
    const bool selection = enabled && focused;
    DrawTextRun(c, x, y, shown, selection ? SelStart() : 0,
                selection ? SelStart() + SelLength() : 0, fore);
    if (selection) DrawCaret(c, x + caretX, y, lineHeight);
  }
  if (style_ != TComboBoxStyle::csSimple || box.Bottom >= r.Bottom) return;
  // csSimple: the list stays open below the edit.
  const TRect listBox{r.Left, box.Bottom, r.Right, r.Bottom};
  TRect list = DrawEdge(c, listBox, TEdgeKind::Sunken);
  c->Brush()->SetColor(Color());
  c->FillRect(list);
  // csSimple rows are at least one text line high, even with a smaller ItemHeight.
  const int rowHeight = std::max(itemHeight_, lineHeight);
  const int count = items_->Count();
  const int rows = std::max(1, list.Height() / rowHeight);
  // The first row is chosen so that the selected item is the last visible one. For example,
  // itemIndex 10, 4 rows and 12 items give clamp(7, 0, 8) = 7.
  const int first = std::clamp(itemIndex_ - rows + 1, 0, std::max(0, count - rows));
  if (count > rows) {
    DrawScrollBar(c, {list.Right - kScrollBarSize, list.Top, list.Right, list.Bottom}, true, 0,
                  count - 1, rows, first, enabled);
    list.Right -= kScrollBarSize;
  }
  const TClipScope clip(c, list);
  // One row more than fits is drawn, so a partly visible bottom row shows.
  for (int i = first; i < count && i < first + rows + 1; ++i) {
    const int top = list.Top + (i - first) * rowHeight;
    PaintItemRow(c, {list.Left, top, list.Right, top + rowHeight}, items_->Get(i), i == itemIndex_,
                 enabled, Color(), fore);
  }
}

// The open list: its frame, the rows shown and the scroll bar, in client coordinates.
struct TComboBox::DropList {
  // Coordinates are relative to the combo box's client area, so the frame lies below it (top at
  // Height()) or above it (bottom at 0).
  TRect frame;
  TRect list;       // inside the frame, left of the scroll bar
  TRect scrollBar;  // empty without one
  int first = 0;    // the first row's item
  int rows = 0;     // rows the list has room for
  int count = 0;
  std::vector<std::pair<int, TRect>> items;  // the items shown and their rows

  // The item whose row contains `p`, or -1.
  int ItemAt(TPoint p) const {
    if (!list.Contains(p)) return -1;
    for (const auto& [index, row] : items)
      if (row.Contains(p)) return index;
    return -1;
  }
};

TComboBox::DropList TComboBox::LayoutDropList() {
  DropList d;
  TCanvas* c = Canvas();
  const bool ownerDraw =
      style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable;
  // Owner-drawn items have the height they are given; others the font's line.
  const int rowHeight = ownerDraw ? itemHeight_ : LineHeight(c);
  auto heightOf = [&](int index) {
    return style_ == TComboBoxStyle::csOwnerDrawVariable ? MeasureItem(index) : rowHeight;
  };
  d.count = items_->Count();
  // The list has room for DropDownCount rows, or fewer for short lists, and at least one.
  d.rows = std::max(1, std::min(d.count, dropDownCount_));
  const int lastFirst = std::max(0, d.count - d.rows);
  // The wheel position is used if the list was scrolled; otherwise the selected item is placed on
  // the last row.
  d.first = std::clamp(listTop_ >= 0 ? listTop_ : itemIndex_ - d.rows + 1, 0, lastFirst);
  // The height is 2 pixels for the frame plus each row's height. Rows past the last item keep the
  // fixed height.
  int height = 2;
  for (int i = d.first; i < d.first + d.rows; ++i) height += i < d.count ? heightOf(i) : rowHeight;
  // Below the box; above it when the form has no room below and has room above.
  TRect form{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
  if (const TCustomForm* parentForm = GetParentForm()) {
    const TPoint at = ClientToParentForm({0, 0});
    // The form's rectangle is expressed in the combo box's client coordinates.
    form = {-at.X, -at.Y, parentForm->Width() - at.X, parentForm->Height() - at.Y};
  }
  d.frame = {0, Height(), Width(), Height() + height};
  // The list opens above only when it overflows the form below and fits above. For example, a box
  // 21 pixels tall at form y 300 in a 400-pixel form with a 150-pixel list overflows at 171 > 100,
  // and fits above since -300 <= -150, giving -150..0.
  if (d.frame.Bottom > form.Bottom && form.Top <= -height) d.frame = {0, -height, Width(), 0};
  d.list = {d.frame.Left + 1, d.frame.Top + 1, d.frame.Right - 1, d.frame.Bottom - 1};
  // A scroll bar appears only when there are more items than rows, and it takes width from the
  // item column.
  if (d.count > d.rows) {
    d.scrollBar = {d.list.Right - kScrollBarSize, d.list.Top, d.list.Right, d.list.Bottom};
    d.list.Right -= kScrollBarSize;
  }
  int top = d.list.Top;
  // Rows are laid out until the list's bottom. With variable heights, more or fewer than `rows`
  // items may fit.
  for (int i = d.first; i < d.count && top < d.list.Bottom; ++i) {
    const TRect row{d.list.Left, top, d.list.Right, top + heightOf(i)};
    d.items.emplace_back(i, row);
    top = row.Bottom;
  }
  return d;
}

bool TComboBox::PaintPopup() {
  // Returns false when there is no open drop-down list to paint.
  if (!droppedDown_ || style_ == TComboBoxStyle::csSimple || !Visible()) return false;
  const DropList d = LayoutDropList();
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clWindowFrame);
  c->FrameRect(d.frame);
  c->Brush()->SetColor(Color());
  c->FillRect({d.frame.Left + 1, d.frame.Top + 1, d.frame.Right - 1, d.frame.Bottom - 1});
  if (d.scrollBar.Width() > 0)
    DrawScrollBar(c, d.scrollBar, true, 0, d.count - 1, d.rows, d.first, true);
  const TClipScope clip(c, d.list);
  const TColor fore = Font()->GetColor();
  const bool ownerDraw =
      style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable;
  // The item under the mouse shows as selected until the mouse chooses.
  const int highlighted = hotItem_ >= 0 ? hotItem_ : itemIndex_;
  for (const auto& [i, row] : d.items) {
    const bool selected = i == highlighted;
    // Owner-drawn rows reach OnDrawItem only when a handler is set; otherwise they are painted as
    // plain text.
    if (ownerDraw && OnDrawItem) {
      PrepareOwnerDrawnItem(c, row, selected, Color(), fore);
      DrawItem(i, row, selected ? static_cast<TOwnerDrawState>(odSelected | odFocused) : 0);
    } else {
      PaintItemRow(c, row, items_->Get(i), selected, true, Color(), fore);
    }
  }
  return true;
}

TRect TComboBox::PopupBounds() {
  // An empty rectangle when no list is showing.
  if (!droppedDown_ || style_ == TComboBoxStyle::csSimple || !Visible()) return {};
  return LayoutDropList().frame;
}

bool TComboBox::PopupMouse(UINT msg, TPoint p, TShiftState, int wheelDelta) {
  if (!droppedDown_ || style_ == TComboBoxStyle::csSimple || !Visible()) return false;
  const DropList d = LayoutDropList();
  // Points outside the open list return false; every message inside it is taken and returns true.
  if (!d.frame.Contains(p)) return false;
  const int lastFirst = std::max(0, d.count - d.rows);
  auto scrollTo = [&](int first) {
    // Scrolling sets the wheel position, which LayoutDropList then prefers over the selection.
    listTop_ = std::clamp(first, 0, lastFirst);
    Invalidate();
  };
  const int item = d.ItemAt(p);
  switch (msg) {
    case WM_MOUSEMOVE:
      // Hovering only moves the highlight; nothing is selected until the button is released.
      if (item >= 0 && item != hotItem_) {
        hotItem_ = item;
        Invalidate();
      }
      return true;
    case WM_MOUSEWHEEL:
      // Three rows a notch, as the platform's lists scroll.
      scrollTo(d.first - wheelDelta * 3 / WHEEL_DELTA);
      return true;
    case WM_LBUTTONDOWN:
      if (d.scrollBar.Contains(p)) {
        // The arrows scroll a row, the track above or below its middle a page.
        const int y = p.Y - d.scrollBar.Top, h = d.scrollBar.Height();
        const int page = std::max(1, d.rows - 1);
        // The top arrow scrolls up one row and the bottom arrow down one; the track scrolls a page
        // up or down depending on which half was clicked.
        if (y < kScrollBarSize)
          scrollTo(d.first - 1);
        else if (y >= h - kScrollBarSize)
          scrollTo(d.first + 1);
        else
          scrollTo(d.first + (y < h / 2 ? -page : page));
      } else if (item >= 0 && item != hotItem_) {
        hotItem_ = item;
        Invalidate();
      }
      return true;
    case WM_LBUTTONUP:
      if (item >= 0) {
        std::shared_ptr<bool> alive = AliveToken();
        // The selection handlers may free the combo box, so the list is closed only if it still
        // exists.
        UserSelect(item);
        if (*alive) SetDroppedDown(false);
      }
      return true;
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------------------
// TListBox

VCL_IMPLEMENT_COMPONENT(TListBox, TWinControl)

void TListBox::Publish(TPublisher& p) {
  p.Enum("Style", TypeListBoxStyle(), &TListBox::Style, &TListBox::SetStyle);
  p.Object("Items", &TListBox::Items, &TListBox::SetItems);
  p.Bool("Sorted", &TListBox::Sorted, &TListBox::SetSorted);
  p.Bool("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect);
  p.Bool("ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect);
  p.Integer("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex);
  p.Integer("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight);
  p.Enum("BorderStyle", TypeBorderStyle(), &TListBox::BorderStyle, &TListBox::SetBorderStyle);
  p.Event("OnDrawItem", "TDrawItemEvent", &TListBox::OnDrawItem);
  p.Event("OnMeasureItem", "TMeasureItemEvent", &TListBox::OnMeasureItem);
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner), items_(new TItemStrings(this)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  // List boxes are tab stops with the window background.
  SetColor(clWindow);
}

TListBox::~TListBox() {
  delete items_;
}

TStrings* TListBox::Items() const {
  return items_;
}

void TListBox::SetItems(TStrings* items) {
  if (items && items != items_) items_->Assign(*items);
}

int TListBox::Count() const {
  return items_->Count();
}

void TListBox::CheckIndex(int index) const {
  // Out-of-range indexes raise EListError with the index in the message.
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TListBox::SetItemIndex(int index) {
  // An index outside the list means no selection.
  if (index < -1 || index >= Count()) index = -1;
  if (index == itemIndex_) return;
  // With MultiSelect only the focus rectangle moves, as the platform's list does.
  itemIndex_ = index;
  // A programmatic selection also becomes the anchor for Shift-extended selection.
  anchor_ = index;
  // The new item is scrolled into view, assuming fixed-height rows.
  if (index >= 0) MakeVisible(index);
  Invalidate();
}

void TListBox::SetMultiSelect(bool value) {
  if (multiSelect_ == value) return;
  multiSelect_ = value;
  // Switching modes clears every selected flag; turning MultiSelect on selects only the current
  // item.
  selected_.assign(static_cast<size_t>(Count()), false);
  if (value && itemIndex_ >= 0) selected_[static_cast<size_t>(itemIndex_)] = true;
  Invalidate();
}

bool TListBox::Selected(int index) const {
  CheckIndex(index);
  // With MultiSelect the flags decide, and otherwise only the item at ItemIndex is selected.
  return multiSelect_ ? bool(selected_[static_cast<size_t>(index)]) : index == itemIndex_;
}

void TListBox::SetSelected(int index, bool value) {
  CheckIndex(index);
  // Without MultiSelect, selecting an item makes it ItemIndex, and deselecting clears ItemIndex
  // only when it is that item.
  if (multiSelect_)
    selected_[static_cast<size_t>(index)] = value;
  else if (value)
    itemIndex_ = index;
  else if (itemIndex_ == index)
    itemIndex_ = -1;
  Invalidate();
}

int TListBox::SelCount() const {
  // -1 tells callers that the list does not use multiple selection.
  if (!multiSelect_) return -1;
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TListBox::ClearSelection() {
  if (multiSelect_)
    selected_.assign(static_cast<size_t>(Count()), false);
  else
    itemIndex_ = -1;
  Invalidate();
}

void TListBox::SelectAll() {
  // Select All has no effect without MultiSelect.
  if (!multiSelect_) return;
  selected_.assign(static_cast<size_t>(Count()), true);
  Invalidate();
}

bool TListBox::Sorted() const {
  return items_->Sorted();
}

void TListBox::SetSorted(bool value) {
  if (Sorted() == value) return;
  items_->SetSorted(value);
  // The items moved: the selection does not follow them.
  ItemsCleared();
}

void TListBox::Clear() {
  items_->Clear();
}

void TListBox::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  Invalidate();
}

void TListBox::SetTopIndex(int index) {
  // The top index may go as far as the last item, which can leave the rows below it empty.
  topIndex_ = std::clamp(index, 0, std::max(0, Count() - 1));
  Invalidate();
}

int TListBox::MeasureItem(int index) {
  int height = itemHeight_;
  if (style_ == TListBoxStyle::lbOwnerDrawVariable) OnMeasureItem(this, index, height);
  // Rows are always at least 1 pixel high.
  return std::max(height, 1);
}

void TListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  if (style_ != TListBoxStyle::lbStandard) OnDrawItem(this, index, rect, state);
}

// Gives the row's rectangle relative to the top of the item area; items above TopIndex get
// negative tops.
TRect TListBox::ItemRect(int index) {
  int top = 0;
  if (style_ == TListBoxStyle::lbOwnerDrawVariable) {
    // Variable heights are summed between TopIndex and the item; items above TopIndex are
    // subtracted.
    for (int i = topIndex_; i < index; ++i) top += MeasureItem(i);
    for (int i = index; i < topIndex_; ++i) top -= MeasureItem(i);
  } else {
    // Fixed rows are counted directly. For example, TopIndex 2, ItemHeight 16 and index 5 give top
    // 48.
    top = (index - topIndex_) * itemHeight_;
  }
  return {0, top, ClientWidth(), top + MeasureItem(index)};
}

int TListBox::ItemAtPos(TPoint p, bool existing) {
  const int count = Count();
  if (p.Y < 0) return -1;
  int index = topIndex_;
  // Walks down from the top visible item, adding row heights until the point is inside a row.
  for (int y = 0; index < count; ++index) {
    const int height = MeasureItem(index);
    if (p.Y < y + height) return index;
    y += height;
  }
  // A point below the last item gives -1 when `existing` is true, and otherwise gives Count, the
  // position after the last item.
  return existing ? -1 : count;
}

void TListBox::MakeVisible(int index) {
  // The row count uses the fixed ItemHeight; at least one row is assumed.
  const int rows = std::max(1, ClientHeight() / itemHeight_);
  if (index < topIndex_)
    topIndex_ = index;
  else if (index >= topIndex_ + rows)
    topIndex_ = index - rows + 1;
}

void TListBox::UserMoveTo(int index, bool extend) {
  const int count = Count();
  // An empty list ignores movement keys.
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  if (!multiSelect_) {
    if (index == itemIndex_) return;
    // Single selection: ignores moves to the current item, and moves the selection and anchor
    // together.
    itemIndex_ = anchor_ = index;
  } else if (extendedSelect_) {
    // Extended selection selects the range from the anchor to the new item. Without Shift, or
    // without an anchor, the new item becomes the anchor, so only it is selected.
    if (!extend || anchor_ < 0) anchor_ = index;
    selected_.assign(static_cast<size_t>(count), false);
    for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
      selected_[static_cast<size_t>(i)] = true;
    itemIndex_ = index;
  } else {
    // Plain MultiSelect moves only the focus rectangle; Space toggles the item's selection.
    itemIndex_ = index;  // only the focus rectangle moves; Space selects
  }
  MakeVisible(index);
  Invalidate();
  // Every move that happens fires Click.
  Click();
}

void TListBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  const int rows = std::max(1, ClientHeight() / itemHeight_);
  const bool extend = (shift & ssShift) != 0;
  const int from = itemIndex_;
  switch (key) {
    case VK_DOWN:
    case VK_RIGHT:
      // With no current item (-1), Down goes to item 0.
      UserMoveTo(from + 1, extend);
      break;
    case VK_UP:
    case VK_LEFT:
      UserMoveTo(from < 0 ? 0 : from - 1, extend);
      break;
    case VK_HOME:
      UserMoveTo(0, extend);
      break;
    case VK_END:
      UserMoveTo(Count() - 1, extend);
      break;
    case VK_NEXT:
      // Page moves go one row less than fit, so one row stays in view.
      UserMoveTo(from + std::max(1, rows - 1), extend);
      break;
    case VK_PRIOR:
      UserMoveTo(from - std::max(1, rows - 1), extend);
      break;
    case VK_SPACE:
      // Space toggles the current item in both multi-select modes and fires Click.
      if (multiSelect_ && itemIndex_ >= 0) {
        const size_t i = static_cast<size_t>(itemIndex_);
        selected_[i] = !selected_[i];
        Invalidate();
        Click();
      }
      break;
    default:
      break;
  }
}

bool TListBox::WantsKey(std::uint16_t key, TShiftState shift) const {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      return true;
    default:
      return TWinControl::WantsKey(key, shift);
  }
}

void TListBox::WndProc(TMessage& message) {
  if (message.msg == WM_LBUTTONDOWN) {
    // These are the Shift and Ctrl bits of a mouse message's wParam; MouseDown reads the saved
    // state from mouseShift_, not from its own `shift` argument.
    constexpr WPARAM kMkShift = 4, kMkControl = 8;
    mouseShift_ =
        ((message.wParam & kMkShift) ? ssShift : 0) | ((message.wParam & kMkControl) ? ssCtrl : 0);
  }
  TWinControl::WndProc(message);
}

bool TListBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  // The base class gets the wheel first; if it handles it, the list does not scroll.
  if (TWinControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // The last page stays full.
  const int shown = std::max(1, (ClientHeight() - 2 * BorderSize()) / itemHeight_);
  const int top =
      std::clamp(topIndex_ - wheelDelta * 3 / WHEEL_DELTA, 0, std::max(0, Count() - shown));
  if (top != topIndex_) SetTopIndex(top);
  return true;
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // Items lie inside the border.
  const int index = ItemAtPos({x - BorderSize(), y - BorderSize()}, true);
  if (index < 0) return;
  if (!multiSelect_) {
    itemIndex_ = anchor_ = index;
  } else if (!extendedSelect_ || (mouseShift_ & ssCtrl)) {
    selected_[static_cast<size_t>(index)] = !selected_[static_cast<size_t>(index)];
    itemIndex_ = anchor_ = index;
  } else {
    // Shift selects the range from the anchor; otherwise the clicked item alone is selected and
    // becomes the anchor.
    if (!(mouseShift_ & ssShift) || anchor_ < 0) anchor_ = index;
    selected_.assign(static_cast<size_t>(Count()), false);
    for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
      selected_[static_cast<size_t>(i)] = true;
    itemIndex_ = index;
  }
  Invalidate();
}

void TListBox::ItemInserted(int index) {
  // The selected flags are inserted and erased in step with the items, so each flag stays with its
  // item.
  selected_.insert(selected_.begin() + index, false);
  if (itemIndex_ >= index) ++itemIndex_;
  if (anchor_ >= index) ++anchor_;
}

void TListBox::ItemDeleted(int index) {
  selected_.erase(selected_.begin() + index);
  if (itemIndex_ == index)
    itemIndex_ = -1;
  else if (itemIndex_ > index)
    --itemIndex_;
  // Deleting the anchor item leaves no anchor; anchors after it move up.
  if (anchor_ >= index) anchor_ = anchor_ == index ? -1 : anchor_ - 1;
  // The top index stays within the items that remain.
  topIndex_ = std::clamp(topIndex_, 0, std::max(0, Count() - 1));
}

void TListBox::ItemsCleared() {
  // The flags are sized to the current count, so the same reset serves both clearing and
  // re-sorting.
  selected_.assign(static_cast<size_t>(Count()), false);
  itemIndex_ = anchor_ = -1;
  topIndex_ = 0;
}

void TListBox::Paint() {
  TCanvas* c = Canvas();
  TRect inner = ClientRect();
  c->FillRect(inner);
  if (borderStyle_ == TBorderStyle::bsSingle) inner = DrawEdge(c, inner, TEdgeKind::Sunken);
  const int count = Count();
  const bool enabled = Enabled(), focused = Focused();
  const TColor fore = enabled ? Font()->GetColor() : clGrayText;
  // Rows that fit, and whether the items overflow them.
  int rows = 0, used = 0;
  for (int i = 0; i < count && used + MeasureItem(i) <= inner.Height(); ++i) {
    used += MeasureItem(i);
    ++rows;
  }
  if (count > rows || topIndex_ > 0) {
    DrawScrollBar(c, {inner.Right - kScrollBarSize, inner.Top, inner.Right, inner.Bottom}, true, 0,
                  count - 1, std::max(1, rows), topIndex_, enabled);
    inner.Right -= kScrollBarSize;
  }
  const TClipScope clip(c, inner);
  // Owner-draw styles reach OnDrawItem only when a handler is set; otherwise items are painted as
  // text.
  const bool ownerDraw = style_ != TListBoxStyle::lbStandard && OnDrawItem;
  for (int i = topIndex_; i < count; ++i) {
    TRect row = ItemRect(i);
    // Item rectangles are moved into the area inside the border and left of the scroll bar.
    row = {inner.Left, inner.Top + row.Top, inner.Right, inner.Top + row.Bottom};
    // Drawing stops at the first row that starts below the visible area.
    if (row.Top >= inner.Bottom) break;
    const bool selected = Selected(i);
    if (ownerDraw) {
      PrepareOwnerDrawnItem(c, row, selected, Color(), fore);
      DrawItem(i, row,
               static_cast<TOwnerDrawState>((selected ? odSelected : 0) |
                                            (focused && i == itemIndex_ ? odFocused : 0) |
                                            (enabled ? 0 : odDisabled)));
    } else {
      PaintItemRow(c, row, items_->Get(i), selected, enabled, Color(), fore);
    }
    // The focus rectangle marks ItemIndex while the list has focus, whether or not that item is
    // selected.
    if (focused && i == itemIndex_) c->DrawFocusRect(row);
  }
}

// ---------------------------------------------------------------------------------------
// TGroupBox

VCL_IMPLEMENT_COMPONENT(TGroupBox, TCustomControl)

void TGroupBox::Publish(TPublisher& p) {
  p.String("Caption", &TControl::Caption, &TControl::SetCaption);
}

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::Paint() {
  // The group box paints only its frame and caption; its child controls paint themselves.
  PaintGroupFrame(Canvas(), ClientRect(), GetText(), Color(), Enabled());
}

}  // namespace vcl
