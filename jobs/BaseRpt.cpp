/*
 * Implements the report form on top of the option form. The constructor builds the generation,
 * date-layout, footer and sign-off controls, PrepareSystemPage lays them out, and the condition
 * and environment overrides append their values and texts to the arrays the base form sends. The
 * footer and sign-off blocks are preset from "CMSMT" at init and checked against "CMSMS" when
 * their id edits lose focus or on an F2 lookup. LookupIdOnEnter is shared by the enter, exit and
 * lookup handlers so an unchanged id is not checked again. The direct query and design buttons
 * build the request, may register it with the app server for a job number, and run it through
 * RunLocally. The design run then has the queue manager open the report while a waiting window is
 * shown, and running_ keeps the two runs from overlapping.
 */
#include "jobs/BaseRpt.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

#include "framework/RunningWinCF.h"
#include "lang/CodeConverter.h"
#include "lib/LibStrs.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "plugin/ServerIntf.h"

namespace kv {

using vcl::AnsiString;
using vcl::DesignText;
using vcl::TControl;
using vcl::TWinControl;

VCL_IMPLEMENT_COMPONENT(TfrmBaseRpt, TfrmBaseOpt)

void TfrmBaseRpt::Publish(vcl::TPublisher&) {}

namespace {

// Runs `restore` when the scope ends, however it ends.
class TOnExit {
 public:
  explicit TOnExit(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~TOnExit() { restore_(); }
  // Copying is deleted so the restore action runs once, from the one guard that owns it.
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  std::function<void()> restore_;
};

// The column `index` of a looked-up row as text ("" when the row has no such column).
AnsiString Column(const Variant& row, int index) {
  const Variant& r = row.Deref();
  // A scalar counts as a one-column row: index 0 gives its text, any other index gives "".
  if (!r.IsArray()) return index == 0 ? vcl::VarToStr(r) : AnsiString();
  // The index is relative to the array's own low bound, so 0- and 1-based rows both work; with
  // bounds 1..6, index 2 reads element 3.
  const int at = vcl::VarArrayLowBound(r, 1) + index;
  // Past the end gives "": a row with bounds 0..3 asked for index 5 has at = 5 > 3.
  if (at > vcl::VarArrayHighBound(r, 1)) return AnsiString();
  return vcl::VarToStr(r[at]);
}

// A lookup can return an array or a scalar. An array counts only with at least one element, and a
// scalar only when it is neither Empty nor Null.
bool NonEmptyRow(const Variant& row) {
  const Variant& r = row.Deref();
  if (r.IsArray()) return vcl::VarArrayHighBound(r, 1) >= vcl::VarArrayLowBound(r, 1);
  return !r.IsEmpty() && !r.IsNull();
}

// The report file id of a job: its first 8 characters followed by "0001".
AnsiString ReportFileIdOf(const AnsiString& jobNumber) {
  // Copy is 1-based and stops at the end of the text: "ABCDEFGHIJ" gives "ABCDEFGH0001", and a
  // 5-character number gives all 5 characters plus "0001".
  return vcl::Copy(jobNumber, 1, 8) + "0001";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

TfrmBaseRpt::TfrmBaseRpt(vcl::TComponent* owner) : TfrmBaseOpt(owner) {
  // The controls are made here so every field is set before FormCreate, FormShow and the overrides
  // use them.
  BuildReportControls();
}

void TfrmBaseRpt::BuildReportControls() {
  // Each helper makes a named child of `parent` and passes the caption or hint through DesignText.
  auto check = [this](TWinControl* parent, const char* name, const char8_t* caption) {
    auto* c = Make<TBitCheckBox>(parent, name);
    c->SetCaption(DesignText(caption));
    return c;
  };
  auto label = [this](TWinControl* parent, const char* name, const char8_t* caption) {
    auto* l = Make<vcl::TLabel>(parent, name);
    l->SetCaption(DesignText(caption));
    return l;
  };
  auto edit = [this](TWinControl* parent, const char* name, int maxLength) {
    auto* e = Make<vcl::TEdit>(parent, name);
    e->SetMaxLength(maxLength);
    // Edits start with empty text. The footer and sign-off values come later from LoadNoteDefaults
    // or a lookup.
    e->SetText("");
    return e;
  };
  auto lookupButton = [this](TWinControl* parent, const char* name, const char8_t* hint) {
    auto* b = Make<TF2Button>(parent, name);
    b->SetHint(DesignText(hint));
    b->SetShowHint(true);
    return b;
  };
  auto button = [this](TWinControl* parent, const char* name, const char8_t* caption) {
    auto* b = Make<vcl::TButton>(parent, name);
    b->SetCaption(DesignText(caption));
    return b;
  };

  grpGenType = Make<vcl::TGroupBox>(tsOption2, "grpGenType");
  grpGenType->SetCaption(DesignText(u8"报表生成选项"));
  grpGenType->SetHint(DesignText(u8"信息生成的类型"));
  grpGenType->SetShowHint(true);
  chkView = check(grpGenType, "chkView", u8"生成报表");
  chkView->SetHint(DesignText(u8"生成报表档"));
  chkView->SetShowHint(true);
  // Checked to match the default GenerateFlags value 1, the report-file bit.
  chkView->SetChecked(true);
  chkHTML = check(grpGenType, "chkHTML", u8"可供网页浏览");
  chkHTML->SetHint(DesignText(u8"直接生成HTML"));
  chkHTML->SetShowHint(true);
  chkDirectPrint = check(grpGenType, "chkDirectPrint", u8"直接打印");
  // Starts disabled. ReservedHook2 is the only code here that sends it a click.
  chkDirectPrint->SetEnabled(false);

  lblDateType = label(tsOption2, "lblDateType", u8"日期类型");
  cboDateType = Make<vcl::TComboBox>(tsOption2, "cboDateType");
  cboDateType->SetStyle(vcl::TComboBoxStyle::csDropDownList);
  // The item index plus 1 is the date type: SetupProgram selects GetDateType() - 1 and
  // BuildConditionValues sends ItemIndex + 1.
  for (const char8_t* item : {u8"公历 YYYYMMDD", u8"公历 MMDDYYYY", u8"公历 DDMMYYYY",
                              u8"民国年 YYMMDD", u8"民国年 YYYMMDD"})
    cboDateType->Items()->Add(DesignText(item));
  cboDateType->SetItemIndex(0);
  lblDateType->SetFocusControl(cboDateType);

  grpNote = Make<vcl::TGroupBox>(tsOption2, "grpNote");
  grpNote->SetCaption(DesignText(u8"页脚"));
  lblNoteID = label(grpNote, "lblNoteID", u8"编号");
  // Ids are at most 6 characters. The three lines of each block are at most 255.
  edNoteID = edit(grpNote, "edNoteID", 6);
  edNoteID->SetHint(DesignText(u8"[F2]页脚信息查询"));
  edNoteID->SetShowHint(true);
  btnNote = lookupButton(grpNote, "btnNote", u8"页脚信息查询");
  lblNote1 = label(grpNote, "lblNote1", u8"页脚一");
  lblNote2 = label(grpNote, "lblNote2", u8"页脚二");
  lblNote3 = label(grpNote, "lblNote3", u8"页脚三");
  edNote1 = edit(grpNote, "edNote1", 255);
  edNote2 = edit(grpNote, "edNote2", 255);
  edNote3 = edit(grpNote, "edNote3", 255);
  chkNoteEPPrint = check(grpNote, "chkNoteEPPrint", u8"每页打印页脚");

  grpSignIn = Make<vcl::TGroupBox>(tsOption2, "grpSignIn");
  grpSignIn->SetCaption(DesignText(u8"签核"));
  lblSignInID = label(grpSignIn, "lblSignInID", u8"编号");
  edSignInID = edit(grpSignIn, "edSignInID", 6);
  edSignInID->SetHint(DesignText(u8"[F2]签核信息查询"));
  edSignInID->SetShowHint(true);
  btnSignIn = lookupButton(grpSignIn, "btnSignIn", u8"签核信息查询");
  lblSignIn1 = label(grpSignIn, "lblSignIn1", u8"签核一");
  lblSignIn2 = label(grpSignIn, "lblSignIn2", u8"签核二");
  lblSignIn3 = label(grpSignIn, "lblSignIn3", u8"签核三");
  edSignIn1 = edit(grpSignIn, "edSignIn1", 255);
  edSignIn2 = edit(grpSignIn, "edSignIn2", 255);
  edSignIn3 = edit(grpSignIn, "edSignIn3", 255);
  chkSignInEPPrint = check(grpSignIn, "chkSignInEPPrint", u8"每页打印签核");

  // The immediate runs sit below the sign-off block; the web report beside the periodic
  // button.
  btnQuery = button(tsOption2, "btnQuery", u8"直接查询");
  btnQuery->SetBounds(8, 362, 90, 25);
  btnDesign = button(tsOption2, "btnDesign", u8"设计报表");
  btnDesign->SetBounds(106, 362, 90, 25);
  btnWebDesign = button(Panel1, "btnWebDesign", u8"web报表");
  // Placed 15 pixels right of btnPeriod on Panel1, with the same top and height; FormCreate places
  // it again after the base form's creation.
  btnWebDesign->SetBounds(btnPeriod->Left() + btnPeriod->Width() + 15, btnPeriod->Top(), 75,
                          btnPeriod->Height());
  // The inherited OK button is relabelled for this form.
  btnOk->SetCaption(DesignText(u8"后台处理"));

  // The handlers last: the start values above run none of them.
  chkView->OnClick = vcl::MethodOf<&TfrmBaseRpt::chkViewClick>(this);
  // All three boxes share chkViewClick, which rebuilds GenerateFlags from the boxes together.
  chkHTML->OnClick = vcl::MethodOf<&TfrmBaseRpt::chkViewClick>(this);
  chkDirectPrint->OnClick = vcl::MethodOf<&TfrmBaseRpt::chkViewClick>(this);
  // Both id edits share one enter handler that writes the single LookupIdOnEnter, while each has
  // its own exit check.
  edNoteID->OnEnter = vcl::MethodOf<&TfrmBaseRpt::edNoteIDEnter>(this);
  edSignInID->OnEnter = vcl::MethodOf<&TfrmBaseRpt::edNoteIDEnter>(this);
  edNoteID->OnExit = vcl::MethodOf<&TfrmBaseRpt::edNoteIDExit>(this);
  edSignInID->OnExit = vcl::MethodOf<&TfrmBaseRpt::edSignInIDExit>(this);
  btnQuery->OnClick = vcl::MethodOf<&TfrmBaseRpt::btnQueryClick>(this);
  btnDesign->OnClick = vcl::MethodOf<&TfrmBaseRpt::btnDesignClick>(this);
  // Replaces the inherited handler; the override calls the base's btnPeriodClick first.
  btnPeriod->OnClick = vcl::MethodOf<&TfrmBaseRpt::btnPeriodClick>(this);
}

void TfrmBaseRpt::FormCreate() {
  // Runs after the base so the form's per-run state is cleared and btnWebDesign follows wherever
  // btnPeriod ends up, keeping its own size.
  TfrmBaseOpt::FormCreate();
  ExtName.clear();
  LookupIdOnEnter.clear();
  btnWebDesign->SetBounds(btnPeriod->Left() + btnPeriod->Width() + 15, btnPeriod->Top(),
                          btnWebDesign->Width(), btnWebDesign->Height());
}

void TfrmBaseRpt::FormShow() {
  TfrmBaseOpt::FormShow();
  // F2 on an id edit is routed to its lookup button.
  btnNote->SetF2Control(edNoteID);
  btnSignIn->SetF2Control(edSignInID);
  // Any value other than "N", the empty one included, shows the web report button.
  btnWebDesign->SetVisible(GetSysItem("SYS181") != "N");
}

void TfrmBaseRpt::FormDestroy() {
  // The waiting window is released before the base form tears down.
  CloseRunningWin();
  TfrmBaseOpt::FormDestroy();
}

// ---------------------------------------------------------------------------------------
// Virtual operations

void TfrmBaseRpt::PrepareSystemPage() {
  TfrmBaseOpt::PrepareSystemPage();
  // The form only grows, to at least 585 x 460.
  SetBounds(Left(), Top(), std::max(Width(), 585), std::max(Height(), 460));
  lblToday->SetLeft(8);
  lblToday->SetTop(9);
  edPrintDate->SetBounds(70, 5, 75, edPrintDate->Height());
  edPrintDate->SetTabOrder(0);
  lblDateType->SetLeft(224);
  lblDateType->SetTop(9);
  cboDateType->SetLeft(280);
  cboDateType->SetTop(5);
  cboDateType->SetTabOrder(1);
  grpGenTime->SetBounds(grpGenTime->Left(), 31, 225, grpGenTime->Height());
  grpGenTime->SetTabOrder(2);
  grpGenType->SetBounds(242, 31, 146, 62);
  grpGenType->SetTabOrder(3);
  chkView->SetLeft(8);
  chkView->SetTop(13);
  chkHTML->SetLeft(8);
  chkHTML->SetTop(28);
  chkDirectPrint->SetLeft(8);
  chkDirectPrint->SetTop(43);
  chkNotify->SetLeft(241);
  chkNotify->SetTop(120);
  chkNotify->SetTabOrder(4);
  btnNotify->SetLeft(350);
  btnNotify->SetTop(116);

  // One row of layout data per block; the fields hold only what differs between the footer and the
  // sign-off block.
  struct TBlock {
    vcl::TGroupBox* group;
    int top, tabOrder, lineLabelLeft, lineLabelTop, checkTop, checkWidth;
    vcl::TLabel* idLabel;
    vcl::TEdit* id;
    vcl::TLabel* lineLabels[3];
    vcl::TEdit* lines[3];
    TBitCheckBox* everyPage;
  };
  const TBlock blocks[] = {
      {grpNote,
       152,
       5,
       10,
       39,
       15,
       261,
       lblNoteID,
       edNoteID,
       {lblNote1, lblNote2, lblNote3},
       {edNote1, edNote2, edNote3},
       chkNoteEPPrint},
      {grpSignIn,
       256,
       6,
       9,
       38,
       16,
       chkSignInEPPrint->Width(),
       lblSignInID,
       edSignInID,
       {lblSignIn1, lblSignIn2, lblSignIn3},
       {edSignIn1, edSignIn2, edSignIn3},
       chkSignInEPPrint},
  };
  // Each group is 420 x 99 at left 8. The id edit sits at (53, 12) with tab order 0 and the
  // every-page box has tab order 1. The lines sit at tops 34, 54 and 74 with tab orders 2 to 4,
  // and their labels step by 20 (39, 59, 79 for the footer).
  for (const TBlock& b : blocks) {
    b.group->SetBounds(8, b.top, 420, 99);
    b.group->SetTabOrder(b.tabOrder);
    b.idLabel->SetLeft(22);
    b.idLabel->SetTop(16);
    b.id->SetBounds(53, 12, 65, b.id->Height());
    b.id->SetTabOrder(0);
    for (int i = 0; i < 3; ++i) {
      b.lineLabels[i]->SetLeft(b.lineLabelLeft);
      b.lineLabels[i]->SetTop(b.lineLabelTop + 20 * i);
      b.lines[i]->SetBounds(53, 34 + 20 * i, 365, b.lines[i]->Height());
      b.lines[i]->SetTabOrder(2 + i);
    }
    b.everyPage->SetBounds(148, b.checkTop, b.checkWidth, b.everyPage->Height());
    b.everyPage->SetTabOrder(1);
  }
  // The F2 links are set again after the layout; FormShow sets the note and sign-off ones as well.
  btnPrintDate->SetF2Control(edPrintDate);
  btnNote->SetF2Control(edNoteID);
  btnSignIn->SetF2Control(edSignInID);
}

void TfrmBaseRpt::SetupProgram() {
  TfrmBaseOpt::SetupProgram();
  // EnvCount and OwnOptionCount size the arrays that BuildEnvironment and the condition builders
  // fill at their ends.
  EnvCount = 14;
  OwnOptionCount = 4;
  AddOptions(0);
  JobKind = "R";
  // Resets the flags to match chkView being the only checked box.
  GenerateFlags = 1;
  // GetDateType is 1-based, the combo box 0-based.
  cboDateType->SetItemIndex(GetDateType() - 1);
  for (vcl::TEdit* e : {edNote1, edNote2, edNote3, edSignIn1, edSignIn2, edSignIn3})
    e->SetMaxLength(255);
  SetBounds(Left(), Top(), Width() + 80, Height());
}

bool TfrmBaseRpt::InitWithParams(const Variant& params) {
  bool result = TfrmBaseOpt::InitWithParams(params);
  if (result) {
    try {
      LoadNoteDefaults();
      if (vcl::SameText(JobKind, "F")) {
        // Kind "F" adds the three font slots, which raises OwnOptionCount from 4 to 7, so the
        // condition builders also fill n-6 to n-4. The direct query button is hidden for this
        // kind.
        AddOptions(OptionCount + 3);
        OwnOptionCount += 3;
        btnQuery->SetVisible(false);
      }
      if (GetSysItem("SYS026") == "2") {
        // No dates of the Republic of China for this company.
        cboDateType->Items()->Delete(4);
        cboDateType->Items()->Delete(3);
        // A selection of a removed item, or none, falls back to the first layout.
        if (cboDateType->ItemIndex() < 0 || cboDateType->ItemIndex() > 2)
          cboDateType->SetItemIndex(0);
      }
      ChooseReportFont();
    } catch (const std::exception& e) {
      ShowError(e.what());
      // A failure in any step above reports the error and makes the init fail, though the buttons
      // below are still set.
      result = false;
    }
  }
  // Set whatever the result: the immediate runs need a local server, and the register may then
  // forbid the direct query.
  btnQuery->SetEnabled(LocalServer);
  btnDesign->SetEnabled(LocalServer);
  ApplyDirectQueryRestriction();
  return result;
}

bool TfrmBaseRpt::BuildConditionValues(Variant& values, int count) {
  // The shared slots come from TfrmBaseGene::BuildConditionValues, and this form's slots are the
  // last OwnOptionCount before n.
  if (!TfrmBaseGene::BuildConditionValues(values, count)) return false;
  try {
    // With count 10 and OwnOptionCount 4, n is 14: sign-off goes in 11, footer in 12 and date in
    // 13. With 7 options the font name, size and width take 11 to 13 and the rest move to 14 to
    // 16.
    const int n = count + OwnOptionCount;
    if (OwnOptionCount >= 7) {
      values[n - 6] = ReportFontName;
      values[n - 5] = ReportFontSize;
      values[n - 4] = PrintableWidth;
    }
    // Each block is sent as six items: the every-page caption and state, the id, and the three
    // lines.
    values[n - 3] = vcl::VarArrayOf({chkSignInEPPrint->Caption(), chkSignInEPPrint->Checked(),
                                     edSignInID->GetText(), edSignIn1->GetText(),
                                     edSignIn2->GetText(), edSignIn3->GetText()});
    values[n - 2] =
        vcl::VarArrayOf({chkNoteEPPrint->Caption(), chkNoteEPPrint->Checked(), edNoteID->GetText(),
                         edNote1->GetText(), edNote2->GetText(), edNote3->GetText()});
    values[n - 1] = vcl::VarArrayOf({cboDateType->ItemIndex() + 1, cboDateType->GetText()});
  } catch (const std::exception&) {
    ShowMessageId("E;000030;" + GetMessageText("I", "000011"));
    return false;
  }
  return true;
}

void TfrmBaseRpt::ReservedHook2() {
  TfrmBaseOpt::ReservedHook2();
  // A simulated left-button press and release. wParam 1 marks the button as down during the press.
  chkDirectPrint->Perform(vcl::WM_LBUTTONDOWN, 1, 0);
  chkDirectPrint->Perform(vcl::WM_LBUTTONUP, 0, 0);
}

bool TfrmBaseRpt::BuildEnvironment(Variant& environment, int count) {
  if (!TfrmBaseOpt::BuildEnvironment(environment, count)) return false;
  try {
    Variant& env = environment.Deref();
    // Bit 1 report file, 2 web, 4 direct print; view plus print gives 5.
    env[13] = static_cast<std::int32_t>(GenerateFlags & 7);
    env[14] = ExtName;
  } catch (const std::exception&) {
    ShowMessageId("E;000030;" + GetMessageText("I", "000011"));
    return false;
  }
  return true;
}

bool TfrmBaseRpt::BuildConditionTexts(Variant& texts, int count) {
  if (!TfrmBaseGene::BuildConditionTexts(texts, count)) return false;
  try {
    const int n = count + OwnOptionCount;
    // The font items get translated captions with the Chinese text as the default, paired with an
    // empty second item.
    auto item = [this](const char* key, const char8_t* text) {
      AnsiString caption;
      GetLangText(kBaseRptSection, key, caption, false, DesignText(text));
      return vcl::VarArrayOf({ConvertUIText(caption), ConvertUIText(AnsiString())});
    };
    if (OwnOptionCount >= 7) {
      texts[n - 6] = item("sFont", u8"字型");
      texts[n - 5] = item("sFontSize", u8"字型大小");
      texts[n - 4] = item("sRepWidth", u8"报表可印宽度");
    }
    // The slot positions match BuildConditionValues. Each text pairs the visible caption with the
    // control's name.
    texts[n - 3] = vcl::VarArrayOf({grpSignIn->Caption(), "grpSignIn"});
    texts[n - 2] = vcl::VarArrayOf({grpNote->Caption(), "grpNote"});
    texts[n - 1] = vcl::VarArrayOf({lblDateType->Caption(), "cboDateType"});
  } catch (const std::exception&) {
    ShowMessageId("E;000030;" + GetMessageText("I", "000011"));
    return false;
  }
  return true;
}

bool TfrmBaseRpt::RunHostMode(std::int32_t mode) {
  TfrmBaseOpt::RunHostMode(mode);
  // Mode 3 runs the design, mode 4 the direct query. The form then closes and reports success
  // whatever the base returned.
  if (mode == 3)
    btnDesign->Click();
  else if (mode == 4)
    btnQuery->Click();
  Close();
  return true;
}

void TfrmBaseRpt::LookupKey(std::uint16_t key, TControl* control) {
  vcl::TEdit* idEdit = nullptr;
  vcl::TEdit* const* lines = nullptr;
  vcl::TEdit* const noteLines[3] = {edNote1, edNote2, edNote3};
  vcl::TEdit* const signInLines[3] = {edSignIn1, edSignIn2, edSignIn3};
  AnsiString kind;
  // The kind "1" or "2" selects the footer or sign-off entries of "CMSMS", as in CheckBlockId.
  if (control == edNoteID) {
    idEdit = edNoteID, lines = noteLines, kind = "1";
  } else if (control == edSignInID) {
    idEdit = edSignInID, lines = signInLines, kind = "2";
  } else {
    TfrmBaseOpt::LookupKey(key, control);
    return;
  }
  // A block locked by LoadNoteDefaults, or a disabled edit, gets no lookup.
  if (idEdit->ReadOnly() || !idEdit->Enabled()) return;
  Variant result;
  OpenLookup("CMSMS", "01", result, false, idEdit->GetText(), Variant(kind));
  const Variant& r = result.Deref();
  if (!NonEmptyRow(r)) return;
  // A single pick is one row of columns; when rows come back the first is the one chosen.
  const Variant& first = r.IsArray() ? r[vcl::VarArrayLowBound(r, 1)].Deref() : r;
  // If the first element is itself an array, the result is a list of rows and the first one is
  // used; otherwise the result is the row.
  const Variant& row = first.IsArray() ? first : r;
  idEdit->SetText(Column(row, 0));
  // Recording the chosen id makes the following exit see no change, so it does not look the id up
  // again.
  LookupIdOnEnter = idEdit->GetText();
  // Here the three lines come from columns 2 to 4 of the lookup row.
  for (int i = 0; i < 3; ++i) lines[i]->SetText(Column(row, 2 + i));
}

void TfrmBaseRpt::CollectStateControls() {
  TfrmBaseOpt::CollectStateControls();
  AnsiString spec = ControlStateSpec;
  for (vcl::TGroupBox* group : {grpNote, grpSignIn}) {
    for (int i = 0; i < group->ControlCount(); ++i) {
      TControl* c = group->Controls(i);
      // Edits are tested first. Each entry names a child and its property, for example
      // "edNoteID.text;chkNoteEPPrint.checked;".
      if (dynamic_cast<vcl::TCustomEdit*>(c))
        spec += c->Name() + ".text;";
      else if (dynamic_cast<TBitCheckBox*>(c) || dynamic_cast<vcl::TCheckBox*>(c))
        spec += c->Name() + ".checked;";
    }
  }
  SetControlStateSpec(spec);
}

// ---------------------------------------------------------------------------------------
// Footer and sign-off blocks

void TfrmBaseRpt::LoadNoteDefaults() {
  // The lookup buttons are enabled first, so with no preset row both blocks stay editable.
  btnNote->SetEnabled(true);
  btnSignIn->SetEnabled(true);
  Variant row;
  CheckCodeCall("CMSMT", "01", false, row, Variant(ProgramID));
  // Row columns: 0 footer id, 1 footer changes allowed ("Y"), 3 to 5 footer lines; 6 sign-off id,
  // 7 its flag, 9 to 11 its lines.
  if (NonEmptyRow(row)) {
    row = ConvertUIText(row);
    edNoteID->SetText(Column(row, 0));
    edNote1->SetText(Column(row, 3));
    edNote2->SetText(Column(row, 4));
    edNote3->SetText(Column(row, 5));
    btnNote->SetEnabled(Column(row, 1) == "Y");
    edSignInID->SetText(Column(row, 6));
    edSignIn1->SetText(Column(row, 9));
    edSignIn2->SetText(Column(row, 10));
    edSignIn3->SetText(Column(row, 11));
    btnSignIn->SetEnabled(Column(row, 7) == "Y");
  }
  // A block whose flag is not "Y" becomes read-only together with its disabled button.
  for (vcl::TEdit* e : {edNoteID, edNote1, edNote2, edNote3}) e->SetReadOnly(!btnNote->Enabled());
  for (vcl::TEdit* e : {edSignInID, edSignIn1, edSignIn2, edSignIn3})
    e->SetReadOnly(!btnSignIn->Enabled());
}

bool TfrmBaseRpt::CheckBlockId(const AnsiString& id, bool show, const char* kind,
                               const char* message, vcl::TEdit* idEdit,
                               vcl::TEdit* const lines[3]) {
  // The block is cleared first, so an unknown or blank id leaves it empty.
  idEdit->SetText("");
  for (int i = 0; i < 3; ++i) lines[i]->SetText("");
  // A blank or whitespace-only id is accepted with the block left empty.
  if (vcl::Trim(id).empty()) return true;
  Variant row;
  // The lookup key is the pair {kind, id}, and the found row's columns 1 to 3 fill the lines.
  if (CheckCodeCall("CMSMS", "01", false, row, vcl::VarArrayOf({kind, id})) && NonEmptyRow(row)) {
    idEdit->SetText(id);
    for (int i = 0; i < 3; ++i) lines[i]->SetText(Column(row, 1 + i));
    return true;
  }
  // Without `show` an unknown id is accepted silently; the block stays cleared.
  if (!show) return true;
  // The warning takes the block's "R" message text as its argument.
  ShowMessageKind("W", "000004", vcl::mbOK, {GetMessageText("R", message)});
  return false;
}

bool TfrmBaseRpt::CheckNoteId(const AnsiString& id, bool show) {
  vcl::TEdit* const lines[3] = {edNote1, edNote2, edNote3};
  return CheckBlockId(id, show, "1", "100235", edNoteID, lines);
}

bool TfrmBaseRpt::CheckSignInId(const AnsiString& id, bool show) {
  vcl::TEdit* const lines[3] = {edSignIn1, edSignIn2, edSignIn3};
  return CheckBlockId(id, show, "2", "100236", edSignInID, lines);
}

void TfrmBaseRpt::ChooseReportFont() {
  switch (KvConverter->UIConvertKind) {
    case 0:
      ReportFontName = DesignText(u8"宋体");
      break;
    case 2:
      // A traditional-Chinese system names the same font in Big5; the name the fonts of
      // such a system are known by everywhere is the Latin one.
      ReportFontName = "MingLiU";
      break;
    case 4:
      ReportFontName = "SimSun";
      break;
    // Other kinds leave ReportFontName as it was.
    default:
      break;
  }
}

void TfrmBaseRpt::ApplyDirectQueryRestriction() {
  Variant row;
  // The register row is keyed by the upper-cased ProgramID, and column 3 "Y" forbids the direct
  // query.
  CheckCodeCall("ADMMB", "11", false, row, Variant(vcl::UpperCase(ProgramID)));
  // This only disables the button; enabling stays with the callers.
  if (NonEmptyRow(row) && Column(row, 3) == "Y") btnQuery->SetEnabled(false);
}

AnsiString TfrmBaseRpt::ComputerName() {
  try {
    const AnsiString name = vcl::GetComputerName();
    // A whitespace-only name counts as unreadable, as does an exception.
    if (!vcl::Trim(name).empty()) return name;
  } catch (const std::exception&) {
  }
  return "Unknown";
}

// ---------------------------------------------------------------------------------------
// Event handlers

void TfrmBaseRpt::chkViewClick(vcl::TObject*) {
  // Unchecking the last box shows a message and keeps the previous flags, so GenerateFlags is
  // never 0.
  if (!chkView->Checked() && !chkHTML->Checked() && !chkDirectPrint->Checked()) {
    ShowMessageKind("I", "000005", vcl::mbOK, {AnsiString()});
    return;
  }
  // Example: chkView and chkDirectPrint checked give 1 | 4 = 5.
  GenerateFlags =
      static_cast<std::uint8_t>((chkView->Checked() ? 1 : 0) | (chkHTML->Checked() ? 2 : 0) |
                                (chkDirectPrint->Checked() ? 4 : 0));
}

void TfrmBaseRpt::edNoteIDEnter(vcl::TObject* sender) {
  if (auto* edit = dynamic_cast<vcl::TEdit*>(sender)) LookupIdOnEnter = edit->GetText();
}

void TfrmBaseRpt::edNoteIDExit(vcl::TObject*) {
  const AnsiString text = edNoteID->GetText();
  // Compared with the text the edit had on entry; an id left unchanged is not checked again.
  if (text == LookupIdOnEnter) return;
  // An unknown id takes the focus back to the edit when it can hold the focus.
  if (!CheckNoteId(text, true) && edNoteID->CanFocus()) edNoteID->SetFocus();
}

void TfrmBaseRpt::edSignInIDExit(vcl::TObject*) {
  const AnsiString text = edSignInID->GetText();
  if (text == LookupIdOnEnter) return;
  if (!CheckSignInId(text, true) && edSignInID->CanFocus()) edSignInID->SetFocus();
}

void TfrmBaseRpt::btnPeriodClick(vcl::TObject* sender) {
  TfrmBaseOpt::btnPeriodClick(sender);
  // A periodic run disables all immediate runs. Otherwise the local-server rule returns and the
  // web report button is enabled.
  if (PeriodicMode()) {
    btnQuery->SetEnabled(false);
    btnDesign->SetEnabled(false);
    btnWebDesign->SetEnabled(false);
  } else {
    btnQuery->SetEnabled(LocalServer);
    btnDesign->SetEnabled(LocalServer);
    btnWebDesign->SetEnabled(true);
  }
  // Applied last so the register's restriction overrides the enabling above.
  ApplyDirectQueryRestriction();
}

// ---------------------------------------------------------------------------------------
// Immediate runs

AnsiString TfrmBaseRpt::RegisterRequest() {
  try {
    // The request is sent as wide text converted from code page 936. Callers convert it back
    // before running locally.
    Request = VarCodePageToWide(Request, 936);
    const AnsiString number = TAppServerObject(ServerObject).Request1(Request, ComputerName());
    // A blank answer or any exception becomes kServerError; a good number is trimmed.
    return vcl::Trim(number).empty() ? AnsiString(kServerError) : vcl::Trim(number);
  } catch (const std::exception&) {
    return kServerError;
  }
}

void TfrmBaseRpt::RunRequestLocally(const AnsiString& jobNumber) {
  TLocalJob job;
  job.JobNumber = jobNumber;
  job.ProgramID = ProgramID;
  job.ExtensionName = ExtName;
  job.CompanyID = CompanyID;
  job.UserID = UserID;
  job.ServerClassName = ServerClassName;
  job.JobKind = JobKind;
  job.DbName = DbName;
  // The condition values are element 2 of the request built by BuildRequest.
  job.ConditionValues = Request[2];
  job.RunCount = 1;
  job.ReportFileId = ReportFileIdOf(jobNumber);
  // Cleared so that only this run's messages are reported afterwards.
  MessageIds.clear();
  MessageTexts.clear();
  if (!RunLocally(job) && vcl::Trim(MessageTexts).empty()) {
    // A module that cannot be found or has no entry point leaves no text of its own: the
    // run must not pass for a success.
    AnsiString text;
    GetLangText(kBaseRptSection, "sNoServerModule", text, false,
                DesignText(u8"无法执行报表服务模块: "));
    // The module is named by the upper-cased ProgramID followed by "S".
    ShowError(text + vcl::UpperCase(ProgramID) + "S");
  }
}

void TfrmBaseRpt::ShowRunFailure() {
  AnsiString heading;
  GetLangText(kBaseRptSection, "sFailedReason", heading, false,
              DesignText(u8"产生报表失败! 原因: "));
  // The heading and the run's messages are separated by a carriage return.
  MessageDialog(vcl::VarToStr(ConvertUIText(heading + "\r" + MessageTexts)),
                vcl::TMsgDlgType::mtError, vcl::mbOK);
}

void TfrmBaseRpt::ShowTranslatedError(const char* key, const char8_t* defaultText) {
  AnsiString text;
  GetLangText(kBaseRptSection, key, text, true, DesignText(defaultText));
  MessageDialog(text, vcl::TMsgDlgType::mtError, vcl::mbOK);
}

void TfrmBaseRpt::btnQueryClick(vcl::TObject*) {
  // A second click while a run is in progress is ignored.
  if (running_) return;
  running_ = true;
  const bool wasEnabled = btnQuery->Enabled();
  btnQuery->SetEnabled(false);
  auto alive = AliveToken();
  // The guard restores the button and clears running_ on every exit. It skips this when *alive is
  // false, so a form freed during the run is not touched.
  TOnExit restore([this, wasEnabled, alive] {
    if (!*alive) return;
    btnQuery->SetEnabled(wasEnabled);
    running_ = false;
  });

  // A request that cannot be built ends the run; the guard still restores the button.
  if (!BuildRequest()) return;
  AnsiString jobNumber;
  // The job number is asked for only when logging is wanted; otherwise the run gets an empty
  // number.
  if (WantLog()) jobNumber = RegisterRequest();
  try {
    if (WantLog()) Request = VarWideToCodePage(Request, 936);
    RunRequestLocally(jobNumber);
  } catch (const std::exception& e) {
    // An exception's text is used only when the run left no message of its own.
    if (vcl::Trim(MessageTexts).empty()) MessageTexts = e.what();
    ShowRunFailure();
    return;
  }
  AnsiString stripped = MessageTexts;
  // Messages made of separators alone, such as ";;", show no box.
  stripped.erase(std::remove(stripped.begin(), stripped.end(), ';'), stripped.end());
  if (!vcl::Trim(stripped).empty())
    MessageDialog(vcl::VarToStr(ConvertUIText(MessageTexts)), vcl::TMsgDlgType::mtInformation,
                  vcl::mbOK);
}

void TfrmBaseRpt::btnDesignClick(vcl::TObject*) {
  if (running_) return;
  running_ = true;
  const bool wasEnabled = btnDesign->Enabled();
  btnDesign->SetEnabled(false);
  auto alive = AliveToken();
  TOnExit restore([this, wasEnabled, alive] {
    if (!*alive) return;
    btnDesign->SetEnabled(wasEnabled);
    running_ = false;
  });

  if (!BuildRequest()) return;
  // Unlike the direct query, the design run always registers.
  Variant jobNumber = RegisterRequest();
  const AnsiString number = vcl::VarToStr(jobNumber);
  if (!vcl::SameText(number, kServerError)) {
    // A successful registration records result 1 and the job number before running.
    JobResultCode = 1;
    JobResultText = number;
    try {
      Request = VarWideToCodePage(Request, 936);
      DirectRunFlag = 0;
      RunRequestLocally(number);
    } catch (const std::exception& e) {
      if (vcl::Trim(MessageTexts).empty()) MessageTexts = e.what();
      ShowRunFailure();
      return;
    }
  } else {
    AnsiString reason;
    try {
      reason = vcl::VarToStr(ConvertDBText(TAppServerObject(ServerObject).ErrorDescript()));
    } catch (const std::exception& e) {
      reason = e.what();
    }
    // The reason is one argument of the message: its own ";" would cut it.
    std::replace(reason.begin(), reason.end(), ';', ',');
    ShowMessageId("E;000013;" + reason);
  }
  try {
    // Both branches record the status with this run's messages before the report is opened.
    TAppServerObject(ServerObject).UpdateStatus1(jobNumber, MessageTexts, vcl::Now());
  } catch (const std::exception&) {
    // The status is a record of the run; the report is opened all the same.
  }
  OpenDesignedReport(number);
}

void TfrmBaseRpt::OpenDesignedReport(const AnsiString& jobNumber) {
  // Any earlier waiting window is released first, and the guard releases the new one on every
  // return.
  CloseRunningWin();
  RunningWin = new TfrmRunningWinC(this);
  TOnExit closeWindow([this] { CloseRunningWin(); });
  RunningWin->Show();
  RunningWin->SetAnimation(true);
  // Lets the waiting window paint before the blocking COM calls.
  vcl::Application()->ProcessMessages();

  Variant manager;
  try {
    manager = vcl::CreateOleObject(kQueueManagerProgID);
  } catch (const std::exception&) {
    ShowTranslatedError("sFailedRunJobQ", u8"启动队列管理员失败! ");
    return;
  }
  int result = -1;
  try {
    // The job is passed to the queue manager as its number, report file id, user and product.
    const Variant job = vcl::VarArrayOf({jobNumber, ReportFileIdOf(jobNumber), UserID, ProductID});
    result =
        vcl::OleCall(manager, "OpenReport", {vcl::VarArrayOf({job, UserID, true})}).AsInteger();
  } catch (const std::exception&) {
    result = -1;
  }
  // The manager is released before any error box is shown.
  manager = Variant();
  if (result != 0) ShowTranslatedError("sFailedOpenRep", u8"开启报表失败! ");
}

void TfrmBaseRpt::CloseRunningWin() {
  if (!RunningWin) return;
  TfrmRunningWinC* window = RunningWin;
  // The field is cleared before the window is freed, so a nested call finds null and does not free
  // the window twice.
  RunningWin = nullptr;
  window->SetAnimation(false);
  window->Free();
}

}  // namespace kv
