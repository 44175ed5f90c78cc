// Condition schemes of the generic condition form, stored through the application server
// object created in-process on a demo installation: the list panel, saving, opening,
// renaming and deleting, and the values of every control kind.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "FrameworkFixture.h"
#include "controls/SelectPnl.h"
#include "lib/LibStrs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Input.h"
#include "plugin/ServerIntf.h"
#include "tests/support/DemoHost.h"

using namespace frameworktest;
using namespace vcl;
using kv::TSelectPanel;

namespace {

// A condition form with one control of each kind a scheme holds, connected to the
// application server of the installation.
class TfrmSchemes : public TfrmProbe {
 public:
  // Adds one control of each kind to tsOption1, in the order the validation check later expects.
  // sp02 starts discrete, sp03 starts in user-choice style, and sp04 keeps the panel's default
  // style, which the date test stores as sp_Range. cbo06 gets two items, so a stored item index of
  // 1 selects the second.
  explicit TfrmSchemes(TComponent* owner) : TfrmProbe(owner) {
    serverName = kv::kServerModuleName;
    address = "127.0.0.1";
    ed01 = Add<TEdit>("ed01");
    sp02 = Add<TSelectPanel>("sp02");
    sp02->SetStyle(kv::sp_Discrete);
    sp03 = Add<TSelectPanel>("sp03");
    sp03->SetStyle(kv::sp_UserChoice);
    sp04 = Add<TSelectPanel>("sp04");
    chk05 = Add<TCheckBox>("chk05");
    cbo06 = Add<TComboBox>("cbo06");
    cbo06->Items()->Add("day");
    cbo06->Items()->Add("week");
  }
  // The generic form has no save dialog of its own: the tests name the scheme here.
  bool RunSaveSchemeDialog(AnsiString& name, bool& replace) override {
    // Each call takes one queued answer. An empty queue returns false, as a cancelled dialog
    // would. A queued empty name is consumed and also returns false.
    if (names.empty()) return false;
    name = names.front().first;
    replace = names.front().second;
    names.pop_front();
    return !name.empty();
  }
  // Appends the control's name and a ';' before the base check runs, so a test can read the order
  // of the controls passed here.
  void ValidateControl(TControl* control) override {
    validated += control->Name() + ";";
    TfrmProbe::ValidateControl(control);
  }

  // Public so the tests can set and read the controls directly.
  TEdit* ed01;
  TSelectPanel *sp02, *sp03, *sp04;
  TCheckBox* chk05;
  TComboBox* cbo06;
  // Grows with each ValidateControl call; tests clear it before the open they inspect.
  AnsiString validated;
  // The answers of the next save dialogs: name and replace flag.
  std::deque<std::pair<AnsiString, bool>> names;

 private:
  // The form owns the new control, so it is freed with the form. The control is named so that the
  // "name.property" entries of a spec can find it.
  template <typename T>
  T* Add(const char* name) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(tsOption1);
    return c;
  }
};

using SchemeFormPtr = std::unique_ptr<TfrmSchemes, TFreeDeleter>;

// Each entry is name.property ending in ';'. A stored value has one CRLF-ended line per entry, in
// this order. For ed01 "01" and nothing else set, the five lines are 01, the sp02 style line, the
// sp03 style line, False and -1. The last is -1 because cbo06 has no selection; sp04 is absent
// from this spec.
constexpr const char* kSpec = "ed01.text;sp02.style;sp03.style;chk05.checked;cbo06.itemindex;";

class Schemes : public ::testing::Test {
 protected:
  // Each test gets a freshly started form.
  void SetUp() override { form = Start(); }
  // The fixture's form is handed to TakeClosePosted here. A form made by a second Start must be
  // handed over by its own test.
  void TearDown() override { TakeClosePosted(*form); }

  // Every form started here uses the same host, so a later Start sees the schemes an earlier form
  // saved. A failed InitWithParams is reported with the form's MessageIds, but the form is still
  // shown and returned.
  SchemeFormPtr Start() {
    SchemeFormPtr f(Create<TfrmSchemes>(nullptr));
    f->HostObject = host.Object();
    f->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    EXPECT_TRUE(f->InitWithParams(HostParams(4))) << f->MessageIds;
    f->SetControlStateSpec(kSpec);
    f->Show();
    return f;
  }

