// The generic condition form with compound controls on its pages and as the base of a derived
// form class: page-end navigation inside selection panels and radio groups, page changes that
// validate the panel, the focus a page gives, the control the form remembers as focused, and
// the creation steps that must reach every control of the whole form.
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "controls/KvRadioGroup.h"
#include "controls/KvlEdit.h"
#include "controls/SelectPnl.h"
#include "platform/vcl/Input.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;
using namespace vcl;
using kv::TSelectPanel;

namespace {

// Fixture: a condition form whose first option page holds four tab stops in order 0 to 3: an edit,
// a selection panel, a radio group with items A and B, and a second edit.
class CompoundForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    // ASSERT_TRUE ends SetUp here if the form does not initialise, so no control is placed on a
    // half-built form.
    ASSERT_TRUE(form->InitWithParams(HostParams(4)));
    ed01 = Place(new TEdit(form.get()), "ed01", 0);
    sp02 = Place(new TSelectPanel(form.get()), "sp02", 1);
    // Place gives every control the same 8,8,120,21 rectangle, so the panel and radio group are
    // moved afterwards. ed04 goes to top 170, below the radio group, which ends at 100 + 60 = 160.
    sp02->SetBounds(8, 40, 353, 45);
    rg03 = Place(new kv::TKvRadioGroup(form.get()), "rg03", 2);
    rg03->SetBounds(8, 100, 200, 60);
    rg03->Items()->Add("A");
    rg03->Items()->Add("B");
    ed04 = Place(new TEdit(form.get()), "ed04", 3);
    ed04->SetTop(170);
    form->Show();
    TakeClosePosted(*form);
  }
  void TearDown() override { TakeClosePosted(*form); }

  // Sets the name, parent page, rectangle, tab stop and tab order, then returns the same pointer
  // as T. Callers keep the concrete type for calls such as Items or SetStyle.
  template <typename T>
  T* Place(T* c, const char* name, int tabOrder) {
    c->SetName(name);
    c->SetParent(form->tsOption1);
    c->SetBounds(8, 8, 120, 21);
    c->SetTabStop(true);
    c->SetTabOrder(tabOrder);
    return c;
  }
  void Enter() { SendKey(VK_RETURN, 0, form.get()); }

  // Members are built in declaration order: code page scope, host, user, then the form. NewForm
  // therefore runs under the changed code page, and the form is destroyed before the host and the
  // scope.
  testsupport::ScopedCodePage chinese{936};
  testsupport::DemoHost host;
  TScriptedUser user;
  FormPtr form = NewForm();
  TEdit* ed01 = nullptr;
  TSelectPanel* sp02 = nullptr;
  kv::TKvRadioGroup* rg03 = nullptr;
  TEdit* ed04 = nullptr;
};

}  // namespace

