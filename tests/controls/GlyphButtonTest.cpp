/*
 * Tests the glyph buttons and TF2Button. Typed tests run the same cases on TGSpeedButton and
 * TKVSpdBtn. Setting GlyphIndex loads a picture from the test kit's FakeGlyphs: NumGlyphs is taken
 * from the strip's width over its height, an empty or failed load leaves the number as caption,
 * and some failures show an error box. One test uses the suite library itself. The TF2Button tests
 * bind a button to an edit on a LookupForm, which records requests, and check its placement,
 * refusal of a second button, forgetting a freed edit, and the lookup request a click sends.
 * SendLookupRequest is tested on its own last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Input.h"
#include "suite/libs/pixvane/Pixvane.h"

using namespace vcl;
using controltest::AnswerOk;
using controltest::FakeGlyphs;
using controltest::LookupForm;

namespace {

// ---------------------------------------------------------------------------------------
// Both glyph button classes

template <typename T>
class GlyphButton : public ::testing::Test {};
using GlyphButtonClasses = ::testing::Types<kv::TGSpeedButton, kv::TKVSpdBtn>;
// Every TYPED_TEST below runs once for each of the two classes.
TYPED_TEST_SUITE(GlyphButton, GlyphButtonClasses);

TYPED_TEST(GlyphButton, GlyphIndexLoadsThePictureOrShowsTheNumber) {
  struct Case {
    const char* name;
    int start;  // the glyph loaded before
    int value;
    const char* caption;
    int width, height;
    int numGlyphs;  // -1: not checked
    bool errorBox;
  };
  // The state count is width / height: a 48 x 16 strip gives 48 / 16 = 3, and a 32 x 16 strip
  // gives 2. An empty picture gives a 0 x 0 glyph, so NumGlyphs is not checked there.
  const std::vector<Case> cases = {
      {"0 clears the picture", 4, 0, "0", 0, 0, -1, false},
      {"beyond the library clears the picture", 4, 51, "51", 0, 0, -1, false},
      {"a 48 x 16 strip gives three states", 4, 3, "", 48, 16, 3, false},
      {"a 32 x 16 strip gives two states", 0, 10, "", 32, 16, 2, false},
      {"a single picture gives one state", 3, 4, "", 16, 16, 1, false},
      {"an unloadable glyph keeps the number as caption", 4, 5, "5", 16, 16, 1, false},
      {"a failing library shows the error box", 4, 6, "6", 16, 16, 1, true},
      {"an empty picture shows the error box", 4, 7, "7", 0, 0, -1, true},
  };
  // One fake serves the whole loop; each case uses a fresh button and a fresh scripted user.
  FakeGlyphs glyphs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh user per case means Shown counts only this case's boxes.
    TScriptedUser user;
    std::vector<std::string> buttons;
    TypeParam button(nullptr);
    // The start glyph loads before any box answer is scripted, so only the change to value can
    // raise the scripted box.
    button.SetGlyphIndex(c.start);
    if (c.errorBox) AnswerOk(user, buttons);
    // Set by name through the published property, the same path a form loader takes.
    SetOrdProp(&button, "GlyphIndex", c.value);
    // GlyphIndex reads back the number set even when the picture was cleared or failed to load.
    EXPECT_EQ(button.GlyphIndex(), c.value) << "the number is kept in every case";
    EXPECT_EQ(button.Caption(), c.caption);
    EXPECT_EQ(button.Glyph()->Width(), c.width);
    EXPECT_EQ(button.Glyph()->Height(), c.height);
    if (c.numGlyphs >= 0) {
      EXPECT_EQ(button.NumGlyphs(), c.numGlyphs);
    }
    // Only the error cases may show a box, and exactly one. Every other case must show none.
    if (c.errorBox) {
      ASSERT_EQ(user.Shown().size(), 1u);
      EXPECT_EQ(user.Shown()[0].Message, DesignText(u8"读取 BMP 发生错误"));
      EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
    } else {
      EXPECT_TRUE(user.Shown().empty());
    }
  }
}

TYPED_TEST(GlyphButton, SettingTheSameGlyphAgainDoesNothing) {
  FakeGlyphs glyphs;
  TypeParam button(nullptr);
  button.SetGlyphIndex(3);
  // The repeated index makes no second load: loads holds 3 just once.
  button.SetGlyphIndex(3);
  EXPECT_EQ(glyphs.loads, std::vector<int>{3});
  EXPECT_EQ(button.Caption(), "");
  button.SetGlyphIndex(0);
  // Clearing twice still adds no load, and the cleared button shows "0" as its caption.
  button.SetGlyphIndex(0);
  EXPECT_EQ(glyphs.loads, std::vector<int>{3});
  EXPECT_EQ(button.Caption(), "0");
  EXPECT_TRUE(button.Glyph()->Empty());
}

TYPED_TEST(GlyphButton, HintIndexIsStoredAndPublished) {
  TypeParam button(nullptr);
  // HintIndex starts at 0 and is published, so it can be set by name from a string.
  EXPECT_EQ(GetOrdProp(&button, "HintIndex"), 0);
  SetPropAsString(&button, "HintIndex", "12");
  EXPECT_EQ(button.HintIndex(), 12);
  EXPECT_TRUE(PropIsTypeName(&button, "Glyph", "TBitmap"));
}

TEST(GlyphButtonLibrary, TheSuiteLibraryGivesTheLookupGlyph) {
  kv::TGSpeedButton button(nullptr);
  button.SetGlyphIndex(8);
  EXPECT_EQ(button.Caption(), "");
  ASSERT_FALSE(button.Glyph()->Empty());
  // The suite library's strip gives its state count as width over height, as with the fake.
  EXPECT_EQ(button.NumGlyphs(), button.Glyph()->Width() / button.Glyph()->Height());
  // GetMaxBmpID() + 1 is the first index past the library, so it must clear the picture and show
  // the number.
  const int beyond = GetMaxBmpID() + 1;
  button.SetGlyphIndex(beyond);
  EXPECT_EQ(button.Caption(), std::to_string(beyond));
  EXPECT_TRUE(button.Glyph()->Empty());
}

// ---------------------------------------------------------------------------------------
// TF2Button

// A shown form with an edit at 68, 15, 107 x 21 and a second edit to hold the focus.
class F2ButtonForm : public ::testing::Test {
 protected:
  // The form is a LookupForm, so requests sent by a click are recorded. It is shown so that focus
  // can move between the edits.
  F2ButtonForm() {
    form.SetBounds(0, 0, 400, 200);
    // edCode's right edge is 68 + 107 = 175, the base of the alignment numbers below.
    edit = MakeEdit("edCode", 68, 15);
    other = MakeEdit("edOther", 68, 60);
    form.Show();
  }

  TEdit* MakeEdit(const char* name, int left, int top) {
    auto* e = new TEdit(&form);
    e->SetName(name);
    e->SetParent(&form);
    e->SetBounds(left, top, 107, 21);
    return e;
  }

  kv::TF2Button* MakeButton(const char* name) {
    auto* b = new kv::TF2Button(&form);
    b->SetName(name);
    b->SetParent(&form);
    return b;
  }

  // Members are built in declaration order and destroyed in reverse, so the fake glyphs outlive
  // the form and every button it owns.
  FakeGlyphs glyphs;
  LookupForm form{nullptr};
  TEdit* edit;
  TEdit* other;
};

TEST_F(F2ButtonForm, DefaultsAreAFlatGlyphEightButtonThatAligns) {
  kv::TF2Button* button = MakeButton("btnF2");
  EXPECT_TRUE(button->AutoAlign());
  EXPECT_EQ(button->Gap(), 2);
  // Glyph 8 loads at construction through the fake declared first.
  EXPECT_EQ(button->GlyphIndex(), 8);
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(button->F2Control(), nullptr);
}

TEST_F(F2ButtonForm, SitsJustRightOfItsControl) {
  struct Case {
    const char* name;
    bool autoAlign;
    int gap;
    TRect expect;
  };
  // Alignment puts the button at the edit's right edge plus the gap, 175 + 2 = 177, at the edit's
  // top, 15. Its width and height become the edit's height, 21, giving {177, 15, 198, 36}. With
  // AutoAlign off, the designed 5, 6, 23 x 22 stays.
  const std::vector<Case> cases = {
      {"gap 2", true, 2, {177, 15, 198, 36}},
      {"gap 10", true, 10, {185, 15, 206, 36}},
      {"gap 0", true, 0, {175, 15, 196, 36}},
      {"AutoAlign off keeps the designed place", false, 2, {5, 6, 28, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::TF2Button* button = MakeButton("");
    button->SetBounds(5, 6, 23, 22);
    button->SetAutoAlign(c.autoAlign);
    // SetGap takes an unsigned 8-bit value, so the case's int is narrowed.
    button->SetGap(static_cast<std::uint8_t>(c.gap));
    button->SetF2Control(edit);
    EXPECT_EQ(button->BoundsRect(), c.expect);
    // Freeing the button releases edCode for the next case.
    button->Free();
  }
}

TEST_F(F2ButtonForm, PropertyChangesRealignButLaterMovesOfTheControlAreNotFollowed) {
  kv::TF2Button* button = MakeButton("btnF2");
  button->SetAutoAlign(false);
  button->SetF2Control(edit);
  // MakeButton sets no bounds, so 0 is the default place, kept while AutoAlign is off.
  EXPECT_EQ(button->Left(), 0) << "not aligned while AutoAlign is off";
  SetPropAsString(button, "AutoAlign", "True");
  EXPECT_EQ(button->BoundsRect(), (TRect{177, 15, 198, 36}));
  edit->SetBounds(10, 100, 50, 25);
  // Moving the edit re-places nothing, while a property change below does.
  EXPECT_EQ(button->BoundsRect(), (TRect{177, 15, 198, 36})) << "run time: the button stays";
  SetPropAsString(button, "Gap", "3");
  EXPECT_EQ(button->Gap(), 3);
  // The Gap change aligns against the edit's current bounds: 10 + 50 + 3 = 63, top 100, and side
  // 25, giving {63, 100, 88, 125}.
  EXPECT_EQ(button->BoundsRect(), (TRect{63, 100, 88, 125}));
}

TEST_F(F2ButtonForm, ASecondButtonOnTheSameControlIsRefused) {
  TScriptedUser user;
  std::vector<std::string> buttons;
  kv::TF2Button* first = MakeButton("btnFirst");
  kv::TF2Button* second = MakeButton("btnSecond");
  first->SetF2Control(edit);
  second->SetF2Control(other);
  AnswerOk(user, buttons);
  // The check also applies when the property is set by name, the path a form loader takes.
  SetObjectProp(second, "F2Control", edit);
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, DesignText(u8"不能同时有两个 F2Button 指到同一个 Edit."));
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(second->F2Control(), other) << "the old binding stays";
  EXPECT_EQ(first->F2Control(), edit);

  first->SetF2Control(edit);
  EXPECT_EQ(user.Shown().size(), 1u) << "binding a button again to its own control is silent";
  first->SetF2Control(nullptr);
  second->SetF2Control(edit);
  EXPECT_EQ(second->F2Control(), edit) << "free again once the first button lets go";
  EXPECT_EQ(user.Shown().size(), 1u);
}

// The duplicate check also finds buttons that sit on a panel inside the form, not only those
// directly on it.
TEST_F(F2ButtonForm, ButtonsOnAPanelOfTheFormAreCheckedToo) {
  TScriptedUser user;
  std::vector<std::string> buttons;
  auto* panel = new TWinControl(&form);
  panel->SetParent(&form);
  kv::TF2Button* first = MakeButton("btnFirst");
  kv::TF2Button* second = MakeButton("btnSecond");
  first->SetParent(panel);
  second->SetParent(panel);
  first->SetF2Control(edit);
  AnswerOk(user, buttons);
  // Here second had no control before, so after the refusal it stays unbound.
  second->SetF2Control(edit);
  EXPECT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(second->F2Control(), nullptr);
}

TEST_F(F2ButtonForm, ADestroyedControlIsForgotten) {
  kv::TF2Button* button = MakeButton("btnF2");
  std::vector<std::string> log;
  button->OnClick = TNotifyEvent::Lambda([&](TObject*) { log.push_back("click"); });
  button->SetF2Control(edit);
  edit->Free();
  EXPECT_EQ(button->F2Control(), nullptr);
  // With the edit gone, a click still fires OnClick but sends no request.
  ClickControl(button);
  EXPECT_EQ(log, std::vector<std::string>{"click"});
  EXPECT_TRUE(form.requests.empty());
}

TEST_F(F2ButtonForm, AClickAsksTheFormForALookupOfAControlThatTakesTheFocus) {
  struct Case {
    const char* name;
    bool bound, enabled, visible;
    bool request;
  };
  const std::vector<Case> cases = {
      {"enabled control", true, true, true, true},
      {"disabled control: only the click", true, false, true, false},
      {"hidden control cannot take the focus", true, true, false, false},
      {"no control", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.requests.clear();
    // The focus starts on the other edit, so a successful case shows it moving to edCode.
    other->SetFocus();
    edit->SetEnabled(c.enabled);
    edit->SetVisible(c.visible);
    kv::TF2Button* button = MakeButton("btnF2");
    button->SetF2Control(c.bound ? edit : nullptr);
    button->SetBounds(200, 100, 21, 21);
    std::vector<std::string> log;
    button->OnClick = TNotifyEvent::Lambda([&](TObject*) {
      // The log records how many requests existed when OnClick ran. "0 requests" proves the click
      // event comes before the request.
      log.push_back("click, " + std::to_string(form.requests.size()) + " requests");
    });
    ClickControl(button);
    EXPECT_EQ(log, std::vector<std::string>{"click, 0 requests"}) << "the click event comes first";
    if (c.request) {
      ASSERT_EQ(form.requests.size(), 1u);
      // The request carries wParam 0 and lParam the bound edit's address. The edit already has the
      // focus.
      EXPECT_EQ(form.requests[0].msg, 1034u);
      EXPECT_EQ(form.requests[0].wParam, 0u);
      EXPECT_EQ(form.requests[0].lParam, reinterpret_cast<LPARAM>(edit));
      EXPECT_TRUE(edit->Focused());
    } else {
      EXPECT_TRUE(form.requests.empty());
      EXPECT_TRUE(other->Focused());
    }
    button->Free();
    // Restores the shared edit for the next case.
    edit->SetEnabled(true);
    edit->SetVisible(true);
  }
}

TEST_F(F2ButtonForm, AControlThatRefusesTheFocusGetsNoRequest) {
  kv::TF2Button* button = MakeButton("btnF2");
  button->SetF2Control(edit);
  other->SetFocus();
  // The control being left keeps the focus, as a validating exit handler does.
  other->OnExit = TNotifyEvent::Lambda([&](TObject*) { other->SetFocus(); });
  ClickControl(button);
  // The request is sent only after the focus really moves to the control.
  EXPECT_TRUE(form.requests.empty());
}

TEST(LookupRequest, GoesToTheWindowOfTheControlsOwner) {
  LookupForm form(nullptr);
  auto* edit = new TEdit(&form);
  // This edit has no parent, so the request reaches the form through ownership alone.
  EXPECT_TRUE(kv::SendLookupRequest(edit));
  ASSERT_EQ(form.requests.size(), 1u);
  EXPECT_EQ(form.requests[0].lParam, reinterpret_cast<LPARAM>(edit));

  TEdit orphan(nullptr);
  // Each of these calls returns false and sends nothing.
  EXPECT_FALSE(kv::SendLookupRequest(&orphan)) << "no owner";
  TComponent plainOwner(nullptr);
  auto* owned = new TEdit(&plainOwner);
  EXPECT_FALSE(kv::SendLookupRequest(owned)) << "an owner without a window";
  EXPECT_FALSE(kv::SendLookupRequest(nullptr));
}

}  // namespace
