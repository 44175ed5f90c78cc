// The code page converter: settings, value conversion, the form walk and message dialogs.
#include "lang/CodeConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/SelectPnl.h"
#include "platform/com/Dispatch.h"
#include "platform/db/DBCtrls.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Aligrid.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"
#include "tests/support/TestSupport.h"

namespace testlang {

// A component of another kind with a title font and a button hint.
class TTitledBox : public vcl::TComponent {
  // The component is declared to the publishing system, so the converter's property walk can reach
  // the properties listed in Publish.
  VCL_DECLARE_COMPONENT(TTitledBox)
 public:
  explicit TTitledBox(vcl::TComponent* owner) : vcl::TComponent(owner) {}
  vcl::TFont* TitleFont() const { return font_.get(); }
  const vcl::AnsiString& ButtonHint() const { return hint_; }
  void SetButtonHint(const vcl::AnsiString& hint) { hint_ = hint; }

 private:
  // The box owns its font for its whole lifetime, so TitleFont always returns a valid font.
  std::unique_ptr<vcl::TFont> font_ = std::make_unique<vcl::TFont>();
  vcl::AnsiString hint_;
};

// Registers TTitledBox with vcl::TComponent as its base, the class whose Publish is defined below.
VCL_IMPLEMENT_COMPONENT(TTitledBox, vcl::TComponent)

void TTitledBox::Publish(vcl::TPublisher& p) {
  // TitleFont is published as a read-only object property and ButtonHint as a string with a
  // setter. The form walk changes the font's charset and converts the hint, unless an exclusion
  // names either property.
  p.Object("TitleFont", &TTitledBox::TitleFont);
  p.String("ButtonHint", &TTitledBox::ButtonHint, &TTitledBox::SetButtonHint);
}

}  // namespace testlang

namespace {

namespace fs = std::filesystem;
using kv::TCodeConverter;
using testlang::TTitledBox;
using vcl::AnsiString;
using vcl::Variant;

// The UTF-8 literal is turned into design text, which these tests take as GB text.
AnsiString GB(std::u8string_view text) {
  return vcl::DesignText(text);
}
vcl::WideString Wide(std::u8string_view text) {
  // The char8_t data is reinterpreted as char with the same length, so Utf8ToWide reads the same
  // bytes.
  return vcl::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}
using testsupport::Big5;

// A word in both scripts.
struct Word {
  const char8_t* simplified;
  const char8_t* traditional;
};
// The text a conversion of `kind` starts from and the one it should give.
AnsiString From(std::uint8_t kind, Word w) {
  // Kind 2 converts from simplified GB and every other kind from traditional Big5. To gives the
  // opposite script, so From and To always form one conversion's input and expected output.
  return kind == 2 ? GB(w.simplified) : Big5(w.traditional);
}
AnsiString To(std::uint8_t kind, Word w) {
  return kind == 2 ? Big5(w.traditional) : GB(w.simplified);
}

// Each pair is the same word in simplified and traditional characters, used as the input and the
// expected output of both directions.
const Word kReport{u8"考勤报表", u8"考勤報表"};
const Word kDept{u8"部门", u8"部門"};
const Word kStaff{u8"员工", u8"員工"};
const Word kChoose{u8"选择", u8"選擇"};
const Word kEnter{u8"请输入条件", u8"請輸入條件"};
const Word kPage{u8"换页", u8"換頁"};
const Word kTotal{u8"总计", u8"總計"};
const Word kKind{u8"类别", u8"類別"};
const Word kTime{u8"时间", u8"時間"};
const Word kShow{u8"显示", u8"顯示"};

// An installation in a temporary folder: the registry file names the client folder and the
// machine's ANSI code page, the client configuration its code pages; the conversion library
// is found through the library path.
class Converter : public ::testing::Test {
 protected:
  // The default set-up is a GB system (code page 936) with neither an interface nor a database
  // code page configured.
  Converter() { Configure(936, "", ""); }

  // `ui` and `db` empty: the keys are left out.
  void Configure(int acp, const std::string& ui, const std::string& db) {
    // The ANSI code page goes into the installation's registry file, and the code-page keys go
    // into the client configuration.
    installation_.SetCodePage(acp);
    std::string ini = "[CodePage]\r\n";
    if (!ui.empty()) ini += "UICodePage=" + ui + "\r\n";
    if (!db.empty()) ini += "DBCodePage=" + db + "\r\n";
    installation_.WriteClientIni(ini);
  }