  // Saves the form's conditions under `name` through the save button.
  void SaveAs(const AnsiString& name, bool replace = false) {
    // The answer is queued before the click, so the save dialog override consumes it. If the save
    // stops before the dialog is asked, the answer stays queued.
    form->names.push_back({name, replace});
    ClickControl(form->btnInsert);
  }

  // The message of a dialog shown, without the blanks the dialog puts after it.
  AnsiString Said(size_t index) const { return TrimRight(user.Shown().at(index).Message); }
  // The most recent dialog shown by the scripted user.
  AnsiString LastSaid() const { return Said(user.Shown().size() - 1); }

  // Captions in the list's own order. The first test expects "A" before a name saved earlier, so
  // that order is not the order of saving.
  std::vector<AnsiString> Names() const {
    std::vector<AnsiString> names;
    for (int i = 0; i < form->lstCondition->Items()->Count(); ++i)
      names.push_back(form->lstCondition->Items()->Item(i)->Caption());
    return names;
  }
  // Returns null when no item has that name, and selects nothing in that case.
  TListItem* Select(const AnsiString& name) {
    TListItem* item = form->SchemeItem(name);
    if (item) item->SetSelected(true);
    return item;
  }
  // The stored values of a scheme, as the data set holds them.
  AnsiString Stored(const AnsiString& name) {
    if (!form->ClientDataSet1->Locate("NCONDITION", Variant(name))) return "<none>";
    return form->ClientDataSet1->FieldByName("VCONDITION")->AsString();
  }
  // Stores a scheme beside the form, as another client of the server would.
  AnsiString InsertBehind(const AnsiString& name, const AnsiString& spec,
                          const AnsiString& values) {
    // The record holds name, user, a creation day, module code, spec, values and a trailing false.
    // The server's error text is returned, empty on success. The form's list is not reloaded, so
    // the form does not know the new name yet.
    Variant record = VarArrayOf({name, "ADMIN", "20261130", "ZKPR42", spec, values, false});
    return kv::TAppServerObject(form->ServerObject).InsertConTable({&record});
  }
  AnsiString DeleteBehind(const AnsiString& name) {
    // The key holds name, user and module code; the return is again the server's error text.
    Variant key = VarArrayOf({name, "ADMIN", "ZKPR42"});
    return kv::TAppServerObject(form->ServerObject).DeleteConTable({&key});
  }
  // One row per list item: the caption followed by each sub-item.
  std::vector<std::vector<AnsiString>> Rows(TSelectPanel* panel) const {
    std::vector<std::vector<AnsiString>> rows;
    for (int i = 0; i < panel->ListBox()->Items()->Count(); ++i) {
      TListItem* item = panel->ListBox()->Items()->Item(i);
      std::vector<AnsiString> row{item->Caption()};
      for (int s = 0; s < item->SubItems()->Count(); ++s) row.push_back(item->SubItems()->Get(s));
      rows.push_back(row);
    }
    return rows;
  }

  // form is declared last, so it is destroyed before user and host.
  testsupport::DemoInstallation host{REPORT_SERVER_LIBRARY};
  TScriptedUser user;
  SchemeFormPtr form;
};

// Ten characters, which the tests expect to fill the name limit of twenty exactly.
const AnsiString kTen = Gb(u8"一二三四五六七八九十");
// One character more than kTen, which goes over the limit.
const AnsiString kEleven = Gb(u8"一二三四五六七八九十百");

}  // namespace

