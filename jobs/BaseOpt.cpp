/*
 * Builds the run-mode, notification and OK-button controls of the option form in code, places them
 * on the system-options page, and turns the chosen mode and moment into environment items before
 * sending the job request to the application server. The constructor creates every control first
 * and attaches the handlers afterwards. The handlers keep shared state consistent. AtTimeRequired
 * and BuildingRequired feed SetRequiredControls through RefreshRequired, and CloseAfterOk, set by
 * FormCreate and the OK menu, decides whether btnOkClick closes the form after a job number comes
 * back. Company date text is read into "YYYYMMDD" by ReadCompanyDate, and FillRunModeItems uses
 * it.
 */
#include "jobs/BaseOpt.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "controls/KvRadioGroup.h"
#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "plugin/ServerIntf.h"

namespace kv {

using vcl::AnsiString;
using vcl::DesignText;
using vcl::TControl;
using vcl::TWinControl;

VCL_IMPLEMENT_COMPONENT(TfrmBaseOpt, TfrmBaseGene)

void TfrmBaseOpt::Publish(vcl::TPublisher&) {}

namespace {

// The OK button's pictures, 16 x 16: '.' is the transparent key (the bottom-left pixel).
// Closing after OK: a door with an arrow leaving it.
const char* const kCloseGlyph[16] = {
    "................", "..kkkkkkkk......", "..kooooooK......", "..kooooooK......",
    "..kooooooK...B..", "..kooooooK...BB.", "..kooWoooKBBBBBB", "..kooooooKBBBBBB",
    "..kooooooK...BB.", "..kooooooK...B..", "..kooooooK......", "..kooooooK......",
    "..kooooooK......", "..kKKKKKKK......", "................", "................"};
// Staying open after OK: a check mark beside a turning arrow.
const char* const kStayGlyph[16] = {
    "................", "................", ".........BBBB...", "........B....B..",
    ".............B..", ".....g.....BBBBB", "....gg......BBB.", "...gg........B..",
    "K.gg............", "KKg.............", ".KK.............", "..K.............",
    "................", "................", "................", "................"};

// Each letter of the glyph tables has one fixed colour. Every other character, '.' included, falls
// to the default, so an unknown letter draws as transparent instead of failing.
std::uint32_t GlyphColour(char c) {
  switch (c) {
    case 'K':
      return 0xFF000000u;
    case 'k':
      return 0xFF404040u;
    case 'g':
      return 0xFF108010u;
    case 'o':
      return 0xFFB06A28u;
    case 'W':
      return 0xFFFFFFFFu;
    case 'B':
      return 0xFF2F6FD0u;
    default:
      return 0xFFFF00FFu;  // the transparent key
  }
}

// Needs 16 rows of at least 16 characters. Every one of the 256 pixels is painted on each call, so
// a bitmap can be drawn again with another table and keep nothing of the first picture.
void DrawGlyph(vcl::TBitmap* bitmap, const char* const rows[16]) {
  bitmap->SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) bitmap->SetPixel(x, y, GlyphColour(rows[y][x]));
}

// A whole number within [low, high] read from a spin's or an edit's text; raises otherwise.
int ReadNumber(const AnsiString& text, int low, int high) {
  int n = 0;
  // Trims first, so "  7 " with 0..23 gives 7. "24", "-1" and "x" all raise the same
  // EConvertError, which FillRunModeItems catches as a bad moment.
  if (!vcl::TryStrToInt(vcl::Trim(text), n) || n < low || n > high)
    throw vcl::EConvertError("'" + text + "' is not a valid time");
  return n;
}

// Clears BuildingRequired again however the refresh ends.
class TBuildingRequired {
 public:
  explicit TBuildingRequired(bool& flag) : flag_(flag) { flag_ = true; }
  ~TBuildingRequired() { flag_ = false; }
  // Copying is removed so exactly one guard clears the flag. A second copy would clear it early
  // when it was destroyed.
  TBuildingRequired(const TBuildingRequired&) = delete;
  TBuildingRequired& operator=(const TBuildingRequired&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

TfrmBaseOpt::TfrmBaseOpt(vcl::TComponent* owner) : TfrmBaseGene(owner) {
  BuildRunModeControls();
  BuildPeriodPage();
  // The generic form's page-change handler is saved before being replaced, so pgOptionChange can
  // chain to it. Reversing these two lines would save this form's own handler instead.
  inheritedPageChange_ = pgOption->OnChange;
  pgOption->OnChange = vcl::MethodOf<&TfrmBaseOpt::pgOptionChange>(this);
}

void TfrmBaseOpt::BuildRunModeControls() {
  // Local factories keep the repeated setup of labels, radio buttons and spins in one place. Each
  // makes a control under `parent` with the given component name.
  auto label = [this](TWinControl* parent, const char* name, const char8_t* caption, int left,
                      int top) {
    auto* l = Make<vcl::TLabel>(parent, name);
    l->SetCaption(DesignText(caption));
    l->SetLeft(left);
    l->SetTop(top);
    return l;
  };
  auto radio = [this](TWinControl* parent, const char* name, const char8_t* caption,
                      const char8_t* hint) {
    auto* r = Make<TKvRadioButton>(parent, name);
    r->SetCaption(DesignText(caption));
    if (hint) {
      r->SetHint(DesignText(hint));
      r->SetShowHint(true);
    }
    return r;
  };
  // Spins run from 0 to `max` and take at most two characters. FillRunModeItems checks the same
  // ranges (0..23, 0..59) again with ReadNumber, because typed text can still be out of range.
  auto spin = [this](TWinControl* parent, const char* name, const char8_t* hint, int max) {
    auto* s = Make<TKvSpinEdit>(parent, name);
    s->SetHint(DesignText(hint));
    s->SetShowHint(true);
    s->SetMinValue(0);
    s->SetMaxValue(max);
    s->SetMaxLength(2);
    s->SetWidth(33);
    s->SetText("0");
    return s;
  };

  grpGenTime = Make<vcl::TGroupBox>(tsOption2, "grpGenTime");
  grpGenTime->SetCaption(DesignText(u8"生成时间"));
  grpGenTime->SetBounds(8, 41, 220, 115);
  rdoRealTime = radio(grpGenTime, "rdoRealTime", u8"实时生成信息", u8"信息需要立即生成");
  rdoQueue = radio(grpGenTime, "rdoQueue", u8"放入工作队列", u8"排入工作队列等候运行");
  rdoExceptTime =
      radio(grpGenTime, "rdoExceptTime", u8"在下列时间生成信息", u8"按设置时间生成报表");
  // The queue mode is the starting mode, which is why pnlTime starts disabled just below.
  rdoQueue->SetChecked(true);
  pnlTime = Make<vcl::TPanel>(grpGenTime, "pnlTime");
  pnlTime->SetCaption("");
  pnlTime->SetBevelOuter(vcl::TBevelCut::bvNone);
  pnlTime->SetEnabled(false);
  edDate = Make<vcl::TMaskEdit>(pnlTime, "edDate");
  edDate->SetWidth(85);
  edDate->SetHint(DesignText(u8"[F2]日期快手"));
  edDate->SetShowHint(true);
  btnDate = Make<TF2Button>(pnlTime, "btnDate");
  btnDate->SetHint(DesignText(u8"日期快手"));
  btnDate->SetShowHint(true);
  btnDate->SetGlyphIndex(9);
  btnDate->SetF2Control(edDate);
  edHour = spin(pnlTime, "edHour", u8"时间: 时", 23);
  edMin = spin(pnlTime, "edMin", u8"时间: 分", 59);
  edSec = spin(pnlTime, "edSec", u8"时间: 秒", 59);
  lblHour = label(pnlTime, "lblHour", u8"时", 36, 32);
  lblMin = label(pnlTime, "lblMin", u8"分", 100, 32);
  lblSec = label(pnlTime, "lblSec", u8"秒", 165, 32);

  chkNotify = Make<TBitCheckBox>(tsOption2, "chkNotify");
  chkNotify->SetCaption(DesignText(u8"完成后通知"));
  btnNotify = Make<TF2Button>(tsOption2, "btnNotify");
  btnNotify->SetHint(DesignText(u8"选择需要通知的用户"));
  btnNotify->SetShowHint(true);
  btnNotify->SetGlyphIndex(39);
  // btnNotify stays disabled until chkNotify is checked (see chkNotifyClick).
  btnNotify->SetEnabled(false);
  grpAlarm = Make<vcl::TGroupBox>(tsOption2, "grpAlarm");
  grpAlarm->SetCaption(DesignText(u8"通知方式"));
  grpAlarm->SetBounds(240, 41, 120, 60);
  grpAlarm->SetVisible(false);
  chkAlarm = Make<vcl::TCheckBox>(grpAlarm, "chkAlarm");
  chkAlarm->SetCaption(DesignText(u8"显示讯息"));
  chkAlarm->SetBounds(8, 16, 100, 17);
  chkKvPager = Make<vcl::TCheckBox>(grpAlarm, "chkKvPager");
  chkKvPager->SetCaption("B.B.CALL");
  chkKvPager->SetBounds(8, 36, 100, 17);

  // The OK button's closing menu and the two invisible buttons carrying its pictures.
  btnOK01 = Make<vcl::TBitBtn>(Panel1, "btnOK01");
  btnOK01->SetCaption(DesignText(u8"确定"));
  btnOK01->SetVisible(false);
  btnOK02 = Make<vcl::TBitBtn>(Panel1, "btnOK02");
  btnOK02->SetCaption(DesignText(u8"确定"));
  btnOK02->SetVisible(false);
  {
    // One bitmap serves both pictures, because DrawGlyph repaints it completely. btnOK01 gets the
    // stay picture and btnOK02 the close picture. FormCreate and the two menu handlers copy one of
    // them onto btnOk.
    vcl::TBitmap picture;
    DrawGlyph(&picture, kStayGlyph);
    btnOK01->SetGlyph(&picture);
    DrawGlyph(&picture, kCloseGlyph);
    btnOK02->SetGlyph(&picture);
  }
  btnSpd = Make<vcl::TSpeedButton>(Panel1, "btnSpd");
  // btnSpd sits right of btnOk, 13 pixels wide and as tall as it. FormShow places it again at show
  // time and keeps this width.
  btnSpd->SetBounds(btnOk->Left() + btnOk->Width(), btnOk->Top(), 13, btnOk->Height());
  btnSpd->SetCaption("v");
  pmOKExit = Make<vcl::TPopupMenu>(nullptr, "pmOKExit");
  miOKExit = Make<vcl::TMenuItem>(nullptr, "miOKExit");
  miOKExit->SetCaption(DesignText(u8"处理后直接退出作业(&C)"));
  miOKNoExit = Make<vcl::TMenuItem>(nullptr, "miOKNoExit");
  miOKNoExit->SetCaption(DesignText(u8"处理后并不退出作业(&B)"));
  pmOKExit->Items()->Add(miOKExit);
  pmOKExit->Items()->Add(miOKNoExit);

  btnPeriod = Make<vcl::TSpeedButton>(Panel1, "btnPeriod");
  btnPeriod->SetCaption(DesignText(u8"周期性"));
  btnPeriod->SetHint(DesignText(u8"周期性工作设置"));
  btnPeriod->SetShowHint(true);
  btnPeriod->SetBounds(8, 9, 75, 25);
  // A group index together with AllowAllUp makes btnPeriod a toggle that can be released. Its Down
  // state is what PeriodicMode reads.
  btnPeriod->SetGroupIndex(2);
  btnPeriod->SetAllowAllUp(true);

  // The handlers last: the start values above run none of them.
  rdoQueue->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdoQueueClick>(this);
  // Real-time shares the queue handler: both disable the time panel and drop edDate from the
  // required list.
  rdoRealTime->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdoQueueClick>(this);
  rdoExceptTime->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdoExceptTimeClick>(this);
  chkNotify->OnClick = vcl::MethodOf<&TfrmBaseOpt::chkNotifyClick>(this);
  btnOk->OnClick = vcl::MethodOf<&TfrmBaseOpt::btnOkClick>(this);
  // The hidden btnOK02 runs the same submission as btnOk.
  btnOK02->OnClick = vcl::MethodOf<&TfrmBaseOpt::btnOkClick>(this);
  btnCancel->OnClick = vcl::MethodOf<&TfrmBaseOpt::btnCancelClick>(this);
  btnSpd->OnClick = vcl::MethodOf<&TfrmBaseOpt::btnSpdClick>(this);
  miOKExit->OnClick = vcl::MethodOf<&TfrmBaseOpt::miOKExitClick>(this);
  miOKNoExit->OnClick = vcl::MethodOf<&TfrmBaseOpt::miOKNoExitClick>(this);
  btnPeriod->OnClick = vcl::MethodOf<&TfrmBaseOpt::btnPeriodClick>(this);
}

void TfrmBaseOpt::FormCreate() {
  TfrmBaseGene::FormCreate();
  // btnOk starts with the close picture, matching CloseAfterOk = true, the state that
  // miOKExitClick also sets.
  btnOk->SetGlyph(btnOK02->Glyph());
  edDate->Clear();
  CloseAfterOk = true;
}

void TfrmBaseOpt::FormShow() {
  TfrmBaseGene::FormShow();
  btnSpd->SetBounds(btnOk->Left() + btnOk->Width(), btnOk->Top(), btnSpd->Width(), btnOk->Height());
  btnSpd->Show();
}

void TfrmBaseOpt::FormDestroy() {
  TfrmBaseGene::FormDestroy();
  // Drops the cycle-style record built by BuildCycleStyle.
  CycleStyle = Variant();
}

// ---------------------------------------------------------------------------------------
// Virtual operations

void TfrmBaseOpt::PrepareSystemPage() {
  TfrmBaseGene::PrepareSystemPage();
  // Only enlarges: a form already wider than 340 or taller than 275 keeps its size.
  SetBounds(Left(), Top(), std::max(Width(), 340), std::max(Height(), 275));
  edPrintDate->SetTabOrder(0);
  grpGenTime->SetBounds(8, 41, 220, 115);
  grpGenTime->SetTabOrder(1);
  // Radio tops 12, 28 and 43 inside grpGenTime, with tab orders 0 to 2 in that order.
  const std::pair<TKvRadioButton*, int> radios[] = {
      {rdoRealTime, 12}, {rdoQueue, 28}, {rdoExceptTime, 43}};
  for (int i = 0; i < 3; ++i) {
    radios[i].first->SetLeft(5);
    radios[i].first->SetTop(radios[i].second);
    radios[i].first->SetTabOrder(i);
  }
  pnlTime->SetBounds(15, 60, 200, 50);
  pnlTime->SetTabOrder(3);
  edDate->SetLeft(1);
  edDate->SetTop(1);
  edDate->SetTabOrder(0);
  btnDate->SetAutoAlign(false);
  btnDate->SetAutoAlign(true);
  // The spins follow edDate (tab order 0) with orders 1 to 3 and share one row at top 27, under
  // the labels set just below.
  const std::pair<TKvSpinEdit*, int> spins[] = {{edHour, 1}, {edMin, 64}, {edSec, 130}};
  for (int i = 0; i < 3; ++i) {
    spins[i].first->SetLeft(spins[i].second);
    spins[i].first->SetTop(27);
    spins[i].first->SetTabOrder(i + 1);
  }
  lblHour->SetLeft(36);
  lblHour->SetTop(32);
  lblMin->SetLeft(100);
  lblMin->SetTop(32);
  lblSec->SetLeft(165);
  lblSec->SetTop(32);
  chkNotify->SetLeft(10);
  chkNotify->SetTop(162);
  chkNotify->SetTabOrder(2);
  // The English caption of the check box is longer.
  btnNotify->SetLeft(GetUICodePage() == "437" ? 160 : 108);
  btnNotify->SetTop(156);
}

bool TfrmBaseOpt::BuildRequest() {
  if (!TfrmBaseGene::BuildRequest()) return false;
  // Only periodic mode appends the schedule. A false from the base or from AppendSchedule makes
  // btnOkClick send nothing.
  return !PeriodicMode() || AppendSchedule();
}

void TfrmBaseOpt::SetupProgram() {
  TfrmBaseGene::SetupProgram();
  SetDateControls("edDate,meStartDate,meEndDate");
  EnvCount = 12;
  ServiceFlags = 4;
}

// Starts from the parent, so a page itself does not count as lying on it. A null control gives
// false. Example: edHour → pnlTime → grpGenTime → tsOption2 gives true.
bool TfrmBaseOpt::OnSystemOrPeriodPage(const TControl* control) const {
  for (const TWinControl* p = control ? control->Parent() : nullptr; p; p = p->Parent())
    if (p == tsOption2 || p == tsPeriodOption) return true;
  return false;
}

void TfrmBaseOpt::SetRequiredControls(const AnsiString& list) {
  AnsiString merged;
  std::vector<AnsiString> names;
  // An entry is "name;…". take drops blank names and names that are not a windowed component of
  // the form, and keeps only the first entry per name, compared case-insensitively.
  auto take = [&](const AnsiString& entry) {
    const AnsiString item = vcl::Trim(entry);
    const AnsiString name = vcl::Trim(GetField(item, ";", 1));
    if (name.empty() || !dynamic_cast<TWinControl*>(FindComponent(name))) return;
    for (const AnsiString& known : names)
      if (vcl::SameText(known, name)) return;
    names.push_back(name);
    merged += (merged.empty() ? AnsiString() : AnsiString(",")) + item;
  };
  const int given = CountFields(list, ",");
  // The given list goes in first, so its entries win over older ones with the same name.
  for (int i = 1; i <= given; ++i) take(GetField(list, ",", i));
  // A run-mode or periodic handler replaces the entries of the system and periodic pages and
  // keeps the module's; a module replaces its own and keeps those of the two pages.
  const int current = CountFields(RequiredControls, ",");
  // Example with BuildingRequired true: an old "edDate" lies on tsOption2, true equals true, so it
  // is dropped and only the new list decides it. An old module entry gives false, which differs,
  // so it is kept. A module call (false) keeps the edDate entry and drops the module's old
  // entries.
  for (int i = 1; i <= current; ++i) {
    const AnsiString entry = GetField(RequiredControls, ",", i);
    auto* control = dynamic_cast<TControl*>(FindComponent(vcl::Trim(GetField(entry, ";", 1))));
    if (control && OnSystemOrPeriodPage(control) != BuildingRequired) take(entry);
  }
  TfrmBaseGene::SetRequiredControls(merged);
}

void TfrmBaseOpt::RefreshRequired(std::initializer_list<const AnsiString*> parts) {
  AnsiString list;
  size_t i = 0;
  for (const AnsiString* part : parts) {
    ++i;
    list += *part;
    // No comma follows the last part or an empty part. So "a", "", "b" gives "a,b", while "a",
    // "b", "" gives "a,b,", whose empty last field take ignores.
    if (i < parts.size() && !part->empty()) list += ",";
  }
  // The guard holds BuildingRequired true only for this call, so SetRequiredControls treats the
  // list as coming from a handler.
  TBuildingRequired building(BuildingRequired);
  SetRequiredControls(list);
}

bool TfrmBaseOpt::InitWithParams(const Variant& params) {
  const bool result = TfrmBaseGene::InitWithParams(params);
  if (result) {
    edDate->Clear();
    // The database kind is asked for and not used further.
    try {
      TAppServerObject(ServerObject).SQLType();
    } catch (const vcl::Exception& e) {
      ShowError(e.Message());
    }
    LoadRights();
    // A module that is no library runs as a program of its own and shows itself.
    const AnsiString ext = vcl::ExtractFileExt(ModuleFileName);
    // The comparison ignores case, so ".dll" also counts as a library.
    if (!vcl::SameText(ext, ".Dll") && !vcl::SameText(ext, ".so")) Show();
    // The periodic tab is shown only when btnPeriod is already down. PeriodPageStale makes the
    // next opening of the page reset it.
    tsPeriodOption->SetTabVisible(PeriodicMode());
    PeriodPageStale = true;
  }
  // The recipients are cleared whether or not the base accepted the parameters.
  NotifyRecipients.clear();
  return result;
}

bool TfrmBaseOpt::BuildEnvironment(Variant& environment, int count) {
  if (!TfrmBaseGene::BuildEnvironment(environment, count)) return false;
  // The run-mode items are filled only after the base built the environment.
  return FillRunModeItems(environment);
}

bool TfrmBaseOpt::FillRunModeItems(Variant& environment) {
  // This format is a process-wide setting, so it also affects any date text formatted after this
  // call.
  vcl::ShortDateFormat = "yyyy/mm/dd";
  Variant& env = environment.Deref();
  // Mode codes in item 10: 0 for the queue, 1 for real time, 2 for a given moment. Item 11
  // defaults to now and is replaced only for a given moment.
  if (PeriodicMode()) env[9] = vcl::LowerCase(JobKind);
  env[11] = Variant::FromDate(vcl::Now());
  if (rdoQueue->Checked()) {
    env[10] = 0;
  } else if (rdoRealTime->Checked()) {
    env[10] = 1;
  } else {
    env[10] = 2;
    try {
      AnsiString runDate;
      bool hourly = false;
      if (PeriodicMode()) {
        CorrectPeriodFields();
        BuildCycleStyle();
        // An hourly cycle keeps item 11 at now and skips reading the hour, minute and second
        // spins.
        hourly = CycleStyle.IsArray() && CycleStyle[0].AsInteger() == ck_Hours;
        const AnsiString start = ReadCompanyDate(meStartDate->GetText());
        // A blank start date raises, so the catch gives it the same message as an unreadable one.
        if (start.empty()) throw vcl::EConvertError("no start date");
        FirstRunDate = ComputeFirstRun(start, CycleStyle);
        // In periodic mode the moment comes from the periodic page: its hour and minute are copied
        // into the run-mode spins, with seconds "00", and the computed first run date serves as
        // the day.
        edHour->SetText(sePeriodHour->GetText());
        edMin->SetText(sePeriodMin->GetText());
        edSec->SetText("00");
        runDate = FirstRunDate;
      } else {
        runDate = ReadCompanyDate(edDate->GetText());
        if (runDate.empty()) throw vcl::EConvertError("no run date");
      }
      if (!hourly) {
        const vcl::TDateTime day = YYYYMMDDToDate(runDate);
        const vcl::TDateTime time = vcl::EncodeTime(ReadNumber(edHour->GetText(), 0, 23),
                                                    ReadNumber(edMin->GetText(), 0, 59),
                                                    ReadNumber(edSec->GetText(), 0, 59), 0);
        env[11] = Variant::FromDate(day + time);
      }
    } catch (const vcl::Exception&) {
      // The mode is set back to the queue code before the message, and false stops the submission.
      env[10] = 0;
      ShowMessageId("E;000005;" + GetMessageText("I", "000009") + ";" +
                    GetMessageText("I", "000010"));
      return false;
    }
  }
  // Unchecking keeps NotifyRecipients but sends an empty item 12.
  env[12] = chkNotify->Checked() ? NotifyRecipients : AnsiString();
  return true;
}

void TfrmBaseOpt::AfterRightsLoaded() {
  TfrmBaseGene::AfterRightsLoaded();
  // The scheme panel goes when the list is blank (SetControlStateSpec hides it).
  CollectStateControls();
}

void TfrmBaseOpt::ConfigureConnection(vcl::TSocketConnection* connection) {
  TfrmBaseGene::ConfigureConnection(connection);
  // Set after the base configuration, so this server name replaces any name the base gave.
  connection->SetServerName(kServerModuleName);
}

void TfrmBaseOpt::LookupKey(std::uint16_t key, TControl* control) {
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(control);
  // Only the three date edits use the date picker. Every other control goes to the generic form.
  if (!edit || (edit != edDate && edit != meStartDate && edit != meEndDate)) {
    TfrmBaseGene::LookupKey(key, control);
    return;
  }
  if (!edit->CanFocus()) return;
  edit->SetFocus();
  const AnsiString picked = PickDate(edit->GetText(), true);
  // An empty pick, for example a cancelled picker, leaves the text as it was.
  if (!picked.empty()) edit->SetText(picked);
}

void TfrmBaseOpt::LoadRights() {
  Variant rights;
  try {
    rights = TAppServerObject(ServerObject).GetPower(DbName, UserID, ProgramID);
  } catch (const vcl::Exception& e) {
    // Without an answer the user keeps the rights of a record with nothing in it.
    ShowError(e.Message());
  }
  // ApplyRights runs in both cases; after a failure it gets the empty Variant.
  ApplyRights(rights);
}

void TfrmBaseOpt::CollectStateControls() {
  AnsiString spec;
  // Containers (panels, group boxes) are walked into; compound controls count as one.
  std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
    // Follows tab order. Controls not owned by the form or without a name are skipped. Memos and
    // TKvRadioButton are skipped without being entered.
    for (TWinControl* c : parent->TabList()) {
      if (c->Owner() != this || c->Name().empty()) continue;
      AnsiString property;
      if (dynamic_cast<vcl::TMemo*>(c) || dynamic_cast<TKvRadioButton*>(c)) continue;
      if (dynamic_cast<TSelectPanel*>(c))
        property = ".style";
      else if (dynamic_cast<TKvRadioGroup*>(c) || dynamic_cast<vcl::TComboBox*>(c))
        property = ".itemindex";
      else if (dynamic_cast<vcl::TCustomEdit*>(c))
        property = ".text";
      else if (dynamic_cast<vcl::TCheckBox*>(c) || dynamic_cast<TBitCheckBox*>(c) ||
               dynamic_cast<vcl::TRadioButton*>(c))
        property = ".checked";
      // A control with no property is treated as a container and entered. Example: a panel holding
      // an edit edCust and a check box chkAll adds "edCust.text;chkAll.checked;".
      if (!property.empty())
        spec += c->Name() + property + ";";
      else
        walk(c);
    }
  };
  for (int i = 0; i < pgOption->PageCount(); ++i) {
    vcl::TTabSheet* page = pgOption->Pages(i);
    if (page != tsOption2 && page != tsPeriodOption) walk(page);
  }
  SetControlStateSpec(spec);
}

AnsiString TfrmBaseOpt::DefaultRecipients() const {
  // Only the user ID varies; it is XML-escaped because it sits inside an attribute.
  return "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"" + XmlEscape(UserID) +
         "\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>";
}

// ---------------------------------------------------------------------------------------
// Company dates

AnsiString TfrmBaseOpt::CompanyDateText(vcl::TDateTime date) {
  // Uses the same date type and separator that ReadCompanyDate reads.
  return FormatDateByType(GetDateType(), GetDateSeparator(), date);
}

AnsiString TfrmBaseOpt::ReadCompanyDate(const AnsiString& text) {
  const AnsiString separator = GetDateSeparator();
  const AnsiString t = vcl::Trim(text);
  // A masked date edit left blank shows only its separators.
  bool blank = true;
  // Only the separator's first character and spaces count as blank.
  for (char c : t)
    if (c != separator[0] && c != ' ') blank = false;
  if (blank) return "";
  const int type = GetDateType();
  int parts[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i)
    if (!vcl::TryStrToInt(vcl::Trim(GetField(t, separator, i + 1)), parts[i])) parts[i] = -1;
  if (CountFields(t, separator) != 3 || parts[0] < 0 || parts[1] < 0 || parts[2] < 0)
    throw vcl::EConvertError("'" + text + "' is not a valid date");
  int y = parts[0], m = parts[1], d = parts[2];
  // The default order is year, month, day. Types 2 and 3 reorder the parts, and types 4 and 5 add
  // 1911 to the year, so a year part of 10 becomes 1921. The result is formatted before it is
  // checked: year 5, month 3, day 7 gives "00050307" and is then rejected as before 1753.
  if (type == 2) {
    m = parts[0], d = parts[1], y = parts[2];
  } else if (type == 3) {
    d = parts[0], m = parts[1], y = parts[2];
  } else if (type == 4 || type == 5) {
    y += 1911;
  }
  const AnsiString result = vcl::Format("%.4d%.2d%.2d", {y, m, d});
  if (y < 1753 || y > 9999 || !vcl::IsValidDate(y, m, d))
    throw vcl::EConvertError("'" + text + "' is not a valid date");
  return result;
}

// ---------------------------------------------------------------------------------------
// Run modes, notification and submission

void TfrmBaseOpt::rdoQueueClick(vcl::TObject*) {
  pnlTime->SetEnabled(false);
  // Clearing AtTimeRequired drops edDate from the required list.
  AtTimeRequired.clear();
  // Outside periodic mode the periodic page's controls are not required.
  if (PeriodicMode())
    RefreshRequired({&CycleRequired, &RangeRequired, &AtTimeRequired});
  else
    RefreshRequired({&AtTimeRequired});
}

void TfrmBaseOpt::rdoExceptTimeClick(vcl::TObject*) {
  pnlTime->SetEnabled(true);
  AtTimeRequired = "edDate";
  if (PeriodicMode())
    RefreshRequired({&CycleRequired, &RangeRequired, &AtTimeRequired});
  else
    RefreshRequired({&AtTimeRequired});
}

void TfrmBaseOpt::btnOkClick(vcl::TObject*) {
  if (!BuildRequest()) return;
  // The request is converted to wide text from code page 936 before sending, and the converted
  // request is stored back into Request.
  Request = VarCodePageToWide(Request, 936);
  AnsiString number, reason;
  try {
    number = TAppServerObject(ServerObject).Request(Request);
  } catch (const vcl::Exception& e) {
    number = "ERROR";
    reason = e.Message();
  }
  // The server answers with a job number, or with "ERROR" compared trimmed and ignoring case. A
  // raised exception takes the same path, with its message as the reason.
  if (vcl::SameText(vcl::Trim(number), "ERROR")) {
    if (reason.empty()) {
      try {
        reason = vcl::VarToStr(ConvertDBText(TAppServerObject(ServerObject).ErrorDescript()));
      } catch (const vcl::Exception& e) {
        reason = e.Message();
      }
    }
    // The reason is one argument of the message: its own ";" would cut it.
    std::replace(reason.begin(), reason.end(), ';', ',');
    ShowMessageId("E;000013;" + reason);
    return;
  }
  ShowMessageId((ShowInfo ? "I;000004;" : "I;-000004;") + number);
  // Result code 1 with the job number marks success. btnCancelClick uses 2.
  JobResultCode = 1;
  JobResultText = number;
  // In the stay-open mode the form remains so that another job can be sent.
  if (CloseAfterOk) Close();
}

void TfrmBaseOpt::btnCancelClick(vcl::TObject*) {
  JobResultCode = 2;
  Close();
}

void TfrmBaseOpt::btnSpdClick(vcl::TObject*) {
  // The lower left corner of btnOk on the screen.
  int x = btnOk->Left(), y = btnOk->Top() + btnOk->Height();
  // Each parent's Left and Top are added, up to and including the top-level form, to turn btnOk's
  // corner into the popup's coordinates.
  for (const TWinControl* p = btnOk->Parent(); p; p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  pmOKExit->Popup(x, y);
}

void TfrmBaseOpt::miOKExitClick(vcl::TObject*) {
  btnOk->SetGlyph(btnOK02->Glyph());
  CloseAfterOk = true;
  // The choice persists: later presses of btnOk keep this picture and closing behaviour. Click
  // then runs btnOkClick at once.
  btnOk->Click();
}

void TfrmBaseOpt::miOKNoExitClick(vcl::TObject*) {
  btnOk->SetGlyph(btnOK01->Glyph());
  CloseAfterOk = false;
  btnOk->Click();
}

void TfrmBaseOpt::chkNotifyClick(vcl::TObject*) {
  btnNotify->SetEnabled(chkNotify->Checked());
  // A default is filled only when no recipients were chosen yet, so a previous choice survives
  // unchecking and checking again.
  if (chkNotify->Checked() && NotifyRecipients.empty()) NotifyRecipients = DefaultRecipients();
}

}  // namespace kv
