/*
 * Exercises the clipboard and the clipboard keys of the edit controls. Each fixture test gets one
 * focused control on a shown form and a shared clipboard that is cleared before and after.
 * Table-driven cases reset the text, selection and clipboard, send one key through the form, and
 * compare the text, caret, clipboard and OnChange count. Covered are byte limits under a
 * double-byte code page, read-only and password edits, memos, masked edits, combo boxes, and a
 * backend that replaces the in-process store.
 */
#include "platform/vcl/Clipbrd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/TestSupport.h"

using namespace vcl;

namespace {

// A shown form with one focused control of type T; the clipboard starts empty and is left
// empty.
class ClipboardForm : public ::testing::Test {
 protected:
  ClipboardForm() {
    form.SetBounds(0, 0, 300, 200);
    // The clipboard is one process-wide object, so it is cleared here and in the destructor, and
    // no test sees another test's text.
    Clipboard()->Clear();
  }
  ~ClipboardForm() override { Clipboard()->Clear(); }

  template <typename T>
  T* Focused() {
    // The control is owned by the form, so it is freed with the fixture's form.
    auto* control = new T(&form);
    control->SetParent(&form);
    form.Show();
    control->SetFocus();
    return control;
  }
  // Counts the control's OnChange runs.
  template <typename T>
  void CountChanges(T* control) {
    // The lambda captures this, so every OnChange adds to the fixture's counter until a test
    // resets it.
    control->OnChange = TNotifyEvent::Lambda([this](TObject*) { ++changes; });
  }

  TForm form{nullptr};
  int changes = 0;
};

// Ctrl+V and Shift+Ins are the two paste keys, and the cases pick one of them through a function
// pointer.
void CtrlV(TCustomForm* f) {
  SendKey('V', ssCtrl, f);
}
void ShiftIns(TCustomForm* f) {
  SendKey(VK_INSERT, ssShift, f);
}

TEST(Clipboard, HoldsTextUpToItsFirstNulByte) {
  // The string is built with an explicit length, so the embedded NUL is kept, and AsText must
  // return only "ab".
  Clipboard()->SetAsText(std::string("ab\0cd", 5));
  EXPECT_EQ(Clipboard()->AsText(), "ab");
  EXPECT_TRUE(Clipboard()->HasText());
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  // No format but CF_TEXT may be reported after setting text.
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT + 1));
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "");
}

TEST_F(ClipboardForm, PasteKeysInsertWithinTheByteLimitInWholeCharacters) {
  // With code page 936 in effect, DesignText gives 表 as two bytes, which the assertion checks
  // before any case relies on it.
  testsupport::ScopedCodePage gb(936);
  const AnsiString biao = DesignText(u8"表");
  ASSERT_EQ(biao.size(), 2u);
  struct Case {
    const char* name;
    int maxLength;
    AnsiString text;
    int selStart, selLength;
    AnsiString clipboard;
    void (*key)(TCustomForm*);
    AnsiString expect;
    int expectCaret;
    int expectChanges;
    // charCase defaults to normal, so only the case that needs upper case names it.
    TEditCharCase charCase = TEditCharCase::ecNormal;
  };
  // Each case gives a byte limit (0 for none), the text, the selection, the clipboard and the key,
  // then the expected text, caret and change count. For example, "what fits": with a limit of 6
  // and the caret after "abc", only "def" of "defgh" fits, giving "abcdef" with the caret at 6.
  // "the selection's bytes make room": the selected "bc" frees 2 bytes under the limit of 4,
  // enough for 表 but not the "x".
  const std::vector<Case> cases = {
      {"at the caret", 0, "ad", 1, 0, "bc", CtrlV, "abcd", 3, 1},
      {"in place of the selection", 0, "hello", 1, 3, "EY", ShiftIns, "hEYo", 3, 1},
      {"what fits of the text", 6, "abc", 3, 0, "defgh", CtrlV, "abcdef", 6, 1},
      {"a double-byte character that fits", 5, "abc", 3, 0, biao + biao, CtrlV, "abc" + biao, 5, 1},
      {"a double-byte character never split", 4, "abc", 3, 0, biao, CtrlV, "abc", 3, 0},
      // 0x81 0x61: the trail byte alone would read as the letter 'a'.
      {"a lead byte is not pasted without its trail", 4, "abc", 3, 0, "\x81\x61", ShiftIns, "abc",
       3, 0},
      {"the selection's bytes make room", 4, "abcd", 1, 2, biao + "x", CtrlV, "a" + biao + "d", 3,
       1},
      {"the first line of several", 0, "", 0, 0, "one\r\ntwo", CtrlV, "one", 3, 1},
      {"a line feed ends the line too", 0, "x", 1, 0, "first\nsecond", ShiftIns, "xfirst", 6, 1},
      {"the char case applies", 0, "", 0, 0, "aB" + biao, CtrlV, "AB" + biao, 4, 1,
       TEditCharCase::ecUpperCase},
      {"an empty clipboard", 0, "abc", 1, 0, "", CtrlV, "abc", 1, 0},
  };
  auto* edit = Focused<TEdit>();
  CountChanges(edit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same edit is reused for every case, so each case sets every property again, before its
    // text.
    edit->SetCharCase(c.charCase);
    edit->SetMaxLength(c.maxLength);
    edit->SetText(c.text);
    edit->SetSelStart(c.selStart);
    edit->SetSelLength(c.selLength);
    Clipboard()->SetAsText(c.clipboard);
    // The counter is reset after the setup calls, so only changes made by the key are counted.
    changes = 0;
    c.key(&form);
    EXPECT_EQ(edit->GetText(), c.expect);
    EXPECT_EQ(edit->SelStart(), c.expectCaret);
    // After every paste the selection must collapse to the caret, even when nothing was inserted.
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(changes, c.expectChanges);
    // Modified is expected only when the paste changed the text.
    EXPECT_EQ(edit->Modified(), c.expectChanges > 0);
  }
}

