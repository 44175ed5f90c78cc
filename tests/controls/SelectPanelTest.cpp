// The selection panel as a control: its parts, properties by name, style changes with the
// size exchange, the user's choice, hints, enabling, focus, lookup requests and the events it
// passes on from its parts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "controls/SelectPnl.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Input.h"

using namespace vcl;
using controltest::FakeGlyphs;
using controltest::LookupForm;
using kv::TSelectPanel;
using kv::TSelectStyle;

namespace {

// Passes a UTF-8 literal through DesignText, so the expectations below can be compared with the
// panel's AnsiString texts.
AnsiString D(std::u8string_view utf8) {
  return DesignText(utf8);
}

// Copies a string list into a vector, so the whole list can be compared in one assertion.
std::vector<std::string> Lines(const TStrings* list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Get(i));
  return lines;
}

// A form with one panel ("sp02") and an edit beside it to take the focus.
class SelectPanel : public ::testing::Test {
 protected:
  // The panel keeps its own default size; this SetBounds only moves it. The outside edit is there
  // to take the focus.
  SelectPanel() {
    form.SetBounds(0, 0, 640, 400);
    panel = new TSelectPanel(&form);
    panel->SetName("sp02");
    panel->SetParent(&form);
    panel->SetBounds(7, 63, panel->Width(), panel->Height());
    outside = new TEdit(&form);
    outside->SetName("edOutside");
    outside->SetParent(&form);
    outside->SetBounds(400, 10, 100, 21);
  }

  // The panel as designed for list input first: 162 x 113 in the user-choice style, its other
  // size a one-line range.
  void DesignUserChoice() {
    // csLoading is set while the style and size are applied, so the style change does not exchange
    // sizes. EndLoading ends it, leaving 162 x 113 with 353 x 45 stored as the other size.
    panel->SetComponentState(csLoading);
    panel->SetStyle(kv::sp_UserChoice);
    panel->SetBounds(panel->Left(), panel->Top(), 162, 113);
    panel->SetOtherWidth(353);
    panel->SetOtherHeight(45);
    panel->EndLoading();
  }

  // Declared first, so it is built before the form and panel and outlives them.
  FakeGlyphs glyphs;
  LookupForm form{nullptr};
  TSelectPanel* panel = nullptr;
  TEdit* outside = nullptr;
};

// Reads each published property by name as a string and checks the design defaults. The default
// range style shows only the range part.
TEST_F(SelectPanel, StartsWithTheDesignDefaults) {
  struct Prop {
    const char* name;
    std::string value;
  };
  const std::vector<Prop> props = {
      {"Style", "sp_Range"},
      {"UserChoice", "True"},
      {"ValueType", "vt_String"},
      {"DateType", "dt_NoneCare"},
      {"DateSign", "/"},
      {"AutoChangeDateSite", "True"},
      {"Discard", ""},
      {"UseDiscard", "False"},
      {"EditMask", ""},
      {"HintWord", D(u8"区间选择")},
      {"CanOpenWin", "True"},
      {"GlyphIndex", "8"},
      {"UseVertical", "False"},
      {"OtherWidth", "200"},
      {"OtherHeight", "105"},
      {"CheckDuplicate", "cd_None"},
      {"SortListBox", "False"},
      {"ColumnsAutoSize", "True"},
      {"ShowColumnHeader", "False"},
      {"HideSelection", "False"},
      {"Width", "353"},
      {"Height", "45"},
  };
  // The property name is printed with any failure, so one mismatch names its property.
  for (const Prop& p : props) EXPECT_EQ(GetPropAsString(panel, p.name), p.value) << p.name;
  // Two entries each: entry 0 serves the horizontal range, entry 1 the vertical and user-choice
  // layouts.
  EXPECT_EQ(Lines(panel->BeginWords()), (std::vector<std::string>{D(u8"起"), D(u8"起")}));
  EXPECT_EQ(Lines(panel->FinalWords()), (std::vector<std::string>{D(u8"止"), D(u8"止")}));
  // Nine hints, in the order of the parts that take them (see the ChildHints test).
  EXPECT_EQ(Lines(panel->ChildHints()),
            (std::vector<std::string>{
                D(u8"用户自定输入方式"), D(u8"区间选择-起始信息"), D(u8"区间选择-起始信息开窗"),
                D(u8"区间选择-截止信息"), D(u8"区间选择-截止信息开窗"), D(u8"多选-己选择的信息"),
                D(u8"多选-信息开窗"), D(u8"多选-删除一笔信息"), D(u8"多选-删除己选信息")}));
  EXPECT_TRUE(panel->IsRangeInput());
  EXPECT_EQ(panel->edBegin()->GetText(), "");
  EXPECT_EQ(panel->edFinal()->GetText(), "");
  // There are no columns until the first row creates them.
  EXPECT_EQ(panel->ListBox()->Columns()->Count(), 0);
  EXPECT_EQ(panel->ListBox()->Items()->Count(), 0);
  EXPECT_EQ(panel->SortColumn(), 0);
  EXPECT_TRUE(panel->SortAscending());
  // The range style shows the range part only.
  EXPECT_FALSE(panel->chkUserChoice()->Visible());
  EXPECT_TRUE(panel->pnlRange()->Visible());
  EXPECT_FALSE(panel->pnlList()->Visible());
}