  testsupport::ScopedInstallation installation_;
  // Points the library path at the folder holding the conversion library, which is loaded whenever
  // a conversion is needed.
  testsupport::ScopedEnv library_{"STEWARD_LIBRARY_PATH", KVLANGUAGE_DIR};
};

using FormPtr = std::unique_ptr<vcl::TForm, vcl::TFreeDeleter>;

// The caller owns the form, and TFreeDeleter releases it.
FormPtr NewForm(const AnsiString& caption) {
  FormPtr form(new vcl::TForm(nullptr));
  form->SetName("frmSample");
  form->SetCaption(caption);
  return form;
}

template <typename T>
T* Add(vcl::TForm* form, const char* name) {
  // The form owns each component, so destroying the form frees it. Only controls get the form as
  // parent; menus, and components that are not controls, stay unparented.
  T* component = new T(form);
  component->SetName(name);
  if (auto* control = dynamic_cast<vcl::TControl*>(component)) control->SetParent(form);
  return component;
}

// ---- settings -----------------------------------------------------------------------------

TEST_F(Converter, ReadsItsSettingsAndMakesATranslatorOnlyWhenItConverts) {
  struct Case {
    const char* name;
    int acp;
    std::string ui, db;
    const char *system, *uiPage, *dbPage;
    int uiKind, dbKind;
  };
  // Empty settings fall back to defaults: on code page 1252 the system and interface read "437"
  // and the database "936". A Big5 interface over a GB database gives kinds 2 and 2. A GB
  // interface on a Big5 system gives interface kind 4 and database kind 1. A translator exists
  // only when the interface kind is non-zero.
  const Case cases[] = {
      {"GB everywhere", 936, "", "", "936", "936", "936", 0, 0},
      {"Big5 interface, GB database", 936, "950", "936", "936", "950", "936", 2, 2},
      {"GB interface on a Big5 system", 950, "936", "950", "950", "936", "950", 4, 1},
      {"English system", 1252, "", "", "437", "437", "936", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.acp, c.ui, c.db);
    TCodeConverter converter(nullptr);
    EXPECT_EQ(converter.SystemCodePage, c.system);
    EXPECT_EQ(converter.UICodePage, c.uiPage);
    EXPECT_EQ(converter.DBCodePage, c.dbPage);
    EXPECT_EQ(converter.UIConvertKind, c.uiKind);
    EXPECT_EQ(converter.DBConvertKind, c.dbKind);
    EXPECT_EQ(converter.Translator != nullptr, c.uiKind != 0);
    EXPECT_EQ(converter.DesignType(), kv::dtClient);
    EXPECT_EQ(vcl::GetEnumProp(&converter, "DesignType"), "dtClient");
    EXPECT_EQ(converter.ExclusionList->Count(), 0);
  }
}

TEST_F(Converter, ServerDesignReadsTheServerConfiguration) {
  installation_.WriteServerIni("[CodePage]\r\nUICodePage=950\r\nDBCodePage=936\r\n");
  TCodeConverter converter(nullptr);
  // The constructor has already read the client file, which sets no interface page.
  EXPECT_EQ(converter.UIConvertKind, 0);  // the client file is read at construction
  vcl::SetEnumProp(&converter, "DesignType", "dtServer");
  EXPECT_EQ(converter.DesignType(), kv::dtServer);
  // Changing DesignType does not reload anything on its own. LoadSettings must be called to read
  // the server configuration, whose "950"/"936" pair gives kinds 2 and 2.
  converter.LoadSettings();
  EXPECT_EQ(converter.UICodePage, "950");
  EXPECT_EQ(converter.UIConvertKind, 2);
  EXPECT_EQ(converter.DBConvertKind, 2);
}

TEST_F(Converter, MissingLibraryStopsTheConverterOnlyWhenItConverts) {
  testsupport::TempDir empty;
  testsupport::ScopedEnv nowhere("STEWARD_LIBRARY_PATH", empty.path().string());
  // The library path now points at an empty folder, so the conversion library cannot be found.
  FormPtr form = NewForm("form");
  {
    // Nothing to convert: the library is not needed.
    Configure(936, "", "");
    TCodeConverter converter(form.get());
    EXPECT_EQ(converter.Translator, nullptr);
  }
  Configure(936, "950", "936");
  try {
    // The result is not kept: on success the form would own the converter, and the expected
    // exception makes the line fail anyway.
    new TCodeConverter(form.get());
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), "Load Library Kvlanguage.dll Error!");
  }
  // The owner's component count stays 0, so the converter that threw on construction was not left
  // registered with its owner.
  EXPECT_EQ(form->ComponentCount(), 0);  // the failed converter is not left with its owner

  // The partial library lacks the Big5-to-GB entry, so construction fails on the procedure lookup
  // rather than on loading.
  testsupport::ScopedEnv partial("STEWARD_LIBRARY_PATH",
                                 std::string(KVLANGUAGE_PARTIAL_DIR) + "/without-BIG5toGB");
  try {
    TCodeConverter converter(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), "Get Library Procedure Address Error!");
  }
}

// ---- values -------------------------------------------------------------------------------

// A converter for a Big5 interface over a GB database (both kinds 2).
class Values : public Converter {
 protected:
  Values() {
    // The Big5 interface over a GB database gives both kinds 2, so the converter has a translator
    // for every case below.
    Configure(936, "950", "936");
    converter_ = std::make_unique<TCodeConverter>(nullptr);
  }
  std::unique_ptr<TCodeConverter> converter_;
};

// An automation object with no methods. As a variant it cannot be taken as text, so it makes a
// conversion fail.
class DispatchObject : public vcl::TAutoObject {};

TEST_F(Values, ScalarsAreConvertedAsText) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    Variant in;
    Variant out;
    vcl::TVarType type;
  };
  // Kinds 1 and 2 turn numbers into their digits as strings, for example 1234 into "1234", and
  // read wide text in the source script. Kinds 3, 4 and 9 return the value unchanged, keeping its
  // type. Empty, null and empty text come back as they went in.
  const Case cases[] = {
      {"kind 0 leaves text", 0, GB(u8"部门"), GB(u8"部门"), vcl::varString},
      {"GB to Big5", 2, GB(u8"部门"), Big5(u8"部門"), vcl::varString},
      {"Big5 to GB", 1, Big5(u8"員工"), GB(u8"员工"), vcl::varString},
      {"number becomes its digits", 2, 1234, "1234", vcl::varString},
      {"wide text read as GB", 2, Wide(u8"报表"), Big5(u8"報表"), vcl::varString},
      {"wide text read as Big5", 1, Wide(u8"報表"), GB(u8"报表"), vcl::varString},
      {"kind 3 leaves a number", 3, 7, 7, vcl::varInteger},
      {"kind 4 leaves text", 4, GB(u8"部门"), GB(u8"部门"), vcl::varString},
      {"kind 9 leaves text", 9, GB(u8"部门"), GB(u8"部门"), vcl::varString},
      {"empty stays", 2, vcl::Unassigned, vcl::Unassigned, vcl::varEmpty},
      {"null stays", 1, vcl::Null, vcl::Null, vcl::varNull},
      {"empty text stays", 2, "", "", vcl::varString},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant out = converter_->ConvertValue(c.kind, c.in);
    EXPECT_EQ(vcl::VarType(out), c.type);
    EXPECT_TRUE(out == c.out) << vcl::VarToStr(out);
  }
}