TEST_F(ClipboardForm, CopyAndCutKeysFollowReadOnlyAndPassword) {
  struct Case {
    const char* name;
    bool readOnly;
    char passwordChar;
    std::uint16_t key;
    TShiftState shift;
    const char* expectClipboard;
    const char* expectText;
    int expectChanges;
  };
  // Each case starts from "hello world" with "hello" selected and "old" on the clipboard. "old"
  // still there means nothing was copied, and "hello world" unchanged means nothing was cut. A
  // paste into the password edit turns "hello" into "old" with one change.
  const std::vector<Case> cases = {
      {"Ctrl+C copies", false, 0, 'C', ssCtrl, "hello", "hello world", 0},
      {"Ctrl+Ins copies", false, 0, VK_INSERT, ssCtrl, "hello", "hello world", 0},
      {"Ctrl+X cuts", false, 0, 'X', ssCtrl, "hello", " world", 1},
      {"Shift+Del cuts", false, 0, VK_DELETE, ssShift, "hello", " world", 1},
      {"read-only copies", true, 0, 'C', ssCtrl, "hello", "hello world", 0},
      {"read-only does not cut", true, 0, 'X', ssCtrl, "old", "hello world", 0},
      {"read-only does not cut with Shift+Del", true, 0, VK_DELETE, ssShift, "old", "hello world",
       0},
      {"read-only does not paste", true, 0, 'V', ssCtrl, "old", "hello world", 0},
      {"a password is not copied", false, '*', 'C', ssCtrl, "old", "hello world", 0},
      {"a password is not cut", false, '*', 'X', ssCtrl, "old", "hello world", 0},
      {"a password edit takes a paste", false, '*', 'V', ssCtrl, "old", "old world", 1},
  };
  auto* edit = Focused<TEdit>();
  CountChanges(edit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetReadOnly(c.readOnly);
    edit->SetPasswordChar(c.passwordChar);
    edit->SetText("hello world");
    edit->SetSelStart(0);
    edit->SetSelLength(5);
    Clipboard()->SetAsText("old");
    changes = 0;
    SendKey(c.key, c.shift, &form);
    EXPECT_EQ(Clipboard()->AsText(), c.expectClipboard);
    EXPECT_EQ(edit->GetText(), c.expectText);
    EXPECT_EQ(changes, c.expectChanges);
  }
}

TEST_F(ClipboardForm, CtrlLettersArriveAsCharactersThatAKeyPressHandlerCanSwallow) {
  auto* edit = Focused<TEdit>();
  edit->SetText("abc");
  edit->SetSelStart(1);
  std::vector<int> pressed;
  // OnKeyPress gets Ctrl letters as their control codes: 1 for Ctrl+A, 22 for Ctrl+V and 3 for
  // Ctrl+C, each the letter's ASCII code less 0x40.
  edit->OnKeyPress = TKeyPressEvent::Lambda([&](TObject*, char& key) {
    pressed.push_back(key);
    if (key == 22) key = 0;  // no pasting here
  });
  SendKey('A', ssCtrl, &form);
  // Ctrl+A selects all three characters, so the later Ctrl+C copies "abc".
  EXPECT_EQ(edit->SelLength(), 3) << "Ctrl+A selects all";
  Clipboard()->SetAsText("xyz");
  SendKey('V', ssCtrl, &form);
  EXPECT_EQ(edit->GetText(), "abc") << "the swallowed Ctrl+V pastes nothing";
  SendKey('C', ssCtrl, &form);
  EXPECT_EQ(Clipboard()->AsText(), "abc");
  EXPECT_EQ(pressed, (std::vector<int>{1, 22, 3}));
  EXPECT_EQ(edit->GetText(), "abc") << "no control character is typed";
}