// Both saves go through the dialog; the second form proves the schemes live on the server, not in
// the first form.
TEST_F(Schemes, SavedSchemesAreListedWithTheirDateAndSurviveANewForm) {
  ASSERT_TRUE(form->LocalServer);
  EXPECT_TRUE(Names().empty());
  form->ed01->SetText("01");
  SaveAs(Gb(u8"月报"));
  SaveAs("A");
  ASSERT_EQ(Names(), (std::vector<AnsiString>{"A", Gb(u8"月报")}));
  TListItem* item = form->SchemeItem("A");
  EXPECT_EQ(item->ImageIndex(), 0);
  ASSERT_EQ(item->SubItems()->Count(), 1);
  EXPECT_EQ(item->SubItems()->Get(0), DateToStr(Date()));
  // The line after 01 is sp02, its style and \x03 with no rows. Next comes sp03 with its
  // user-choice flag True, then two empty edits, each ended by \x03. Then chk05 False and cbo06
  // -1.
  EXPECT_EQ(Stored("A"),
            "01\r\nsp_Discrete\x03\r\nsp_UserChoice\x03True\x03\x03\r\nFalse\r\n-1\r\n");
  ASSERT_EQ(form->lstCondition->Columns()->Count(), 2);
  EXPECT_EQ(form->lstCondition->Columns()->Items(0)->Caption(), Gb(u8"方案名称"));
  EXPECT_EQ(form->lstCondition->Columns()->Items(0)->Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(form->lstCondition->Columns()->Items(1)->Caption(), Gb(u8"创建时间"));

  // Another form (its own server object) on the same installation finds them.
  SchemeFormPtr again = Start();
  ASSERT_EQ(again->lstCondition->Items()->Count(), 2);
  again->SchemeItem("A")->SetSelected(true);
  ClickControl(again->btnOpen);
  EXPECT_EQ(again->ed01->GetText(), "01");
  // TearDown only handles the fixture's form, so this one is handed over here.
  TakeClosePosted(*again);
}

// Saving at the limit succeeds; the rename below goes one character over it.
TEST_F(Schemes, NamesHoldTwentyBytesWhenSavedAndRenamed) {
  SaveAs(kTen);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{kTen}));

  // The same limit when renaming in place: the caption keeps its name.
  TListItem* item = Select(kTen);
  // EditCaption puts the item into in-place editing. EndEdit(true) then commits the text set by
  // SetEditText.
  ASSERT_TRUE(item->EditCaption());
  form->lstCondition->SetEditText(kEleven);
  form->lstCondition->EndEdit(true);
  EXPECT_EQ(item->Caption(), kTen);
  EXPECT_EQ(LastSaid(), Gb(u8"方案名长度不可大于20!"));
}

// Only the first line of the stored value, ed01's, is compared. "01" surviving the second save
// shows it was refused; "02" after the third shows the replace.
TEST_F(Schemes, AnExistingSchemeIsReplacedOnlyWithTheReplaceFlag) {
  form->ed01->SetText("01");
  SaveAs("A");
  form->ed01->SetText("02");
  SaveAs("A");
  // Copy takes four characters from position 1: "01" and its CRLF.
  EXPECT_EQ(vcl::Copy(Stored("A"), 1, 4), "01\r\n");
  EXPECT_NE(LastSaid().find(Gb(u8"此方案名称已经存在")), AnsiString::npos) << "refused";
  SaveAs("A", true);
  EXPECT_EQ(vcl::Copy(Stored("A"), 1, 4), "02\r\n");
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A"}));
}

TEST_F(Schemes, AFailedSaveIsToldWithTheServersReason) {
  // The name exists on the server but not yet in this form's list.
  ASSERT_EQ(InsertBehind("B", "", ""), "");
  SaveAs("B");
  EXPECT_EQ(user.Shown().back().ClassName, "TMessageForm");
  // rfind at position 0 is a starts-with test: the server's reason follows the failure text and a
  // CR.
  EXPECT_EQ(LastSaid().rfind(Gb(u8"保存方案失败!\r"), 0), 0u) << LastSaid();
  EXPECT_NE(LastSaid().find(Gb(u8"此方案名称已经存在")), AnsiString::npos);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"B"})) << "the list is reloaded";
  // Without the replace flag the save is refused again; with it the save goes through, and
  // SchemeSaveError is left empty.
  EXPECT_FALSE(form->SaveScheme(kSpec, "B", false));
  EXPECT_TRUE(form->SaveScheme(kSpec, "B", true));
  EXPECT_TRUE(form->SchemeSaveError.empty());
}