// Enter leaves the page only from the last input of a page-end control: the final edit, the list,
// or a radio button. From the begin edit it stops at the final edit, and the page stays.
TEST_F(CompoundForm, EnterInsideAPageEndSelectionPanelOrRadioGroupSwitchesThePage) {
  form->PageEndControls = {sp02, rg03};
  struct Case {
    const char* what;
    std::function<TWinControl*()> control;
    bool nextPage;
  };
  const std::vector<Case> cases = {
      {"begin edit of the range", [&] { return sp02->edBegin(); }, false},
      {"final edit of the range", [&] { return sp02->edFinal(); }, true},
      {"list",
       [&] {
         // Switching to discrete style inside the lambda comes before the list gets focus. The
         // loop resets to sp_Range each time, so later cases are unaffected.
         sp02->SetStyle(kv::sp_Discrete);
         return static_cast<TWinControl*>(sp02->ListBox());
       },
       true},
      {"radio group button", [&] { return static_cast<TWinControl*>(rg03->Buttons(1)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sp02->SetStyle(kv::sp_Range);
    // A previous case may have switched to tsOption2, so each case starts again from the first
    // page.
    form->pgOption->SetActivePage(form->tsOption1);
    TWinControl* control = c.control();
    control->SetFocus();
    // Asserted so Enter is never judged against a focus the case failed to set.
    ASSERT_EQ(form->ActiveControl(), control);
    Enter();
    EXPECT_EQ(form->pgOption->ActivePage(), c.nextPage ? form->tsOption2 : form->tsOption1);
    if (!c.nextPage) {
      EXPECT_EQ(form->ActiveControl(), sp02->edFinal());
    }
  }
  // On the last page Enter does not switch.
  form->PageEndControls.push_back(form->edPrintDate);
  form->pgOption->SetActivePage(form->tsOption2);
  form->edPrintDate->SetFocus();
  Enter();
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
}

TEST_F(CompoundForm, APageChangeInsideAPanelRunsThePanelsRangeCheckAndExitHandler) {
  // Begin sorts after final, so the range check has something to exchange.
  sp02->edBegin()->SetText("B200");
  sp02->edFinal()->SetText("A100");
  TObject* exitSender = nullptr;
  sp02->OnExit = TNotifyEvent::Lambda([&](TObject* sender) {
    exitSender = sender;
    form->ValidationFailed = true;
  });
  // Focus sits in the panel's begin edit, so the page change leaves the panel itself. That is why
  // the panel's OnExit runs.
  sp02->edBegin()->SetFocus();
  form->pgOption->SelectNextPage(true);
  EXPECT_EQ(exitSender, sp02) << "the panel's handler, not the edit's";
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1) << "its failed validation holds";
  EXPECT_EQ(sp02->edBegin()->GetText(), "A100") << "the range check exchanged begin and final";
  EXPECT_EQ(sp02->edFinal()->GetText(), "B200");

  // With the handler gone, the same call passes, because the range is now in order, and it moves
  // on to tsOption2.
  sp02->OnExit = {};
  form->pgOption->SelectNextPage(true);
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
}

TEST_F(CompoundForm, APageGivesAPanelTheFocusInItsBeginEditOrItsList) {
  struct Case {
    const char* what;
    kv::TSelectStyle style;
    bool userChoice;
    std::function<TWinControl*()> expected;
  };
  // With sp_UserChoice, the userChoice flag decides the target: true gives the begin edit, false
  // gives the list.
  const std::vector<Case> cases = {
      {"range", kv::sp_Range, false, [&] { return sp02->edBegin(); }},
      {"user choice, range input", kv::sp_UserChoice, true, [&] { return sp02->edBegin(); }},
      {"list", kv::sp_Discrete, false, [&] { return sp02->ListBox(); }},
      {"user choice, list input", kv::sp_UserChoice, false, [&] { return sp02->ListBox(); }},
  };
  // The panel is the first control of its page.
  ed01->SetTabOrder(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sp02->SetStyle(c.style);
    sp02->SetUserChoice(c.userChoice);
    // Going to tsOption2 and back with SelectNextPage(false) makes tsOption1 be entered by a page
    // change.
    form->pgOption->SetActivePage(form->tsOption2);
    form->pgOption->SelectNextPage(false);
    ASSERT_EQ(form->pgOption->ActivePage(), form->tsOption1);
    EXPECT_EQ(form->ActiveControl(), c.expected());
    EXPECT_EQ(form->LastFocused, c.expected());
  }
}

TEST_F(CompoundForm, AnErrorGivesTheFocusBackToTheControlLastFocusedByMouseOrKey) {
  ed01->SetFocus();
  ClickControl(ed04);
  ASSERT_EQ(form->ActiveControl(), ed04);
  EXPECT_EQ(form->LastFocused, ed04);

  // Leaving the clicked field fails its check: the error puts the focus back into it, not
  // into the field last reached by a key.
  ed04->OnExit = TNotifyEvent::Lambda([&](TObject*) { form->ShowMessageId("E;000037"); });
  // Scripted before the click that raises the message, so the dialog from ShowMessageId gets its
  // OK answer.
  user.ClickButton("OK");
  ClickControl(sp02->edFinal());
  EXPECT_EQ(form->ActiveControl(), ed04);
  ed04->OnExit = {};

  ClickControl(sp02->edFinal());
  EXPECT_EQ(form->LastFocused, sp02->edFinal());
  // A remembered sub-control that goes away is forgotten.
  sp02->Free();
  sp02 = nullptr;
  EXPECT_EQ(form->LastFocused, nullptr);
}

namespace {

// A form class derived from the condition form, with controls of its own made in its
// constructor, as module forms are.
class TfrmDerived : public TfrmProbe {
 public:
  // Draws a 6 by 6 black glyph with one pixel changed and gives it to btnOwn. It then makes a
  // panel, a button edit and an F2 button on tsOption1, plus a data set with one string field.
  explicit TfrmDerived(TComponent* owner) : TfrmProbe(owner) {
    glyph.SetSize(6, 6);
    glyph.Canvas()->Brush()->SetColor(clBlack);
    glyph.Canvas()->FillRect({0, 0, 6, 6});
    glyph.SetPixel(0, 5, 0xFFFF00FFu);
    btnOwn = new TSpeedButton(this);
    btnOwn->SetName("btnOwn");
    btnOwn->SetGlyph(&glyph);
    sp01 = new TSelectPanel(this);
    sp01->SetName("sp01");
    sp01->SetParent(tsOption1);
    ed02 = new kv::TKvBtnDBEdit(this);
    ed02->SetName("ed02");
    ed02->SetParent(tsOption1);
    ed02->SetGlyphIndex(8);
    f2Own = new kv::TF2Button(this);
    f2Own->SetName("f2Own");
    f2Own->SetParent(tsOption1);
    data = new TwwClientDataSet(this);
    data->SetName("data");
    auto* field = new TStringField(data);
    field->SetFieldName("NAME");
    field->SetDisplayLabel(Gb(u8"名称"));
    field->SetDataSet(data);
  }
  // A member, so the bitmap whose address goes to SetGlyph lives as long as the form.
  TBitmap glyph;
  TSpeedButton* btnOwn;
  TSelectPanel* sp01;
  kv::TKvBtnDBEdit* ed02;
  kv::TF2Button* f2Own;
  TwwClientDataSet* data;
};

}  // namespace

TEST(DerivedForm, CreationStepsReachTheDerivedControlsOnceAndTheButtonsInsideThem) {
  testsupport::ScopedCodePage chinese{936};
  // TFreeDeleter releases the form with Free when the pointer goes out of scope.
  std::unique_ptr<TfrmDerived, TFreeDeleter> form(vcl::Create<TfrmDerived>(nullptr));

  EXPECT_EQ(form->btnOwn->NumGlyphs(), 2);
  // 12 is two copies of the 6-pixel glyph side by side, matching NumGlyphs 2.
  EXPECT_EQ(form->btnOwn->Glyph()->Width(), 12) << "made a strip once, not twice";
  EXPECT_TRUE(form->f2Own->Flat());
  std::vector<std::pair<const char*, TSpeedButton*>> inside = {
      {"panel begin", form->sp01->btnBegin()},
      {"panel final", form->sp01->btnFinal()},
      {"panel list", form->sp01->btnOpenWin()},
      {"labelled edit", form->ed02->F2Button()},
  };
  // Buttons owned by compound controls must also end up with a two-image glyph, not only the
  // form's own buttons.
  for (const auto& [what, button] : inside) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(button->Glyph()->Empty());
    EXPECT_EQ(button->NumGlyphs(), 2);
  }
  TField* field = form->data->FieldByName("NAME");
  // Text handlers on the field show that the data set preparation reached the derived form's own
  // data set.
  EXPECT_TRUE(static_cast<bool>(field->OnGetText)) << "the data sets were prepared";
  EXPECT_TRUE(static_cast<bool>(field->OnSetText));
}