TEST_F(Values, ArraysOfOneAndTwoDimensions) {
  // Arrays are converted element by element, including nested arrays. Numbers become strings, null
  // and empty elements stay, and the input array keeps its integer element.
  for (std::uint8_t kind : {1, 2}) {
    SCOPED_TRACE(int(kind));
    const Variant list = vcl::VarArrayOf(
        {From(kind, kDept), 42, vcl::Null, vcl::Unassigned,
         vcl::VarArrayOf({From(kind, kStaff), 3.5, vcl::VarArrayOf({From(kind, kTotal)})})});
    const Variant out = converter_->ConvertValue(kind, list);
    ASSERT_EQ(vcl::VarArrayHighBound(out, 1), 4);
    EXPECT_TRUE(out[0] == Variant(To(kind, kDept)));
    EXPECT_EQ(vcl::VarType(out[1]), vcl::varString);
    EXPECT_EQ(out[1].AsString(), "42");
    EXPECT_TRUE(vcl::VarIsNull(out[2]));
    EXPECT_TRUE(vcl::VarIsEmpty(out[3]));
    EXPECT_TRUE(out[4][0] == Variant(To(kind, kStaff)));
    EXPECT_EQ(vcl::VarType(out[4][1]), vcl::varString);
    EXPECT_TRUE(out[4][2][0] == Variant(To(kind, kTotal)));
    EXPECT_EQ(vcl::VarType(list[1]), vcl::varInteger);  // the input is left alone

    // The bounds 0..1 by 1..2 make a two-dimensional grid. The converted copy keeps those bounds,
    // including the low bound of 1 in the second dimension.
    Variant grid = vcl::VarArrayCreate({0, 1, 1, 2}, vcl::varVariant);
    grid.At({0, 1}) = From(kind, kPage);
    grid.At({0, 2}) = 5;
    grid.At({1, 1}) = vcl::Null;
    grid.At({1, 2}) = vcl::VarArrayOf({From(kind, kTime), 8});
    const Variant converted = converter_->ConvertValue(kind, grid);
    EXPECT_EQ(vcl::VarArrayLowBound(converted, 2), 1);
    EXPECT_TRUE(converted.At({0, 1}) == Variant(To(kind, kPage)));
    EXPECT_EQ(converted.At({0, 2}).AsString(), "5");
    EXPECT_EQ(vcl::VarType(converted.At({0, 2})), vcl::varString);
    EXPECT_TRUE(vcl::VarIsNull(converted.At({1, 1})));
    EXPECT_TRUE(converted.At({1, 2})[0] == Variant(To(kind, kTime)));
    EXPECT_EQ(vcl::VarType(converted.At({1, 2})[1]), vcl::varString);
  }
  // Other kinds walk arrays without changing their elements.
  const Variant list = vcl::VarArrayOf({GB(u8"部门"), 42});
  // Kind 4 walks the array, but every element, including the integer, comes back unchanged.
  const Variant same = converter_->ConvertValue(4, list);
  EXPECT_TRUE(same == list);
  EXPECT_EQ(vcl::VarType(same[1]), vcl::varInteger);
}

TEST_F(Values, ArraysOfThreeDimensionsAndReferencedElementsStayAsTheyAre) {
  // A three-dimensional array is returned as it is, even with GB text inside.
  Variant cube = vcl::VarArrayCreate({0, 0, 0, 1, 0, 0}, vcl::varVariant);
  cube.At({0, 1, 0}) = GB(u8"部门");
  EXPECT_TRUE(converter_->ConvertValue(2, cube) == cube);

  Variant outside = GB(u8"员工");
  // The element is a reference to `outside`. The converted array holds Big5 text, while the
  // referenced variable keeps its GB text.
  const Variant list = vcl::VarArrayOf({vcl::VarRef(outside)});
  const Variant out = converter_->ConvertValue(2, list);
  EXPECT_TRUE(out[0] == Variant(Big5(u8"員工")));
  EXPECT_EQ(outside.AsString(), GB(u8"员工"));
}

TEST_F(Values, DatabaseAndInterfaceDirectionsAndTheirReversal) {
  // Both kinds are 2: GB database and design texts shown in Big5, and back.
  EXPECT_TRUE(converter_->ConvertDBText(GB(u8"部门")) == Variant(Big5(u8"部門")));
  EXPECT_TRUE(converter_->ConvertUIText(GB(u8"部门")) == Variant(Big5(u8"部門")));
  EXPECT_TRUE(converter_->RevertDBText(Big5(u8"部門")) == Variant(GB(u8"部门")));
  EXPECT_TRUE(converter_->RevertUIText(Big5(u8"部門")) == Variant(GB(u8"部门")));
  // Kind 1 reverses to 2.
  converter_->DBConvertKind = 1;
  converter_->UIConvertKind = 1;
  EXPECT_TRUE(converter_->ConvertDBText(Big5(u8"員工")) == Variant(GB(u8"员工")));
  EXPECT_TRUE(converter_->RevertDBText(GB(u8"员工")) == Variant(Big5(u8"員工")));
  EXPECT_TRUE(converter_->RevertUIText(GB(u8"员工")) == Variant(Big5(u8"員工")));
  // Other kinds are not reversed.
  converter_->DBConvertKind = 4;
  converter_->UIConvertKind = 0;
  EXPECT_TRUE(converter_->RevertDBText(GB(u8"员工")) == Variant(GB(u8"员工")));
  EXPECT_TRUE(converter_->RevertUIText(Big5(u8"員工")) == Variant(Big5(u8"員工")));

  // A value that cannot be taken as text: the conversion raises, the reversal gives it back.
  converter_->DBConvertKind = 2;
  converter_->UIConvertKind = 2;
  const Variant object(vcl::DispatchPtr(std::make_shared<DispatchObject>()));
  const Variant list = vcl::VarArrayOf({Big5(u8"部門"), object});
  // The object element cannot be converted, so ConvertValue throws. Both reverts instead return
  // the whole list unchanged: the Big5 first element stays Big5 and the object is the same
  // dispatch pointer.
  EXPECT_THROW(converter_->ConvertValue(1, list), vcl::Exception);
  for (const Variant& reverted : {converter_->RevertDBText(list), converter_->RevertUIText(list)}) {
    EXPECT_TRUE(reverted[0] == Variant(Big5(u8"部門")));
    EXPECT_EQ(reverted[1].AsDispatch(), object.AsDispatch());
  }
}

TEST_F(Values, DirectConversions) {
  // The direct conversions take the script pair as is, and empty text gives empty text.
  EXPECT_EQ(converter_->GBToBig5(GB(u8"简体中文")), Big5(u8"簡體中文"));
  EXPECT_EQ(converter_->Big5ToGB(Big5(u8"簡體中文")), GB(u8"简体中文"));
  EXPECT_EQ(converter_->GBToBig5(""), "");
  EXPECT_EQ(converter_->Big5ToGB(""), "");
}