// ed01 holds focus; clicking the save button takes focus from it, and its exit handler marks the
// validation as failed.
TEST_F(Schemes, AFieldThatFailsItsCheckOnLeavingStopsTheSave) {
  form->ed01->OnExit = TNotifyEvent::Lambda([this](TObject*) { form->ValidationFailed = true; });
  form->ed01->SetFocus();
  form->names.push_back({"A", false});
  ClickControl(form->btnInsert);
  // The queued answer is still there, so the save stopped before the name dialog was asked.
  EXPECT_EQ(form->names.size(), 1u) << "no name is asked for";
  // Drops the unused answer so it cannot feed the next save.
  form->names.clear();
  // A field that passes lets the save go on, whatever an earlier check said.
  form->ed01->OnExit = TNotifyEvent();
  form->ed01->SetFocus();
  SaveAs("A");
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A"}));
}

// Each case fills sp02, saves it alone, disturbs the panel with clear, opens the scheme again and
// checks that the fill came back.
TEST_F(Schemes, PanelValuesMakeTheRoundTrip) {
  struct Case {
    const char* what;
    std::function<void(TfrmSchemes&)> fill;
    const char* line;  // the panel's stored line
    std::function<void(TfrmSchemes&)> clear;
    std::function<void(TfrmSchemes&)> check;
  };
  // Captures this so the cases' check lambdas can call the fixture's Rows.
  auto list = [this](TSelectPanel* p) { return Rows(p); };
  using Table = std::vector<std::vector<AnsiString>>;
  const Case cases[] = {
      {"a list with sub-items",
       [](TfrmSchemes& f) {
         // Each row is stored as its caption, \x01, its sub-item and \x04, all after the style and
         // its \x03.
         f.sp02->ListBox()->AddItem({"01", "A"});
         f.sp02->ListBox()->AddItem({"02", "B"});
       },
       "sp_Discrete\x03"
       "01\x01"
       "A\x04"
       "02\x01"
       "B\x04",
       [](TfrmSchemes& f) { f.sp02->ListBox()->ClearItems(); },
       [&](TfrmSchemes& f) {
         EXPECT_EQ(list(f.sp02), (Table{{"01", "A"}, {"02", "B"}}));
       }},
      {"an empty list", [](TfrmSchemes&) {}, "sp_Discrete\x03",
       [](TfrmSchemes& f) { f.sp02->ListBox()->AddItem({"09"}); },
       [&](TfrmSchemes& f) { EXPECT_TRUE(list(f.sp02).empty()); }},
      {"a range with an empty final edit",
       [](TfrmSchemes& f) { f.sp02->SetStyle(kv::sp_Range), f.sp02->edBegin()->SetText("D01"); },
       "sp_Range\x03"
       "D01\x03",
       [](TfrmSchemes& f) {
         // Both edits are filled, so the check sees the begin edit restored and the final edit
         // emptied.
         f.sp02->edBegin()->SetText("X");
         f.sp02->edFinal()->SetText("Y");
       },
       [](TfrmSchemes& f) {
         EXPECT_EQ(f.sp02->edBegin()->GetText(), "D01");
         EXPECT_EQ(f.sp02->edFinal()->GetText(), "");
       }},
  };
  // One scheme per case, all through the same form.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The range case changes sp02's style, so each case starts again from a discrete panel with no
    // rows.
    form->sp02->SetStyle(kv::sp_Discrete);
    form->sp02->ListBox()->ClearItems();
    c.fill(*form);
    // The name comes from the case's index: c0, c1 and c2.
    const AnsiString name = "c" + IntToStr(int(&c - cases));
    // A spec of sp02 alone makes the stored value a single line. Replace is true, so a name left
    // by an earlier run of the loop cannot refuse the save.
    ASSERT_TRUE(form->SaveScheme("sp02.style;", name, true));
    // Reloading puts the new row into the data set for Stored and the item into the list for
    // Select.
    ASSERT_TRUE(form->LoadSchemeList());
    // The one line of the value ends with CRLF like every other line.
    EXPECT_EQ(Stored(name), AnsiString(c.line) + "\r\n");
    c.clear(*form);
    Select(name);
    ClickControl(form->btnOpen);
    c.check(*form);
  }
}

