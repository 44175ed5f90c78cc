/*
 * Tests TDBLabel, a label that attaches to a focus control: its defaults, its placement beside the
 * control by Pos and Gap, and when it re-places itself. It also covers taking its caption from the
 * bound field's display label, refusing a second DBLabel on one control with a message box, and
 * forgetting a destroyed control. The fixture builds a form with a plain TEdit and a TDBEdit that
 * reach a one-field client data set through a TDataSource. Properties are set either by direct
 * setters or by name through the published-property helpers.
 */
#include "controls/DBLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "platform/db/DBClient.h"
#include "platform/db/DBCtrls.h"
#include "platform/rtl/CodePages.h"

using namespace vcl;
using controltest::AnswerOk;
using kv::TDBLabel;
using kv::TLabelPos;

namespace {

// Each test gets a fresh form. The form owns the data set, source, edits and labels, so destroying
// it frees them.
class DBLabelForm : public ::testing::Test {
 public:
  DBLabelForm() {
    form.SetBounds(0, 0, 500, 300);
    cds = new TClientDataSet(&form);
    cds->FieldDefs()->Add("EMPNO", TFieldType::ftString, 8);
    // FieldByName needs the field objects that CreateDataSet makes from FieldDefs, so the display
    // label is set only afterwards.
    cds->CreateDataSet();
    // The display label differs from the field name, so a caption taken from the field can be told
    // apart from the name.
    cds->FieldByName("EMPNO")->SetDisplayLabel("Employee");
    source = new TDataSource(&form);
    source->SetDataSet(cds);
    edit = new TEdit(&form);
    edit->SetName("edPlain");
    edit->SetParent(&form);
    // This 120 x 21 edit at 100,40 is the base of the placement numbers: right edge 220, bottom
    // 61.
    edit->SetBounds(100, 40, 120, 21);
    dbEdit = new TDBEdit(&form);
    dbEdit->SetName("edEmp");
    dbEdit->SetParent(&form);
    dbEdit->SetBounds(100, 80, 120, 21);
    dbEdit->SetDataSource(source);
    dbEdit->SetDataField("EMPNO");
  }

  // The label keeps its default caption, AutoSize and AutoCaption.
  TDBLabel* MakeLabel(const char* name) {
    auto* label = new TDBLabel(&form);
    label->SetName(name);
    label->SetParent(&form);
    return label;
  }

  // A label of a fixed size.
  TDBLabel* FixedLabel(const char* name, int width, int height) {
    TDBLabel* label = MakeLabel(name);
    // AutoSize off keeps the width given below, and AutoCaption off stops binding from replacing
    // the caption.
    label->SetAutoSize(false);
    label->SetAutoCaption(false);
    // Only the size changes; the label stays where it was created.
    label->SetBounds(label->Left(), label->Top(), width, height);
    return label;
  }