TEST_F(Converter, WithoutConversionEveryValueComesBack) {
  // With the default GB settings, both kinds are 0 and there is no translator.
  TCodeConverter converter(nullptr);
  ASSERT_EQ(converter.UIConvertKind, 0);
  const Variant list = vcl::VarArrayOf({GB(u8"部门"), 42, vcl::VarArrayOf({GB(u8"员工")})});
  for (std::uint8_t kind : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(int(kind));
    // Without a translator, every kind, even 1 and 2, returns arrays and numbers with their
    // original types, unlike the Values fixture, where kind 2 turns 42 into "42".
    const Variant out = converter.ConvertValue(kind, list);
    EXPECT_TRUE(out == list);
    EXPECT_EQ(vcl::VarType(out[1]), vcl::varInteger);
    EXPECT_TRUE(converter.ConvertValue(kind, 42) == Variant(42));
    EXPECT_EQ(vcl::VarType(converter.ConvertValue(kind, 42)), vcl::varInteger);
  }
  EXPECT_TRUE(converter.ConvertDBText(GB(u8"部门")) == Variant(GB(u8"部门")));
  EXPECT_TRUE(converter.RevertUIText(GB(u8"部门")) == Variant(GB(u8"部门")));
}

// ---- the form walk ------------------------------------------------------------------------

// A form with a component of every kind the walk knows, its texts in the script a conversion
// of `kind` starts from.
struct SampleForm {
  // The texts are built in the source script for `kind`. From and To then give each component's
  // expected text before and after the walk.
  explicit SampleForm(std::uint8_t kind) : kind(kind), form(NewForm(From(kind, kReport))) {
    vcl::TForm* f = form.get();
    f->SetHint(From(kind, kEnter));
    label = Add<vcl::TLabel>(f, "lblDept");
    label->SetCaption(From(kind, kDept));
    label->SetHint(From(kind, kEnter));
    edit = Add<vcl::TEdit>(f, "edStaff");
    edit->SetText(From(kind, kStaff));
    edit->SetHint(From(kind, kStaff));
    combo = Add<vcl::TComboBox>(f, "cboKind");
    // Each item carries an object, so the walk can be shown to keep objects with their items.
    combo->Items()->AddObject(From(kind, kDept), f);
    combo->Items()->AddObject(From(kind, kStaff), label);
    combo->SetItemIndex(1);
    // A drop-down list with no selection; after a kind 1 or 2 walk it is expected to select item
    // 0.
    comboNone = Add<vcl::TComboBox>(f, "cboNone");
    comboNone->SetStyle(vcl::TComboBoxStyle::csDropDownList);
    comboNone->Items()->Add(From(kind, kTime));
    comboSimple = Add<vcl::TComboBox>(f, "cboSimple");
    // A simple combo box keeps its style through every walk.
    comboSimple->SetStyle(vcl::TComboBoxStyle::csSimple);
    comboSimple->Items()->Add(From(kind, kShow));
    list = Add<vcl::TListBox>(f, "lstShow");
    list->Items()->Add(From(kind, kShow));
    list->Items()->Add(From(kind, kPage));
    list->SetItemIndex(1);
    memo = Add<vcl::TMemo>(f, "meNote");
    memo->Lines()->Add(From(kind, kEnter));
    memo->Lines()->Add(From(kind, kTotal));
    status = Add<vcl::TStatusBar>(f, "sbInfo");
    status->Panels()->Add()->SetText(From(kind, kTotal));
    // An empty panel text, expected to stay empty.
    status->Panels()->Add()->SetText("");
    view = Add<vcl::TListView>(f, "lvSchemes");
    view->Columns()->Add()->SetCaption(From(kind, kDept));
    view->Columns()->Add()->SetCaption(From(kind, kStaff));
    vcl::TListItem* item = view->Items()->Add();
    item->SetCaption(From(kind, kTime));
    item->SubItems()->Add(From(kind, kShow));
    // The list view has two columns and the item has two sub-items, so the second sub-item has no
    // column; it is still expected to be converted.
    item->SubItems()->Add(From(kind, kKind));   // beyond the columns
    // A list view with no columns, whose item captions are still converted.
    icons = Add<vcl::TListView>(f, "lvIcons");  // no columns
    icons->Items()->Add()->SetCaption(From(kind, kPage));
    tabs = Add<vcl::TTabSet>(f, "tabDays");
    tabs->Tabs()->Add(From(kind, kDept));
    tabs->Tabs()->Add(From(kind, kTime));
    tabs->SetTabIndex(1);
    tree = Add<vcl::TTreeView>(f, "tvDepts");
    vcl::TTreeNode* root = tree->Items()->Add(nullptr, From(kind, kDept));
    tree->Items()->AddChild(root, From(kind, kStaff));
    grid = Add<vcl::TStringGrid>(f, "sgCells");
    grid->SetCells(1, 1, From(kind, kTotal));
    aligned = Add<vcl::TStringAlignGrid>(f, "agUsers");
    aligned->SetCells(0, 1, From(kind, kStaff));
    aligned->SetCellHint(0, 1, From(kind, kEnter));
    aligned->SetColHint(1, From(kind, kKind));
    aligned->SetRowHint(2, From(kind, kTime));
    // The grid fonts are set to the ANSI charset, so the deep walk can be seen giving them the
    // interface charset while a shallow walk leaves them.
    aligned->CellFont(1, 1)->SetCharset(vcl::ANSI_CHARSET);
    aligned->ColFont(2)->SetCharset(vcl::ANSI_CHARSET);
    aligned->RowFont(3)->SetCharset(vcl::ANSI_CHARSET);
    aligned->ColumnPickList(1)->Add(From(kind, kChoose));
    popup = Add<vcl::TPopupMenu>(f, "mnList");
    popupItem = Add<vcl::TMenuItem>(f, "mnOpen");
    popupItem->SetCaption(From(kind, kChoose));
    popupItem->SetHint(From(kind, kEnter));
    popup->Items()->Add(popupItem);
    mainMenu = Add<vcl::TMainMenu>(f, "mnMain");
    navigator = Add<vcl::TDBNavigator>(f, "navRows");
    vcl::TStringList hints;
    hints.Add(From(kind, kPage));
    navigator->SetHints(&hints);
    titled = Add<TTitledBox>(f, "tbTitled");
    titled->SetButtonHint(From(kind, kChoose));
    panel = Add<vcl::TPanel>(f, "pnlTop");
    panel->SetCaption(From(kind, kKind));
    inner = Add<vcl::TLabel>(f, "lblInner");
    // The label is owned by the form but parented to the panel, which the exclusion test depends
    // on.
    inner->SetParent(panel);
    inner->SetCaption(From(kind, kShow));
    select = Add<kv::TSelectPanel>(f, "sp01");
    select->SetCaption(From(kind, kDept));
    vcl::TStringList words;
    words.Add(From(kind, kChoose));
    words.Add(From(kind, kKind));
    // The first list feeds both the child hints and the begin words. The expected results show
    // that ChildHints reaches the check box's hint and BeginWords reaches the begin edit's hint.
    select->SetChildHints(&words);
    select->SetBeginWords(&words);
    words.Clear();
    words.Add(From(kind, kTotal));
    words.Add(From(kind, kTime));
    select->SetFinalWords(&words);
    // The hint word is expected to become the caption of the user-choice check box.
    select->SetHintWord(From(kind, kPage));
    select->ListBox()->Columns()->Add()->SetCaption(From(kind, kStaff));
    vcl::TListItem* row = select->ListBox()->Items()->Add();
    row->SetCaption(From(kind, kShow));
    row->SubItems()->Add(From(kind, kEnter));
  }

