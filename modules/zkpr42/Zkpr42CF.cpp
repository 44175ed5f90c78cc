/*
 * Builds and runs the condition form of a report on top of TfrmBaseRpt. The constructor lays out a
 * company edit, two select panels for departments and employees, and a date-range panel on the
 * base page tsOption1, plus a check box on a second tab page. Each override calls its base version
 * first and then adds this form's part. Slots 1 to 5 of the condition arrays, reserved through
 * AddOptions(kModuleItems), are filled in the same order by BuildConditionTexts and
 * BuildConditionValues. ed01Exit keeps the company name label and ValidationFailed in step with
 * the code typed in ed01.
 */
#include "modules/zkpr42/Zkpr42CF.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"

namespace kv {

using vcl::AnsiString;
using vcl::DesignText;

VCL_IMPLEMENT_COMPONENT(TfrmZkpr42, TfrmBaseRpt)

void TfrmZkpr42::Publish(vcl::TPublisher&) {}

namespace {

// The module's condition items in the condition arrays.
constexpr int kModuleItems = 5;

// The begin list and the final list each hold their word twice.
void SetWords(TSelectPanel* panel, const char8_t* begin, const char8_t* final) {
  vcl::TStringList words;
  words.Add(DesignText(begin));
  words.Add(DesignText(begin));
  panel->SetBeginWords(&words);
  words.Clear();
  words.Add(DesignText(final));
  words.Add(DesignText(final));
  panel->SetFinalWords(&words);
}

// The hints go to the panel in the order given; every panel on this form passes nine.
void SetChildHints(TSelectPanel* panel, std::initializer_list<const char8_t*> hints) {
  vcl::TStringList list;
  for (const char8_t* hint : hints) list.Add(DesignText(hint));
  panel->SetChildHints(&list);
}

}  // namespace

TfrmZkpr42::TfrmZkpr42(vcl::TComponent* owner) : TfrmBaseRpt(owner) {
  SetName("frmZkpr42");
  // The base constructor has run by this point, so the base members used by the layout (tsOption1,
  // pgOption, Panel1, pnlCondition, lstCondition) can be reached here.
  BuildModuleLayout();
}

// Holds the settings shared by the three select panels on tsOption1; each caller then sets its own
// style, glyph and popup size on the returned panel.
TSelectPanel* TfrmZkpr42::MakePanel(const char* name, int left, int top, int width, int height,
                                    const char8_t* caption, int tabOrder) {
  auto* panel = new TSelectPanel(this);
  panel->SetName(name);
  panel->SetParent(tsOption1);
  panel->SetBounds(left, top, width, height);
  panel->SetCaption(DesignText(caption));
  panel->SetTabOrder(tabOrder);
  SetWords(panel, u8"起", u8"止");
  panel->SetHintWord(DesignText(u8"区间选择"));
  panel->SetCanOpenWin(true);
  panel->SetColumnsAutoSize(true);
  panel->SetUseDiscard(false);
  panel->SetUseVertical(false);
  panel->SetHideSelection(false);
  return panel;
}

void TfrmZkpr42::BuildModuleLayout() {
  // Keeps the form's position and gives it a size of 558 by 445.
  SetBounds(Left(), Top(), 558, 445);

  lbl01 = new vcl::TLabel(this);
  lbl01->SetName("lbl01");
  lbl01->SetParent(tsOption1);
  lbl01->SetBounds(12, 20, 52, 13);
  lbl01->SetCaption(DesignText(u8"选择公司"));

  ed01 = new vcl::TEdit(this);
  ed01->SetName("ed01");
  ed01->SetParent(tsOption1);
  ed01->SetBounds(68, 15, 107, 21);
  ed01->SetHint(DesignText(u8"[F2]公司信息查询"));
  ed01->SetShowHint(true);
  ed01->SetTabStop(true);
  ed01->SetTabOrder(0);
  ed01->SetText("");
  // Leaving ed01 checks the company code and fills lblMA002 with its name.
  ed01->OnExit = vcl::MethodOf<&TfrmZkpr42::ed01Exit>(this);

  F2Button1 = new TF2Button(this);
  F2Button1->SetName("F2Button1");
  F2Button1->SetParent(tsOption1);
  F2Button1->SetBounds(177, 15, 21, 21);
  F2Button1->SetHint(DesignText(u8"公司信息查询"));
  F2Button1->SetShowHint(true);
  F2Button1->SetFlat(true);
  F2Button1->SetGlyphIndex(8);
  F2Button1->SetGap(2);
  F2Button1->SetAutoAlign(true);
  // F2Button1 is tied to ed01, the control its lookup serves.
  F2Button1->SetF2Control(ed01);

  lblMA002 = new vcl::TLabel(this);
  lblMA002->SetName("lblMA002");
  lblMA002->SetParent(tsOption1);
  lblMA002->SetLeft(201);
  lblMA002->SetTop(19);
  lblMA002->SetCaption("");
  // The caption is filled only by ed01Exit, from the looked-up company name.
  lblMA002->SetFocusControl(ed01);

  // Tab orders 1 to 3 follow ed01's 0 on the same page.
  sp02 = MakePanel("sp02", 7, 63, 162, 113, u8"选择部门编号", 1);
  sp02->SetStyle(sp_UserChoice);
  sp02->SetUserChoice(false);
  sp02->SetCheckDuplicate(cd_CheckCase);
  sp02->SetSortListBox(true);
  sp02->SetGlyphIndex(78);
  sp02->SetOtherWidth(353);
  sp02->SetOtherHeight(45);
  sp02->SetShowColumnHeader(false);
  sp02->SetValueType(vt_String);
  sp02->SetDateSign("/");
  SetChildHints(sp02, {u8"用户自定输入方式", u8"[F2]部门信息查询", u8"部门信息查询",
                       u8"[F2]部门信息查询", u8"部门信息查询", u8"[F2]部门信息查询",
                       u8"部门信息查询", u8"多选-删除一笔信息", u8"多选-删除己选信息"});

  sp03 = MakePanel("sp03", 179, 63, 162, 113, u8"选择员工编号", 2);
  sp03->SetStyle(sp_UserChoice);
  sp03->SetUserChoice(true);
  sp03->SetGlyphIndex(39);
  sp03->SetOtherWidth(353);
  sp03->SetOtherHeight(45);
  sp03->SetShowColumnHeader(false);
  SetChildHints(sp03, {u8"用户自定输入方式", u8"[F2]员工信息查询", u8"员工信息查询",
                       u8"[F2]员工信息查询", u8"员工信息查询", u8"[F2]员工信息查询",
                       u8"员工信息查询", u8"多选-删除一笔信息", u8"多选-删除己选信息"});

  // sp04 is the range panel that SetupProgram registers as the date control.
  sp04 = MakePanel("sp04", 7, 203, 286, 37, u8"选择出勤日期", 3);
  sp04->SetStyle(sp_Range);
  sp04->SetGlyphIndex(9);
  sp04->SetOtherWidth(200);
  sp04->SetOtherHeight(105);
  SetChildHints(sp04, {u8"用户自定输入方式", u8"[F2]日期快手", u8"日期快手", u8"[F2]日期快手",
                       u8"日期快手", u8"多选-己选择的信息", u8"多选-信息开窗",
                       u8"多选-删除一笔信息", u8"多选-删除己选信息"});

  // "高级选项" follows the basic page.
  TabSheet1 = new vcl::TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(pgOption);
  // Page index 1 places this sheet after the base page.
  TabSheet1->SetPageIndex(1);
  TabSheet1->SetCaption(DesignText(u8"高级选项"));
  TabSheet1->SetImageIndex(3);

  chk05 = new TBitCheckBox(this);
  chk05->SetName("chk05");
  chk05->SetParent(TabSheet1);
  chk05->SetBounds(26, 26, 176, 14);
  chk05->SetCaption(DesignText(u8"不同部门分页"));
  chk05->SetTabStop(true);
  chk05->SetTabOrder(0);

  // Panel1, pnlCondition and lstCondition are resized to fit the form's new height.
  Panel1->SetTop(375);
  Panel1->SetWidth(550);
  pnlCondition->SetHeight(375);
  lstCondition->SetHeight(315);
  pgOption->SetActivePage(tsOption1);
}

void TfrmZkpr42::FormCreate() {
  TfrmBaseRpt::FormCreate();
  // Set after the base FormCreate, so this is the value that remains.
  Version = "20020702";
}

bool TfrmZkpr42::InitWithParams(const Variant& params) {
  // A failure here returns false. Otherwise the base result is returned, even when it is false and
  // this setup still ran.
  const bool inherited = TfrmBaseRpt::InitWithParams(params);
  try {
    ed01->SetMaxLength(10);
    sp03->edBegin()->SetMaxLength(10);
    sp03->edFinal()->SetMaxLength(10);
    PageEndControls.push_back(sp04);
    PageEndControls.push_back(chk05);
  } catch (const std::exception&) {
    return false;
  }
  return inherited;
}

void TfrmZkpr42::SetupProgram() {
  TfrmBaseRpt::SetupProgram();
  SetRequiredControls("ed01");
  SetDateControls("sp04");
  // Reserves the five condition slots, 1 to 5, that the BuildCondition overrides write.
  AddOptions(kModuleItems);
  // For example, a ProgramID of "ZKPR42" gives "ZKPR42S.Class1".
  ServerClassName = ProgramID + "S.Class1";
}

void TfrmZkpr42::LookupKey(std::uint16_t key, vcl::TControl* control) {
  TfrmBaseRpt::LookupKey(key, control);
  if (!control) return;
  // A one-element array holding an empty string, passed as the extra lookup argument.
  const Variant noExtra = vcl::VarArrayOf({AnsiString()});
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(control);
  // Controls that are not edits search with empty text.
  const AnsiString text = edit ? edit->GetText() : AnsiString();
  if (control == ed01) {
    Variant result;
    OpenLookup("TAXMA", "01", result, false, text, noExtra);
    const Variant& r = result.Deref();
    // Only a non-empty result array with a non-empty first row changes ed01. The first column of
    // the first row becomes the code, so an empty or cancelled lookup leaves the text unchanged.
    if (r.IsArray() && vcl::VarArrayHighBound(r, 1) >= vcl::VarArrayLowBound(r, 1)) {
      const Variant& row = r[vcl::VarArrayLowBound(r, 1)].Deref();
      if (row.IsArray() && vcl::VarArrayHighBound(row, 1) >= vcl::VarArrayLowBound(row, 1))
        ed01->SetText(vcl::VarToStr(row[vcl::VarArrayLowBound(row, 1)]));
    }
  } else if (control->Owner() == sp02) {
    LookupForPanel(control, "CMSME", false, text, noExtra, "01");
  } else if (control->Owner() == sp03) {
    LookupForPanel(control, "CMSMV", false, text, noExtra, "01");
  } else if (edit && (edit == sp04->edBegin() || edit == sp04->edFinal())) {
    // An empty pick leaves the edit's text unchanged.
    const AnsiString picked = DatePick(text);
    if (!picked.empty()) edit->SetText(picked);
  }
}

void TfrmZkpr42::ed01Exit(vcl::TObject*) {
  // An empty code is accepted and clears the shown name.
  if (ed01->GetText().empty()) {
    ValidationFailed = false;
    lblMA002->SetCaption("");
    return;
  }
  Variant name;
  // The code goes in as a one-element key array, and on success name holds the value that becomes
  // lblMA002's caption.
  if (CheckCode("TAXMA", "01", vcl::VarArrayOf({ed01->GetText()}), "E", 0, name)) {
    ValidationFailed = false;
    lblMA002->SetCaption(vcl::VarToStr(name));
    return;
  }
  // The message has been shown; the user corrects the code where it was typed.
  ValidationFailed = true;
  pgOption->SetActivePage(tsOption1);
  if (ed01->CanFocus()) ed01->SetFocus();
  ed01->SelectAll();
}

void TfrmZkpr42::ValidateControl(vcl::TControl* control) {
  TfrmBaseRpt::ValidateControl(control);
  // Runs the same check as leaving the field, so an explicit validation of ed01 also updates the
  // name and the flag.
  if (control == ed01) ed01Exit(ed01);
}

bool TfrmZkpr42::BuildConditionTexts(Variant& texts, int count) {
  if (!TfrmBaseRpt::BuildConditionTexts(texts, count)) return false;
  try {
    // Each slot pairs the control's caption with its component name, in the slot order reserved by
    // SetupProgram.
    texts[1] = vcl::VarArrayOf({lbl01->Caption(), "ed01"});
    texts[2] = vcl::VarArrayOf({sp02->Caption(), "sp02"});
    texts[3] = vcl::VarArrayOf({sp03->Caption(), "sp03"});
    texts[4] = vcl::VarArrayOf({sp04->Caption(), "sp04"});
    texts[5] = vcl::VarArrayOf({chk05->Caption(), "chk05"});
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TfrmZkpr42::BuildConditionValues(Variant& values, int count) {
  if (!TfrmBaseRpt::BuildConditionValues(values, count)) return false;
  try {
    // Slot 1 carries the code and its looked-up name, and slot 5 carries "Y" or "N" for the check
    // box.
    values[1] = vcl::VarArrayOf({ed01->GetText(), lblMA002->Caption()});
    PackPanel(sp02, values, 2);
    PackPanel(sp03, values, 3);
    PackDateRange(sp04->edBegin()->GetText(), sp04->edFinal()->GetText(), 4, values);
    values[5] = AnsiString(chk05->Checked() ? "Y" : "N");
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace kv