// sp03 is saved once in list mode and once in range mode. Both are then opened, to see that the
// mode is restored along with the values.
TEST_F(Schemes, UserChoicePanelsKeepTheirInputModeAndValues) {
  form->sp03->SetUserChoice(false);
  form->sp03->ListBox()->AddItem({"E01", Gb(u8"张三")});
  form->ed01->SetText("01");
  form->chk05->SetChecked(true);
  form->cbo06->SetItemIndex(1);
  SaveAs("list");
  // The False after sp_UserChoice\x03 is the list mode. One row follows, with its caption and
  // sub-item split by \x01 and ended by \x04. Then come chk05 True and cbo06 1.
  EXPECT_EQ(Stored("list"),
            "01\r\nsp_Discrete\x03\r\nsp_UserChoice\x03"
            "False\x03"
            "E01\x01" +
                Gb(u8"张三") + "\x04\r\nTrue\r\n1\r\n");

  form->sp03->SetUserChoice(true);
  form->sp03->edBegin()->SetText("E01");
  form->sp03->edFinal()->SetText("E09");
  form->chk05->SetChecked(false);
  SaveAs("range");
  // In range mode the flag is True and the two edit texts are joined by \x03; chk05 is now False.
  EXPECT_EQ(Stored("range"),
            "01\r\nsp_Discrete\x03\r\nsp_UserChoice\x03True\x03"
            "E01\x03"
            "E09\r\nFalse\r\n1\r\n");

  // cbo06 is moved away from 1 so opening "list" has to set it back.
  form->cbo06->SetItemIndex(0);
  form->validated.clear();
  Select("list");
  ClickControl(form->btnOpen);
  EXPECT_FALSE(form->sp03->UserChoice());
  EXPECT_EQ(Rows(form->sp03), (std::vector<std::vector<AnsiString>>{{"E01", Gb(u8"张三")}}));
  EXPECT_TRUE(form->chk05->Checked());
  EXPECT_EQ(form->cbo06->ItemIndex(), 1);
  // ed01, chk05 and cbo06 are passed to ValidateControl in spec order. The panels sp02 and sp03
  // are not.
  EXPECT_EQ(form->validated, "ed01;chk05;cbo06;") << "each plain control is validated";
  Select("range");
  ClickControl(form->btnOpen);
  EXPECT_TRUE(form->sp03->UserChoice());
  EXPECT_EQ(form->sp03->edBegin()->GetText(), "E01");
  EXPECT_EQ(form->sp03->edFinal()->GetText(), "E09");
  EXPECT_FALSE(form->chk05->Checked());
}

// DateControls marks sp04 and edPrintDate as date fields by name.
TEST_F(Schemes, DateFieldsAreKeptAsDaysAndShownInTheCompanysFormat) {
  form->DateControls = "sp04,edPrintDate";
  // The display type falls back to 1 when Sys001 is not a number, and the separator to "/" when
  // Sys002 is empty.
  const int type = StrToIntDef(form->GetSysItem("Sys001"), 1);
  AnsiString separator = form->GetSysItem("Sys002");
  if (separator.empty()) separator = "/";
  // Builds the text as the form displays a given YYYYMMDD day, so the test works with whatever
  // format the installation sets.
  auto shown = [&](const char* ymd) {
    return kv::FormatDateByType(type, separator, kv::YYYYMMDDToDate(ymd));
  };
  form->edPrintDate->SetText(shown("20261130"));
  form->sp04->edBegin()->SetText(shown("20261101"));
  ASSERT_TRUE(form->SaveScheme("edPrintDate.text;sp04.style;", "dates", false));
  ASSERT_TRUE(form->LoadSchemeList());
  // Both values are stored as eight-digit YYYYMMDD days, whatever format they were typed in. sp04
  // was never given a style and is stored as sp_Range.
  EXPECT_EQ(Stored("dates"),
            "20261130\r\nsp_Range\x03"
            "20261101\x03\r\n");
  form->edPrintDate->SetText("");
  form->sp04->edBegin()->SetText("");
  // A stray final text shows that opening empties the final edit rather than leaving it alone.
  form->sp04->edFinal()->SetText("x");
  Select("dates");
  ClickControl(form->btnOpen);
  EXPECT_EQ(form->edPrintDate->GetText(), shown("20261130"));
  EXPECT_EQ(form->sp04->edBegin()->GetText(), shown("20261101"));
  EXPECT_FALSE(form->sp04->EditMask().empty()) << "the panel takes the date mask";
  EXPECT_TRUE(form->sp04->edFinal()->IsMaskedTextEmpty());
}