  std::uint8_t kind;
  FormPtr form;
  vcl::TLabel* label;
  vcl::TEdit* edit;
  vcl::TComboBox *combo, *comboNone, *comboSimple;
  vcl::TListBox* list;
  vcl::TMemo* memo;
  vcl::TStatusBar* status;
  vcl::TListView *view, *icons;
  vcl::TTabSet* tabs;
  vcl::TTreeView* tree;
  vcl::TStringGrid* grid;
  vcl::TStringAlignGrid* aligned;
  vcl::TPopupMenu* popup;
  vcl::TMenuItem* popupItem;
  vcl::TMainMenu* mainMenu;
  vcl::TDBNavigator* navigator;
  TTitledBox* titled;
  vcl::TPanel* panel;
  vcl::TLabel* inner;
  kv::TSelectPanel* select;
};

class FormWalk : public Converter {
 protected:
  FormWalk() {
    // A Big5 interface over a GB database on a GB system. ShowHint is switched off here, so the
    // walk can be seen turning it on, and the destructor turns it back on for later tests.
    Configure(936, "950", "936");
    vcl::Application()->SetShowHint(false);
  }
  ~FormWalk() override { vcl::Application()->SetShowHint(true); }
};

TEST_F(FormWalk, ConvertsEveryTextForKindsOneAndTwo) {
  struct Case {
    std::uint8_t kind;
    bool deep;
  };
  for (const Case c : {Case{2, true}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.deep ? " deep" : " shallow"));
    SampleForm s(c.kind);
    // Created with the form as owner, so the converter is freed with the form. UIConvertKind is
    // then overridden to the case's kind.
    auto* converter = new TCodeConverter(s.form.get());
    converter->UIConvertKind = c.kind;
    const int charset = c.kind == 2 ? vcl::CHINESEBIG5_CHARSET : vcl::GB2312_CHARSET;
    // The empty string leaves exclusions off. The third argument decides whether tree views and
    // grids are walked.
    converter->ConvertForm(s.form.get(), "", c.deep);
    const std::uint8_t k = c.kind;

    // A GB system: the form's caption stays, its hint is converted.
    EXPECT_EQ(s.form->Caption(), From(k, kReport));
    EXPECT_EQ(s.form->Hint(), To(k, kEnter));
    // The screen fonts and the component fonts are all set to SimSun with the charset of the
    // interface script: Big5 for kind 2 and GB for kind 1.
    for (vcl::TFont* font : {vcl::Screen()->IconFont(), vcl::Screen()->HintFont(),
                             vcl::Screen()->MenuFont(), s.label->Font(), s.titled->TitleFont()}) {
      EXPECT_EQ(font->GetName(), "SimSun");
      EXPECT_EQ(font->GetCharset(), charset);
    }
    EXPECT_TRUE(vcl::Application()->ShowHint());

    EXPECT_EQ(s.label->Caption(), To(k, kDept));
    EXPECT_EQ(s.label->Hint(), To(k, kEnter));
    // Text the user types into an edit is not converted; only the hint is.
    EXPECT_EQ(s.edit->GetText(), From(k, kStaff));  // typed text stays
    EXPECT_EQ(s.edit->Hint(), To(k, kStaff));
    EXPECT_EQ(s.combo->Items()->Get(0), To(k, kDept));
    EXPECT_EQ(s.combo->Items()->Get(1), To(k, kStaff));
    EXPECT_EQ(s.combo->Items()->GetObject(1), s.label);  // objects stay with their items
    EXPECT_EQ(s.combo->ItemIndex(), 1);
    // Kinds 1 and 2 make combo boxes owner-drawn with fixed heights, except the simple one. List
    // boxes and menus become owner-drawn as well.
    EXPECT_EQ(s.combo->Style(), vcl::TComboBoxStyle::csOwnerDrawFixed);
    EXPECT_EQ(s.comboNone->Style(), vcl::TComboBoxStyle::csOwnerDrawFixed);
    // A combo box without a selection gets item 0.
    EXPECT_EQ(s.comboNone->ItemIndex(), 0);  // a combo box without a selection gets item 0
    EXPECT_EQ(s.comboNone->GetText(), To(k, kTime));
    EXPECT_EQ(s.comboSimple->Style(), vcl::TComboBoxStyle::csSimple);
    EXPECT_EQ(s.comboSimple->Items()->Get(0), To(k, kShow));
    EXPECT_EQ(s.list->Items()->Get(0), To(k, kShow));
    EXPECT_EQ(s.list->Items()->Get(1), To(k, kPage));
    EXPECT_EQ(s.list->ItemIndex(), 1);
    EXPECT_EQ(s.list->Style(), vcl::TListBoxStyle::lbOwnerDrawFixed);
    EXPECT_EQ(s.memo->Lines()->Get(0), To(k, kEnter));
    EXPECT_EQ(s.memo->Lines()->Get(1), To(k, kTotal));
    EXPECT_EQ(s.memo->Lines()->Count(), 2);
    EXPECT_EQ(s.status->Panels()->Items(0)->Text(), To(k, kTotal));
    EXPECT_EQ(s.status->Panels()->Items(1)->Text(), "");
    EXPECT_EQ(s.view->Columns()->Items(0)->Caption(), To(k, kDept));
    EXPECT_EQ(s.view->Columns()->Items(1)->Caption(), To(k, kStaff));
    EXPECT_EQ(s.view->Items()->Item(0)->Caption(), To(k, kTime));
    EXPECT_EQ(s.view->Items()->Item(0)->SubItems()->Get(0), To(k, kShow));
    EXPECT_EQ(s.view->Items()->Item(0)->SubItems()->Get(1), To(k, kKind));
    EXPECT_EQ(s.icons->Items()->Item(0)->Caption(), To(k, kPage));
    EXPECT_EQ(s.tabs->Tabs()->Get(0), To(k, kDept));
    EXPECT_EQ(s.tabs->Tabs()->Get(1), To(k, kTime));
    EXPECT_EQ(s.tabs->TabIndex(), 1);
    EXPECT_EQ(s.popupItem->Caption(), To(k, kChoose));
    EXPECT_EQ(s.popupItem->Hint(), To(k, kEnter));
    EXPECT_TRUE(s.popup->OwnerDraw());
    EXPECT_TRUE(s.mainMenu->OwnerDraw());
    // Only the first navigator hint was supplied. The others keep their English defaults, which
    // the walk leaves alone.
    EXPECT_EQ(s.navigator->ButtonHint(vcl::nbFirst), To(k, kPage));
    EXPECT_EQ(s.navigator->ButtonHint(vcl::nbNext), "Next record");
    EXPECT_EQ(s.titled->ButtonHint(), To(k, kChoose));
    EXPECT_EQ(s.panel->Caption(), To(k, kKind));
    EXPECT_EQ(s.inner->Caption(), To(k, kShow));
    EXPECT_EQ(s.select->Caption(), To(k, kDept));
    EXPECT_EQ(s.select->ChildHints()->Get(0), To(k, kChoose));
    EXPECT_EQ(s.select->chkUserChoice()->Hint(), To(k, kChoose));
    EXPECT_EQ(s.select->edBegin()->Hint(), To(k, kKind));
    EXPECT_EQ(s.select->BeginWords()->Get(0), To(k, kChoose));
    EXPECT_EQ(s.select->BeginWords()->Get(1), To(k, kKind));
    EXPECT_EQ(s.select->FinalWords()->Get(0), To(k, kTotal));
    EXPECT_EQ(s.select->FinalWords()->Get(1), To(k, kTime));
    EXPECT_EQ(s.select->HintWord(), To(k, kPage));
    EXPECT_EQ(s.select->chkUserChoice()->Caption(), To(k, kPage));
    EXPECT_EQ(s.select->ListBox()->Columns()->Items(0)->Caption(), To(k, kStaff));
    EXPECT_EQ(s.select->ListBox()->Items()->Item(0)->Caption(), To(k, kShow));
    EXPECT_EQ(s.select->ListBox()->Items()->Item(0)->SubItems()->Get(0), To(k, kEnter));

    // Tree views and grids only when deep.
    auto expect = [&](Word w) { return c.deep ? To(k, w) : From(k, w); };
    EXPECT_EQ(s.tree->Items()->GetFirstNode()->Text(), expect(kDept));
    EXPECT_EQ(s.tree->Items()->GetFirstNode()->GetFirstChild()->Text(), expect(kStaff));
    EXPECT_EQ(s.grid->Cells(1, 1), expect(kTotal));
    EXPECT_EQ(s.aligned->Cells(0, 1), expect(kStaff));
    EXPECT_EQ(s.aligned->CellHint(0, 1), expect(kEnter));
    EXPECT_EQ(s.aligned->ColHint(1), expect(kKind));
    EXPECT_EQ(s.aligned->RowHint(2), expect(kTime));
    EXPECT_EQ(s.aligned->ColumnPickList(1)->Get(0), expect(kChoose));
    const int gridCharset = c.deep ? charset : vcl::ANSI_CHARSET;
    EXPECT_EQ(s.aligned->CellFont(1, 1)->GetCharset(), gridCharset);
    EXPECT_EQ(s.aligned->ColFont(2)->GetCharset(), gridCharset);
    EXPECT_EQ(s.aligned->RowFont(3)->GetCharset(), gridCharset);
    // The walk changes only the fonts and pick lists that already exist; it creates none for cells
    // or columns that had none.
    EXPECT_FALSE(s.aligned->HasCellFont(0, 0));  // no fonts made where there were none
    EXPECT_FALSE(s.aligned->HasColumnPickList(0));
  }
}

