// Where the selection panel puts its parts in each style, and that it lays itself out again
// when its size or font changes. The captions are Latin text in the default font, so that the
// numbers do not depend on the machine's code page.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "controls/SelectPnl.h"

using namespace vcl;
using kv::TSelectPanel;

namespace {

// Expected state of one part found by name. Left and top are relative to the part's parent, so
// parts inside pnlRange or pnlList have small coordinates.
struct Placed {
  const char* name;
  TRect bounds;  // left, top, width, height
  bool visible;
};

// setUp runs after MakePanel. Only the listed parts are checked, so a case can list just the parts
// its change moves.
struct LayoutCase {
  const char* name;
  std::function<void(TSelectPanel&)> setUp;
  std::vector<Placed> parts;
};

// A panel captioned "Department" with the words From/Since, To/Until and Range.
TSelectPanel* MakePanel(TForm& form) {
  auto* p = new TSelectPanel(&form);
  p->SetParent(&form);
  p->SetCaption("Department");
  p->SetHintWord("Range");
  // The word lists are locals destroyed on return, so the panel has to keep its own copy of them.
  TStringList begin, final;
  begin.Add("From");
  begin.Add("Since");
  final.Add("To");
  final.Add("Until");
  p->SetBeginWords(&begin);
  p->SetFinalWords(&final);
  return p;
}

void DesignUserChoice(TSelectPanel& p) {
  // Style and bounds are set under csLoading and completed with EndLoading, as when a form is
  // read. The user-choice cases expect the resulting 162 by 113 layout.
  p.SetComponentState(csLoading);
  p.SetStyle(kv::sp_UserChoice);
  p.SetBounds(0, 0, 162, 113);
  p.EndLoading();
}

// clang-format off
const std::vector<LayoutCase>& Cases() {
  // Built once on first call. In the "a new size" case, widening the panel by 100 grows pnlRange
  // from 348 to 448, each edit by 50 (from 127 to 177), and moves btnFinal 100 to the right.
  // Without lookup buttons, each edit gains the button's 23 plus a 2 gap: 127 becomes 152.
  static const std::vector<LayoutCase> cases = {
      {"range side by side", [](TSelectPanel&) {},
       {{"chkUserChoice", {16, 17, 56, 15}, false},
        {"pnlRange", {2, 16, 348, 26}, true},
        {"lblBegin", {2, 1, 26, 13}, true},
        {"edBegin", {29, 1, 127, 24}, true},
        {"btnBegin", {158, 1, 23, 23}, true},
        {"lblFinal", {183, 1, 12, 13}, true},
        {"edFinal", {197, 1, 127, 24}, true},
        {"btnFinal", {326, 1, 23, 23}, true},
        {"pnlList", {2, 16, 348, 26}, false}}},
      {"range without lookup buttons", [](TSelectPanel& p) { p.SetCanOpenWin(false); },
       {{"edBegin", {29, 1, 152, 24}, true},
        {"btnBegin", {158, 1, 23, 23}, false},
        {"lblFinal", {185, 1, 12, 13}, true},
        {"edFinal", {199, 1, 152, 24}, true},
        {"btnFinal", {326, 1, 23, 23}, false}}},
      {"range one above the other", [](TSelectPanel& p) { p.SetUseVertical(true); },
       {{"pnlRange", {2, 16, 195, 86}, true},
        {"lblBegin", {2, 12, 27, 13}, true},
        {"edBegin", {31, 12, 139, 24}, true},
        {"btnBegin", {171, 12, 23, 23}, true},
        {"lblFinal", {2, 48, 21, 13}, true},
        {"edFinal", {31, 48, 139, 24}, true},
        {"btnFinal", {171, 48, 23, 23}, true}}},
      {"range one above the other without lookup buttons",
       [](TSelectPanel& p) { p.SetUseVertical(true); p.SetCanOpenWin(false); },
       {{"edBegin", {31, 12, 164, 24}, true},
        {"edFinal", {31, 48, 164, 24}, true}}},
      {"list", [](TSelectPanel& p) { p.SetStyle(kv::sp_Discrete); },
       {{"chkUserChoice", {16, 17, 56, 15}, false},
        {"pnlRange", {2, 16, 195, 86}, false},
        {"pnlList", {2, 16, 195, 86}, true},
        {"ListBox", {0, 0, 169, 86}, true},
        {"btnOpenWin", {171, 0, 23, 23}, true},
        {"btnDelete", {171, 23, 23, 23}, true},
        {"btnClear", {171, 46, 23, 23}, true}}},
      {"list without the lookup button",
       [](TSelectPanel& p) { p.SetStyle(kv::sp_Discrete); p.SetCanOpenWin(false); },
       {{"ListBox", {0, 0, 169, 86}, true},
        {"btnOpenWin", {171, 0, 23, 23}, false},
        {"btnDelete", {171, 23, 23, 23}, true}}},
      {"user choice, range", DesignUserChoice,
       {{"chkUserChoice", {16, 14, 56, 15}, true},
        {"pnlRange", {2, 29, 158, 82}, true},
        {"lblBegin", {2, 11, 27, 13}, true},
        {"edBegin", {31, 11, 102, 24}, true},
        {"btnBegin", {134, 11, 23, 23}, true},
        {"lblFinal", {2, 46, 21, 13}, true},
        {"edFinal", {31, 46, 102, 24}, true},
        {"btnFinal", {134, 46, 23, 23}, true},
        {"pnlList", {2, 29, 158, 82}, false},
        {"ListBox", {0, 0, 132, 82}, true},
        {"btnOpenWin", {134, 0, 23, 23}, true},
        {"btnDelete", {134, 23, 23, 23}, true},
        {"btnClear", {134, 46, 23, 23}, true}}},
      {"user choice, list", [](TSelectPanel& p) { DesignUserChoice(p); p.SetUserChoice(false); },
       {{"chkUserChoice", {16, 14, 56, 15}, true},
        {"pnlRange", {2, 29, 158, 82}, false},
        {"pnlList", {2, 29, 158, 82}, true},
        {"ListBox", {0, 0, 132, 82}, true}}},
      {"a larger font", [](TSelectPanel& p) { DesignUserChoice(p); p.Font()->SetSize(12); },
       {{"chkUserChoice", {16, 20, 72, 21}, true},
        {"pnlRange", {2, 41, 158, 70}, true},
        {"lblBegin", {2, 7, 41, 19}, true},
        {"edBegin", {45, 7, 88, 24}, true},
        {"lblFinal", {2, 38, 33, 19}, true},
        {"ListBox", {0, 0, 132, 70}, true}}},
      {"a new size", [](TSelectPanel& p) { p.SetWidth(453); },
       {{"pnlRange", {2, 16, 448, 26}, true},
        {"edBegin", {29, 1, 177, 24}, true},
        {"btnFinal", {426, 1, 23, 23}, true}}},
      {"a caption in a larger font", [](TSelectPanel& p) { p.Font()->SetSize(12); p.SetHeight(60); },
       {{"pnlRange", {2, 22, 348, 35}, true},
        {"edBegin", {40, 5, 119, 24}, true}}},
  };
  return cases;
}
// clang-format on

class SelectPanelLayout : public ::testing::TestWithParam<LayoutCase> {
 protected:
  controltest::FakeGlyphs glyphs;
  // Members are destroyed in reverse order, so the form and its panel go before glyphs.
  TForm form{nullptr};
};

TEST_P(SelectPanelLayout, PartsSitWhereTheStyleWantsThem) {
  const LayoutCase& c = GetParam();
  TSelectPanel* panel = MakePanel(form);
  c.setUp(*panel);
  for (const Placed& p : c.parts) {
    SCOPED_TRACE(p.name);
    // A name that is missing, or that belongs to a component that is not a control, gives null and
    // stops this case.
    auto* part = dynamic_cast<TControl*>(panel->FindComponent(p.name));
    ASSERT_NE(part, nullptr);
    // The actual bounds are packed as left, top, width and height to match the Placed layout.
    EXPECT_EQ((TRect{part->Left(), part->Top(), part->Width(), part->Height()}), p.bounds);
    EXPECT_EQ(part->Visible(), p.visible);
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, SelectPanelLayout, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "user
                           // choice, range" becomes "user_choice__range".
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(SelectPanelLayout, TheActiveSubPanelLiesInFront) {
  TSelectPanel* panel = MakePanel(form);
  // The sub-panel with the later index in the panel's Controls list counts as the one in front.
  auto front = [&] {
    int range = -1, list = -1;
    for (int i = 0; i < panel->ControlCount(); ++i) {
      if (panel->Controls(i) == panel->pnlRange()) range = i;
      if (panel->Controls(i) == panel->pnlList()) list = i;
    }
    // If neither sub-panel is found, both indices are -1 and the answer is "list".
    return range > list ? "range" : "list";
  };
  EXPECT_STREQ(front(), "range");
  panel->SetStyle(kv::sp_Discrete);
  EXPECT_STREQ(front(), "list");
  panel->SetStyle(kv::sp_UserChoice);
  EXPECT_STREQ(front(), "range");
  // Leaving user choice in sp_UserChoice brings the list panel to the front.
  panel->SetUserChoice(false);
  EXPECT_STREQ(front(), "list");
}

}  // namespace
