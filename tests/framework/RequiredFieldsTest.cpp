// Required fields of the condition form: their colours, the check that stops OK and the other
// command buttons, the empty test that sees through mask literals, and the code check
// against the host's validator.
#include <gtest/gtest.h>

#include "FieldsFixture.h"
#include "lib/LibStrs.h"
#include "platform/vcl/Input.h"

using namespace frameworktest;
using namespace vcl;
using kv::TSelectPanel;

namespace {

// FieldsForm supplies the form, the scripted user and Start used below.
class RequiredFields : public ::testing::Test, protected FieldsForm {};

constexpr TColor kYellow = kv::TfrmBaseGene::kRequiredColor;

}  // namespace

// The declaration list is comma-separated with spaces ignored, and a name the form does not have
// (edMissing) is skipped. A ";2" part colours only the panel's final edit, and ";3" colours its
// list box.
TEST_F(RequiredFields, DeclaredFieldsAreColouredAndADeclarationAgainRestoresTheColours) {
  // ed03 gets a colour before Start so the last check can tell that clearing the declaration
  // restores the created colour.
  form->ed03->SetColor(clAqua);
  form->requiredList = " ed01 , sp02;N;2, edMissing ";
  ASSERT_TRUE(Start());
  TSelectPanel* sp02 = form->sp02;
  const TColor window = form->meDate->Color();
  EXPECT_EQ(kYellow, 0xAFFFFF);
  EXPECT_EQ(form->ed01->Color(), kYellow);
  EXPECT_EQ(sp02->edFinal()->Color(), kYellow) << "part 2: the final edit only";
  EXPECT_EQ(sp02->edBegin()->Color(), window);
  EXPECT_EQ(sp02->ListBox()->Color(), window);
  // Declaring required fields routes btnOk's OnClick through OnRequiredExit.
  EXPECT_TRUE(form->btnOk->OnClick == form->OnRequiredExit());

  // A new declaration first restores the colours of the previous one, then colours its own fields.
  form->SetRequiredControls("ed03,sp02;;3");
  EXPECT_EQ(form->ed01->Color(), window) << "restored";
  EXPECT_EQ(sp02->edFinal()->Color(), window);
  EXPECT_EQ(sp02->ListBox()->Color(), kYellow);
  EXPECT_EQ(form->ed03->Color(), kYellow);

  // An empty declaration restores every colour and gives btnOk its own handler back, so a click
  // reaches okClicks.
  form->SetRequiredControls("");
  EXPECT_EQ(form->ed03->Color(), clAqua) << "the colour the form was created with";
  EXPECT_EQ(sp02->ListBox()->Color(), window);
  form->btnOk->Click();
  EXPECT_EQ(form->okClicks, 1) << "the button has its own handler back";
  EXPECT_FALSE(form->btnOk->OnClick == form->OnRequiredExit());
}

// An empty required ed01 stops OK: the OK handler does not run, ValidationFailed is set, and
// E;000037 is recorded and shown. The form then switches back to tsOption1 to focus ed01.
TEST_F(RequiredFields, AnEmptyFieldStopsOkShowsItsPageAndTakesTheFocus) {
  form->requiredList = "ed01,sp02;N;2";
  ASSERT_TRUE(Start());
  form->pgOption->SetActivePage(form->tsOption2);
  user.ClickButton("OK");
  form->btnOk->Click();
  EXPECT_EQ(form->okClicks, 0);
  EXPECT_TRUE(form->ValidationFailed);
  EXPECT_EQ(form->MessageIds, "E;000037; ");
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, Gb(u8"必须输入的条件尚未输入。"));
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
  EXPECT_EQ(form->ActiveControl(), form->ed01);

  // sp02 is only coloured: it stays empty and does not block.
  form->ed01->SetText("A");
  form->btnOk->Click();
  EXPECT_EQ(form->okClicks, 1);
  EXPECT_FALSE(form->ValidationFailed);
  EXPECT_EQ(user.Shown().size(), 1u);
}