TEST_F(FormWalk, OnABig5SystemTheFormCaptionBecomesBig5) {
  // On a Big5 system, ConvertFormCaption turns the GB caption into Big5.
  Configure(950, "950", "936");
  SampleForm s(2);
  auto* converter = new TCodeConverter(s.form.get());
  ASSERT_EQ(converter->SystemCodePage, "950");
  converter->ConvertFormCaption(s.form.get());
  EXPECT_EQ(s.form->Caption(), Big5(u8"考勤報表"));
}

// A GB interface on a Big5 system: fonts and owner drawing only, and the form's caption.
TEST_F(FormWalk, KindFourChangesFontsAndDrawingButNoText) {
  // A GB interface on a Big5 system gives kind 4. The walk converts only the form's caption and
  // sets GB fonts. It changes no other text.
  Configure(950, "936", "950");
  SampleForm s(2);
  auto* converter = new TCodeConverter(s.form.get());
  ASSERT_EQ(converter->UIConvertKind, 4);
  converter->ConvertForm(s.form.get(), "", true);

  EXPECT_EQ(s.form->Caption(), Big5(u8"考勤報表"));
  EXPECT_EQ(s.form->Hint(), GB(u8"请输入条件"));
  for (vcl::TFont* font : {vcl::Screen()->HintFont(), s.label->Font(), s.titled->TitleFont()}) {
    EXPECT_EQ(font->GetName(), "SimSun");
    EXPECT_EQ(font->GetCharset(), vcl::GB2312_CHARSET);
  }
  EXPECT_EQ(s.label->Caption(), GB(u8"部门"));
  EXPECT_EQ(s.combo->Items()->Get(0), GB(u8"部门"));
  EXPECT_EQ(s.view->Columns()->Items(0)->Caption(), GB(u8"部门"));
  EXPECT_EQ(s.tree->Items()->GetFirstNode()->Text(), GB(u8"部门"));
  EXPECT_EQ(s.select->HintWord(), GB(u8"换页"));
  EXPECT_EQ(s.select->ListBox()->Items()->Item(0)->Caption(), GB(u8"显示"));
  // Kind 4 makes the combo box owner-drawn with variable heights rather than fixed, keeps its
  // selection, and leaves the combo box without a selection at -1.
  EXPECT_EQ(s.combo->Style(), vcl::TComboBoxStyle::csOwnerDrawVariable);
  EXPECT_EQ(s.combo->ItemIndex(), 1);
  EXPECT_EQ(s.comboNone->Style(), vcl::TComboBoxStyle::csOwnerDrawFixed);
  EXPECT_EQ(s.comboNone->ItemIndex(), -1);
  EXPECT_EQ(s.comboSimple->Style(), vcl::TComboBoxStyle::csSimple);
  EXPECT_EQ(s.list->Style(), vcl::TListBoxStyle::lbOwnerDrawFixed);
  EXPECT_TRUE(s.popup->OwnerDraw());
  EXPECT_TRUE(s.mainMenu->OwnerDraw());
}