// Each case stores, straight to the server, a value that cannot be read back in full. It then
// checks that the readable lines still load and that exactly one message is shown.
TEST_F(Schemes, AValueThatCannotBeReadBackCostsOnlyItself) {
  struct Case {
    const char* what;
    const char* spec;
    const char* values;
  };
  const Case cases[] = {
      {"a component that no longer exists", "ed01.text;edGone.text;chk05.checked;",
       "01\r\nzz\r\nTrue\r\n"},
      {"a check box line that is no name", "chk05.checked;ed01.text;", "Maybe\r\n01\r\n"},
      {"a panel line of an unknown input mode", "sp03.style;ed01.text;chk05.checked;",
       "sp_UserChoice\x03Perhaps\x03\r\n01\r\nTrue\r\n"},
      {"a combo box line that is no number", "cbo06.itemindex;ed01.text;", "one\r\n01\r\n"},
      {"values missing at the end", "ed01.text;chk05.checked;", "01\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->ed01->SetText("");
    form->chk05->SetChecked(false);
    const AnsiString name = "c" + IntToStr(int(&c - cases));
    // The stored scheme is unknown to the form until LoadSchemeList reloads it.
    ASSERT_EQ(InsertBehind(name, c.spec, c.values), "");
    ASSERT_TRUE(form->LoadSchemeList());
    // Counted after the reload and before the open, so only dialogs from the open are counted.
    const size_t shown = user.Shown().size();
    Select(name);
    ClickControl(form->btnOpen);
    EXPECT_EQ(form->ed01->GetText(), "01");
    // Only cases whose values include a True line for chk05 check it; the rest leave it unchecked.
    if (AnsiString(c.values).find("True") != AnsiString::npos) {
      EXPECT_TRUE(form->chk05->Checked());
    }
    ASSERT_EQ(user.Shown().size(), shown + 1);
    EXPECT_EQ(LastSaid(), Gb(u8"方案内容无法读取, 部分条件可能未载入。"));
  }
  // Items without a property, and properties that keep no value, are no loss.
  EXPECT_TRUE(form->LoadScheme("ed01;.text;ed01.Font;ed01.text;", "\r\n\r\n\r\n02\r\n"));
  EXPECT_EQ(form->ed01->GetText(), "02");
}

// B is renamed to a taken name and to a blank one. Both are refused with the caption kept, and B
// is kept for the server-side part below.
TEST_F(Schemes, RenamingRefusesTakenAndBlankNamesAndSendsNothingForTheSameName) {
  SaveAs("A");
  SaveAs("B");
  TListItem* b = Select("B");
  struct Case {
    const char* newName;
    const char8_t* message;
  };
  // A name of spaces counts as blank.
  const Case refused[] = {{"A", u8"此方案名称已经存在！"}, {"  ", u8"方案名不可空白!"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.newName);
    ASSERT_TRUE(b->EditCaption());
    form->lstCondition->SetEditText(c.newName);
    form->lstCondition->EndEdit(true);
    EXPECT_EQ(b->Caption(), "B");
    EXPECT_EQ(LastSaid(), Gb(c.message));
  }

  // The server no longer has "B": a rename sent for it would be refused with a message.
  ASSERT_EQ(DeleteBehind("B"), "");
  const size_t shown = user.Shown().size();
  ASSERT_TRUE(b->EditCaption());
  // Ending the edit without new text keeps the same name, and no dialog is shown.
  form->lstCondition->EndEdit(true);
  EXPECT_EQ(user.Shown().size(), shown) << "the same name is not sent";
  ASSERT_TRUE(b->EditCaption());
  form->lstCondition->SetEditText("C");
  form->lstCondition->EndEdit(true);
  EXPECT_EQ(b->Caption(), "B");
  // A rename that is sent and refused shows two dialogs: the form's failure text first, then the
  // server's reason.
  ASSERT_EQ(user.Shown().size(), shown + 2);
  EXPECT_EQ(Said(shown), Gb(u8"更改方案名失败!"));
  // Only the leading part of the server's text is compared, so anything it adds after is ignored.
  EXPECT_EQ(vcl::Copy(Said(shown + 1), 1, 10), Gb(u8"方案不存在"));
}

// The rename changes the stored scheme itself. After a reload only the new name is listed, and its
// values open under it.
TEST_F(Schemes, ARenamedSchemeOpensUnderItsNewName) {
  form->ed01->SetText("07");
  SaveAs("A");
  TListItem* a = Select("A");
  ASSERT_TRUE(a->EditCaption());
  form->lstCondition->SetEditText(Gb(u8"新名"));
  form->lstCondition->EndEdit(true);
  EXPECT_EQ(a->Caption(), Gb(u8"新名"));
  form->ed01->SetText("");
  Select(Gb(u8"新名"));
  ClickControl(form->btnOpen);
  EXPECT_EQ(form->ed01->GetText(), "07");
  ASSERT_TRUE(form->LoadSchemeList());
  EXPECT_EQ(Names(), (std::vector<AnsiString>{Gb(u8"新名")}));
}

TEST_F(Schemes, DeletingAsksFirstAndTheServersRefusalIsShown) {
  SaveAs("A");
  SaveAs("B");
  Select("A");
  // The queued answer dismisses the confirmation shown by the next click.
  user.ClickButton("No");
  ClickControl(form->btnDelete);
  // The question is followed directly by the scheme's name.
  EXPECT_EQ(LastSaid(), Gb(u8"确实要删除此方案吗？") + "A");
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A", "B"}));
  Select("A");
  user.ClickButton("Yes");
  ClickControl(form->btnDelete);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"B"}));
  // The deleted scheme is gone from both the list and the form's data set.
  EXPECT_EQ(Stored("A"), "<none>");

  // B is removed on the server, so the form's delete is refused and the server's text is shown.
  ASSERT_EQ(DeleteBehind("B"), "");
  Select("B");
  user.ClickButton("Yes");
  ClickControl(form->btnDelete);
  EXPECT_EQ(vcl::Copy(LastSaid(), 1, 10), Gb(u8"方案不存在"));
  // Without a selection nothing is asked.
  form->lstCondition->ClearSelection();
  const size_t shown = user.Shown().size();
  ClickControl(form->btnDelete);
  ClickControl(form->btnOpen);
  EXPECT_EQ(user.Shown().size(), shown);
}