// The panel owns exactly these 13 parts under these names and classes, each with its parent; the
// count check fails on any extra part.
TEST_F(SelectPanel, OwnsItsPartsUnderTheirNames) {
  struct Part {
    const char* name;
    const char* className;
    const char* parent;
    const char8_t* hint;  // ChildHints entry, or nullptr
  };
  const std::vector<Part> parts = {
      {"chkUserChoice", "TQorCheckBox", "sp02", u8"用户自定输入方式"},
      {"pnlRange", "TPanel", "sp02", nullptr},
      {"lblBegin", "TLabel", "pnlRange", nullptr},
      {"edBegin", "TQorMaskEdit", "pnlRange", u8"区间选择-起始信息"},
      {"btnBegin", "TF2Button", "pnlRange", u8"区间选择-起始信息开窗"},
      {"lblFinal", "TLabel", "pnlRange", nullptr},
      {"edFinal", "TQorMaskEdit", "pnlRange", u8"区间选择-截止信息"},
      {"btnFinal", "TF2Button", "pnlRange", u8"区间选择-截止信息开窗"},
      {"pnlList", "TPanel", "sp02", nullptr},
      {"ListBox", "TQorListView", "pnlList", u8"多选-己选择的信息"},
      {"btnOpenWin", "TF2Button", "pnlList", u8"多选-信息开窗"},
      {"btnDelete", "TGSpeedButton", "pnlList", u8"多选-删除一笔信息"},
      {"btnClear", "TGSpeedButton", "pnlList", u8"多选-删除己选信息"},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    // A component that is not a control casts to null and fails the next assertion.
    auto* c = dynamic_cast<TControl*>(panel->FindComponent(p.name));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->ClassName()), p.className);
    ASSERT_NE(c->Parent(), nullptr);
    EXPECT_EQ(c->Parent()->Name(), p.parent);
    if (p.hint) {
      EXPECT_EQ(c->Hint(), D(p.hint));
    }
  }
  // The panel owns no other component.
  EXPECT_EQ(panel->ComponentCount(), static_cast<int>(parts.size()));

  // List settings for list input: report view, multi-select, whole-row selection, read-only, hand
  // cursor, no built-in sorting, automatic column widths.
  kv::TQorListView* list = panel->ListBox();
  EXPECT_EQ(list->ViewStyle(), TViewStyle::vsReport);
  EXPECT_TRUE(list->MultiSelect());
  EXPECT_TRUE(list->RowSelect());
  EXPECT_TRUE(list->ReadOnly());
  EXPECT_FALSE(list->ShowColumnHeaders());
  EXPECT_FALSE(list->HideSelection());
  EXPECT_EQ(list->Cursor(), crHandPoint);
  EXPECT_EQ(list->SortType(), TSortType::stNone);
  EXPECT_TRUE(list->ColumnsAutoSize());

  struct Button {
    kv::TGSpeedButton* button;
    int glyph;
    int images;
  };
  // The three lookup buttons share glyph 8, the panel's GlyphIndex default. Delete and clear have
  // their own glyphs; clear has two images.
  for (const Button& b : std::vector<Button>{{panel->btnBegin(), 8, 1},
                                             {panel->btnFinal(), 8, 1},
                                             {panel->btnOpenWin(), 8, 1},
                                             {panel->btnDelete(), 47, 1},
                                             {panel->btnClear(), 4, 2}}) {
    SCOPED_TRACE(b.button->Name());
    EXPECT_TRUE(b.button->Flat());
    EXPECT_EQ(b.button->GlyphIndex(), b.glyph);
    EXPECT_EQ(b.button->NumGlyphs(), b.images);
    EXPECT_EQ(b.button->Width(), 23);
    EXPECT_EQ(b.button->Height(), 23);
  }
  EXPECT_TRUE(panel->btnBegin()->AutoAlign());
  EXPECT_TRUE(panel->btnFinal()->AutoAlign());
  EXPECT_FALSE(panel->btnOpenWin()->AutoAlign());
  EXPECT_EQ(panel->btnBegin()->F2Control(), nullptr) << "the panel sends the request itself";
  EXPECT_EQ(panel->edBegin()->Height(), 24);
  EXPECT_EQ(panel->edFinal()->Height(), 24);
  // A caption of one blank.
  EXPECT_EQ(panel->pnlRange()->Caption(), " ");
  EXPECT_EQ(panel->pnlRange()->BevelOuter(), TBevelCut::bvNone);
  EXPECT_EQ(panel->pnlList()->BevelInner(), TBevelCut::bvNone);
  EXPECT_EQ(panel->chkUserChoice()->Caption(), D(u8"区间选择"));
}