// A range panel needs both ends, and a discrete panel needs at least one list row. When a panel is
// empty, the focus goes to edBegin or to the list box, by style.
TEST_F(RequiredFields, APanelIsEmptyWithoutBothEndsOrWithoutRows) {
  form->requiredList = "sp02";
  ASSERT_TRUE(Start());
  TSelectPanel* sp02 = form->sp02;
  struct Case {
    const char* what;
    kv::TSelectStyle style;
    const char *begin, *final;
    bool row;
    bool empty;
  };
  const Case cases[] = {
      {"range without final", kv::sp_Range, "001", "", false, true},
      {"range without begin", kv::sp_Range, "", "009", false, true},
      {"whole range", kv::sp_Range, "001", "009", false, false},
      {"list without rows", kv::sp_Discrete, "001", "009", false, true},
      {"list with a row", kv::sp_Discrete, "", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sp02->SetStyle(c.style);
    sp02->edBegin()->SetText(c.begin);
    sp02->edFinal()->SetText(c.final);
    sp02->ListBox()->ClearItems();
    if (c.row) sp02->ListBox()->AddItem({"D001", "x"});
    // An answer is scripted only for the cases that report; UnansweredCount at the end checks that
    // each one was used.
    if (c.empty) user.ClickButton("OK");
    EXPECT_EQ(form->CheckRequired(), c.empty);
    if (c.empty) {
      EXPECT_EQ(form->ActiveControl(), c.style == kv::sp_Range
                                           ? static_cast<TWinControl*>(sp02->edBegin())
                                           : static_cast<TWinControl*>(sp02->ListBox()));
    }
  }
  EXPECT_EQ(user.UnansweredCount(), 0);
}

// Masks take the form mask;keep-literals;blank character. In the table, text made only of the
// mask's literals and blanks counts as empty with either literal setting, and without a mask,
// whitespace-only text is empty.
TEST_F(RequiredFields, OnlyLiteralsOfAMaskThatKeepsThemCountAsEmpty) {
  ASSERT_TRUE(Start());
  TMaskEdit* edit = form->meDate;
  struct Case {
    const char *mask, *text;
    bool empty;
  };
  const Case cases[] = {
      {"9999/99/99;1; ", "", true},
      {"9999/99/99;1; ", "2003/05/01", false},
      {"9999/99/99;1;_", "", true},
      {"9999-99-99;0; ", "", true},
      {"9999-99-99;0; ", "20030501", false},
      {"", "  ", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + "|" + c.text);
    edit->SetEditMask(c.mask);
    edit->SetText(c.text);
    EXPECT_EQ(kv::TfrmBaseGene::IsTextEmpty(edit), c.empty);
  }
  // A label has no Text, so it never counts as empty.
  EXPECT_FALSE(kv::TfrmBaseGene::IsTextEmpty(form->lblToday)) << "no Text property";

  // A required date edit that shows only its separators stops OK.
  edit->SetEditMask("9999/99/99;1; ");
  // With literals kept, an empty date edit shows its separators, and as a required field it still
  // stops OK.
  edit->SetText("");
  form->SetRequiredControls("meDate");
  user.ClickButton("OK");
  form->btnOk->Click();
  EXPECT_EQ(form->okClicks, 0);
}

// A btnQuery button added before Start is routed through the required check as btnOk is. Its own
// handler runs only once ed01 is filled, and OK's handler never runs.
TEST_F(RequiredFields, QueryAndDesignButtonsAreCheckedAndEmptyFieldsReportedPerCheck) {
  auto* query = new TButton(form.get());
  query->SetName("btnQuery");
  query->SetParent(form->Panel1);
  int queries = 0;
  query->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++queries; });
  form->requiredList = "ed01";
  ASSERT_TRUE(Start());
  EXPECT_TRUE(query->OnClick == form->OnRequiredExit());
  user.ClickButton("OK");
  query->Click();
  EXPECT_EQ(queries, 0);
  EXPECT_EQ(user.Shown().size(), 1u);
  form->ed01->SetText("A");
  query->Click();
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(form->okClicks, 0);
}

// Column 0 of the row found for code 01 is the company name, and a column past the row's end
// returns the whole row.
TEST_F(RequiredFields, CheckCodeAsksTheValidatorAndReportsAMissingCodeByKind) {
  ASSERT_TRUE(Start());
  Variant value;
  EXPECT_TRUE(form->CheckCode("TAXMA", "01", "01", "E", 0, value));
  EXPECT_EQ(VarToStr(value), Gb(u8"示范公司")) << "column 0 of the company's row";
  EXPECT_TRUE(form->MessageIds.empty());
  EXPECT_TRUE(form->CheckCode("TAXMA", "01", "02", "E", 99, value));
  EXPECT_TRUE(value.IsArray()) << "a column outside the row gives the row";

  const AnsiString missing = Gb(u8"(资料不存在或已停用)");
  struct Case {
    const char* kind;
    AnsiString id;
    bool shown;
  };
  const Case cases[] = {
      {"E", "E;000001;" + missing + "; ", true},
      {"W", "W;000004;" + missing + "; ", true},
      {"X", "", false},  // reports nothing, and the empty report clears the record
  };
  // A missing code fails and empties value for every kind. Kinds E and W record E;000001 and
  // W;000004, with the not-found text appended, and show a dialog; kind X shows nothing and clears
  // the record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const size_t shown = user.Shown().size();
    form->MessageIds = "before; ";
    if (c.shown) user.ClickButton("OK");
    value = "stale";
    EXPECT_FALSE(form->CheckCode("TAXMA", "01", "99", c.kind, 0, value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(form->MessageIds, c.shown ? "before; " + c.id : AnsiString());
    EXPECT_EQ(user.Shown().size(), shown + (c.shown ? 1 : 0));
  }

  // No code, or a move towards Cancel: nothing is checked.
  EXPECT_TRUE(form->CheckCode("TAXMA", "01", "", "E", 0, value));
  EXPECT_TRUE(form->CheckCode("TAXMA", "01", Null, "E", 0, value));
  form->btnCancel->SetFocus();
  EXPECT_TRUE(form->CheckCode("TAXMA", "01", "99", "E", 0, value));
  EXPECT_EQ(user.UnansweredCount(), 0);
}
