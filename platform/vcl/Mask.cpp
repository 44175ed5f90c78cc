/*
 * Parses an edit mask string into per-position rules and applies them to the text of a masked
 * edit. TEditMask holds one entry per displayed character, literal or input, with the case
 * conversion in force where it was read. It converts between three forms: a raw value, the edit
 * text (one character per mask position, blanks where nothing is typed) and the stored text that
 * ToText builds. TMaskEdit keeps the edit text in its editor and routes typing, pasting, Delete
 * and Backspace through the mask, so literals stay put and characters land only on input positions
 * that accept them. Leaving the control checks the required positions.
 */
#include "platform/vcl/Mask.h"

#include <algorithm>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"

namespace vcl {

namespace {

constexpr const char* kInvalidInput = "Invalid input value.  Use escape key to abandon changes";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsInputChar(char c) {
  switch (c) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TEditMask

TEditMask::TEditMask(std::string_view mask) {
  // The mask ends at the first field separator that is not escaped.
  size_t end = std::string_view::npos;
  // A backslash skips the character after it, so an escaped semicolon stays part of the mask body.
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '\\') {
      ++i;
    } else if (mask[i] == ';') {
      end = i;
      break;
    }
  }
  const std::string_view body = mask.substr(0, end);
  // The part after the body reads as save;blank: a first save character of '0' turns off keeping
  // literals in the stored text, and the single character after the next semicolon becomes the
  // blank; missing fields keep the defaults.
  if (end != std::string_view::npos) {
    const std::string_view rest = mask.substr(end + 1);
    const size_t semi = rest.find(';');
    const std::string_view save = rest.substr(0, semi);
    if (!save.empty()) saveLiterals_ = save[0] != '0';
    if (semi != std::string_view::npos && semi + 1 < rest.size()) blank_ = rest[semi + 1];
  }

  // Case directives apply to every input position after them until the next directive; like '!',
  // they take no position themselves.
  Case charCase = Case::None;
  auto literal = [&](char c) { positions_.push_back({true, c, Case::None}); };
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (IsInputChar(c)) {
      positions_.push_back({false, c, charCase});
      continue;
    }
    switch (c) {
      case '!':
        break;
      case '>':
        charCase = Case::Upper;
        break;
      case '<':
        // '<>' together cancels case conversion; '<' alone switches to lower case.
        if (i + 1 < body.size() && body[i + 1] == '>') {
          charCase = Case::None;
          ++i;
        } else {
          charCase = Case::Lower;
        }
        break;
      case '\\':
        if (i + 1 < body.size()) literal(body[++i]);
        break;
      case '/':
        literal(DateSeparator);
        break;
      case ':':
        literal(TimeSeparator);
        break;
      case '_':
        literal(' ');
        break;
      default:
        literal(c);
    }
  }
}

// Positions outside the mask count as literals, so callers can step past either end without a
// range check.
bool TEditMask::IsLiteral(int pos) const {
  return pos < 0 || pos >= Length() || positions_[static_cast<size_t>(pos)].literal;
}

// Gives '\0' for input positions and for positions outside the mask.
char TEditMask::Literal(int pos) const {
  return IsLiteral(pos) && pos >= 0 && pos < Length() ? positions_[static_cast<size_t>(pos)].ch
                                                      : '\0';
}

// The upper-case classes '0', 'L', 'A' and 'C' must be filled; '9', '#' and the lower-case classes
// may stay blank.
bool TEditMask::IsRequired(int pos) const {
  if (IsLiteral(pos)) return false;
  const char m = positions_[static_cast<size_t>(pos)].ch;
  return m == '0' || m == 'L' || m == 'A' || m == 'C';
}

bool TEditMask::Fits(int pos, char c) const {
  if (IsLiteral(pos)) return false;
  switch (positions_[static_cast<size_t>(pos)].ch) {
    case '0':
    case '9':
      return IsDigit(c);
    case '#':
      return IsDigit(c) || c == '+' || c == '-';
    case 'L':
    case 'l':
      return IsLetter(c);
    case 'A':
    case 'a':
      return IsLetter(c) || IsDigit(c);
    default:  // C, c
      // 'C' and 'c' take any byte from space upward except DEL, bytes above 0x7F included.
      return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
  }
}

char TEditMask::Convert(int pos, char c) const {
  if (IsLiteral(pos)) return c;
  switch (positions_[static_cast<size_t>(pos)].charCase) {
    case Case::Upper:
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    case Case::Lower:
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    default:
      return c;
  }
}

AnsiString TEditMask::BlankText() const {
  AnsiString out;
  for (const Position& p : positions_) out += p.literal ? p.ch : blank_;
  return out;
}

