/*
 * Exercises the data-aware controls against an in-memory client data set of three people: edits
 * that show and write fields, a combo box that chooses a field's value, and a navigator whose
 * buttons, hints and painting follow the data set. The fixture builds the same form for every
 * test. The data set feeds one data source, and the edits and navigator all watch it, so moves and
 * state changes on the data set reach the controls and typed text reaches the data set. The plain
 * edit exists to take the focus, because leaving a data-aware edit is what writes its text into
 * the field.
 */
#include "platform/db/DBCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBClient.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"

using namespace vcl;

namespace {

// A form with a client data set of three people, a data source and a data-aware edit per
// field, a plain edit to move the focus to, and a navigator.
class DBCtrlsForm : public ::testing::Test {
 protected:
  // The records are appended and the change log merged, so the fixture starts with no pending
  // changes. The ChangeCount of 1 later counts only the test's own post. First puts the cursor
  // back on Alice.
  DBCtrlsForm() {
    form.SetBounds(0, 0, 500, 300);
    cds = new TClientDataSet(&form);
    cds->FieldDefs()->Add("NAME", TFieldType::ftString, 8);
    cds->FieldDefs()->Add("CITY", TFieldType::ftString, 10);
    cds->FieldDefs()->Add("QTY", TFieldType::ftInteger);
    cds->FieldDefs()->Add("PRICE", TFieldType::ftFloat);
    cds->CreateDataSet();
    cds->AppendRecord({"Alice", "Paris", 1, 3.5});
    cds->AppendRecord({"Bob", "Rome", 2, 10.0});
    cds->AppendRecord({"Carol", "Oslo", 3, 0.25});
    cds->MergeChangeLog();
    cds->First();
    // The display format applies only while an edit is unfocused: 3.5 shows as "3.50", but the
    // same value reads "3.5" while the edit has the focus.
    static_cast<TFloatField*>(cds->FieldByName("PRICE"))->SetDisplayFormat("0.00");
    source = new TDataSource(&form);
    source->SetDataSet(cds);
    edName = MakeEdit("edName", "NAME", 10);
    edQty = MakeEdit("edQty", "QTY", 40);
    edPrice = MakeEdit("edPrice", "PRICE", 70);
    other = new TEdit(&form);
    other->SetName("edOther");
    other->SetParent(&form);
    other->SetBounds(10, 100, 100, 21);
    nav = new TDBNavigator(&form);
    nav->SetName("navPeople");
    nav->SetParent(&form);
    nav->SetBounds(10, 200, 250, 25);
    nav->SetDataSource(source);
    form.Show();
  }

  // The edits differ only in name, field and top. Each is bound to the shared source, then given
  // its field.
  TDBEdit* MakeEdit(const char* name, const char* field, int top) {
    auto* edit = new TDBEdit(&form);
    edit->SetName(name);
    edit->SetParent(&form);
    edit->SetBounds(10, top, 100, 21);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    return edit;
  }

  AnsiString Name() { return cds->FieldByName("NAME")->AsString(); }