TEST_F(FormWalk, KindZeroChangesNothingAtAll) {
  // No interface page gives kind 0. The fonts are first set to Tahoma and the ANSI charset, so any
  // change by the walk would show.
  Configure(936, "", "");
  SampleForm s(2);
  for (vcl::TFont* font : {vcl::Screen()->IconFont(), vcl::Screen()->HintFont(),
                           vcl::Screen()->MenuFont(), s.label->Font()}) {
    font->SetName("Tahoma");
    font->SetCharset(vcl::ANSI_CHARSET);
  }
  auto* converter = new TCodeConverter(s.form.get());
  ASSERT_EQ(converter->UIConvertKind, 0);
  converter->ConvertForm(s.form.get(), "", true);
  converter->ConvertFormCaption(s.form.get());

  for (vcl::TFont* font : {vcl::Screen()->IconFont(), vcl::Screen()->HintFont(),
                           vcl::Screen()->MenuFont(), s.label->Font()}) {
    EXPECT_EQ(font->GetName(), "Tahoma");
    EXPECT_EQ(font->GetCharset(), vcl::ANSI_CHARSET);
  }
  // The FormWalk fixture switched ShowHint off. Kind 0 leaves it off, and the fonts, texts and
  // styles all stay as they were.
  EXPECT_FALSE(vcl::Application()->ShowHint());
  EXPECT_EQ(s.form->Caption(), GB(u8"考勤报表"));
  EXPECT_EQ(s.form->Hint(), GB(u8"请输入条件"));
  EXPECT_EQ(s.label->Caption(), GB(u8"部门"));
  EXPECT_EQ(s.combo->Items()->Get(0), GB(u8"部门"));
  EXPECT_EQ(s.combo->Style(), vcl::TComboBoxStyle::csDropDown);
  EXPECT_EQ(s.comboNone->ItemIndex(), -1);
  EXPECT_EQ(s.list->Style(), vcl::TListBoxStyle::lbStandard);
  EXPECT_FALSE(s.popup->OwnerDraw());
  EXPECT_EQ(s.grid->Cells(1, 1), GB(u8"总计"));
}

TEST_F(FormWalk, SortedListsKeepTheSelectedItemSelected) {
  FormPtr form = NewForm("sorted");
  auto* combo = Add<vcl::TComboBox>(form.get(), "cboSorted");
  // A sorted combo box, so converting its items can change their order.
  combo->SetSorted(true);
  // In GB code order 报 comes before 部; in Big5 order 部 comes before 報.
  combo->Items()->AddObject(GB(u8"报表"), form.get());
  combo->Items()->AddObject(GB(u8"部门"), combo);
  ASSERT_EQ(combo->Items()->Get(0), GB(u8"报表"));
  combo->SetItemIndex(0);
  auto* converter = new TCodeConverter(form.get());
  // Before conversion the order is 报表 then 部门, with 报表 selected at index 0. After conversion 部門
  // sorts first, so 報表 moves to index 1 with its object, and the selection follows it to index 1.
  converter->ConvertItems(combo, 2);
  ASSERT_EQ(combo->Items()->Count(), 2);
  EXPECT_EQ(combo->Items()->Get(0), Big5(u8"部門"));
  EXPECT_EQ(combo->Items()->GetObject(0), combo);
  EXPECT_EQ(combo->Items()->Get(1), Big5(u8"報表"));
  EXPECT_EQ(combo->Items()->GetObject(1), form.get());
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->GetText(), Big5(u8"報表"));
}

TEST_F(FormWalk, ItemsHoldingLineBreaksAreConvertedOneByOne) {
  FormPtr form = NewForm("breaks");
  auto* list = Add<vcl::TListBox>(form.get(), "lstBreaks");
  // An item containing a line break stays a single item. Both of its lines are converted, and the
  // list still holds 2 items.
  list->Items()->Add(GB(u8"部门") + "\r\n" + GB(u8"员工"));
  list->Items()->Add(GB(u8"总计"));
  auto* converter = new TCodeConverter(form.get());
  converter->ConvertItems(list, 2);
  ASSERT_EQ(list->Items()->Count(), 2);
  EXPECT_EQ(list->Items()->Get(0), Big5(u8"部門") + "\r\n" + Big5(u8"員工"));
  EXPECT_EQ(list->Items()->Get(1), Big5(u8"總計"));
}