// Properties set by name act as their setters do: HintWord becomes the check box caption, which is
// then sized to its text plus 24 pixels.
TEST_F(SelectPanel, PropertiesWorkByName) {
  SetPropAsString(panel, "HintWord", "Range");
  EXPECT_EQ(panel->chkUserChoice()->Caption(), "Range");
  EXPECT_EQ(panel->chkUserChoice()->Width(),
            panel->chkUserChoice()->Canvas()->TextWidth("Range") + 24);
  SetEnumProp(panel, "Style", "sp_Discrete");
  EXPECT_EQ(panel->Style(), kv::sp_Discrete);
  SetEnumProp(panel, "ValueType", "vt_Date");
  SetEnumProp(panel, "DateType", "dt_YYMMDD");
  SetEnumProp(panel, "CheckDuplicate", "cd_CheckCase");
  EXPECT_EQ(panel->ValueType(), kv::vt_Date);
  EXPECT_EQ(panel->DateType(), kv::dt_YYMMDD);
  EXPECT_EQ(panel->CheckDuplicate(), kv::cd_CheckCase);
  // Setting a duplicate rule by name also turns sorting on.
  EXPECT_TRUE(panel->SortListBox()) << "a duplicate rule sorts the list";

  // String lists are the panel's own: the getter gives them, the setter copies.
  EXPECT_TRUE(PropIsTypeName(panel, "BeginWords", "TStrings"));
  EXPECT_EQ(GetObjectProp(panel, "ChildHints"), panel->ChildHints());
  TStringList words;
  words.Add("From");
  words.Add("Begin");
  // The setter copies the entries: changing `words` later does not reach the panel, and the getter
  // returns the panel's own list.
  SetObjectProp(panel, "BeginWords", &words);
  words.Put(0, "changed later");
  EXPECT_EQ(Lines(panel->BeginWords()), (std::vector<std::string>{"From", "Begin"}));
  EXPECT_NE(GetObjectProp(panel, "BeginWords"), &words);
  // A list property holding the columns by name.
  EXPECT_EQ(GetObjectProp(panel, "Columns"), panel->ListBox()->Columns());
  EXPECT_EQ(GetObjectProp(panel, "Items"), panel->ListBox()->Items());
  // Each event is published as a method property under this name.
  for (const char* event : {"OnOpenWinClick", "OnDeleteClick", "OnClearClick", "OnTypeClick",
                            "OnStyleChanging", "OnStyleChange", "OnExit", "OnItemSelect",
                            "OnItemChange", "OnItemChanging", "OnKeyDown", "OnKeyUp", "OnKeyPress"})
    EXPECT_TRUE(PropIsType(panel, event, TTypeKind::tkMethod)) << event;
  EXPECT_TRUE(IsPublishedProp(panel->ListBox(), "ColumnsAutoSize"));
}