// The list starts in vsIcon. Each click of ToolButton1 moves to the next style and checks its menu
// item, wrapping from vsReport back to vsIcon.
TEST_F(Schemes, TheToolButtonStepsThroughTheFourViewStyles) {
  SaveAs("A");
  struct Step {
    TViewStyle style;
    // Pointer to the menu member that should be checked after the step.
    TMenuItem* TfrmSchemes::*item;
  };
  const Step steps[] = {{TViewStyle::vsSmallIcon, &TfrmSchemes::mnSmallIcon},
                        {TViewStyle::vsList, &TfrmSchemes::mnListStyle},
                        {TViewStyle::vsReport, &TfrmSchemes::mnDetails},
                        {TViewStyle::vsIcon, &TfrmSchemes::mnLargeIcon}};
  EXPECT_EQ(form->lstCondition->ViewStyle(), TViewStyle::vsIcon);
  for (const Step& s : steps) {
    form->ToolButton1->Click();
    EXPECT_EQ(form->lstCondition->ViewStyle(), s.style);
    // .* reads the step's menu member from the form.
    EXPECT_TRUE(((*form).*s.item)->Checked());
  }
  // A menu item chooses its style; reloading the list keeps it.
  form->mnDetails->Click();
  EXPECT_EQ(form->lstCondition->ViewStyle(), TViewStyle::vsReport);
  // Reloading the list does not reset the style chosen from the menu.
  ASSERT_TRUE(form->LoadSchemeList());
  EXPECT_EQ(form->lstCondition->ViewStyle(), TViewStyle::vsReport);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A"}));
}

TEST_F(Schemes, WithoutAServerTheListStaysAsItIsAndNothingIsSaved) {
  SaveAs("A");
  // An empty Variant leaves the form with no server object.
  form->ServerObject = Variant();
  EXPECT_FALSE(form->LoadSchemeList());
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A"}));
  EXPECT_FALSE(form->SaveScheme(kSpec, "B", false));
  // A blank property list hides the panel.
  form->SetControlStateSpec(" ");
  EXPECT_FALSE(form->pnlCondition->Visible());
  form->SetControlStateSpec(kSpec);
  EXPECT_TRUE(form->pnlCondition->Visible());
}