TEST_F(FormWalk, ExclusionsSkipComponentsOrNamedProperties) {
  SampleForm s(2);
  auto* skipped = Add<vcl::TLabel>(s.form.get(), "lblSkipped");
  skipped->SetCaption(GB(u8"部门"));
  skipped->SetHint(GB(u8"员工"));
  auto* captionKept = Add<vcl::TLabel>(s.form.get(), "lblCaption");
  captionKept->SetCaption(GB(u8"部门"));
  captionKept->SetHint(GB(u8"员工"));
  auto* converter = new TCodeConverter(s.form.get());
  // Entries are matched regardless of case: "LBLSKIPPED" matches lblSkipped. A bare name skips the
  // whole component, including its font.
  converter->ExclusionList->Add("LBLSKIPPED");  // the whole component
  // The inner label is owned by the form, not by the panel, so excluding pnlTop keeps only the
  // panel's own caption.
  converter->ExclusionList->Add("pnlTop");      // its children are owned by the form
  // The literal is split because a hex escape takes every following hex digit: "\x03Ca" would read
  // as one character. The \x03 separates the component name from its property list.
  converter->ExclusionList->Add(
      "lblDept\x03"
      "Caption");                                           // only the caption
  // The property names are matched against this component's properties, so lblCaption's caption is
  // still converted and only its hint is kept.
  converter->ExclusionList->Add("lblCaption\x03Hint");      // the name is no property name
  // Properties are separated by commas. Excluding Style here keeps the combo box's drop-down
  // style.
  converter->ExclusionList->Add("cboKind\x03Items,Style");  // several properties
  // Excluding Caption on a list view also keeps its column and item captions.
  converter->ExclusionList->Add(
      "lvSchemes\x03"
      "Caption");                                          // no special texts either
  // The name must match exactly, so excluding TitleFont keeps that font's charset but not the
  // component's ButtonHint.
  converter->ExclusionList->Add("tbTitled\x03TitleFont");  // not the same as "Font"
  // The string "1" switches the exclusion list on for this walk.
  converter->ConvertForm(s.form.get(), "1", true);

  EXPECT_EQ(skipped->Caption(), GB(u8"部门"));
  EXPECT_EQ(skipped->Hint(), GB(u8"员工"));
  EXPECT_FALSE(skipped->ParentFont());
  EXPECT_NE(skipped->Font()->GetCharset(), vcl::CHINESEBIG5_CHARSET);
  EXPECT_EQ(s.panel->Caption(), GB(u8"类别"));
  EXPECT_EQ(s.inner->Caption(), Big5(u8"顯示"));
  EXPECT_EQ(s.label->Caption(), GB(u8"部门"));
  EXPECT_EQ(s.label->Hint(), Big5(u8"請輸入條件"));
  EXPECT_EQ(s.label->Font()->GetCharset(), vcl::CHINESEBIG5_CHARSET);
  EXPECT_FALSE(s.label->ParentFont());
  EXPECT_EQ(captionKept->Caption(), Big5(u8"部門"));
  EXPECT_EQ(captionKept->Hint(), GB(u8"员工"));
  EXPECT_EQ(s.combo->Items()->Get(0), GB(u8"部门"));
  EXPECT_EQ(s.combo->Style(), vcl::TComboBoxStyle::csDropDown);
  EXPECT_EQ(s.view->Columns()->Items(0)->Caption(), GB(u8"部门"));
  EXPECT_EQ(s.view->Items()->Item(0)->Caption(), GB(u8"时间"));
  EXPECT_EQ(s.titled->ButtonHint(), Big5(u8"選擇"));
  EXPECT_NE(s.titled->TitleFont()->GetCharset(), vcl::CHINESEBIG5_CHARSET);
  // Components without an entry are converted as usual.
  EXPECT_EQ(s.memo->Lines()->Get(0), Big5(u8"請輸入條件"));
  EXPECT_EQ(s.comboNone->ItemIndex(), 0);
}

// With the exclusion argument empty, the list is ignored, and lblDept is converted in full.
TEST_F(FormWalk, ExclusionsApplyOnlyWhenSwitchedOn) {
  SampleForm s(2);
  auto* converter = new TCodeConverter(s.form.get());
  converter->ExclusionList->Add("lblDept");
  converter->ConvertForm(s.form.get(), "", true);
  EXPECT_EQ(s.label->Caption(), Big5(u8"部門"));
  EXPECT_EQ(s.label->Font()->GetCharset(), vcl::CHINESEBIG5_CHARSET);
}

// ---- message dialogs ----------------------------------------------------------------------

class Dialogs : public Converter {
 protected:
  // The scripted user answers each dialog and records the message and caption it showed.
  vcl::TScriptedUser user_;
};

TEST_F(Dialogs, ShowsTheTextInTheOwnerFormsCaptionAndFont) {
  struct Case {
    const char* name;
    int acp;
    std::string ui;
    AnsiString suffix;
    int charset;
  };
  // Six spaces are expected after the text in every case except a Big5 interface on a Big5 system.
  // The dialog font is SimSun with the interface script's charset.
  const Case cases[] = {
      {"GB system", 936, "", "      ", vcl::GB2312_CHARSET},
      {"Big5 interface on a GB system", 936, "950", "      ", vcl::CHINESEBIG5_CHARSET},
      {"Big5 system and interface", 950, "950", "", vcl::CHINESEBIG5_CHARSET},
      {"GB interface on a Big5 system", 950, "936", "      ", vcl::GB2312_CHARSET},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.acp, c.ui, "");
    FormPtr form = NewForm(GB(u8"考勤报表"));
    auto* converter = new TCodeConverter(form.get());
    int charset = -1;
    AnsiString fontName;
    // The answer runs on the dialog itself: it reads the dialog's font and closes it with Yes,
    // which ShowMessageDlg returns.
    user_.Answer([&](vcl::TCustomForm& dialog) {
      charset = dialog.Font()->GetCharset();
      fontName = dialog.Font()->GetName();
      dialog.SetModalResult(vcl::mrYes);
    });
    const AnsiString text = GB(u8"确实要删除此方案吗？");
    EXPECT_EQ(converter->ShowMessageDlg(text, vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo),
              vcl::mrYes);
    ASSERT_FALSE(user_.Shown().empty());
    EXPECT_EQ(user_.Shown().back().Message, text + c.suffix);
    EXPECT_EQ(user_.Shown().back().Caption, GB(u8"考勤报表"));
    EXPECT_EQ(charset, c.charset);
    EXPECT_EQ(fontName, "SimSun");
  }
}

TEST_F(Dialogs, EmptyTextShowsNothingAndAMinimisedOwnerIsRestored) {
  FormPtr form = NewForm("owner");
  auto* converter = new TCodeConverter(form.get());
  // Empty text returns 0 and shows nothing.
  EXPECT_EQ(converter->ShowMessageDlg("", vcl::TMsgDlgType::mtInformation, vcl::mbOK), 0);
  EXPECT_TRUE(user_.Shown().empty());

  // A minimised owner is restored to normal before the dialog appears, and the dialog takes the
  // owner's caption.
  form->SetWindowState(vcl::TWindowState::wsMinimized);
  user_.ClickButton("OK");
  EXPECT_EQ(converter->ShowMessageDlg("done", vcl::TMsgDlgType::mtInformation, vcl::mbOK),
            vcl::mrOk);
  EXPECT_EQ(form->WindowState(), vcl::TWindowState::wsNormal);
  ASSERT_EQ(user_.Shown().size(), 1u);
  EXPECT_EQ(user_.Shown()[0].Caption, "owner");

  // Without an owner form the dialog keeps its own caption.
  TCodeConverter loose(nullptr);
  user_.ClickButton("OK");
  loose.ShowMessageDlg("x", vcl::TMsgDlgType::mtWarning, vcl::mbOK);
  EXPECT_EQ(user_.Shown().back().Caption, "Warning");
}

}  // namespace
