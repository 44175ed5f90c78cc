// Date fields of the condition form: the company's date layouts as masks and their
// normalisation to "YYYYMMDD", the declaration of date fields by name, the check on leaving a
// field and the design-time handlers that run behind it.
#include <gtest/gtest.h>

#include "FieldsFixture.h"
#include "framework/BaseGeneU.h"
#include "lib/LibStrs.h"
#include "platform/vcl/Input.h"

using namespace frameworktest;
using namespace vcl;
using kv::TSelectPanel;

// Each date type fixes the order of year, month and day and the width of the year. In the mask's
// ";1; " tail, 1 keeps the separators in the text and the blank marks unfilled positions, so the
// empty text is the separators padded with spaces. Types 4 and 5 read a short year and add 1911 to
// it: 92 gives 2003 and 100 gives 2011.
TEST(DateLayout, MaskEmptyTextAndNormalisationFollowTheDateTypeAndSeparator) {
  struct Case {
    int type;
    const char *separator, *mask, *empty, *shown, *normalised;
  };
  const Case cases[] = {
      {1, "/", "9999/99/99;1; ", "    /  /  ", "2003/05/01", "20030501"},
      {2, "-", "99-99-9999;1; ", "  -  -    ", "12-31-2003", "20031231"},
      {3, "/", "99/99/9999;1; ", "  /  /    ", "31/12/2003", "20031231"},
      {4, "/", "99/99/99;1; ", "  /  /  ", "92/05/01", "20030501"},
      {5, ".", "999.99.99;1; ", "   .  .  ", "100.03.05", "20110305"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(kv::DateMaskOf(c.type, c.separator), c.mask);
    EXPECT_EQ(kv::EmptyDateTextOf(c.type, c.separator), c.empty);
    EXPECT_EQ(kv::NormaliseDateText(c.shown, c.type, c.separator), c.normalised);
    // An untouched masked field normalises to an empty string, so it reads as no date rather than
    // as a malformed one.
    EXPECT_EQ(kv::NormaliseDateText(c.empty, c.type, c.separator), "") << "the empty masked date";
    // What a masked edit under the mask shows when nothing is typed.
    EXPECT_EQ(FormatMaskText(c.mask, ""), c.empty);
  }
}

// Under type 1 the blanks around and inside the parts are dropped and the month and day are padded
// to two digits, but ranges are not checked, so 2003/13/01 and 2003/02/31 come out as digits. Text
// with fewer than three parts, a letter or a sign comes back only trimmed: "  /05/01" loses just
// its leading blanks.
TEST(DateLayout, NormalisationMakesNoCalendarCheckAndKeepsWhatItCannotRead) {
  struct Case {
    const char *text, *normalised;
  };
  const Case cases[] = {
      {"", ""},
      {" 2003/5/1 ", "20030501"},
      {"2003 / 05 / 01", "20030501"},
      {"2003/13/01", "20031301"},
      {"2003/02/31", "20030231"},
      {"2003/5", "2003/5"},
      {"2003/x/01", "2003/x/01"},
      {"2003/-5/01", "2003/-5/01"},
      {"  /05/01", "/05/01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kv::NormaliseDateText(c.text, 1, "/"), c.normalised);
  }
  // Types 0 and 6, on either side of the tabled ones, give an empty string even for a well-formed
  // date.
  EXPECT_EQ(kv::NormaliseDateText("2003/05/01", 0, "/"), "") << "no layout";
  EXPECT_EQ(kv::NormaliseDateText("2003/05/01", 6, "/"), "");
}

namespace {

// Each test gets a fresh TfrmFields over the demo host. dateList has to be set before Start,
// because the form declares that list while it is being initialised.
class DateFields : public ::testing::Test, protected FieldsForm {
 protected:
  void SetUp() override { form->dateList = "meDate,sp02"; }

  // Puts `text` into meDate and leaves it for ed01.
  void LeaveDate(const char* text) {
    // Entering first installs the mask on meDate, and moving to ed01 afterwards runs the exit
    // check.
    form->meDate->SetFocus();
    form->meDate->SetText(text);
    form->ed01->SetFocus();
  }
};

}  // namespace

// Company 03 uses type 4 with "/". The test's list goes in front of edPrintDate, which the
// framework declares itself.
TEST_F(DateFields, EachLayersDeclarationGoesInFrontAndItsControlsAreHooked) {
  ASSERT_TRUE(Start("03"));
  EXPECT_EQ(form->DateControls, "meDate,sp02,edPrintDate");
  for (TWinControl* control :
       {static_cast<TWinControl*>(form->meDate), static_cast<TWinControl*>(form->sp02),
        static_cast<TWinControl*>(form->edPrintDate)}) {
    SCOPED_TRACE(control->Name());
    // The events now point at the framework's handlers. The design-time lambdas on meDate still
    // run behind them, as the designEnter and designExit counts show.
    EXPECT_TRUE(control->OnEnter == form->OnDateFieldEnter());
    EXPECT_TRUE(control->OnExit == form->OnDateFieldExit());
  }
  EXPECT_EQ(form->sp02->ValueType(), kv::vt_Date);
  EXPECT_EQ(form->sp02->DateType(), kv::dt_YYMMDD) << "company 03 counts years of the Republic";
  EXPECT_EQ(form->sp02->DateSign(), "/");
  EXPECT_TRUE(kv::GetMethodPropByName(form.get(), "OnRequiredExit") ==
              form->OnRequiredExit().Method());

  form->meDate->SetFocus();
  EXPECT_EQ(form->meDate->EditMask(), "99/99/99;1; ");
  // 92 + 1911 = 2003, so "92/05/01" becomes 20030501.
  form->meDate->SetText("92/05/01");
  EXPECT_EQ(form->NormaliseDate(form->meDate->GetText()), "20030501");
}

// The calendar is checked here even though normalisation does not check it. Month 13, a short
// text, the year 1700 and 29 February 2003 (not a leap year) are rejected, while an empty field
// passes.
TEST_F(DateFields, LeavingAFieldChecksTheDateBeforeTheDesignHandlerRuns) {
  ASSERT_TRUE(Start("01"));
  form->meDate->SetFocus();
  EXPECT_EQ(form->meDate->EditMask(), "9999/99/99;1; ");
  EXPECT_EQ(form->designEnter, 1);

  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"2003/05/01", true}, {"2003/13/01", false}, {"2003/5", false}, {"1700/01/01", false},
      {"", true},           {"2003/02/29", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The counters are shared across the cases, so each case is compared with a baseline taken
    // just before it.
    const int exits = form->designExit;
    const size_t shown = user.Shown().size();
    form->MessageIds.clear();
    // A rejected date opens a message box, so its OK answer has to be scripted before the field is
    // left.
    if (!c.valid) user.ClickButton("OK");
    LeaveDate(c.text);
    EXPECT_EQ(form->ValidationFailed, !c.valid);
    if (c.valid) {
      EXPECT_EQ(form->ActiveControl(), form->ed01);
      EXPECT_EQ(form->designExit, exits + 1);
      EXPECT_EQ(user.Shown().size(), shown);
    } else {
      EXPECT_EQ(form->ActiveControl(), form->meDate) << "the focus stays on the field";
      EXPECT_EQ(form->designExit, exits) << "the design handler waits for a valid date";
      // MessageIds was cleared at the start of the case, so it holds only this rejection's id.
      EXPECT_EQ(form->MessageIds, "E;000005; ");
      ASSERT_EQ(user.Shown().size(), shown + 1);
      EXPECT_NE(user.Shown().back().Message.find(Gb(u8"日期不正确")), AnsiString::npos);
    }
  }

  // A page change leaves the invalid date in place.
  user.ClickButton("OK");
  form->meDate->SetText("2003/13/01");
  form->pgOption->SelectNextPage(true);
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
  EXPECT_EQ(user.UnansweredCount(), 0);
}

// Leaving towards btnCancel skips the check. The invalid text therefore adds neither a dialog nor
// a message id, and the focus reaches the button.
TEST_F(DateFields, LeavingTowardsCancelChecksNothing) {
  ASSERT_TRUE(Start("01"));
  form->meDate->SetFocus();
  form->meDate->SetText("2003/13/01");
  form->btnCancel->SetFocus();
  EXPECT_EQ(form->ActiveControl(), form->btnCancel);
  EXPECT_TRUE(user.Shown().empty());
  EXPECT_TRUE(form->MessageIds.empty());
}

// Company 02 uses type 1 with "-". In range input both edits are checked when the panel is left:
// the empty begin edit passes, and the invalid final edit keeps the focus.
TEST_F(DateFields, APanelChecksBothEditsInRangeInputOnly) {
  ASSERT_TRUE(Start("02"));
  TSelectPanel* panel = form->sp02;
  panel->edBegin()->SetFocus();
  EXPECT_EQ(panel->EditMask(), "9999-99-99;1; ") << "company 02 separates with -";
  panel->edBegin()->SetText("");
  panel->edFinal()->SetText("2003-13-01");
  user.ClickButton("OK");
  form->ed01->SetFocus();
  EXPECT_TRUE(form->ValidationFailed);
  EXPECT_EQ(form->ActiveControl(), panel->edFinal());

  panel->edFinal()->SetText("2003-12-01");
  form->ed01->SetFocus();
  EXPECT_FALSE(form->ValidationFailed);
  EXPECT_EQ(form->ActiveControl(), form->ed01);

  // In list input the hidden edits are not the panel's value.
  panel->SetStyle(kv::sp_Discrete);
  panel->edFinal()->SetText("2003-13-01");
  // No OK is scripted here, so a true result with no unanswered dialog means the final edit was
  // not checked.
  EXPECT_TRUE(form->ValidateDateField(panel, false));
  EXPECT_EQ(user.UnansweredCount(), 0);
}

// The second declaration puts ed03 in front of the existing list. meDate keeps the framework's
// exit handler, and its design handler is not wrapped a second time.
TEST_F(DateFields, ADeclarationAgainChainsTheDesignHandlerOnceAndFillsAnEmptyPlainEdit) {
  ASSERT_TRUE(Start("01"));
  form->SetDateControls("ed03");
  EXPECT_EQ(form->DateControls, "ed03,meDate,sp02,edPrintDate");
  EXPECT_TRUE(form->meDate->OnExit == form->OnDateFieldExit());
  LeaveDate("2003/05/01");
  EXPECT_EQ(form->designExit, 1) << "the design handler runs once, not once per declaration";

  form->pgOption->SetActivePage(form->tsOption2);
  form->ed03->SetFocus();
  // Entering an empty plain edit fills it with the empty type 1 text, the same text
  // EmptyDateTextOf gives.
  EXPECT_EQ(form->ed03->GetText(), "    /  /  ");
  form->ed03->SetText("2003/05/01");
  form->edPrintDate->SetFocus();
  form->ed03->SetFocus();
  EXPECT_EQ(form->ed03->GetText(), "2003/05/01") << "a typed date is kept on entering again";
}

// A check box is none of the accepted kinds. The call returns false and shows one box naming those
// kinds, which is answered by the scripted OK.
TEST_F(DateFields, AControlThatCannotHoldADateIsRefusedWithAMessageBox) {
  ASSERT_TRUE(Start("01"));
  auto* check = new TCheckBox(form.get());
  check->SetParent(form->tsOption1);
  user.ClickButton("OK");
  EXPECT_FALSE(form->ValidateDateField(check, true));
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_NE(user.Shown()[0].Message.find("TSelectPanel, TMaskedit, TEdit"), AnsiString::npos);
}