// Walks value and mask together: an input position always uses up one value character, and a
// literal position uses one only when it matches. With mask "000-00", both "123-45" and "12345"
// give "123-45", since '4' does not match the '-' and is kept for the next position.
AnsiString TEditMask::Format(std::string_view value) const {
  AnsiString out = BlankText();
  size_t next = 0;
  for (int pos = 0; pos < Length() && next < value.size(); ++pos) {
    const char c = value[next];
    if (IsLiteral(pos)) {
      if (c == Literal(pos)) ++next;
      continue;
    }
    ++next;
    // Spaces and blanks leave the position empty, as do characters that do not fit.
    if (c != ' ' && c != blank_ && Fits(pos, c)) out[static_cast<size_t>(pos)] = Convert(pos, c);
  }
  return out;
}

// Unlike Format, reads the edit text strictly position by position with no realignment at
// literals, so a character sitting on a literal position is dropped.
AnsiString TEditMask::FromEditText(std::string_view editText) const {
  AnsiString out = BlankText();
  for (int pos = 0; pos < Length() && static_cast<size_t>(pos) < editText.size(); ++pos) {
    const char c = editText[static_cast<size_t>(pos)];
    if (!IsLiteral(pos) && c != ' ' && c != blank_ && Fits(pos, c))
      out[static_cast<size_t>(pos)] = Convert(pos, c);
  }
  return out;
}

bool TEditMask::Filled(std::string_view editText, int pos) const {
  return static_cast<size_t>(pos) < editText.size() && editText[static_cast<size_t>(pos)] != blank_;
}

// With mask "000-00" and positions 2 and 5 blank, saving literals gives "12 -4 " and not saving
// gives "124", because blanks are then dropped too.
AnsiString TEditMask::ToText(std::string_view editText) const {
  AnsiString out;
  for (int pos = 0; pos < Length(); ++pos) {
    if (IsLiteral(pos)) {
      if (saveLiterals_) out += Literal(pos);
    } else if (Filled(editText, pos)) {
      out += editText[static_cast<size_t>(pos)];
    } else if (saveLiterals_) {
      out += ' ';
    }
  }
  return out;
}

bool TEditMask::IsEmpty(std::string_view editText) const {
  for (int pos = 0; pos < Length(); ++pos)
    if (!IsLiteral(pos) && Filled(editText, pos)) return false;
  return true;
}

// Returns the first required position still blank, or -1 when every required one is filled.
int TEditMask::FirstMissing(std::string_view editText) const {
  for (int pos = 0; pos < Length(); ++pos)
    if (IsRequired(pos) && !Filled(editText, pos)) return pos;
  return -1;
}

// Searches from pos inclusive, starting at 0 for a negative pos; -1 when no input position
// remains.
int TEditMask::NextInput(int pos) const {
  for (int p = std::max(pos, 0); p < Length(); ++p)
    if (!IsLiteral(p)) return p;
  return -1;
}

// Searches strictly before pos, clamped to the mask length, so PrevInput(Length()) finds the last
// input position.
int TEditMask::PrevInput(int pos) const {
  for (int p = std::min(pos, Length()) - 1; p >= 0; --p)
    if (!IsLiteral(p)) return p;
  return -1;
}

// An empty mask returns the value unchanged; otherwise the value is aligned to the mask and read
// back, which drops characters that fit no position.
AnsiString FormatMaskText(std::string_view editMask, std::string_view value) {
  const TEditMask mask(editMask);
  if (mask.Empty()) return AnsiString(value);
  return mask.ToText(mask.Format(value));
}

// ---------------------------------------------------------------------------------------
// TMaskEdit

VCL_IMPLEMENT_COMPONENT(TMaskEdit, TCustomEdit)

void TMaskEdit::Publish(TPublisher& p) {
  p.String("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask);
}

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner) {
  SetBounds(0, 0, 121, 21);
}

void TMaskEdit::SetEditMask(const AnsiString& mask) {
  if (mask == editMask_) return;
  // The text is read under the old mask before the mask changes, then laid out under the new one
  // with the caret at the start.
  const AnsiString text = GetText();
  editMask_ = mask;
  mask_ = TEditMask(mask);
  editor_.Replace(IsMasked() ? mask_.Format(text) : text, 0);
  Invalidate();
}

AnsiString TMaskEdit::GetTextValue() const {
  return IsMasked() ? mask_.ToText(editor_.Text()) : editor_.Text();
}

AnsiString TMaskEdit::EditTextFor(const AnsiString& text) const {
  return IsMasked() ? mask_.Format(text) : text;
}

void TMaskEdit::SetEditText(const AnsiString& text) {
  // When Replace reports no change, neither the repaint nor Change runs.
  if (!editor_.Replace(IsMasked() ? mask_.FromEditText(text) : text, 0)) return;
  Invalidate();
  Change();
}

bool TMaskEdit::IsMaskedTextEmpty() const {
  return IsMasked() ? mask_.IsEmpty(editor_.Text()) : editor_.Text().empty();
}

// The caret moves to the missing position before EMaskError is raised, so the user sees which
// place to fill.
void TMaskEdit::ValidateEdit() {
  if (!IsMasked()) return;
  const int missing = mask_.FirstMissing(editor_.Text());
  if (missing < 0) return;
  editor_.SetSelStart(missing);
  throw EMaskError(kInvalidInput);
}