// The label shows entry 0 of the word lists for the horizontal range and entry 1 for the vertical
// range and the user-choice style. A single entry serves both layouts, and an empty list keeps the
// default caption.
TEST_F(SelectPanel, CaptionWordsFollowTheLayout) {
  struct Case {
    const char* name;
    TSelectStyle style;
    bool vertical;
    std::vector<std::string> begin, final;
    std::string beginShown;
    std::string finalShown;
  };
  const std::vector<Case> cases = {
      {"horizontal range: entry 0",
       kv::sp_Range,
       false,
       {"From", "Begin"},
       {"To", "End"},
       "From",
       "To"},
      {"vertical range: entry 1",
       kv::sp_Range,
       true,
       {"From", "Begin"},
       {"To", "End"},
       "Begin",
       "End"},
      {"user choice: entry 1",
       kv::sp_UserChoice,
       false,
       {"From", "Begin"},
       {"To", "End"},
       "Begin",
       "End"},
      {"one entry serves every layout", kv::sp_UserChoice, false, {"From"}, {"To"}, "From", "To"},
      {"an empty list keeps the caption", kv::sp_Range, false, {}, {}, D(u8"起"), D(u8"止")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh ownerless panel on the stack for each case, so no state carries over between cases.
    TSelectPanel p(nullptr);
    p.SetStyle(c.style);
    p.SetUseVertical(c.vertical);
    TStringList begin, final;
    for (const std::string& s : c.begin) begin.Add(s);
    for (const std::string& s : c.final) final.Add(s);
    p.SetBeginWords(&begin);
    p.SetFinalWords(&final);
    EXPECT_EQ(p.lblBegin()->Caption(), c.beginShown);
    EXPECT_EQ(p.lblFinal()->Caption(), c.finalShown);
    // All entries are kept, the unused ones too.
    EXPECT_EQ(p.BeginWords()->Count(), static_cast<int>(c.begin.size()));
  }
  // Changing an entry in place (as a language file does by index) lays the panel out again.
  panel->BeginWords()->Put(0, "Since");
  EXPECT_EQ(panel->lblBegin()->Caption(), "Since");
  // The relayout puts the begin edit 1 pixel after the resized label.
  EXPECT_EQ(panel->edBegin()->Left(), panel->lblBegin()->Left() + panel->lblBegin()->Width() + 1);
}

// Entry i of ChildHints goes to part i in a fixed order of nine parts. A shorter list leaves the
// parts it does not reach unchanged, and entries after the ninth are ignored.
TEST_F(SelectPanel, ChildHintsSetTheHintsOfThePartsTheyReach) {
  kv::TQorListView* list = panel->ListBox();
  // The nine parts in the order of ChildHints; the list is the sixth, index 5.
  TControl* const parts[] = {panel->chkUserChoice(), panel->edBegin(),   panel->btnBegin(),
                             panel->edFinal(),       panel->btnFinal(),  list,
                             panel->btnOpenWin(),    panel->btnDelete(), panel->btnClear()};
  // The hints before the change, to show that parts without an entry keep them.
  std::vector<std::string> before;
  for (TControl* part : parts) before.push_back(part->Hint());
  TStringList five;
  for (int i = 0; i < 5; ++i) five.Add("hint " + std::to_string(i));
  panel->SetChildHints(&five);
  for (int i = 0; i < 9; ++i) {
    const std::string expected =
        i < 5 ? "hint " + std::to_string(i) : before[static_cast<size_t>(i)];
    EXPECT_EQ(parts[i]->Hint(), expected) << "entries that are missing change nothing: " << i;
  }
  // An entry changed in the list reaches its part at once.
  panel->ChildHints()->Add("the list");
  EXPECT_EQ(list->Hint(), "the list");
  // Entries beyond the ninth have no part.
  for (int i = 0; i < 4; ++i) panel->ChildHints()->Add("extra");
  EXPECT_EQ(panel->btnClear()->Hint(), "extra");
  panel->ChildHints()->Add("tenth");
  // The tenth entry has no part and changes nothing.
  EXPECT_EQ(panel->btnClear()->Hint(), "extra");
}

// ---- style changes

TEST_F(SelectPanel, StyleChangesShowTheirPartsAndExchangeTheSize) {
  // Starts from the designed user-choice panel: 162 x 113, with 353 x 45 stored as the other size.
  DesignUserChoice();
  ASSERT_EQ(panel->Width(), 162);
  ASSERT_EQ(panel->Height(), 113);
  struct Step {
    TSelectStyle style;
    int width, height;
    int otherWidth, otherHeight;
    bool check, range, list;
  };
  // The size is exchanged only between the range style and the other two: range and user choice
  // swap sizes, user choice and discrete share one. Setting the same style again changes nothing.
  const std::vector<Step> steps = {
      {kv::sp_Range, 353, 45, 162, 113, false, true, false},
      {kv::sp_UserChoice, 162, 113, 353, 45, true, true, false},
      {kv::sp_Discrete, 162, 113, 353, 45, false, false, true},  // no range involved
      {kv::sp_Discrete, 162, 113, 353, 45, false, false, true},  // the same style again
      {kv::sp_Range, 353, 45, 162, 113, false, true, false},
      {kv::sp_Discrete, 162, 113, 353, 45, false, false, true},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    // The check box shows only in the user-choice style, the range part in range and user choice,
    // and the list part in discrete.
    panel->SetStyle(s.style);
    EXPECT_EQ(panel->Style(), s.style);
    EXPECT_EQ(panel->Width(), s.width);
    EXPECT_EQ(panel->Height(), s.height);
    EXPECT_EQ(panel->OtherWidth(), s.otherWidth);
    EXPECT_EQ(panel->OtherHeight(), s.otherHeight);
    EXPECT_EQ(panel->chkUserChoice()->Visible(), s.check);
    EXPECT_EQ(panel->pnlRange()->Visible(), s.range);
    EXPECT_EQ(panel->pnlList()->Visible(), s.list);
  }
}

// In the range style, UseVertical swaps the current size with the stored other size (353 x 45 with
// 200 x 105). While it is on, style changes exchange nothing, and while loading they exchange
// nothing either.
TEST_F(SelectPanel, NoSizeExchangeWithUseVerticalOrWhileLoading) {
  // UseVertical changes only in the range style, and exchanges the size itself.
  panel->SetStyle(kv::sp_Discrete);
  panel->SetUseVertical(true);
  // Refused outside the range style.
  EXPECT_FALSE(panel->UseVertical());
  panel->SetStyle(kv::sp_Range);
  ASSERT_EQ(panel->Width(), 353);
  panel->SetUseVertical(true);
  EXPECT_TRUE(panel->UseVertical());
  // The vertical layout takes the stored 200 x 105, and 353 x 45 becomes the other size.
  EXPECT_EQ(panel->Width(), 200);
  EXPECT_EQ(panel->Height(), 105);
  EXPECT_EQ(panel->OtherWidth(), 353);
  EXPECT_EQ(panel->OtherHeight(), 45);
  panel->SetUseVertical(false);
  EXPECT_EQ(panel->Width(), 353);
  panel->SetUseVertical(true);
  // With UseVertical on, no style keeps anything but 200 x 105.
  for (TSelectStyle style : {kv::sp_UserChoice, kv::sp_Range, kv::sp_Discrete}) {
    panel->SetStyle(style);
    EXPECT_EQ(panel->Width(), 200);
    EXPECT_EQ(panel->Height(), 105);
  }

  // A panel (or a panel whose form) is being loaded keeps its designed size.
  for (TComponent* loading : std::vector<TComponent*>{nullptr, &form}) {
    TSelectPanel* p = new TSelectPanel(&form);
    p->SetParent(&form);
    (loading ? loading : p)->SetComponentState(csLoading);
    p->SetStyle(kv::sp_UserChoice);
    EXPECT_EQ(p->Width(), 353);
    EXPECT_EQ(p->OtherWidth(), 200);
    (loading ? loading : p)->ClearComponentState(csLoading);
    // Frees the extra panel before the next round.
    p->Free();
  }
}

// OnStyleChanging gets the current and the requested style. It may refuse, or replace the
// requested style; OnStyleChange then reports the style actually chosen.
TEST_F(SelectPanel, StyleChangingMayRefuseOrChooseAnotherStyle) {
  DesignUserChoice();
  std::vector<std::string> calls;
  TSelectStyle answer = kv::sp_Range;
  bool accept = true;
  panel->OnStyleChanging = kv::TStyleChangingEvent::Lambda(
      [&](TObject* sender, TSelectStyle now, TSelectStyle& next, bool& ok) {
        EXPECT_EQ(sender, panel);
        EXPECT_TRUE(ok) << "Accept starts true";
        // Styles print as their numbers; the expectations show user choice as 2, range as 0 and
        // discrete as 1.
        calls.push_back("changing " + std::to_string(now) + "->" + std::to_string(next));
        next = answer;
        ok = accept;
      });
  panel->OnStyleChange =
      kv::TStyleChangeEvent::Lambda([&](TObject* sender, TSelectStyle old, TSelectStyle next) {
        EXPECT_EQ(sender, panel);
        // During OnStyleChange the old style is still set, but the size and parts are already laid
        // out for the new one.
        EXPECT_EQ(panel->Style(), old) << "the style changes after the event";
        EXPECT_EQ(panel->Width(), next == kv::sp_Range ? 353 : 162) << "laid out already";
        calls.push_back("change " + std::to_string(old) + "->" + std::to_string(next));
      });

  accept = false;
  panel->SetStyle(kv::sp_Range);
  // A refusal raises no change event.
  EXPECT_EQ(calls, std::vector<std::string>{"changing 2->0"});
  // Style, size and the visible check box all stay as they were.
  EXPECT_EQ(panel->Style(), kv::sp_UserChoice);
  EXPECT_EQ(panel->Width(), 162);
  EXPECT_TRUE(panel->chkUserChoice()->Visible());

  calls.clear();
  accept = true;
  answer = kv::sp_Discrete;
  panel->SetStyle(kv::sp_Range);
  // The change event reports discrete, the handler's choice, not range, the requested style.
  EXPECT_EQ(calls, (std::vector<std::string>{"changing 2->0", "change 2->1"}));
  EXPECT_EQ(panel->Style(), kv::sp_Discrete);
  // User choice to discrete is no exchange, so the width stays 162.
  EXPECT_EQ(panel->Width(), 162) << "the chosen style decides the exchange";
  EXPECT_TRUE(panel->pnlList()->Visible());
  EXPECT_FALSE(panel->chkUserChoice()->Visible());
}

// Every way of changing UserChoice raises OnTypeClick once, with the panel as the sender, and
// switches between the range and list parts.
TEST_F(SelectPanel, TheCheckBoxChoosesBetweenRangeAndList) {
  DesignUserChoice();
  int typeClicks = 0;
  panel->OnTypeClick = TNotifyEvent::Lambda([&](TObject* sender) {
    EXPECT_EQ(sender, panel);
    ++typeClicks;
  });
  form.Show();
  struct Step {
    const char* name;
    std::function<void()> act;
    bool choice;
    int typeClicks;
  };
  // The counts go up by one per step: two clicks, then the setter, then the property by name.
  const std::vector<Step> steps = {
      {"a click unchecks", [&] { ClickControl(panel->chkUserChoice()); }, false, 1},
      {"a click checks again", [&] { ClickControl(panel->chkUserChoice()); }, true, 2},
      {"the property sets the box", [&] { panel->SetUserChoice(false); }, false, 3},
      {"by name", [&] { SetPropAsString(panel, "UserChoice", "True"); }, true, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(panel->UserChoice(), s.choice);
    EXPECT_EQ(panel->chkUserChoice()->Checked(), s.choice);
    EXPECT_EQ(panel->IsRangeInput(), s.choice);
    EXPECT_EQ(panel->pnlRange()->Visible(), s.choice);
    EXPECT_EQ(panel->pnlList()->Visible(), !s.choice);
    EXPECT_EQ(typeClicks, s.typeClicks);
  }
  // The values of both parts stay whatever is shown.
  panel->edBegin()->SetText("A01");
  panel->ListBox()->AddItem({"X"});
  panel->SetUserChoice(false);
  EXPECT_EQ(panel->edBegin()->GetText(), "A01");
  EXPECT_EQ(panel->ListBox()->Items()->Count(), 1);

  // Outside the user-choice style the choice only waits for that style.
  panel->SetStyle(kv::sp_Range);
  panel->SetUserChoice(true);
  EXPECT_EQ(typeClicks, 5);
  EXPECT_TRUE(panel->IsRangeInput());
  EXPECT_FALSE(panel->chkUserChoice()->Visible());
  panel->SetStyle(kv::sp_UserChoice);
  // Back in the user-choice style, the stored choice shows the range part.
  EXPECT_TRUE(panel->pnlRange()->Visible());
}

// While designing, the panel raises none of its own events and asks no handler, yet it still acts:
// the style changes and the delete button removes the selected row.
TEST_F(SelectPanel, NoOwnEventsWhileDesigning) {
  panel->SetComponentState(csDesigning);
  int events = 0;
  panel->OnStyleChanging = kv::TStyleChangingEvent::Lambda(
      [&](TObject*, TSelectStyle, TSelectStyle&, bool& ok) { ++events, ok = false; });
  panel->OnStyleChange =
      kv::TStyleChangeEvent::Lambda([&](TObject*, TSelectStyle, TSelectStyle) { ++events; });
  panel->OnTypeClick = TNotifyEvent::Lambda([&](TObject*) { ++events; });
  panel->OnClearClick = TNotifyEvent::Lambda([&](TObject*) { ++events; });
  panel->OnDeleteClick =
      kv::TDeleteClickEvent::Lambda([&](TObject*, bool& ok) { ++events, ok = false; });
  panel->OnOpenWinClick =
      kv::TOpenWinClickEvent::Lambda([&](TSelectPanel*, TWinControl*) { ++events; });
  panel->SetStyle(kv::sp_UserChoice);
  EXPECT_EQ(panel->Style(), kv::sp_UserChoice) << "no handler asked";
  panel->SetUserChoice(false);
  panel->ListBox()->AddItem({"A"});
  panel->ListBox()->Items()->Item(0)->SetSelected(true);
  panel->btnDelete()->Click();
  EXPECT_EQ(panel->ListBox()->Items()->Count(), 0);
  panel->btnClear()->Click();
  panel->btnOpenWin()->Click();
  EXPECT_EQ(events, 0);
  // The open-win button sent the form no request either.
  EXPECT_TRUE(form.requests.empty());
}

// ---- the rest of the panel's behaviour

TEST_F(SelectPanel, DisablingReachesEveryPartAtAnyDepth) {
  // The user-choice style makes the parts of both the range and the list visible.
  panel->SetStyle(kv::sp_UserChoice);
  std::vector<TControl*> parts;
  // Every owned component is a control, as the ownership test shows, so the cast does not give
  // null here.
  for (int i = 0; i < panel->ComponentCount(); ++i)
    parts.push_back(dynamic_cast<TControl*>(panel->Components(i)));
  // Enabled first, so the check below shows the disabling reaches it.
  panel->btnDelete()->SetEnabled(true);
  SetPropAsString(panel, "Enabled", "False");
  EXPECT_FALSE(panel->Enabled());
  for (TControl* c : parts) EXPECT_FALSE(c->Enabled()) << c->Name();
  panel->SetEnabled(true);
  // Enabling again reaches every part too, also those nested in pnlRange and pnlList.
  for (TControl* c : parts) EXPECT_TRUE(c->Enabled()) << c->Name();
}

// In the range style the panel itself is the form's active control; in the discrete style a focus
// on the panel passes on to its list.
TEST_F(SelectPanel, FocusGoesToTheListForListInput) {
  form.Show();
  panel->SetFocus();
  EXPECT_EQ(form.ActiveControl(), panel);
  panel->SetStyle(kv::sp_Discrete);
  outside->SetFocus();
  panel->SetFocus();
  EXPECT_TRUE(panel->ListBox()->Focused());
}

// Each lookup button sends the form one request naming its target in lParam, focuses that target,
// and then raises OnOpenWinClick with the panel and the target.
TEST_F(SelectPanel, LookupButtonsAskTheFormForTheirTarget) {
  form.Show();
  panel->SetStyle(kv::sp_UserChoice);
  struct Case {
    TControl* button;
    TWinControl* target;
    bool rangeShown;
  };
  const std::vector<Case> cases = {{panel->btnBegin(), panel->edBegin(), true},
                                   {panel->btnFinal(), panel->edFinal(), true},
                                   {panel->btnOpenWin(), panel->ListBox(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->Name());
    // True shows the range part for the two range buttons; false shows the list for the open-win
    // button.
    panel->SetUserChoice(c.rangeShown);
    // The focus is moved away first, so the focus check below shows the click itself moved it.
    outside->SetFocus();
    form.requests.clear();
    std::vector<std::pair<TSelectPanel*, TWinControl*>> opened;
    panel->OnOpenWinClick =
        kv::TOpenWinClickEvent::Lambda([&](TSelectPanel* parent, TWinControl* sender) {
          // The request is already recorded when the handler runs.
          EXPECT_EQ(form.requests.size(), 1u) << "the request goes first";
          opened.emplace_back(parent, sender);
        });
    ClickControl(c.button);
    ASSERT_EQ(form.requests.size(), 1u);
    // The message number and wParam expected of every request.
    EXPECT_EQ(form.requests[0].msg, 1034u);
    EXPECT_EQ(form.requests[0].wParam, 0u);
    EXPECT_EQ(form.requests[0].lParam, reinterpret_cast<LPARAM>(static_cast<TControl*>(c.target)));
    EXPECT_TRUE(c.target->Focused());
    EXPECT_EQ(opened, (std::vector<std::pair<TSelectPanel*, TWinControl*>>{{panel, c.target}}));
  }
}

// Setting a mask reaches both edits and reformats their texts without raising OnChange.
// EmptyMaskText holds what an empty edit shows under that mask.
TEST_F(SelectPanel, EditMaskKeepsTheTextAndNotesTheEmptyText) {
  int changes = 0;
  panel->edBegin()->OnChange = TNotifyEvent::Lambda([&](TObject*) { ++changes; });
  panel->edBegin()->SetText("20050301");
  // Set to 0 after SetText, so only changes caused by the mask are counted.
  changes = 0;
  SetStrProp(panel, "EditMask", "9999/99/99;1;_");
  EXPECT_EQ(panel->EditMask(), "9999/99/99;1;_");
  EXPECT_EQ(panel->edBegin()->EditMask(), "9999/99/99;1;_");
  EXPECT_EQ(panel->edFinal()->EditMask(), "9999/99/99;1;_");
  EXPECT_EQ(panel->EmptyMaskText(), "    /  /  ");
  // "20050301" is shown under the mask as "2005/03/01".
  EXPECT_EQ(panel->edBegin()->GetText(), "2005/03/01");
  EXPECT_EQ(changes, 0) << "the edit says nothing while the mask is changed";
  // Change events are turned back on after the mask change, as the next SetText shows.
  EXPECT_FALSE(panel->edBegin()->SuppressChange());
  panel->edBegin()->SetText("2006/01/01");
  EXPECT_EQ(changes, 1);
  // Removing the mask keeps the formatted text and clears EmptyMaskText.
  panel->SetEditMask("");
  EXPECT_EQ(panel->EmptyMaskText(), "");
  EXPECT_EQ(panel->edBegin()->GetText(), "2006/01/01");
  // An edit that was empty under the mask becomes "", not the mask's blanks.
  EXPECT_EQ(panel->edFinal()->GetText(), "") << "an empty edit stays empty without the mask";
  // Empty under a mask, empty without it.
  panel->SetEditMask("9999/99/99;1;_");
  panel->edBegin()->Clear();
  changes = 0;
  panel->SetEditMask("");
  EXPECT_EQ(panel->edBegin()->GetText(), "");
  EXPECT_EQ(changes, 0);
}

// GlyphIndex reaches only the three lookup buttons; delete and clear keep 47 and 4.
TEST_F(SelectPanel, GlyphIndexReachesTheThreeLookupButtons) {
  struct Case {
    int glyph;
    const char* caption;
    int images;
  };
  // Expected per index: the button caption, and the image count, which is only checked when
  // positive, e.g. 51 shows "51" as caption with the count not checked.
  for (const Case& c : std::vector<Case>{{3, "", 3}, {51, "51", -1}, {10, "", 2}}) {
    SCOPED_TRACE(c.glyph);
    SetOrdProp(panel, "GlyphIndex", c.glyph);
    EXPECT_EQ(panel->GlyphIndex(), c.glyph);
    for (kv::TF2Button* b : {panel->btnBegin(), panel->btnFinal(), panel->btnOpenWin()}) {
      EXPECT_EQ(b->GlyphIndex(), c.glyph);
      EXPECT_EQ(b->Caption(), c.caption);
      if (c.images > 0) {
        EXPECT_EQ(b->NumGlyphs(), c.images);
      }
    }
    EXPECT_EQ(panel->btnDelete()->GlyphIndex(), 47);
    EXPECT_EQ(panel->btnClear()->GlyphIndex(), 4);
  }
}

// While the glyph source is replaced by one whose loader throws for index 9, setting 9 keeps the
// panel's previous 8 and leaves the three lookup buttons with index 0.
TEST_F(SelectPanel, AFailingGlyphLeavesTheLookupButtonsWithoutOne) {
  // A glyph store that fails in a way the buttons do not report themselves.
  const kv::TGlyphSource failing{[] { return 50; },
                                 [](TBitmap*, int id) -> bool {
                                   // Throws a plain int, not an exception class.
                                   if (id == 9) throw id;
                                   return false;
                                 }};
  // Returns the source in use; it is put back right after the call, so later tests get the usual
  // glyphs.
  const kv::TGlyphSource previous = kv::SetGlyphSource(failing);
  panel->SetGlyphIndex(9);
  kv::SetGlyphSource(previous);
  EXPECT_EQ(panel->GlyphIndex(), 8) << "the number before stays";
  for (kv::TF2Button* b : {panel->btnBegin(), panel->btnFinal(), panel->btnOpenWin()})
    EXPECT_EQ(b->GlyphIndex(), 0) << b->Name();
}

// CanOpenWin false hides the three lookup buttons but not the delete button, and the final label
// moves up to the begin edit.
TEST_F(SelectPanel, CanOpenWinShowsOrHidesTheLookupButtons) {
  panel->SetCanOpenWin(false);
  for (TControl* b :
       {static_cast<TControl*>(panel->btnBegin()), static_cast<TControl*>(panel->btnFinal()),
        static_cast<TControl*>(panel->btnOpenWin())})
    EXPECT_FALSE(b->Visible()) << b->Name();
  EXPECT_TRUE(panel->btnDelete()->Visible());
  // The final label follows the begin edit directly.
  EXPECT_EQ(panel->lblFinal()->Left(), panel->edBegin()->Left() + panel->edBegin()->Width() + 4);
  panel->SetCanOpenWin(true);
  EXPECT_TRUE(panel->btnOpenWin()->Visible());
  // With the button shown, the final label starts 2 pixels after it.
  EXPECT_EQ(panel->lblFinal()->Left(), panel->btnBegin()->Left() + panel->btnBegin()->Width() + 2);
}

// The panel's handlers receive the events of its parts. Label mouse events come with the panel as
// sender, in panel coordinates; edits and the check box are their own senders. Key handlers may
// swallow or change the key.
TEST_F(SelectPanel, PassesOnTheEventsOfItsParts) {
  panel->SetStyle(kv::sp_UserChoice);
  form.Show();
  std::vector<std::string> seen;
  // Every sender here is a component, so the cast only serves to read its name.
  auto nameOf = [](TObject* o) { return static_cast<TComponent*>(o)->Name(); };
  panel->OnClick = TNotifyEvent::Lambda([&](TObject* s) { seen.push_back("click " + nameOf(s)); });
  panel->OnDblClick =
      TNotifyEvent::Lambda([&](TObject* s) { seen.push_back("dblclick " + nameOf(s)); });
  panel->OnMouseDown =
      TMouseEvent::Lambda([&](TObject* s, TMouseButton, TShiftState, int x, int y) {
        seen.push_back("down " + nameOf(s) + " " + std::to_string(x) + "," + std::to_string(y));
      });
  panel->OnKeyDown = TKeyEvent::Lambda([&](TObject* s, std::uint16_t& key, TShiftState) {
    seen.push_back("key " + nameOf(s) + " " + std::to_string(key));
    // Zeroing F5 swallows it.
    if (key == VK_F5) key = 0;
  });
  panel->OnKeyPress = TKeyPressEvent::Lambda([&](TObject* s, char& key) {
    seen.push_back(std::string("press ") + nameOf(s) + " " + key);
    // A character changed by the handler is what the edit receives.
    if (key == 'x') key = 'y';
  });
  struct Case {
    const char* name;
    bool listShown;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  TControl* lbl = panel->lblBegin();
  // The label click point in panel coordinates: pnlRange's offset plus the label's offset plus the
  // click point (3, 4).
  const int lblX = panel->pnlRange()->Left() + lbl->Left() + 3;
  const int lblY = panel->pnlRange()->Top() + lbl->Top() + 4;
  // The last case shows a button press reported by the panel in panel coordinates, with no "click
  // sp02": the button's click is not passed on.
  const std::vector<Case> cases = {
      {"a label click is the panel's, in its coordinates",
       false,
       [&] { ClickControlAt(lbl, 3, 4); },
       {"down sp02 " + std::to_string(lblX) + "," + std::to_string(lblY), "click sp02"}},
      {"an edit is its own sender, in its coordinates",
       false,
       [&] { ClickControlAt(panel->edBegin(), 5, 6); },
       {"down edBegin 5,6", "click edBegin"}},
      {"double clicks pass on too",
       false,
       [&] { DoubleClickControl(panel->edFinal()); },
       {"down edFinal 75,12", "click edFinal", "dblclick edFinal"}},
      {"keys in an edit, the handler may take them",
       false,
       [&] {
         panel->edBegin()->SetFocus();
         SendKey(VK_F5);
         SendChar('x');
       },
       {"key edBegin 116", "press edBegin x"}},
      {"keys in the check box",
       false,
       [&] {
         panel->chkUserChoice()->SetFocus();
         SendKeyDown(VK_F4);
       },
       {"key chkUserChoice 115"}},
      {"a button's own click stays its own",
       true,
       [&] { ClickControlAt(panel->btnDelete(), 1, 2); },
       {"down sp02 " + std::to_string(panel->pnlList()->Left() + panel->btnDelete()->Left() + 1) +
        "," + std::to_string(panel->pnlList()->Top() + panel->btnDelete()->Top() + 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // listShown false sets UserChoice true, which shows the range part with its labels and edits.
    panel->SetUserChoice(!c.listShown);
    seen.clear();
    c.act();
    EXPECT_EQ(seen, c.expected);
  }
  // The 'x' typed into edBegin arrived as 'y', and the swallowed F5 added nothing.
  EXPECT_EQ(panel->edBegin()->GetText(), "y") << "a changed character goes on";
}

// Row events are passed on with the list as the sender. OnItemChanging can refuse a change; a
// refused change raises neither OnItemChange nor OnItemSelect.
TEST_F(SelectPanel, ListRowEventsComeFromTheList) {
  kv::TQorListView* list = panel->ListBox();
  list->AddItem({"A"});
  list->AddItem({"B"});
  std::vector<std::string> seen;
  panel->OnItemSelect =
      kv::TItemSelectEvent::Lambda([&](TObject* s, TListItem* item, int index, bool on) {
        EXPECT_EQ(s, list);
        seen.push_back("select " + item->Caption() + " " + std::to_string(index) + " " +
                       std::to_string(on));
      });
  panel->OnItemChanging =
      TLVChangingEvent::Lambda([&](TObject* s, TListItem* item, TItemChange, bool& allow) {
        EXPECT_EQ(s, list);
        seen.push_back("changing " + item->Caption());
        // Any change to row "A" is refused.
        allow = item->Caption() != "A";
      });
  panel->OnItemChange = TLVChangeEvent::Lambda([&](TObject* s, TListItem* item, TItemChange c) {
    EXPECT_EQ(s, list);
    seen.push_back("change " + item->Caption() + " " + std::to_string(static_cast<int>(c)));
  });
  list->Items()->Item(1)->SetSelected(true);
  list->Items()->Item(0)->SetSelected(true);
  // Selecting B gives changing, change (printed as 2) and select with index 1, on; selecting A
  // stops after changing.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"changing B", "change B 2", "select B 1 1", "changing A"}));
  EXPECT_FALSE(list->Items()->Item(0)->Selected());
}

// A press on the list first moves the focus to it. When the focus cannot move there, the press is
// dropped and no row gets selected.
TEST_F(SelectPanel, TheListTakesTheFocusBeforeAPress) {
  panel->SetStyle(kv::sp_Discrete);
  panel->ListBox()->AddItem({"A"});
  form.Show();
  outside->SetFocus();
  // An exit handler that keeps the focus away: the press goes no further.
  outside->OnExit = TNotifyEvent::Lambda([&](TObject*) { outside->SetFocus(); });
  ClickControlAt(panel->ListBox(), 5, 5);
  EXPECT_FALSE(panel->ListBox()->Focused());
  // The press that could not focus the list selected nothing.
  EXPECT_FALSE(panel->ListBox()->Items()->Item(0)->Selected());
  outside->OnExit = nullptr;
  ClickControlAt(panel->ListBox(), 5, 5);
  EXPECT_TRUE(panel->ListBox()->Focused());
  // Without that handler, the same press focuses the list and selects the row under it.
  EXPECT_TRUE(panel->ListBox()->Items()->Item(0)->Selected());
}

}  // namespace
