/*
 * Tests the labelled edits TKvEdit, TKvDBEdit and TKvBtnDBEdit. Each owns a TLabel named
 * EditLabel, which is placed by LabelPosition and LabelSpacing and focuses the edit. TKvBtnDBEdit
 * also owns F2Button, a square glyph button right of the edit. Its click either raises OnDialog or
 * focuses the edit and sends the form a lookup request. The label and button follow the edit's
 * bounds, enabled state, visibility and parent, and the edit keeps working once they are freed.
 * Freeing the form frees every part. A data edit takes its caption from the field's display label
 * only while designing.
 */
#include "controls/KvlEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "platform/db/DBClient.h"
#include "platform/vcl/Input.h"

using namespace vcl;
using controltest::FakeGlyphs;
using controltest::LookupForm;
using kv::TLabelPosition;

namespace {

class LabelledEditForm : public ::testing::Test {
 protected:
  LabelledEditForm() {
    form.SetBounds(0, 0, 500, 300);
    // The panel, at 0,150 on the form, is the new parent in the re-parenting case.
    panel = new TWinControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 150, 500, 150);
    // This edit holds the focus, so tests can see focus move to the edit under test.
    other = new TEdit(&form);
    other->SetName("edOther");
    other->SetParent(&form);
    other->SetBounds(300, 10, 100, 21);
    form.Show();
  }

  template <typename T>
  T* Make(const char* name) {
    auto* e = new T(&form);
    e->SetName(name);
    e->SetParent(&form);
    e->SetBounds(100, 50, 80, 21);
    return e;
  }

  // A label of a fixed 40 x 13.
  static void FixLabel(TLabel* label) {
    // AutoSize off keeps the label at 40 x 13 through every caption and position change, so only
    // its place varies.
    label->SetAutoSize(false);
    label->SetBounds(label->Left(), label->Top(), 40, 13);
  }

  FakeGlyphs glyphs;
  LookupForm form{nullptr};
  TWinControl* panel;
  TEdit* other;
};

TEST_F(LabelledEditForm, TheLabelIsOwnedNamedAndFocusesTheEdit) {
  auto* edit = Make<kv::TKvEdit>("edName");
  TLabel* label = edit->EditLabel();
  ASSERT_NE(label, nullptr);
  // The label is owned by the edit but parented on the edit's parent, the form, so it can sit
  // outside the edit.
  EXPECT_EQ(label->Owner(), edit);
  EXPECT_EQ(label->Name(), "EditLabel");
  EXPECT_EQ(label->Caption(), "");
  EXPECT_EQ(label->FocusControl(), edit);
  EXPECT_EQ(label->Parent(), &form);
  EXPECT_EQ(edit->LabelPosition(), TLabelPosition::lpLeft);
  EXPECT_EQ(edit->LabelSpacing(), 4);
  SetPropAsString(edit, "Caption", "&Name");
  EXPECT_EQ(label->Caption(), "&Name");
  EXPECT_EQ(edit->GetText(), "") << "the edit's own text is apart";
  // The edit's Caption is the label's caption, reachable by name through the published
  // sub-property.
  EXPECT_EQ(GetStrProp(edit, "EditLabel.Caption"), "&Name");
  other->SetFocus();
  // Alt+N matches the & in the caption. The label passes the focus on to the edit, from wherever
  // it was.
  SendKey('N', ssAlt);
  EXPECT_TRUE(edit->Focused()) << "the label's accelerator focuses the edit";
}

TEST_F(LabelledEditForm, TheLabelIsPlacedByPositionAndSpacing) {
  struct Case {
    const char* position;
    int spacing;
    int left, top;
  };
  // With a 40 x 13 label: lpLeft gives 100 - 4 - 40 = 56 and top 50 + (21 - 13) / 2 = 54. lpRight
  // gives 100 + 80 + 4 = 184. lpAbove gives 50 - 4 - 13 = 33. lpBelow gives 50 + 21 + 4 = 75.
  const std::vector<Case> cases = {
      {"lpLeft", 4, 56, 54},   {"lpRight", 4, 184, 54}, {"lpAbove", 4, 100, 33},
      {"lpBelow", 4, 100, 75}, {"lpLeft", 0, 60, 54},   {"lpAbove", 10, 100, 27},
  };
  // One edit serves all cases. Each sets position, then spacing, and the label's place depends
  // only on that final pair.
  auto* edit = Make<kv::TKvEdit>("edName");
  FixLabel(edit->EditLabel());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.position) + " " + std::to_string(c.spacing));
    SetPropAsString(edit, "LabelPosition", c.position);
    SetPropAsString(edit, "LabelSpacing", std::to_string(c.spacing));
    EXPECT_EQ(edit->EditLabel()->Left(), c.left);
    EXPECT_EQ(edit->EditLabel()->Top(), c.top);
    EXPECT_EQ(edit->EditLabel()->Width(), 40);
    EXPECT_EQ(edit->EditLabel()->Height(), 13);
  }
}