void TMaskEdit::DoExit() {
  // An unmodified or fully blank edit is not checked; when ValidateEdit raises, the exception
  // leaves before the base exit handling runs.
  if (IsMasked() && Modified() && !IsMaskedTextEmpty()) ValidateEdit();
  TCustomEdit::DoExit();
}

// Literal positions keep their characters; the caret ends at from.
bool TMaskEdit::BlankRange(int from, int to) {
  AnsiString text = editor_.Text();
  for (int p = std::max(from, 0); p < to && p < mask_.Length(); ++p)
    if (!mask_.IsLiteral(p)) text[static_cast<size_t>(p)] = mask_.BlankChar();
  return editor_.Replace(text, from);
}

bool TMaskEdit::EditKeyDown(std::uint16_t key, TShiftState shift) {
  if (!IsMasked() || key != VK_DELETE) return TCustomEdit::EditKeyDown(key, shift);
  if (ReadOnly()) return false;
  const int start = editor_.SelStart();
  // With no selection, Delete blanks the next input position at or after the caret, and the caret
  // is put back at start because BlankRange left it on the blanked position.
  if (editor_.SelLength() > 0) return BlankRange(start, start + editor_.SelLength());
  const int pos = mask_.NextInput(start);
  if (pos < 0) return false;
  const bool changed = BlankRange(pos, pos + 1);
  editor_.SetSelStart(start);
  return changed;
}

bool TMaskEdit::PasteText(std::string_view text) {
  if (!IsMasked()) return TCustomEdit::PasteText(text);
  bool changed = false;
  // Only the first line is pasted, each printable byte typed through EditChar in turn.
  for (char c : text.substr(0, text.find_first_of("\r\n")))
    if (static_cast<unsigned char>(c) >= 0x20) changed = EditChar(c) || changed;
  // A lead byte at the end of the pasted text would otherwise make the next typed character be
  // refused.
  dropTrail_ = false;
  return changed;
}

bool TMaskEdit::EditChar(char c) {
  if (!IsMasked()) return TCustomEdit::EditChar(c);
  if (ReadOnly()) return false;
  // A double-byte character never fits one position: refused with its trail byte.
  if (dropTrail_) {
    dropTrail_ = false;
    return false;
  }
  // The lead byte sets dropTrail_ so the trail byte after it is refused too.
  if (IsDBCSLeadByte(static_cast<unsigned char>(c))) {
    dropTrail_ = true;
    return false;
  }
  const int start = editor_.SelStart();
  const int selEnd = start + editor_.SelLength();
  // Backspace with a selection blanks the selected input positions and leaves the caret at the
  // selection start.
  if (c == '\b') {
    if (selEnd > start) return BlankRange(start, selEnd);
    // The caret goes to the previous input position, blanking it.
    const int pos = mask_.PrevInput(start);
    return pos >= 0 && BlankRange(pos, pos + 1);
  }
  if (static_cast<unsigned char>(c) < 0x20) return false;
  // Typing the literal at the caret steps over it.
  if (start == selEnd && mask_.IsLiteral(start) && start < mask_.Length() &&
      c == mask_.Literal(start)) {
    const int next = mask_.NextInput(start);
    editor_.SetSelStart(next < 0 ? mask_.Length() : next);
    return false;
  }
  // The character goes to the first input position at or after the caret, skipping literals in
  // between.
  const int pos = mask_.NextInput(start);
  if (pos < 0 || !mask_.Fits(pos, c)) {
    // A separator typed where the caret already passed it is taken as read; one typed before
    // its place skips the positions up to it ("9:30" into "99:99").
    if (start == selEnd && !mask_.IsLiteral(start) && c != mask_.Literal(start - 1)) {
      // With mask "000-00" and the caret at 1, typing '-' finds the literal at 3 and moves the
      // caret to 4, leaving positions 1 and 2 blank.
      int literal = start;
      while (literal < mask_.Length() && !mask_.IsLiteral(literal)) ++literal;
      if (literal < mask_.Length() && c == mask_.Literal(literal)) {
        const int next = mask_.NextInput(literal);
        editor_.SetSelStart(next < 0 ? mask_.Length() : next);
      }
    }
    return false;
  }
  // Input positions in a selection are blanked before the new character is placed, so typing over
  // a selection replaces it.
  AnsiString text = editor_.Text();
  for (int p = start; p < selEnd; ++p)
    if (!mask_.IsLiteral(p)) text[static_cast<size_t>(p)] = mask_.BlankChar();
  text[static_cast<size_t>(pos)] = mask_.Convert(pos, c);
  const int next = mask_.NextInput(pos + 1);
  // The caret moves to the input position after the one just filled, or to the end of the mask
  // when none remains.
  return editor_.Replace(text, next < 0 ? mask_.Length() : next);
}

}  // namespace vcl