  // The data set, source and controls are created with this form as owner and kept as raw
  // pointers; the fixture never deletes them itself.
  TForm form{nullptr};
  TClientDataSet* cds;
  TDataSource* source;
  TDBEdit* edName;
  TDBEdit* edQty;
  TDBEdit* edPrice;
  TEdit* other;
  TDBNavigator* nav;
};

// ---------------------------------------------------------------------------------------
// TDBEdit

TEST_F(DBCtrlsForm, EditsShowTheCurrentRecordAndFollowMoves) {
  // The focus goes to the plain edit first, so edPrice shows its display text.
  other->SetFocus();
  EXPECT_EQ(edName->GetText(), "Alice");
  EXPECT_EQ(edPrice->GetText(), "3.50") << "the display text while not focused";
  cds->Next();
  EXPECT_EQ(edName->GetText(), "Bob");
  EXPECT_EQ(edQty->GetText(), "2");
  cds->Last();
  EXPECT_EQ(edName->GetText(), "Carol");
  EXPECT_EQ(edPrice->GetText(), "0.25");
  cds->Locate("NAME", "Alice");
  EXPECT_EQ(edName->GetText(), "Alice");

  edPrice->SetFocus();
  EXPECT_EQ(edPrice->GetText(), "3.5") << "the edit text while focused";

  // Changing the data field rebinds the edit. Disabling the source unbinds it, leaving an empty
  // text and a null Field; enabling it binds again.
  edName->SetDataField("CITY");
  EXPECT_EQ(edName->GetText(), "Paris");
  EXPECT_EQ(edName->Field(), cds->FieldByName("CITY"));
  source->SetEnabled(false);
  EXPECT_EQ(edName->GetText(), "");
  EXPECT_EQ(edName->Field(), nullptr);
  source->SetEnabled(true);
  EXPECT_EQ(edName->GetText(), "Paris");
}

TEST_F(DBCtrlsForm, TypingEditsTheRecordAndExitWritesTheField) {
  edName->SetFocus();
  // Typing puts the data set into dsEdit, but the field keeps "Alice" until the edit is left. The
  // following Post then counts as the one change.
  EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
  TypeText("Zed", &form);
  EXPECT_EQ(cds->State(), TDataSetState::dsEdit) << "typing starts editing";
  EXPECT_EQ(edName->GetText(), "Zed");
  EXPECT_EQ(Name(), "Alice") << "the field changes when the edit is left";
  other->SetFocus();
  EXPECT_EQ(Name(), "Zed");
  cds->Post();
  EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Name(), "Zed");
  EXPECT_EQ(cds->ChangeCount(), 1);

  // Posting writes what is typed even without leaving the edit.
  cds->Next();
  edName->SetFocus();
  TypeText("Bo", &form);
  cds->Post();
  EXPECT_EQ(Name(), "Bo");

  // Cancelling shows the field again.
  TypeText("Xy", &form);
  EXPECT_EQ(edName->GetText(), "BoXy");
  cds->Cancel();
  EXPECT_EQ(edName->GetText(), "Bo");
  EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);

  // A move posts the pending text first.
  edName->SelectAll();
  TypeText("Bob", &form);
  // First alone posts the pending text. Next returns to the second record, where "Bob" must have
  // been stored.
  cds->First();
  cds->Next();
  EXPECT_EQ(Name(), "Bob");
}

TEST_F(DBCtrlsForm, TypedTextIsLimitedToTheFieldSize) {
  edName->SetFocus();
  TypeText("Maximilian", &form);
  // The NAME field has size 8, which becomes the MaxLength; the ten letters of "Maximilian" are
  // cut to "Maximili".
  EXPECT_EQ(edName->GetText(), "Maximili");
  EXPECT_EQ(edName->MaxLength(), 8);
}

TEST_F(DBCtrlsForm, PastingEditsTheRecordWithinTheFieldSize) {
  edName->SetFocus();
  Clipboard()->SetAsText("Maximilian");
  SendKey('V', ssCtrl, &form);
  EXPECT_EQ(cds->State(), TDataSetState::dsEdit) << "pasting starts editing";
  EXPECT_EQ(edName->GetText(), "Maximili");
  other->SetFocus();
  EXPECT_EQ(Name(), "Maximili");
  Clipboard()->Clear();
}