  TForm form{nullptr};
  TClientDataSet* cds;
  TDataSource* source;
  TEdit* edit;
  TDBEdit* dbEdit;
};

TEST_F(DBLabelForm, Defaults) {
  TDBLabel* label = MakeLabel("lblEmp");
  EXPECT_EQ(label->Caption(), DesignText(u8"挂靠标签"));
  EXPECT_TRUE(label->AutoAlign());
  EXPECT_TRUE(label->AutoCaption());
  EXPECT_EQ(label->Pos(), TLabelPos::psLeft);
  EXPECT_EQ(label->Gap(), 4);
  EXPECT_EQ(label->FocusControl(), nullptr);
  // The default caption is auto-sized, so the label has a width before it is bound.
  EXPECT_GT(label->Width(), 0) << "sized to its caption";
}

TEST_F(DBLabelForm, KeepsBesideItsControlAndNeverPastTheTopOrLeft) {
  struct Case {
    const char* name;
    const char* pos;
    int gap;
    TRect control;
    int width, height;  // the label's size
    int left, top;
  };
  // For psLeft, left = control.Left - gap - width = 100 - 4 - 30 = 66, and top centres the label:
  // 40 + (21 - 13) / 2 = 44. Any negative result becomes 0, for example 20 - 4 - 30 = -14 and 10 -
  // 4 - 13 = -7.
  const std::vector<Case> cases = {
      {"left, centred", "psLeft", 4, {100, 40, 220, 61}, 30, 13, 66, 44},
      {"left, same height: top-aligned", "psLeft", 4, {100, 40, 220, 61}, 30, 21, 66, 40},
      {"left, clamped at 0", "psLeft", 4, {20, 40, 140, 61}, 30, 13, 0, 44},
      {"right", "psRight", 4, {100, 40, 220, 61}, 30, 13, 224, 44},
      {"right, gap 0", "psRight", 0, {100, 40, 220, 61}, 30, 13, 220, 44},
      {"top", "psTop", 4, {100, 40, 220, 61}, 30, 13, 100, 23},
      {"top, clamped at 0", "psTop", 4, {100, 10, 220, 31}, 30, 13, 100, 0},
      {"bottom", "psBottom", 4, {100, 40, 220, 61}, 30, 13, 100, 65},
      {"left, centring above 0 is raised to 0", "psLeft", 4, {100, 0, 220, 10}, 30, 30, 66, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same TEdit is reused, so each case sets its bounds first.
    edit->SetBounds(c.control.Left, c.control.Top, c.control.Width(), c.control.Height());
    // The label is freed at the end of the iteration, which lets the next case's label bind the
    // same edit.
    TDBLabel* label = FixedLabel("", c.width, c.height);
    SetPropAsString(label, "Pos", c.pos);
    SetPropAsString(label, "Gap", std::to_string(c.gap));
    // FocusControl is set last, so the placement is computed once Pos and Gap already hold the
    // case's values.
    SetObjectProp(label, "FocusControl", edit);
    EXPECT_EQ(label->Left(), c.left);
    EXPECT_EQ(label->Top(), c.top);
    // The width is unchanged, which shows the label is moved and not resized.
    EXPECT_EQ(label->Width(), c.width);
    label->Free();
  }
}

TEST_F(DBLabelForm, PlacedWhenBoundAndWhenItsPropertiesChangeOnly) {
  TDBLabel* label = FixedLabel("lblPlain", 30, 13);
  label->SetBounds(5, 5, 30, 13);
  label->SetAutoAlign(false);
  label->SetFocusControl(edit);
  EXPECT_EQ(label->Left(), 5) << "AutoAlign off: the designed place";
  label->SetAutoAlign(true);
  // Turning AutoAlign on places the label at once: 100 - 4 - 30 = 66.
  EXPECT_EQ(label->Left(), 66);
  edit->SetBounds(200, 100, 120, 21);
  EXPECT_EQ(label->Left(), 66) << "run time: later moves of the control are not followed";
  label->SetGap(10);
  // The new gap re-places the label against the edit's current bounds: 200 - 10 - 30 = 160, and
  // top 100 + (21 - 13) / 2 = 104.
  EXPECT_EQ(label->Left(), 160);
  EXPECT_EQ(label->Top(), 104);
  label->SetPos(TLabelPos::psBottom);
  // Below the control: 100 + 21 + 10 = 131.
  EXPECT_EQ(label->Top(), 131);
}

TEST_F(DBLabelForm, ANewCaptionKeepsALeftLabelBesideItsControl) {
  TDBLabel* label = MakeLabel("lblPlain");
  label->SetFocusControl(edit);
  for (const char* caption : {"No", "Number"}) {
    SCOPED_TRACE(caption);
    label->SetCaption(caption);
    // The label auto-sizes, so its width changes with the caption while its right edge stays at
    // 96.
    EXPECT_EQ(label->Left() + label->Width(), 100 - 4);
  }
}

TEST_F(DBLabelForm, TheCaptionComesFromTheFieldsDisplayLabel) {
  struct Case {
    const char* name;
    TWinControl* (*control)(DBLabelForm&);
    bool autoCaption;
    const char* expect;
  };
  // Each builder breaks one link of the chain data edit, source, data set, field, or turns
  // AutoCaption off. Only the intact chain yields the display label.
  const std::vector<Case> cases = {
      {"data edit", [](DBLabelForm& f) -> TWinControl* { return f.dbEdit; }, true, "Employee"},
      {"AutoCaption off", [](DBLabelForm& f) -> TWinControl* { return f.dbEdit; }, false, "Old"},
      {"control without a data source property",
       [](DBLabelForm& f) -> TWinControl* { return f.edit; }, true, "Old"},
      {"data edit without a data source",
       [](DBLabelForm& f) -> TWinControl* {
         f.dbEdit->SetDataSource(nullptr);
         return f.dbEdit;
       },
       true, "Old"},
      {"data source without a data set",
       [](DBLabelForm& f) -> TWinControl* {
         f.source->SetDataSet(nullptr);
         return f.dbEdit;
       },
       true, "Old"},
      {"unknown field",
       [](DBLabelForm& f) -> TWinControl* {
         f.dbEdit->SetDataField("NOPE");
         return f.dbEdit;
       },
       true, "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The builders change the shared fixture, so the full chain is rebuilt before each case.
    source->SetDataSet(cds);
    dbEdit->SetDataSource(source);
    dbEdit->SetDataField("EMPNO");
    TDBLabel* label = MakeLabel("");
    // The label starts with AutoCaption off and caption "Old", so binding alone leaves the
    // caption. Turning AutoCaption on afterwards is what tries the field lookup.
    label->SetAutoCaption(false);
    label->SetCaption("Old");
    TWinControl* control = c.control(*this);
    label->SetFocusControl(control);
    SetPropAsString(label, "AutoCaption", c.autoCaption ? "True" : "False");
    EXPECT_EQ(label->Caption(), c.expect);
    // Whatever caption results, the label is re-placed so its right edge is the gap of 4 left of
    // the control.
    EXPECT_EQ(label->Left() + label->Width(), control->Left() - 4) << "aligned after re-caption";
    label->Free();
  }
}

TEST_F(DBLabelForm, ASecondLabelOnTheSameControlIsRefused) {
  TScriptedUser user;
  std::vector<std::string> buttons;
  TDBLabel* first = MakeLabel("lblFirst");
  TDBLabel* second = MakeLabel("lblSecond");
  first->SetFocusControl(edit);
  second->SetFocusControl(dbEdit);
  // The test kit's AnswerOk readies the scripted user to answer the next box, and buttons receives
  // the buttons that box offered.
  AnswerOk(user, buttons);
  // second already holds dbEdit; edit is held by first, so this binding is refused.
  second->SetFocusControl(edit);
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, DesignText(u8"不能同时有两个 DBLabel 指到同一个 Control."));
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(second->FocusControl(), dbEdit) << "the old binding stays";

  first->SetFocusControl(edit);
  EXPECT_EQ(user.Shown().size(), 1u) << "attaching a label again to its own control is silent";
  TLabel plain(nullptr);
  // Only TDBLabel bindings are checked: a plain TLabel on dbEdit, which second holds, brings no
  // box.
  plain.SetFocusControl(dbEdit);  // a plain label does not count
  // Releasing first frees edit for second.
  first->SetFocusControl(nullptr);
  second->SetFocusControl(edit);
  EXPECT_EQ(second->FocusControl(), edit);
  EXPECT_EQ(user.Shown().size(), 1u);
}

TEST_F(DBLabelForm, ADestroyedControlIsForgotten) {
  TDBLabel* label = MakeLabel("lblPlain");
  label->SetFocusControl(edit);
  edit->Free();
  // Freeing the edit clears the label's FocusControl. The later Gap and caption changes then run
  // with no control to place against.
  EXPECT_EQ(label->FocusControl(), nullptr);
  label->SetGap(8);
  label->SetCaption("Still here");
  EXPECT_EQ(label->Caption(), "Still here");
}

}  // namespace