TEST_F(LabelledEditForm, ANegativeSpacingIsIgnored) {
  auto* edit = Make<kv::TKvEdit>("edName");
  FixLabel(edit->EditLabel());
  edit->SetLabelSpacing(6);
  edit->SetLabelSpacing(-2);
  EXPECT_EQ(edit->LabelSpacing(), 6);
  // The kept spacing of 6 gives 100 - 40 - 6 = 54.
  EXPECT_EQ(edit->EditLabel()->Left(), 100 - 40 - 6);
}

TEST_F(LabelledEditForm, ALeftLabelKeepsItsRightEdgeWhenTheCaptionChanges) {
  auto* edit = Make<kv::TKvEdit>("edName");
  for (const char* caption : {"Name", "A much longer caption", "X"}) {
    SCOPED_TRACE(caption);
    edit->SetCaption(caption);
    TLabel* label = edit->EditLabel();
    EXPECT_GT(label->Width(), 0) << "the label sizes itself to the text";
    // The right edge stays at 100 - 4 = 96 whatever width the caption gives the label.
    EXPECT_EQ(label->Left() + label->Width(), 100 - 4);
  }
}

TEST_F(LabelledEditForm, TheLabelAndButtonFollowTheEdit) {
  struct Case {
    const char* name;
    std::function<void(TWinControl*)> change;
    std::function<void(TControl*, TWinControl*)> check;
  };
  const std::vector<Case> cases = {
      {"bounds", [](TWinControl* e) { e->SetBounds(200, 80, 90, 25); },
       [](TControl* sub, TWinControl* e) {
         // The sub-control lies wholly left of the edit or past its right edge, and within the
         // edit's rows. This fits both a left label and the right button.
         EXPECT_TRUE(sub->Left() < e->Left() || sub->Left() > e->Left() + e->Width() - 1);
         EXPECT_GE(sub->Top(), e->Top());
         EXPECT_LE(sub->Top() + sub->Height(), e->Top() + e->Height());
       }},
      {"disabled", [](TWinControl* e) { e->SetEnabled(false); },
       [](TControl* sub, TWinControl*) { EXPECT_FALSE(sub->Enabled()); }},
      {"enabled again",
       [](TWinControl* e) {
         e->SetEnabled(false);
         e->SetEnabled(true);
       },
       [](TControl* sub, TWinControl*) { EXPECT_TRUE(sub->Enabled()); }},
      {"hidden", [](TWinControl* e) { e->Hide(); },
       [](TControl* sub, TWinControl*) { EXPECT_FALSE(sub->Visible()); }},
      {"shown again",
       [](TWinControl* e) {
         e->Hide();
         e->Show();
       },
       [](TControl* sub, TWinControl*) { EXPECT_TRUE(sub->Visible()); }},
      {"moved to a panel", [this](TWinControl* e) { e->SetParent(panel); },
       [this](TControl* sub, TWinControl*) { EXPECT_EQ(sub->Parent(), panel); }},
      {"taken off its parent", [](TWinControl* e) { e->SetParent(nullptr); },
       [](TControl* sub, TWinControl*) { EXPECT_EQ(sub->Parent(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* plain = Make<kv::TKvEdit>("");
    auto* data = Make<kv::TKvDBEdit>("");
    auto* withButton = Make<kv::TKvBtnDBEdit>("");
    // The change is applied to all three edits before any check, so each kind is checked for the
    // same change.
    for (TWinControl* e : std::vector<TWinControl*>{plain, data, withButton}) c.change(e);
    c.check(plain->EditLabel(), plain);
    c.check(data->EditLabel(), data);
    c.check(withButton->EditLabel(), withButton);
    // The lookup button obeys the same rules as the labels.
    c.check(withButton->F2Button(), withButton);
    // Each case starts from new edits, so the changes don't build up from case to case.
    plain->Free();
    data->Free();
    withButton->Free();
  }
}

TEST_F(LabelledEditForm, TheLookupButtonIsASquareRightOfTheEdit) {
  auto* edit = Make<kv::TKvBtnDBEdit>("edDept");
  kv::TGSpeedButton* button = edit->F2Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), "F2Button");
  EXPECT_EQ(button->Owner(), edit);
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(button->GlyphIndex(), 8);
  EXPECT_EQ(edit->GlyphIndex(), 8);
  EXPECT_EQ(edit->ButtonSpacing(), 2);
  // The button starts at the edit's right edge plus the spacing, 180 + 2 = 182, and is a square of
  // the edit's height, 21: {182, 50, 203, 71}. Spacing 6 moves it to 186, and height 25 makes it
  // {186, 50, 211, 75}.
  EXPECT_EQ(button->BoundsRect(), (TRect{182, 50, 203, 71}));
  SetPropAsString(edit, "ButtonSpacing", "6");
  EXPECT_EQ(button->BoundsRect(), (TRect{186, 50, 207, 71}));
  edit->SetHeight(25);
  EXPECT_EQ(button->BoundsRect(), (TRect{186, 50, 211, 75}));
  SetPropAsString(edit, "GlyphIndex", "3");
  EXPECT_EQ(button->GlyphIndex(), 3);
  // Glyph 3 in the fake library is the 48-wide strip, which shows the edit passes the index on to
  // its button.
  EXPECT_EQ(button->Glyph()->Width(), 48);
  SetPropAsString(edit, "ButtonHint", "Pick a department");
  EXPECT_EQ(button->Hint(), "Pick a department");
  EXPECT_EQ(edit->ButtonHint(), "Pick a department");
}

TEST_F(LabelledEditForm, TheButtonRaisesOnDialogOrAsksForALookup) {
  auto* edit = Make<kv::TKvBtnDBEdit>("edDept");
  other->SetFocus();
  ClickControl(edit->F2Button());
  ASSERT_EQ(form.requests.size(), 1u);
  EXPECT_EQ(form.requests[0].msg, 1034u);
  EXPECT_EQ(form.requests[0].wParam, 0u);
  // lParam carries the edit's address, not the button's, and the edit takes the focus.
  EXPECT_EQ(form.requests[0].lParam, reinterpret_cast<LPARAM>(edit));
  EXPECT_TRUE(edit->Focused());

  form.requests.clear();
  other->SetFocus();
  std::vector<TObject*> senders;
  SetMethodProp(edit, "OnDialog",
                TNotifyEvent::Lambda([&](TObject* sender) { senders.push_back(sender); }).Method());
  ClickControl(edit->F2Button());
  // The handler gets the edit as sender, and the focus stays on the other edit.
  EXPECT_EQ(senders, std::vector<TObject*>{edit});
  EXPECT_TRUE(form.requests.empty()) << "OnDialog replaces the lookup request";
  EXPECT_TRUE(other->Focused());

  // With OnDialog cleared, only the disabled state can stop the request.
  edit->OnDialog = nullptr;
  edit->SetEnabled(false);
  ClickControl(edit->F2Button());
  EXPECT_TRUE(form.requests.empty()) << "a disabled edit's button is disabled too";
}

TEST_F(LabelledEditForm, ADestroyedLabelOrButtonIsForgotten) {
  auto* edit = Make<kv::TKvBtnDBEdit>("edDept");
  edit->EditLabel()->Free();
  edit->F2Button()->Free();
  EXPECT_EQ(edit->EditLabel(), nullptr);
  EXPECT_EQ(edit->F2Button(), nullptr);
  edit->SetCaption("Department");
  // With no label left, the caption reads back empty.
  EXPECT_EQ(edit->Caption(), "");
  edit->SetBounds(10, 10, 100, 21);
  edit->SetLabelPosition(TLabelPosition::lpAbove);
  edit->SetButtonSpacing(4);
  edit->SetGlyphIndex(4);
  // GlyphIndex and ButtonHint still read back after the button is gone, so the edit keeps these
  // values itself.
  EXPECT_EQ(edit->GlyphIndex(), 4);
  edit->SetButtonHint("hint");
  EXPECT_EQ(edit->ButtonHint(), "hint");
  edit->SetEnabled(false);
  edit->Hide();
  edit->SetParent(panel);
  // Moving, hiding, disabling and re-parenting after the parts are freed must not touch them.
  EXPECT_EQ(edit->Parent(), panel) << "the edit keeps working";
  edit->Free();
}

// Hears of the destruction of the components it watches.
class Watcher : public TComponent {
 public:
  Watcher() : TComponent(nullptr) {}
  // FreeNotification makes c call this watcher's Notification with opRemove when c is destroyed.
  void Watch(TComponent* c) { c->FreeNotification(this); }
  std::vector<TComponent*> gone;

 protected:
  void Notification(TComponent* c, TOperation operation) override {
    // The base handler runs first, so TComponent's own handling of the notice is kept.
    TComponent::Notification(c, operation);
    if (operation == TOperation::opRemove) gone.push_back(c);
  }
};

TEST(LabelledEditTeardown, FreeingTheFormFreesEditsLabelsAndButtons) {
  // Children of a form are freed in z-order: an edit may go before or after its label.
  struct Case {
    const char* name;
    bool labelsOnTop;
  };
  for (const Case& c : {Case{"edits on top", false}, Case{"labels on top", true}}) {
    SCOPED_TRACE(c.name);
    Watcher watcher;
    // The owner is created on the heap and freed inside the loop, so each case runs a full
    // teardown.
    auto* owner = new LookupForm(nullptr);
    auto* first = new kv::TKvBtnDBEdit(owner);
    first->SetParent(owner);
    auto* second = new kv::TKvEdit(owner);
    second->SetParent(owner);
    std::vector<TControl*> parts{first->EditLabel(), first->F2Button(), second->EditLabel()};
    for (TControl* part : parts) {
      watcher.Watch(part);
      // BringToFront moves the label or button above the edits in z-order, which changes the order
      // in which the form frees its children.
      if (c.labelsOnTop) part->BringToFront();
    }
    owner->Free();
    // Three distinct parts and three notices, each found below, mean each part was freed exactly
    // once.
    EXPECT_EQ(watcher.gone.size(), parts.size());
    for (TControl* part : parts)
      EXPECT_NE(std::find(watcher.gone.begin(), watcher.gone.end(), part), watcher.gone.end());
  }
}

// A data set with a field whose display label differs from its name.
class LabelledDataEdit : public LabelledEditForm {
 protected:
  LabelledDataEdit() {
    cds = new TClientDataSet(&form);
    cds->FieldDefs()->Add("DEPT", TFieldType::ftString, 8);
    cds->CreateDataSet();
    // The display label differs from the field name, so a caption taken from the field is seen.
    cds->FieldByName("DEPT")->SetDisplayLabel("Department");
    source = new TDataSource(&form);
    source->SetDataSet(cds);
  }
  TClientDataSet* cds;
  TDataSource* source;
};

TEST_F(LabelledDataEdit, DesigningADataFieldCaptionsTheLabel) {
  struct Case {
    const char* name;
    bool designing;
    bool withSource;
    const char* field;
    const char* caption;
  };
  // Only designing with a data source and an existing field yields "Department". Every other case
  // keeps "Old".
  const std::vector<Case> cases = {
      {"designing, field exists", true, true, "DEPT", "Department"},
      {"run time", false, true, "DEPT", "Old"},
      {"designing, no such field", true, true, "NOPE", "Old"},
      {"designing, no data source", true, false, "DEPT", "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* data = Make<kv::TKvDBEdit>("");
    auto* withButton = Make<kv::TKvBtnDBEdit>("");
    // The same steps run on both the data edit and the button variant.
    for (kv::TKvDBEdit* e : {data, static_cast<kv::TKvDBEdit*>(withButton)}) {
      e->SetCaption("Old");
      // The design-time state is set before the data field, because setting the field is what
      // tries the caption.
      if (c.designing) e->SetComponentState(csDesigning);
      if (c.withSource) e->SetDataSource(source);
      SetStrProp(e, "DataField", c.field);
      // DataField keeps the name set even when no such field exists.
      EXPECT_EQ(e->DataField(), c.field);
      EXPECT_EQ(e->Caption(), c.caption);
    }
    // Freeing both edits keeps one case's edits from affecting the next.
    data->Free();
    withButton->Free();
  }
}

}  // namespace