TEST_F(ClipboardForm, CodeCallsWorkLikeTheKeys) {
  auto* edit = Focused<TEdit>();
  edit->SetText("copy me");
  CountChanges(edit);
  edit->SetSelStart(5);
  edit->SetSelLength(2);
  // Cutting "me" at 5 leaves "copy " and puts "me" on the clipboard, and the two pastes append it
  // twice.
  edit->CutToClipboard();
  EXPECT_EQ(edit->GetText(), "copy ");
  edit->PasteFromClipboard();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->GetText(), "copy meme");
  edit->SelectAll();
  edit->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "copy meme");
  // There are three changes: the cut and the two pastes. The copy changes no text.
  EXPECT_EQ(changes, 3);
}

TEST_F(ClipboardForm, MemoKeepsThePastedLinesWithCrLf) {
  auto* memo = Focused<TMemo>();
  CountChanges(memo);
  // The clipboard mixes LF, CRLF and a lone CR, and the memo must store all three line breaks as
  // CRLF.
  Clipboard()->SetAsText("one\ntwo\r\nthree\rfour");
  CtrlV(&form);
  EXPECT_EQ(memo->GetText(), "one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(memo->Lines()->Count(), 4);
  EXPECT_EQ(changes, 1);
  // A line break goes whole within the limit.
  memo->SetText("ab");
  memo->SetSelStart(2);
  // Under a limit of 3, only one byte is free after "ab". The two-byte CRLF does not fit, and
  // nothing is pasted, not even the "c" after it.
  memo->SetMaxLength(3);
  Clipboard()->SetAsText("\r\nc");
  CtrlV(&form);
  EXPECT_EQ(memo->GetText(), "ab");
}

TEST_F(ClipboardForm, MaskedEditPastesIntoItsInputPositions) {
  auto* edit = Focused<TMaskEdit>();
  // The test expects the slashes to stay in EditText and the blank positions to show as '_'.
  edit->SetEditMask("9999/99/99;1;_");
  CountChanges(edit);
  edit->SetSelStart(0);
  // Digits fill the digit positions in order and skip the slashes. The 'x' is refused, and nothing
  // after the CRLF is pasted.
  Clipboard()->SetAsText("2024x0105\r\n99");
  CtrlV(&form);
  EXPECT_EQ(edit->EditText(), "2024/01/05") << "misfits refused, the second line ignored";
  EXPECT_EQ(changes, 1);
  // Cutting blanks the positions instead of removing them.
  edit->SetSelStart(5);
  edit->SetSelLength(2);
  // Ctrl+X over "01" copies those two digits and blanks their positions to '_', keeping the text's
  // length.
  SendKey('X', ssCtrl, &form);
  EXPECT_EQ(edit->EditText(), "2024/__/05");
  EXPECT_EQ(Clipboard()->AsText(), "01");
}

TEST_F(ClipboardForm, ComboBoxEditPartUsesTheClipboard) {
  auto* combo = Focused<TComboBox>();
  for (const char* s : {"Beijing", "Shanghai"}) combo->Items()->Add(s);
  CountChanges(combo);
  // Only the first line, "Shanghai", is pasted, and it equals item 1, so ItemIndex follows it.
  Clipboard()->SetAsText("Shanghai\r\nBeijing");
  CtrlV(&form);
  EXPECT_EQ(combo->GetText(), "Shanghai");
  EXPECT_EQ(combo->ItemIndex(), 1) << "the pasted text matches an item";
  EXPECT_EQ(changes, 1);
  combo->SetSelStart(0);
  // Cutting the first five characters leaves "hai", which matches no item, so ItemIndex drops to
  // -1.
  combo->SetSelLength(5);
  SendKey('X', ssCtrl, &form);
  EXPECT_EQ(combo->GetText(), "hai");
  EXPECT_EQ(Clipboard()->AsText(), "Shang");
  EXPECT_EQ(combo->ItemIndex(), -1);
  // A list style has no text of its own to change.
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->SetItemIndex(0);
  changes = 0;
  // With csDropDownList, the paste must change neither the text nor the item and must fire no
  // OnChange.
  CtrlV(&form);
  EXPECT_EQ(combo->GetText(), "Beijing");
  EXPECT_EQ(changes, 0);
}

TEST_F(ClipboardForm, ABackendHoldsTheTextWhileItIsSet) {
  AnsiString system;
  // The getter and setter replace the in-process store, so copies write to system and pastes read
  // from it. Both capture locals by reference and are removed before the test returns.
  SetClipboardBackend([&] { return system; }, [&](const AnsiString& text) { system = text; });
  auto* edit = Focused<TEdit>();
  edit->SetText("shared");
  edit->SelectAll();
  SendKey('C', ssCtrl, &form);
  EXPECT_EQ(system, "shared");
  system = "from outside";
  // End moves the caret past "shared" and drops the select-all, so the paste appends.
  SendKey(VK_END, 0, &form);
  CtrlV(&form);
  EXPECT_EQ(edit->GetText(), "sharedfrom outside");
  // Null callbacks bring back the in-process store, which the fixture cleared and nothing wrote
  // while the backend was set, so it reads empty.
  SetClipboardBackend(nullptr, nullptr);
  EXPECT_EQ(Clipboard()->AsText(), "") << "the in-process clipboard again";
}

}  // namespace