// Each case switches on one reason the field cannot change and tries typing, Delete, Ctrl+V,
// Shift+Insert and Ctrl+X. It expects "Alice" unchanged and the data set still browsing. tearDown
// undoes the reason, so the next case starts from the fixture's settings.
TEST_F(DBCtrlsForm, TypingIsRefusedWhenTheFieldCannotChange) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> tearDown;
  };
  const std::vector<Case> cases = {
      {"auto edit off", [&] { source->SetAutoEdit(false); }, [&] { source->SetAutoEdit(true); }},
      {"read-only data set", [&] { cds->SetReadOnly(true); }, [&] { cds->SetReadOnly(false); }},
      {"read-only field", [&] { cds->FieldByName("NAME")->SetReadOnly(true); },
       [&] { cds->FieldByName("NAME")->SetReadOnly(false); }},
      {"read-only control", [&] { edName->SetReadOnly(true); },
       [&] { edName->SetReadOnly(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The focus leaves edName before setUp, so the edit is entered again under the new setting.
    other->SetFocus();
    c.setUp();
    edName->SetFocus();
    TypeText("Q", &form);
    SendKey(VK_DELETE, 0, &form);
    Clipboard()->SetAsText("Q");
    SendKey('V', ssCtrl, &form);
    SendKey(VK_INSERT, ssShift, &form);
    SendKey('X', ssCtrl, &form);
    EXPECT_EQ(edName->GetText(), "Alice");
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
    c.tearDown();
  }
  Clipboard()->Clear();
  // With AutoEdit off, typing works once the data set is in edit mode.
  source->SetAutoEdit(false);
  cds->Edit();
  edName->SetFocus();
  TypeText("Q", &form);
  EXPECT_EQ(edName->GetText(), "Q");
  EXPECT_TRUE(edName->CanModify());
}

TEST_F(DBCtrlsForm, AValueTheFieldRefusesStopsThePost) {
  edQty->SetFocus();
  // "abc" cannot convert to the integer field. Post throws and stays in dsEdit, and QTY keeps its
  // stored 1.
  TypeText("abc", &form);
  try {
    cds->Post();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value for field 'QTY'");
  }
  EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
  EXPECT_EQ(cds->FieldByName("QTY")->AsInteger(), 1);

  // Leaving the edit fails the same way and keeps the focus there.
  EXPECT_THROW(other->SetFocus(), EDatabaseError);
  EXPECT_EQ(form.ActiveControl(), edQty);
  EXPECT_EQ(edQty->GetText(), "abc");
  cds->Cancel();
  EXPECT_EQ(edQty->GetText(), "1");
  other->SetFocus();
  EXPECT_EQ(form.ActiveControl(), other);
}

TEST_F(DBCtrlsForm, FreeingTheDataSourceEmptiesTheEdit) {
  source->Free();
  EXPECT_EQ(edName->DataSource(), nullptr);
  EXPECT_EQ(nav->DataSource(), nullptr);
  EXPECT_EQ(edName->GetText(), "");
  EXPECT_FALSE(nav->ButtonEnabled(nbNext));
  cds->Next();  // nothing listens any more
}

// ---------------------------------------------------------------------------------------
// TDBComboBox

TEST_F(DBCtrlsForm, ComboBoxesShowAndChooseTheFieldsValue) {
  auto* combo = new TDBComboBox(&form);
  combo->SetName("cbCity");
  combo->SetParent(&form);
  // With the drop-down list style, the items are listed in the order added. Paris is index 1, and
  // Rome, Bob's city after Next, is index 2.
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* city : {"Oslo", "Paris", "Rome"}) combo->Items()->Add(city);
  combo->SetDataSource(source);
  combo->SetDataField("CITY");
  EXPECT_EQ(combo->GetText(), "Paris");
  EXPECT_EQ(combo->ItemIndex(), 1);
  cds->Next();
  EXPECT_EQ(combo->ItemIndex(), 2);

  combo->SetFocus();
  // Up moves from Rome (2) to Paris (1), which starts editing. Post stores Paris for Bob.
  SendKey(VK_UP, 0, &form);
  EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
  EXPECT_EQ(combo->GetText(), "Paris");
  cds->Post();
  EXPECT_EQ(cds->FieldByName("CITY")->AsString(), "Paris");

  cds->SetReadOnly(true);
  SendKey(VK_DOWN, 0, &form);
  EXPECT_EQ(combo->GetText(), "Paris") << "a read-only data set refuses the choice";
}

// ---------------------------------------------------------------------------------------
// TDBNavigator

TEST_F(DBCtrlsForm, NavigatorHintsDefaultPerButtonAndCanBeOverriddenInPart) {
  // Hints are listed in the order of TNavigateBtn, so the button's value indexes this list.
  const std::vector<std::string> defaults = {
      "First record",  "Prior record", "Next record", "Last record", "Insert record",
      "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};
  for (int b = 0; b < kNavButtonCount; ++b)
    EXPECT_EQ(nav->ButtonHint(static_cast<TNavigateBtn>(b)), defaults[static_cast<size_t>(b)]);

  // The list covers only the first three buttons. Entries 0 and 2 replace their defaults; the
  // empty entry 1 and the missing entries 3 to 9 keep them.
  TStringList hints;
  hints.Add("Go to start");
  hints.Add("");
  hints.Add("Forward");
  nav->SetHints(&hints);
  std::vector<std::string> expected = defaults;
  expected[0] = "Go to start";
  expected[2] = "Forward";
  for (int b = 0; b < kNavButtonCount; ++b)
    EXPECT_EQ(nav->ButtonHint(static_cast<TNavigateBtn>(b)), expected[static_cast<size_t>(b)]);
  EXPECT_EQ(nav->Hints()->Count(), 3) << "the list is copied as it is";

  nav->SetShowHint(true);
  EXPECT_TRUE(nav->ShowHint());
}

TEST_F(DBCtrlsForm, NavigatorButtonsFollowTheDataSetsState) {
  using B = TNavigateBtn;
  const std::vector<B> all = {nbFirst,  nbPrior, nbNext, nbLast,   nbInsert,
                              nbDelete, nbEdit,  nbPost, nbCancel, nbRefresh};
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<B> enabled;
  };
  // The cases run in order, each on the state the previous one left. "editing" starts at the last
  // record, so Next and Last stay off. "read-only" first cancels that edit. "empty data set" first
  // re-enables the navigator.
  const std::vector<Case> cases = {
      {"at the first record",
       [&] { cds->First(); },
       {nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh}},
      {"in the middle",
       [&] { cds->Next(); },
       {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh}},
      {"at the last record",
       [&] { cds->Last(); },
       {nbFirst, nbPrior, nbInsert, nbDelete, nbEdit, nbRefresh}},
      {"editing",
       [&] { cds->Edit(); },
       {nbFirst, nbPrior, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh}},
      {"read-only",
       [&] {
         cds->Cancel();
         cds->SetReadOnly(true);
       },
       {nbFirst, nbPrior, nbNext, nbLast, nbRefresh}},
      {"disabled navigator",
       [&] {
         cds->SetReadOnly(false);
         nav->SetEnabled(false);
       },
       {}},
      {"empty data set",
       [&] {
         nav->SetEnabled(true);
         cds->EmptyDataSet();
       },
       {nbInsert, nbEdit, nbRefresh}},
      {"closed data set", [&] { cds->Close(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    for (B b : all) {
      // A button must be enabled exactly when its case lists it.
      const bool expected = std::find(c.enabled.begin(), c.enabled.end(), b) != c.enabled.end();
      EXPECT_EQ(nav->ButtonEnabled(b), expected) << TDBNavigator::DefaultHint(b);
    }
  }
}

TEST_F(DBCtrlsForm, NavigatorDrawsEnabledSymbolsDarkAndDisabledOnesGrey) {
  // The navigator is placed at 0,0 so ButtonRect coordinates match the bitmap. At the first
  // record, First and Prior are disabled, while Next, Last and Edit are enabled.
  nav->SetBounds(0, 0, 250, 25);
  cds->First();
  TBitmap image;
  image.SetSize(nav->Width(), nav->Height());
  nav->PaintTo(image.View(), {0, 0}, {0, 0, nav->Width(), nav->Height()});
  for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast, nbEdit}) {
    SCOPED_TRACE(TDBNavigator::DefaultHint(b));
    const TRect r = nav->ButtonRect(b);
    // Inside the button's edges: the symbol is black when enabled, grey when not.
    int black = 0, grey = 0;
    // A 3-pixel margin skips the button's edges. The mask keeps the 24 colour bits, so black is 0
    // and grey is 0x808080.
    for (int y = r.Top + 3; y < r.Bottom - 3; ++y)
      for (int x = r.Left + 3; x < r.Right - 3; ++x) {
        const std::uint32_t p = image.Pixel(x, y) & 0xFFFFFF;
        black += p == 0;
        grey += p == 0x808080;
      }
    if (nav->ButtonEnabled(b)) {
      EXPECT_GT(black, 3);
    } else {
      EXPECT_EQ(black, 0);
      EXPECT_GT(grey, 3);
    }
  }
  EXPECT_FALSE(nav->ButtonEnabled(nbFirst)) << "the table has a disabled case";
}

TEST_F(DBCtrlsForm, NavigatorButtonsActOnTheDataSet) {
  TScriptedUser user;
  std::vector<std::string> log;
  // Both handlers log the button's default hint, so the log shows the before/after pair around
  // each action.
  nav->BeforeAction = TNavClickEvent::Lambda(
      [&](TObject*, TNavigateBtn b) { log.push_back("before " + TDBNavigator::DefaultHint(b)); });
  nav->OnClick = TNavClickEvent::Lambda(
      [&](TObject*, TNavigateBtn b) { log.push_back("after " + TDBNavigator::DefaultHint(b)); });

  nav->BtnClick(nbNext);
  EXPECT_EQ(Name(), "Bob");
  EXPECT_EQ(log, (std::vector<std::string>{"before Next record", "after Next record"}));
  nav->BtnClick(nbLast);
  EXPECT_EQ(Name(), "Carol");
  nav->BtnClick(nbPrior);
  EXPECT_EQ(Name(), "Bob");
  nav->BtnClick(nbFirst);
  EXPECT_EQ(Name(), "Alice");
  nav->BtnClick(nbEdit);
  EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
  nav->BtnClick(nbCancel);
  EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
  nav->BtnClick(nbInsert);
  EXPECT_EQ(cds->State(), TDataSetState::dsInsert);
  cds->FieldByName("NAME")->SetAsString("Dan");
  nav->BtnClick(nbPost);
  EXPECT_EQ(cds->RecordCount(), 4);
  EXPECT_EQ(Name(), "Dan");

  // Delete asks first; Cancel keeps the record, OK deletes it.
  user.ClickButton("Cancel");
  nav->BtnClick(nbDelete);
  EXPECT_EQ(cds->RecordCount(), 4);
  user.ClickButton("OK");
  nav->BtnClick(nbDelete);
  EXPECT_EQ(cds->RecordCount(), 3);
  ASSERT_EQ(user.Shown().size(), 2u);
  EXPECT_EQ(user.Shown()[0].Message, "Delete record?");
  EXPECT_EQ(user.Shown()[0].Caption, "Confirmation");

  // With ConfirmDelete off, no question is shown. UnansweredCount 0 shows that both queued answers
  // were used.
  nav->SetConfirmDelete(false);
  nav->BtnClick(nbDelete);
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_EQ(user.Shown().size(), 2u) << "no question without ConfirmDelete";
  EXPECT_EQ(user.UnansweredCount(), 0);
}

TEST_F(DBCtrlsForm, ClickingAVisibleButtonRunsItWhenEnabled) {
  nav->SetVisibleButtons(NavButtons({nbFirst, nbPrior, nbNext, nbLast}));
  EXPECT_FALSE(nav->ButtonVisible(nbDelete));
  const auto clickOn = [&](TNavigateBtn b) {
    const TRect r = nav->ButtonRect(b);
    ClickControlAt(nav, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // The third button starts at 2 × 250 / 4 = 125.
  EXPECT_EQ(nav->ButtonRect(nbNext).Left, 125) << "four buttons share 250 pixels";
  clickOn(nbNext);
  EXPECT_EQ(Name(), "Bob");
  clickOn(nbLast);
  EXPECT_EQ(Name(), "Carol");
  clickOn(nbNext);  // disabled at the last record
  EXPECT_EQ(Name(), "Carol");
  clickOn(nbFirst);
  EXPECT_EQ(Name(), "Alice");
  TNavigateBtn at{};
  // x 300 lies beyond the navigator's 250-pixel width, so no button is hit; x 1 falls on the
  // first.
  EXPECT_FALSE(nav->ButtonAt(300, 5, at));
  ASSERT_TRUE(nav->ButtonAt(1, 5, at));
  EXPECT_EQ(at, nbFirst);
}

}  // namespace
