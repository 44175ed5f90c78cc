/*
 * Provides the base form for condition modules run inside a host application. It builds a fixed
 * layout: a condition-scheme list on the left, option pages in the middle, and OK and Cancel
 * buttons below. It starts from a host parameter array and reaches the host's counter, validator
 * and lookup services through the host object. It then connects to an application server, either
 * through a socket connection or as a local COM object. The constructor and FormCreate build the
 * form and its data sets, InitWithParams reads parameters and connects, FormShow readies pages and
 * schemes, and HandleHostCommand applies host commands and may run the job. MessageIds and
 * MessageTexts collect every reported message, initialising_ holds back close requests, and
 * LastFocused follows focus through focus messages and Notification.
 */
#include "framework/BaseGene.h"

#include <algorithm>
#include <type_traits>

#include "controls/KvRadioGroup.h"
#include "framework/BaseGeneU.h"
#include "lang/CodeConverter.h"
#include "lib/LibStrs.h"
#include "lib/StewardINI.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Library.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/VarArrayItems.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ShellApi.h"
#include "plugin/HostIntf.h"
#include "plugin/SvrCtrller.h"
#include "update/KVDownLoadNewFileU.h"

namespace kv {

using vcl::AnsiString;
using vcl::DesignText;
using vcl::TControl;
using vcl::TMsgDlgType;
using vcl::TWinControl;

VCL_IMPLEMENT_COMPONENT(TfrmBaseGene, TKvForm)

void TfrmBaseGene::Publish(vcl::TPublisher& p) {
  // Publishes WantLog with a setter, so the property can be read and written by name alongside the
  // published field events.
  p.Bool("WantLog", &TfrmBaseGene::WantLog, &TfrmBaseGene::SetWantLog);
  PublishFieldEvents(p);
}

namespace {

// FormatArguments always hands Format exactly this many arguments, so a message text may refer to
// any position up to the tenth.
constexpr int kMessageArguments = 10;
// The key code handed to LookupKey when a lookup arrives as WM_KV_LOOKUP rather than as a key
// press.
constexpr std::uint16_t kKeyF2 = 113;

// Only the first letter of the kind counts: "E;000038" gives kind "E" and so mtError, while an
// empty kind or an unlisted letter gives mtCustom.
TMsgDlgType KindType(const AnsiString& kind) {
  switch (kind.empty() ? '\0' : kind[0]) {
    case 'C':
    case 'D':
    case 'W':
      return TMsgDlgType::mtWarning;
    case 'E':
      return TMsgDlgType::mtError;
    case 'I':
      return TMsgDlgType::mtInformation;
    case 'Q':
      return TMsgDlgType::mtConfirmation;
    default:
      return TMsgDlgType::mtCustom;
  }
}

vcl::TMsgDlgButtons KindButtons(const AnsiString& kind) {
  switch (kind.empty() ? '\0' : kind[0]) {
    case 'C':
    case 'Q':
    case 'W':
      return vcl::mbOKCancel;
    case 'D':
      return vcl::mbYesNoCancel;
    default:
      return vcl::mbOK;
  }
}

// `format` filled with the arguments by position; positions without an argument are empty.
AnsiString FormatArguments(const AnsiString& format, const std::vector<AnsiString>& args) {
  // Pads to ten entries so the fixed ten-argument call below always works; arguments after the
  // tenth are dropped.
  std::vector<AnsiString> a(kMessageArguments);
  for (size_t i = 0; i < args.size() && i < a.size(); ++i) a[i] = args[i];
  try {
    return vcl::Format(format, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]});
  } catch (const vcl::Exception&) {
    // When Format throws, the raw format is returned, then a carriage return, then each of the ten
    // slots followed by ";". With one argument "a" the tail is "a;" followed by nine bare ";".
    AnsiString text = format + "\r";
    for (const AnsiString& s : a) text += s + ";";
    return text;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation and destruction

TfrmBaseGene::TfrmBaseGene(vcl::TComponent* owner) : TKvForm(owner) {
  // The layout is built first because the field resets and the handlers below refer to controls it
  // creates.
  BuildLayout();
  // The date separator becomes "/" only under that system code page; every other code page keeps
  // the platform setting.
  if (GetSystemCodePage() == "950") vcl::DateSeparator = '/';
  // Keeps hints on screen long enough to read the date quick-pick hints.
  vcl::Application()->SetHintHidePause(500000);
  Version = "870401-0.00.00";
  CompanyID.clear();
  ProgramID.clear();
  ProgramTitle.clear();
  RequiredControls.clear();
  DateControls.clear();
  ValidationFailed = false;
  SystemPagePrepared = false;
  // LastFocused starts as the form itself, and MessageDialog skips refocusing in that case.
  LastFocused = this;
  InPageChange = false;
  ShowInfo = true;
  SysInfo = std::make_unique<vcl::TStringList>();
  SchemeDateEntries = std::make_unique<vcl::TStringList>();
  // With FormClose setting caFree, every close, including the ones PostClose posts, frees the
  // form.
  OnClose = vcl::MethodOf<&TfrmBaseGene::FormClose>(this);
  OnDestroy = vcl::MethodOf<&TfrmBaseGene::FormDestroyEvent>(this);
  WireSchemeList();
}

// Runs after the base creation so that the data sets built by then get their text conversion. It
// then clears ImeName on every component that publishes one and makes every F2 lookup button flat.
void TfrmBaseGene::FormCreate() {
  TKvForm::FormCreate();
  PrepareDataSets();
  for (int i = 0; i < ComponentCount(); ++i)
    if (HasProperty(Components(i), "ImeName")) SetStrPropByName(Components(i), "ImeName", "");
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* f2 = dynamic_cast<TF2Button*>(Components(i))) f2->SetFlat(true);
}

// Sets a 560 by 400 frame: the scheme panel is 151 wide on the left, the button panel is 43 high
// at the bottom, and the page control fills the rest. The popup menus, image lists, broker,
// connection and data set are made with a null owner.
void TfrmBaseGene::BuildLayout() {
  SetBounds(0, 0, 560, 400);

  pnlCondition = Make<vcl::TPanel>(this, "pnlCondition");
  pnlCondition->SetAlign(vcl::TAlign::alLeft);
  pnlCondition->SetWidth(151);
  pnlCondition->SetCaption("");
  lblCondition = Make<vcl::TLabel>(pnlCondition, "lblCondition");
  lblCondition->SetAlign(vcl::TAlign::alTop);
  lblCondition->SetCaption(DesignText(u8" 条件方案"));

  mnList = Make<vcl::TPopupMenu>(nullptr, "mnList");
  auto menuItem = [this](vcl::TMenu* menu, const char* name, const char8_t* caption) {
    auto* item = Make<vcl::TMenuItem>(nullptr, name);
    item->SetCaption(DesignText(caption));
    menu->Items()->Add(item);
    return item;
  };
  mnLargeIcon = menuItem(mnList, "mnLargeIcon", u8"大型图标(&G)");
  mnSmallIcon = menuItem(mnList, "mnSmallIcon", u8"小型图标(&M)");
  mnListStyle = menuItem(mnList, "mnListStyle", u8"清单(&L)");
  mnDetails = menuItem(mnList, "mnDetails", u8"详细信息(&D)");
  // The four view-style items form one radio set that shares mnListClick, and large icons is the
  // style checked first.
  for (vcl::TMenuItem* item : {mnLargeIcon, mnSmallIcon, mnListStyle, mnDetails}) {
    item->SetRadioItem(true);
    item->OnClick = vcl::MethodOf<&TfrmBaseGene::mnListClick>(this);
  }
  mnLargeIcon->SetChecked(true);
  muOperation = Make<vcl::TPopupMenu>(nullptr, "muOperation");
  muOpen = menuItem(muOperation, "muOpen", u8"开启(&O)");
  muDelete = menuItem(muOperation, "muDelete", u8"删除(&D)");

  ImageList1 = Make<vcl::TImageList>(nullptr, "ImageList1");
  ImageList1->SetWidth(18);
  ImageList1->SetHeight(18);
  ImageList2 = Make<vcl::TImageList>(nullptr, "ImageList2");
  ImageList2->SetWidth(24);
  ImageList2->SetHeight(24);

  ToolBar1 = Make<vcl::TToolBar>(pnlCondition, "ToolBar1");
  ToolBar1->SetAlign(vcl::TAlign::alTop);
  ToolBar1->SetFlat(true);
  ToolBar1->SetButtonWidth(25);
  ToolBar1->SetButtonHeight(24);
  ToolBar1->SetImages(ImageList1);
  auto toolButton = [this](const char* name, const char8_t* hint) {
    auto* b = Make<vcl::TToolButton>(ToolBar1, name);
    if (hint) b->SetHint(DesignText(hint));
    return b;
  };
  btnInsert = toolButton("btnInsert", u8"保存(&S)");
  btnOpen = toolButton("btnOpen", u8"开启(&O)");
  btnDelete = toolButton("btnDelete", u8"删除(&D)");
  ToolButton1 = toolButton("ToolButton1", nullptr);
  ToolButton1->SetStyle(vcl::TToolButtonStyle::tbsDropDown);
  // The only button without a hint opens the view-style menu from its drop-down arrow.
  ToolButton1->SetDropdownMenu(mnList);

  lstCondition = Make<vcl::TListView>(pnlCondition, "lstCondition");
  lstCondition->SetAlign(vcl::TAlign::alClient);
  lstCondition->SetSortType(vcl::TSortType::stText);
  lstCondition->SetPopupMenu(muOperation);
  lstCondition->SetLargeImages(ImageList2);
  lstCondition->SetSmallImages(ImageList1);
  lstCondition->OnDblClick = vcl::MethodOf<&TfrmBaseGene::lstConditionDblClick>(this);

  Splitter1 = Make<vcl::TSplitter>(this, "Splitter1");
  Splitter1->SetAlign(vcl::TAlign::alLeft);
  // Left is set to the panel's width so left alignment places the splitter just to the right of
  // pnlCondition.
  Splitter1->SetLeft(151);

  Panel1 = Make<vcl::TPanel>(this, "Panel1");
  Panel1->SetAlign(vcl::TAlign::alBottom);
  Panel1->SetHeight(43);
  Panel1->SetCaption("");
  btnOk = Make<vcl::TBitBtn>(Panel1, "btnOk");
  btnOk->SetCaption(DesignText(u8"确定"));
  btnOk->SetBounds(300, 9, 75, 25);
  btnCancel = Make<vcl::TBitBtn>(Panel1, "btnCancel");
  btnCancel->SetCaption(DesignText(u8"取消"));
  btnCancel->SetBounds(390, 9, 75, 25);
  btnCancel->SetCancel(true);
  // ShowMessageId and RecordError record nothing while this button is the active control, so
  // leaving by Cancel adds no new messages.
  btnCancel->SetModalResult(vcl::mrCancel);

  pgOption = Make<TExtPageControl>(this, "pgOption");
  pgOption->SetAlign(vcl::TAlign::alClient);
  pgOption->SetHint(DesignText(u8"请输入选项条件"));
  pgOption->SetShowHint(true);
  tsOption1 = Make<vcl::TTabSheet>(nullptr, "tsOption1");
  tsOption1->SetPageControl(pgOption);
  tsOption1->SetCaption(DesignText(u8"基本选项"));
  tsOption2 = Make<vcl::TTabSheet>(nullptr, "tsOption2");
  tsOption2->SetPageControl(pgOption);
  tsOption2->SetCaption(DesignText(u8"系统选项"));
  pgOption->SetActivePage(tsOption1);
  // OnChanging runs the active control's exit checks and can refuse the change. OnChange then
  // focuses the first control of the new page.
  pgOption->OnChanging = vcl::MethodOf<&TfrmBaseGene::pgOptionChanging>(this);
  pgOption->OnChange = vcl::MethodOf<&TfrmBaseGene::pgOptionChange>(this);
  // The system page's layout is set once, on its first showing, through SystemPagePrepared.
  tsOption2->OnShow = vcl::MethodOf<&TfrmBaseGene::tsOption2Show>(this);

  edPrintDate = Make<vcl::TMaskEdit>(tsOption2, "edPrintDate");
  edPrintDate->SetBounds(60, 8, 85, 21);
  edPrintDate->SetHint(DesignText(u8"[F2]日期快手"));
  edPrintDate->SetShowHint(true);
  edPrintDate->SetTabStop(true);
  lblToday = Make<TDBLabel>(tsOption2, "lblToday");
  lblToday->SetCaption(DesignText(u8"制表日期"));
  lblToday->SetFocusControl(edPrintDate);
  lblToday->SetLeft(8);
  lblToday->SetTop(12);
  // The lookup button asks the form for the date quick-pick of its edit (message 1034).
  btnPrintDate = Make<TF2Button>(tsOption2, "btnPrintDate");
  btnPrintDate->SetHint(DesignText(u8"日期快手"));
  btnPrintDate->SetShowHint(true);
  btnPrintDate->SetGlyphIndex(9);
  // Links the button to the date edit, so the quick-pick result lands in edPrintDate.
  btnPrintDate->SetF2Control(edPrintDate);

  ObjBroker = Make<vcl::TSimpleObjectBroker>(nullptr, "ObjBroker");
  MainMidas = Make<vcl::TSocketConnection>(nullptr, "MainMidas");
  MainMidas->SetObjectBroker(ObjBroker);
  ClientDataSet1 = Make<vcl::TwwClientDataSet>(nullptr, "ClientDataSet1");
  ClientDataSet1->SetProviderName("pvdConSave");
  ClientDataSet1->SetRemoteServer(MainMidas);
  // Defines an index over the condition, creator and programme fields on the scheme data set fed
  // through MainMidas.
  ClientDataSet1->IndexDefs()->Add("Index1", "NCONDITION;CREATOR;PROGRAMME");
}

TfrmBaseGene::~TfrmBaseGene() {
  // Teardown also has an OnDestroy handler, and the destroyed_ flag in FormDestroy makes its body
  // run only once, whichever path comes first.
  FormDestroy();
}

void TfrmBaseGene::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // Service and server variants are released before the form's lists go, and the socket is closed
  // only for a remote server; a local server is dropped by releasing ServerObject.
  PageEndControls.clear();
  SysInfo.reset();
  CounterService = Variant();
  ValidatorService = Variant();
  LookupService = Variant();
  try {
    if (!LocalServer && MainMidas->Connected()) MainMidas->SetConnected(false);
  } catch (const vcl::Exception&) {
    // A connection that fails while closing is gone all the same.
  }
  ServerObject = Variant();
  HostObject = Variant();
  SchemeDateEntries.reset();
}

void TfrmBaseGene::FormClose(vcl::TObject*, vcl::TCloseAction& action) {
  // The form frees itself when closed, with no caller left to own it.
  action = vcl::TCloseAction::caFree;
}

void TfrmBaseGene::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKvForm::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  // RememberFocus asked for free notifications, so a control being removed is dropped here from
  // LastFocused and PageEndControls before either can dangle.
  if (component == LastFocused) LastFocused = nullptr;
  std::erase(PageEndControls, component);
}

void TfrmBaseGene::PostClose() {
  // During initialisation the request waits until it is over: a message dialog shown later
  // in the same initialisation runs a message loop, which would otherwise close and free the
  // form while it is still initialising.
  if (initialising_) {
    // InitWithParams posts the remembered request once initialisation ends.
    closePending_ = true;
    return;
  }
  // Posted rather than closed at once, so the close runs after the current handler has returned.
  vcl::PostMessage(Handle(), vcl::WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Initialisation

bool TfrmBaseGene::InitWithParams(const Variant& params) {
  // A filled CompanyID means a previous initialisation already read its parameters; a second call
  // does nothing and returns false.
  if (!CompanyID.empty()) return false;
  initialising_ = true;
  closePending_ = false;
  // The list of messages shown at start-up is emptied both before and after, so the de-duplication
  // in ShowMessageId covers only this initialisation.
  shownAtStart_.clear();
  const bool result = InitializeFromParams(params);
  initialising_ = false;
  shownAtStart_.clear();
  if (closePending_) PostClose();
  return result;
}

// Expects an array of user, company, database name, host window handle and a reserved value at
// indices 0 to 4. With fewer items it reports an error and asks to close but still goes on, so the
// later steps run on whatever could be read.
bool TfrmBaseGene::InitializeFromParams(const Variant& params) {
  bool result = true;
  try {
    SysInfo->Clear();
    PageEndControls.clear();
    CounterService = Variant();
    ValidatorService = Variant();
    LookupService = Variant();
    OwnOptionCount = 1;
    MessageIds.clear();
    MessageTexts.clear();
    edPrintDate->Clear();
    LastHostCommand = vcl::Null;
    SchemeCommand = true;
    AutoRun = false;

    const Variant& p = params.Deref();
    // The high bound is used as the last index: a zero-based array of five items has high 4, which
    // passes every check below.
    const int high = p.IsArray() ? vcl::VarArrayHighBound(p, 1) : -1;
    HostWindow = high >= 3 ? p[3].AsInteger() : 0;
    if (high >= 4) ReservedParam = p[4];
    if (high < 4) {
      ShowMessageId("E;000038");
      PostClose();
    }

    Hide();
    try {
      UserID = vcl::VarToStr(p[0]);
      CompanyID = vcl::VarToStr(p[1]);
      DbName = vcl::VarToStr(p[2]);
    } catch (const vcl::Exception&) {
      // Parameters that cannot be read leave the fields as they are.
    }

    LoadProgramIdentity();

    // Characters 4 to 6 of the form name must match the first three of ProgramID, ignoring case: a
    // form "frmZKP…" fits program "ZKPR42". A mismatch reports, closes and returns true.
    if (!vcl::SameText(vcl::Copy(Name(), 4, 3), vcl::Copy(ProgramID, 1, 3))) {
      ShowMessageId("E;000036");
      PostClose();
      return result;
    }

    // A socket connection is configured from the client settings first, then the
    // ConfigureConnection hook can adjust it, and the server is contacted only when a server name
    // has been set.
    MainMidas->SetConnected(false);
    bool connected = ConfigureFromClient(MainMidas);
    if (connected) {
      ConfigureConnection(MainMidas);
      if (!MainMidas->ServerName().empty()) connected = ConnectServer();
    }
    if (!connected) {
      ShowMessageId("E;000006");
      result = false;
      PostClose();
    }
  } catch (const vcl::Exception& e) {
    // Exceptions are not shown here: RecordError only appends the text to the message lists and
    // the call returns false.
    RecordError(e.Message());
    result = false;
  } catch (const std::exception& e) {
    RecordError(e.what());
    result = false;
  }
  return result;
}

// Order matters: the host services must be connected before GetSysItem and ValidatorCheck can
// answer, and ProductID must be known before SetupProgram queries the validator. A host without a
// product id gets 3.
void TfrmBaseGene::LoadProgramIdentity() {
  SaveColors(this);
  ConnectHostServices();
  THostObject host(HostObject);
  try {
    VersionType = host.VersionType();
  } catch (const vcl::Exception&) {
    // The host without a version type keeps the previous value.
  }
  try {
    ProductID = host.ProductID();
  } catch (const vcl::Exception&) {
    ProductID = 3;
  }
  SetupProgram();
  ConnectLookupService();
}

void TfrmBaseGene::AddOptions(int count) {
  // Adds OwnOptionCount on top of count unless OptionCount already exceeds it. With OwnOptionCount
  // 1 and OptionCount 0, AddOptions(0) gives 1; if OptionCount were already 3, it gives just
  // count.
  OptionCount = count + (OwnOptionCount < OptionCount ? 0 : OwnOptionCount);
}

void TfrmBaseGene::SetupProgram() {
  SetDateControls("edPrintDate");
  JobKind = "R";
  EnvCount = 9;
  AddOptions(0);

  // The plug-in file is the program id followed by one letter ("ZKPR42C.so").
  const AnsiString file = vcl::ExtractFileName(ModuleFileName);
  // The name length minus its extension and one more letter, but never under six. "ZKPR42C.so" is
  // 10 long with a 3-character extension, so keep is 6 and ProgramID is "ZKPR42".
  const int keep = std::max(6, int(file.size()) - int(vcl::ExtractFileExt(file).size()) - 1);
  ProgramID = vcl::UpperCase(vcl::Copy(file, 1, keep));
  ServerClassName = ProgramID + "S.Class1";

  ProgramName.clear();
  try {
    Variant row;
    // Looks up the program's own row. Column 7 holds the name used under UI code page 437 when the
    // row has at least eight columns, otherwise column 0 is used. Column 4 set to "Y" turns
    // logging on.
    if (ValidatorCheck("ADMMB", "01", false, row, Variant(ProgramID))) {
      const Variant& r = row.Deref();
      const int columns =
          r.IsArray() ? vcl::VarArrayHighBound(r, 1) - vcl::VarArrayLowBound(r, 1) + 1 : 0;
      const int nameColumn = columns >= 8 && GetUICodePage() == "437" ? 7 : 0;
      ProgramName = vcl::VarToStr(vcl::VarArrayItem(r, nameColumn));
      wantLog_ = vcl::VarToStr(vcl::VarArrayItem(r, 4)) == "Y";
    }
  } catch (const vcl::Exception&) {
    // Any failure while reading the row names the program by its id and turns logging off. A false
    // answer from the check leaves ProgramName empty.
    ProgramName = ProgramID;
    wantLog_ = false;
  }
  ProgramTitle = ProgramName;
}

void TfrmBaseGene::PrepareDataSets() {
  // Field labels are design texts; stored texts are database texts, shown converted for
  // display and stored back converted for the database.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<vcl::TwwClientDataSet*>(Components(i));
    if (!ds) continue;
    // Controls are detached while labels and handlers change and reattached after each data set.
    ds->DisableControls();
    for (int f = 0; f < ds->FieldCount(); ++f) {
      vcl::TField* field = ds->Fields()->Fields(f);
      field->SetDisplayLabel(vcl::VarToStr(ConvertUIText(field->DisplayLabel())));
      const vcl::TFieldType type = field->DataType();
      if (type != vcl::TFieldType::ftString && type != vcl::TFieldType::ftMemo) continue;
      // Handlers are added only where none exist, so a get or set handler already attached to a
      // field stays in place.
      if (!field->OnGetText)
        field->OnGetText =
            vcl::TFieldGetTextEvent::Lambda([this](vcl::TField* sender, AnsiString& text, bool) {
              text = vcl::VarToStr(ConvertDBText(sender->AsString()));
            });
      if (!field->OnSetText)
        field->OnSetText =
            vcl::TFieldSetTextEvent::Lambda([this](vcl::TField* sender, const AnsiString& text) {
              sender->SetAsString(vcl::VarToStr(RevertDBText(text)));
            });
    }
    ds->EnableControls();
  }
}

// ---------------------------------------------------------------------------------------
// Host services and the application server

void TfrmBaseGene::ConnectHostServices() {
  THostObject host(HostObject);
  try {
    CounterService = host.CounterService();
    // An empty name reloads the system-item cache, which the KVL002 lookup on the next line then
    // reads. Any failure also leaves CounterService empty.
    GetSysItem("");
    CompanyName = GetSysItem("KVL002");
  } catch (const vcl::Exception&) {
    CounterService = Variant();
  }
  try {
    ValidatorService = host.ValidatorService();
  } catch (const vcl::Exception&) {
    ValidatorService = Variant();
  }
}

void TfrmBaseGene::ConnectLookupService() {
  if (!(ServiceFlags & 4)) return;
  try {
    LookupService = THostObject(HostObject).LookupService();
  } catch (const vcl::Exception&) {
    LookupService = Variant();
  }
}

// An empty name rebuilds SysInfo from the counter service's two-dimensional answer: the first row
// holds names and the next row holds values, one pair per column, stored as "name=value". Any
// other name is read from that cache. When it is not cached, SYS007 to SYS010 fall back to
// built-in category captions chosen by UI code page, and every other name gives "".
AnsiString TfrmBaseGene::GetSysItem(const AnsiString& name) {
  if (name.empty()) {
    SysInfo->Clear();
    TCounterService counter(CounterService);
    if (!counter.Assigned()) return "";
    Variant company = CompanyID;
    const Variant info = counter.GetSysInfo(company);
    if (!info.IsArray() || vcl::VarArrayDimCount(info) != 2) return "";
    const int low = vcl::VarArrayLowBound(info, 2), high = vcl::VarArrayHighBound(info, 2);
    const int row0 = vcl::VarArrayLowBound(info, 1);
    for (int i = low; i <= high; ++i)
      SysInfo->Add(vcl::VarToStr(info.At({row0, i})) + "=" + vcl::VarToStr(info.At({row0 + 1, i})));
    return "";
  }
  AnsiString value;
  try {
    value = SysInfo->Values(name);
  } catch (const vcl::Exception&) {
    value.clear();
  }
  if (!value.empty()) return Converted ? vcl::VarToStr(ConvertDBText(value)) : value;
  static const char* const kCategories[] = {"SYS007", "SYS008", "SYS009", "SYS010"};
  static const char8_t* const kChinese[] = {u8"商品分类方式一", u8"商品分类方式二",
                                            u8"商品分类方式三", u8"商品分类方式四"};
  static const char* const kEnglish[] = {"Inv.Cate.1", "Inv.Cate.2", "Inv.Cate.3", "Inv.Cate.4"};
  for (int i = 0; i < 4; ++i)
    if (vcl::SameText(name, kCategories[i]))
      return GetUICodePage() == "437" ? AnsiString(kEnglish[i]) : DesignText(kChinese[i]);
  return "";
}

// The service name is upper-cased, and the answer is converted for display when the form is
// converted. Both a missing service and a failure give an empty Variant.
Variant TfrmBaseGene::CallService(const AnsiString& name, const Variant& arguments) {
  TCounterService counter(CounterService);
  if (!counter.Assigned()) return Variant();
  try {
    Variant args = arguments;
    const Variant result = counter.GetCounter(vcl::UpperCase(name), args, DbName, CompanyID);
    return Converted ? ConvertDBText(result) : result;
  } catch (const vcl::Exception&) {
    return Variant();
  }
}

// Product id and base limits are set on each call before the check. query picks QueryData,
// otherwise CheckValue, and either one fills row.
bool TfrmBaseGene::ValidatorCheck(const AnsiString& table, const AnsiString& key, bool query,
                                  Variant& row, const Variant& values) {
  TValidatorService validator(ValidatorService);
  if (!validator.Assigned()) return false;
  try {
    validator.SetProductID(ProductID);
    validator.SetBaseLimited(Variant(BaseLimited));
  } catch (const vcl::Exception&) {
    // A validator without these properties checks all the same.
  }
  Variant t = table, k = key, db = DbName, v = values;
  return query ? validator.QueryData(t, k, db, v, row) : validator.CheckValue(t, k, db, v, row);
}

bool TfrmBaseGene::CheckCodeCall(const AnsiString& table, const AnsiString& key, bool query,
                                 Variant& row, const Variant& values) {
  bool result = false;
  try {
    // Values go to the validator in database text, and the returned row is converted back for
    // display even when the check failed.
    result = ValidatorCheck(table, key, query, row, RevertDBText(values));
  } catch (const vcl::Exception&) {
    result = false;
  }
  if (Converted) row = ConvertDBText(row);
  return result;
}

// Messages recorded before this step are shown and fail the step. With no usable server list the
// connection keeps its design settings and the step succeeds.
bool TfrmBaseGene::ConfigureFromClient(vcl::TSocketConnection* connection) {
  try {
    connection->SetConnected(false);
    TStewardIniC ini;
    if (!MessageIds.empty()) {
      ShowMessageId(MessageIds);
      return false;
    }
    const Variant& list = ini.ServerList;
    if (list.IsEmpty() || list.IsNull() || !list.IsArray()) return true;
    const int row = vcl::VarArrayLowBound(list, 1), column = vcl::VarArrayLowBound(list, 2);
    // The list's first row gives the address and the next row the port, both taken from the first
    // column. The object broker is dropped so that this fixed address is used.
    connection->SetAddress(vcl::VarToStr(list.At({row, column})));
    connection->SetObjectBroker(nullptr);
    connection->SetPort(list.At({row + 1, column}).AsInteger());
    return true;
  } catch (const vcl::Exception& e) {
    ShowError(e.Message());
    return false;
  }
}

bool TfrmBaseGene::ConnectServer() {
  ServerObject = Variant();
  try {
    if (MainMidas->Connected()) MainMidas->SetConnected(false);
    const AnsiString name = MainMidas->ServerName();
    // For a local address the server is created in-process as a COM object named by ServerName.
    // Otherwise the socket connects and ServerObject is taken from its AppServer only when the
    // connect holds.
    LocalServer = IsLocalHost(MainMidas->Address());
    if (LocalServer) {
      Variant server = vcl::CreateOleObject(name);
      MainMidas->SetAppServer(server);
      ServerObject = server;
    } else {
      MainMidas->SetConnected(true);
      if (MainMidas->Connected()) ServerObject = MainMidas->AppServer();
    }
    return true;
  } catch (const vcl::Exception& e) {
    ShowError(e.Message());
    return false;
  }
}

// Only an eight-character text is offered as the starting date; anything else starts from today as
// yyyymmdd. Sys001 picks the date type (1 when unreadable). An empty answer returns the text
// unchanged, while a missing lookup service returns "".
AnsiString TfrmBaseGene::PickDate(const AnsiString& text, bool fullDate) {
  TLookupService lookup(LookupService);
  if (!lookup.Assigned()) return "";
  const AnsiString date = text.size() == 8 ? text : vcl::FormatDateTime("yyyymmdd", vcl::Date());
  const int dateType = vcl::StrToIntDef(GetSysItem("Sys001"), 1);
  const AnsiString answer = vcl::Trim(lookup.ShowInputDay(dateType > 3, date, DbName));
  if (answer.empty()) return text;
  const vcl::TDateTime picked = YYYYMMDDToDate(answer);
  const AnsiString separator = GetSysItem("Sys002");
  return fullDate ? FormatDateByType(dateType, separator, picked)
                  : FormatYearMonthByType(dateType, separator, picked);
}

void TfrmBaseGene::OpenLookup(const AnsiString& table, const AnsiString& key, Variant& result,
                              bool multiSelect, const AnsiString& text, const Variant& extra) {
  TLookupService lookup(LookupService);
  if (!lookup.Assigned()) {
    result = Variant();
    return;
  }
  try {
    // F2GetData reads these 19 items by position, so their order must be kept; LookupFlagB comes
    // before LookupFlagA. Text and extra go in database text.
    result = lookup.F2GetData(vcl::VarArrayOf(
        {table, key, RevertDBText(extra), multiSelect, RevertDBText(text), CompanyID, DbName,
         Variant(static_cast<long long>(Handle())), 1, false, ProductID, AnsiString(), AnsiString(),
         AnsiString(), Variant(BaseLimited), LookupFlagB, LookupFlagA, HostObject, UserID}));
  } catch (const vcl::Exception&) {
    // A lookup window that fails chose nothing.
    result = Variant();
  }
  if (Converted) result = ConvertDBText(result);
}

namespace {

// The elements of `array` from its low bound, up to index 3 unless `allColumns`.
std::vector<AnsiString> LookupColumns(const Variant& array, bool allColumns) {
  std::vector<AnsiString> columns;
  const Variant& a = array.Deref();
  if (!a.IsArray()) return columns;
  const int low = vcl::VarArrayLowBound(a, 1), high = vcl::VarArrayHighBound(a, 1);
  // Bounds 0 to 5 with allColumns false give elements 0 to 3; with bounds 1 to 5 they give
  // elements 1 to 3.
  for (int i = low; i <= high && (allColumns || i <= 3); ++i)
    columns.push_back(vcl::VarToStr(a[i]));
  return columns;
}

// The panel's joining rule: the columns, each after the panel's separator text once the text
// is not empty.
AnsiString JoinLookupColumns(const Variant& array, bool allColumns, const AnsiString& discard) {
  AnsiString text;
  for (const AnsiString& column : LookupColumns(array, allColumns))
    text += (text.empty() ? AnsiString() : discard) + column;
  return text;
}

}  // namespace

void TfrmBaseGene::LookupForPanel(TControl* control, const AnsiString& table, bool allColumns,
                                  const AnsiString& text, const Variant& extra,
                                  const AnsiString& key) {
  // Only controls owned by a TSelectPanel are served; any other control gets an error dialog and
  // no lookup.
  auto* panel = control ? dynamic_cast<TSelectPanel*>(control->Owner()) : nullptr;
  if (!panel) {
    AnsiString message;
    GetLangText(kBaseGeneSection, "sBBM", message, true,
                DesignText(u8"同学, 你吗帮帮忙, 这个 Procedure 是专门给TSelectPanel元件用的!"));
    MessageDialog(message, TMsgDlgType::mtError, vcl::mbOK);
    return;
  }
  Variant result;
  // The list box takes a multi-select answer and adds one item per row, either one joined text or
  // the row's columns.
  if (control == panel->ListBox()) {
    OpenLookup(table, key, result, true, text, extra);
    if (!vcl::VarArrayHasItems(result)) return;
    const Variant& rows = result.Deref();
    for (int i = vcl::VarArrayLowBound(rows, 1); i <= vcl::VarArrayHighBound(rows, 1); ++i) {
      const Variant& row = rows[i].Deref();
      if (panel->UseDiscard())
        panel->ListBox()->AddItem({JoinLookupColumns(row, allColumns, panel->Discard())});
      else if (row.IsArray())
        panel->ListBox()->AddItem(LookupColumns(row, allColumns));
    }
  } else if (control == panel->edBegin() || control == panel->edFinal()) {
    auto* edit = static_cast<vcl::TCustomEdit*>(control);
    // The begin and end edits take a single pick; an empty or null answer leaves the edit
    // unchanged.
    OpenLookup(table, key, result, false, text, extra);
    const Variant& r = result.Deref();
    if (r.IsEmpty() || r.IsNull()) return;
    // A single pick is one row of columns; its first row is the one chosen.
    const Variant& row =
        vcl::VarArrayHasItems(r) && vcl::VarArrayItem(r, 0).IsArray() ? vcl::VarArrayItem(r, 0) : r;
    // Without joining, only the row's first element is put in the edit, or "" for an empty array.
    if (panel->UseDiscard())
      edit->SetText(JoinLookupColumns(row, allColumns, panel->Discard()));
    else if (row.IsArray())
      edit->SetText(vcl::VarArrayHasItems(row) ? vcl::VarToStr(vcl::VarArrayItem(row, 0))
                                               : AnsiString());
    else
      edit->SetText(vcl::VarToStr(row));
  }
}

void TfrmBaseGene::ApplyRights(const Variant& record) {
  const Variant& r = record.Deref();
  // An index past the record's high bound, or a record that is not an array, gives an empty
  // Variant, and the text helper turns any unreadable value into "".
  auto element = [&r](int index) {
    if (!r.IsArray() || vcl::VarArrayLowBound(r, 1) + index > vcl::VarArrayHighBound(r, 1))
      return Variant();
    return vcl::VarArrayItem(r, index);
  };
  auto text = [](const Variant& v) {
    try {
      return vcl::VarToStr(v);
    } catch (const vcl::Exception&) {
      return AnsiString();
    }
  };
  const AnsiString fields = text(element(1));
  // Element 1 is a comma list whose fields 1 to 6 fill the rights fields; fields 2 and 3 are true
  // only for exactly "Y".
  auto field = [&fields](int n) { return GetField(fields, ",", n); };
  RightsText1 = field(1);
  RightsFlag2 = field(2) == "Y";
  RightsFlag3 = field(3) == "Y";
  RightsText4 = field(4);
  RightsText5 = field(5);
  RightsText6 = field(6);
  RightsElement2 = text(element(2));
  RightsElement3 = text(element(3));
  // Anything but "N" at characters 7 and 8 of field 4 counts as true, so a field shorter than that
  // turns both flags on.
  LookupFlagA = vcl::Copy(RightsText4, 7, 1) != "N";
  LookupFlagB = vcl::Copy(RightsText4, 8, 1) != "N";
  BaseLimited = JoinCountedList(text(element(4)), element(5));
  // The descendant hook runs only after every rights field and both lookup flags are set.
  AfterRightsLoaded();
}

void TfrmBaseGene::ShowPhrase(TControl* control) {
  TLookupService lookup(LookupService);
  if (!lookup.Assigned() || !control) return;
  Variant db = DbName;
  AnsiString phrase = lookup.GetPhrase(UserID, db, static_cast<std::int64_t>(Handle()));
  if (Converted) phrase = vcl::VarToStr(ConvertDBText(phrase));
  // The control keeps its text when the service returns an empty phrase.
  if (!phrase.empty()) control->SetText(phrase);
}

// ---------------------------------------------------------------------------------------
// Messages

AnsiString TfrmBaseGene::GetMessageText(const AnsiString& kind, const AnsiString& number) {
  // The fallback names kind and id and is used when there is no host object or the host call
  // fails. Whatever the result, it is converted from database text.
  const AnsiString missing = vcl::Format("Can not Get Message\rType= %s, ID= %s ", {kind, number});
  THostObject host(HostObject);
  AnsiString text = missing;
  if (!HostObject.Deref().IsEmpty()) {
    try {
      text = host.GetMessage(kind, number);
    } catch (const vcl::Exception&) {
      text = missing;
    }
  }
  return vcl::VarToStr(ConvertDBText(text));
}

// An id reads "kind;number;arg1;arg2…". A number that is zero, negative or not numeric is recorded
// but not shown, and its first character is dropped: "W;-00012" looks up "00012". An empty id
// clears both message lists.
void TfrmBaseGene::ShowMessageId(const AnsiString& id) {
  if (btnCancel && ActiveControl() == btnCancel) return;
  if (id.empty()) {
    MessageIds.clear();
    MessageTexts.clear();
    return;
  }
  MessageIds += id + "; ";
  const AnsiString kind = GetField(id, ";", 1);
  AnsiString number = GetField(id, ";", 2);
  std::vector<AnsiString> args;
  // Fields from the third on become arguments, up to ten; at least one empty argument is always
  // passed.
  for (int i = 0; i < kMessageArguments && 3 + i <= CountFields(id, ";"); ++i)
    args.push_back(GetField(id, ";", 3 + i));
  if (args.empty()) args.emplace_back();
  const bool show = vcl::StrToIntDef(number, 0) > 0;
  if (!show && !number.empty()) number.erase(0, 1);
  const AnsiString text = FormatArguments(GetMessageText(kind, number), args);
  // Texts are kept unique by substring search, so a text already contained in a longer recorded
  // one is not added again.
  if (MessageTexts.find(text) == AnsiString::npos) MessageTexts += text + "; ";
  // A start-up that reports again what it has already shown (the connection step re-reports
  // the messages recorded before it) records it but does not show it a second time.
  if (show && initialising_) {
    if (std::find(shownAtStart_.begin(), shownAtStart_.end(), text) != shownAtStart_.end()) return;
    shownAtStart_.push_back(text);
  }
  if (show) MessageDialog(text, KindType(kind), vcl::mbOK);
}

void TfrmBaseGene::RecordError(const AnsiString& text) {
  if (btnCancel && ActiveControl() == btnCancel) return;
  const AnsiString t = vcl::Trim(text);
  if (t.empty()) {
    MessageIds.clear();
    MessageTexts.clear();
    return;
  }
  // Every recorded error adds the id "E;-1" even when its text is a duplicate and is not added to
  // MessageTexts.
  MessageIds += AnsiString("E;-1") + "; ";
  if (MessageTexts.find(t) == AnsiString::npos) MessageTexts += t + "; ";
}

int TfrmBaseGene::ShowMessageKind(const AnsiString& kind, const AnsiString& number,
                                  vcl::TMsgDlgButtons buttons,
                                  const std::vector<AnsiString>& arguments) {
  const AnsiString text = FormatArguments(GetMessageText(kind, number), arguments);
  // A zero button set means the defaults for the kind.
  return MessageDialog(text, KindType(kind), buttons ? buttons : KindButtons(kind));
}

int TfrmBaseGene::MessageDialog(const AnsiString& text, TMsgDlgType type,
                                vcl::TMsgDlgButtons buttons) {
  // While the page change runs its exit checks, only error dialogs appear; the others are skipped
  // and return 0.
  if (InPageChange && type != TMsgDlgType::mtError) return 0;
  std::unique_ptr<vcl::TForm, vcl::TFreeDeleter> dialog(
      vcl::CreateMessageDialog(text, type, buttons));
  dialog->SetCaption(Caption());
  // Under UI code page 437 the platform's button captions stay; otherwise each button is renamed
  // by its name through the language text.
  if (GetUICodePage() != "437")
    for (int i = 0; i < dialog->ComponentCount(); ++i)
      if (auto* button = dynamic_cast<vcl::TButton*>(dialog->Components(i)))
        button->SetCaption(vcl::VarToStr(ConvertUIText(TranslateButtonCaption(button->Name()))));
  KvConverter->SetFontCharset(KvConverter->UIConvertKind, dialog->Font());
  const int result = dialog->ShowModal();
  dialog.reset();
  // After the modal dialog a left-button-up is posted to the active control.
  if (TWinControl* active = ActiveControl())
    vcl::PostMessage(active->Handle(), vcl::WM_LBUTTONUP, 0, 0);
  // After an error dialog, focus returns to the last focused control when it can take focus.
  if (type == TMsgDlgType::mtError && LastFocused && LastFocused != this)
    if (auto* win = dynamic_cast<TWinControl*>(LastFocused); win && win->CanFocus())
      win->SetFocus();
  return result;
}

// ---------------------------------------------------------------------------------------
// Showing, pages and keys

AnsiString TfrmBaseGene::FormCaption() const {
  // With ProductID 5 the edition text is added: program "Sales" of company "ACME" shows "Sales"
  // plus the edition text, then "[ACME]".
  AnsiString caption = ProgramName;
  if (ProductID == 5) {
    AnsiString edition;
    GetLangText(kBaseGeneSection, "sPublicVer", edition, true, DesignText(u8"-普及版"));
    caption += edition;
  }
  return caption + "[" + CompanyName + "]";
}

void TfrmBaseGene::FormShow() {
  TKvForm::FormShow();
  SetCaption(FormCaption());
  pgOption->SetActivePageIndex(0);
  // The change handler is called directly because setting page 0 from code does not run it, and it
  // places the first focus.
  pgOptionChange(pgOption);
  ConvertForm();
  PrepareSchemeColumns();
  try {
    // A failure loading the scheme list is shown in a dialog rather than stopping the showing of
    // the form.
    LoadSchemeList();
  } catch (const vcl::Exception& e) {
    KvConverter->ShowMessageDlg(e.Message(), TMsgDlgType::mtError, vcl::mbOK);
  }
}

void TfrmBaseGene::PrepareSystemPage() {
  tsOption2->SetParentFont(true);
  tsOption2->Font()->SetSize(9);
  // Only grows the form: it is made at least 315 by 110.
  SetBounds(Left(), Top(), std::max(Width(), 315), std::max(Height(), 110));
  lblToday->SetBounds(8, 12, lblToday->Width(), lblToday->Height());
  lblToday->SetAutoSize(true);
  edPrintDate->SetBounds(60, 8, 85, edPrintDate->Height());
  btnPrintDate->Align();
}

void TfrmBaseGene::tsOption2Show(vcl::TObject*) {
  if (SystemPagePrepared) return;
  SystemPagePrepared = true;
  PrepareSystemPage();
}

void TfrmBaseGene::FocusFirstOfPage() {
  vcl::TTabSheet* page = pgOption->ActivePage();
  if (!page) return;
  // Tries tab orders 0, 1, 2 and so on against the page's direct child controls. Disabled controls
  // are skipped, and the search ends at the first order that no control has, so a gap in tab
  // orders ends it. With order 0 disabled and order 1 enabled, order 1 gets the focus.
  for (int order = 0;; ++order) {
    TWinControl* found = nullptr;
    for (int i = 0; i < page->ControlCount() && !found; ++i) {
      auto* win = dynamic_cast<TWinControl*>(page->Controls(i));
      if (win && win->TabOrder() == order) found = win;
    }
    if (!found) return;
    if (!found->Enabled()) continue;
    // A selection panel takes the focus in its begin edit for range input, else in its list.
    TWinControl* target = found;
    if (auto* panel = dynamic_cast<TSelectPanel*>(found))
      target = panel->IsRangeInput() ? static_cast<TWinControl*>(panel->edBegin())
                                     : static_cast<TWinControl*>(panel->ListBox());
    if (target->CanFocus()) {
      target->SetFocus();
      RememberFocus(target);
    }
    return;
  }
}

void TfrmBaseGene::pgOptionChange(vcl::TObject*) {
  FocusFirstOfPage();
}

void TfrmBaseGene::pgOptionChanging(vcl::TObject*, bool& allowChange) {
  // Reset on the exception path as well, so dialogs are not suppressed after a failed check.
  InPageChange = true;
  ValidationFailed = false;
  try {
    // Inside a selection panel the panel's own exit runs: its range check and its handler.
    if (TWinControl* active = ActiveControl()) {
      if (TSelectPanel* panel = EnclosingSelectPanel(active))
        panel->DoExit();
      else if (active->OnExit)
        active->OnExit(active);
    }
  } catch (...) {
    InPageChange = false;
    throw;
  }
  InPageChange = false;
  // Checks run by the exit handlers set ValidationFailed, which keeps the user on the current
  // page.
  if (ValidationFailed) allowChange = false;
}

// ProgramID "ZKPR42" has 'R' at index 3, so the code is "1" then "2" then "42" then "0000":
// "12420000". An 'A' or 'M' at index 3 gives "6" or "8" and reads the letter at index 4 instead.
// Anything but 'B' or 'R' there, or a shorter id, gives "" and so no help.
AnsiString TfrmBaseGene::HelpCode(const AnsiString& programId) {
  if (programId.size() < 4) return "";
  AnsiString code;
  char c;
  switch (programId[3]) {
    case 'A':
      code = "6";
      c = programId.size() > 4 ? programId[4] : '\0';
      break;
    case 'M':
      code = "8";
      c = programId.size() > 4 ? programId[4] : '\0';
      break;
    default:
      code = "1";
      c = programId[3];
  }
  if (c == 'B')
    code += "3";
  else if (c == 'R')
    code += "2";
  else
    return "";
  return code + vcl::RightStr(programId, 2) + "0000";
}

void TfrmBaseGene::ContextHelp() {
  const AnsiString code = HelpCode(ProgramID);
  if (code.empty()) return;
  try {
    THostObject(HostObject).CallHelp(vcl::Copy(ProgramID, 1, 3), code);
  } catch (const vcl::Exception& e) {
    ShowError(e.Message());
  }
}

// Returns true for keys it handled: Escape closes (without Ctrl or Alt), F1 opens help, F2 runs a
// lookup, Ctrl+Alt+V opens the module file's properties, and Ctrl+Tab, Ctrl+Shift+Tab,
// Ctrl+PageDown and Ctrl+PageUp move between pages.
bool TfrmBaseGene::FormKey(std::uint16_t key, vcl::TShiftState shift) {
  const bool ctrl = shift & vcl::ssCtrl, alt = shift & vcl::ssAlt, sh = shift & vcl::ssShift;
  if (key == vcl::VK_ESCAPE && !ctrl && !alt) {
    Close();
    return true;
  }
  if (key == vcl::VK_F1) {
    ContextHelp();
    return true;
  }
  if (key == vcl::VK_F2) {
    LookupKey(vcl::VK_F2, ActiveControl());
    return true;
  }
  if (key == 'V' && ctrl && alt) {
    vcl::ShellExecute(Handle(), "properties", ModuleFileName.c_str(), nullptr, nullptr,
                      vcl::SW_SHOW);
    return true;
  }
  if (ctrl && ((key == vcl::VK_TAB && !sh) || key == vcl::VK_NEXT)) {
    pgOption->SelectNextPage(true);
    return true;
  }
  if (ctrl && ((key == vcl::VK_TAB && sh) || key == vcl::VK_PRIOR)) {
    pgOption->SelectNextPage(false);
    return true;
  }
  return false;
}

bool TfrmBaseGene::DialogKey(std::uint16_t key, vcl::TShiftState shift) {
  // The form's own keys come before the platform's dialog keys, as with key preview.
  if ((key == vcl::VK_ESCAPE || key == vcl::VK_TAB) && FormKey(key, shift)) return true;
  return TKvForm::DialogKey(key, shift);
}

void TfrmBaseGene::KeyDown(std::uint16_t& key, vcl::TShiftState shift) {
  TKvForm::KeyDown(key, shift);
  // A handled key is zeroed so nothing further acts on it.
  if (key != 0 && FormKey(key, shift)) key = 0;
}

void TfrmBaseGene::RememberFocus(TControl* control) {
  // Controls inside compound controls are not the form's own: ask to hear of their end.
  if (control && control != this) control->FreeNotification(this);
  LastFocused = control;
}

TSelectPanel* TfrmBaseGene::EnclosingSelectPanel(const TControl* control) {
  for (TWinControl* p = control ? control->Parent() : nullptr; p; p = p->Parent())
    if (auto* panel = dynamic_cast<TSelectPanel*>(p)) return panel;
  return nullptr;
}

// A control counts as a page end when it is listed itself, or when it sits inside a listed
// selection panel's end edit or list, or inside a listed radio group.
bool TfrmBaseGene::IsPageEndControl(const TControl* control) const {
  if (!control) return false;
  auto listed = [this](const TControl* c) {
    return std::find(PageEndControls.begin(), PageEndControls.end(), c) != PageEndControls.end();
  };
  if (listed(control)) return true;
  // Inside a listed compound control, at any depth: the end edit or the list of a selection
  // panel, or a button of a radio group.
  for (const TWinControl* p = control->Parent(); p; p = p->Parent()) {
    if (!listed(p)) continue;
    if (auto* panel = dynamic_cast<const TSelectPanel*>(p))
      return panel->edFinal()->ContainsControl(control) ||
             panel->ListBox()->ContainsControl(control);
    if (dynamic_cast<const vcl::TRadioGroup*>(p) || dynamic_cast<const TKvRadioGroup*>(p))
      return true;
  }
  return false;
}

// Enter works like Tab. In a grid it moves one column right, and from the last column it goes to
// the first non-fixed column of the next row. Elsewhere it moves to the next control, or, on a
// page-end control, to the next page.
void TfrmBaseGene::KeyPress(char& key) {
  TKvForm::KeyPress(key);
  if (key != '\r') return;
  TWinControl* active = ActiveControl();
  if (!active) return;
  auto* memo = dynamic_cast<vcl::TMemo*>(active);
  // The caret line is read before anything else changes the memo.
  const int line = memo ? memo->CaretPos().Y : 0;

  if (auto* grid = dynamic_cast<vcl::TDrawGrid*>(active)) {
    key = 0;
    if (grid->Col() < grid->ColCount() - 1) {
      grid->SetCol(grid->Col() + 1);
    } else {
      // A grid of 3 rows with the caret on row 2 grows to 4 rows and moves to row 3, so Enter
      // never runs off the end.
      if (grid->Row() >= grid->RowCount() - 1) grid->SetRowCount(grid->RowCount() + 1);
      grid->SetCol(grid->FixedCols());
      grid->SetRow(grid->Row() + 1);
    }
    return;
  }
  if (memo && line < 2) return;  // a new line in the memo
  key = 0;
  // Grids in the page-end list still move to the next control instead of the next page.
  if (!IsPageEndControl(active) || active->InheritsFrom("TCustomGrid")) {
    SelectNext(active, true, true);
    return;
  }
  // The page found is the next visible one, so the user's page change (with its checks) runs.
  if (NextEnterPage()) pgOption->SelectNextPage(true);
}

// Enter on a page-end control walks forward through the visible pages without wrapping round.
// The system page ends the walk from the first page only: a module whose conditions run over
// further pages of its own stops on the last of them.
vcl::TTabSheet* TfrmBaseGene::NextEnterPage() const {
  vcl::TTabSheet* current = pgOption->ActivePage();
  if (!current) return nullptr;
  for (int i = current->PageIndex() + 1; i < pgOption->PageCount(); ++i) {
    vcl::TTabSheet* page = pgOption->Pages(i);
    if (!page->TabVisible()) continue;
    // The system page is reached by Enter only from the first page.
    if (page == tsOption2 && current != tsOption1) return nullptr;
    return page;
  }
  return nullptr;
}

void TfrmBaseGene::LookupKey(std::uint16_t key, TControl* control) {
  auto* win = dynamic_cast<TWinControl*>(control);
  // A control that cannot take focus gets no lookup; otherwise it is focused first so the pick
  // returns to it.
  if (!win || !win->CanFocus()) return;
  win->SetFocus();
  if (control == edPrintDate) {
    const AnsiString picked = PickDate(edPrintDate->GetText(), true);
    if (!picked.empty()) edPrintDate->SetText(picked);
  }
}

void TfrmBaseGene::WndProc(vcl::TMessage& message) {
  if (message.msg == vcl::CM_FOCUSCHANGED) {
    // The message's lParam is the newly focused control, remembered before the base handles the
    // change.
    RememberFocus(reinterpret_cast<TControl*>(message.lParam));
    TKvForm::WndProc(message);
    return;
  }
  if (message.msg == WM_KV_LOOKUP) {
    // Handled here alone; the message does not reach the base window procedure.
    LookupKey(kKeyF2, reinterpret_cast<TControl*>(message.lParam));
    return;
  }
  TKvForm::WndProc(message);
}

void TfrmBaseGene::SetBounds(int left, int top, int width, int height) {
  TKvForm::SetBounds(left, top, width, height);
  // The form sits in a host window, which is redrawn whenever the form's bounds change.
  RepaintHost();
}

void TfrmBaseGene::RepaintHost() {
  // A HostWindow of 0 means no host window was passed in, and then nothing is redrawn.
  if (HostWindow != 0) vcl::InvalidateWindow(static_cast<vcl::HWND>(HostWindow));
}

// ---------------------------------------------------------------------------------------
// Host commands

void TfrmBaseGene::HandleHostCommand(const Variant& command) {
  // The command is [mode, [isScheme, values]]. Modes 0 and 1 turn ShowInfo on. Values that load
  // turn AutoRun on unless mode is 0. Mode 1 with loaded values clicks OK; mode 3 and up with
  // loaded values goes to RunHostMode instead.
  LastHostCommand = command;
  const Variant& x = command.Deref();
  if (!vcl::VarArrayHasItems(x)) return;
  const int mode = vcl::VarArrayItem(x, 0).AsInteger();
  ShowInfo = mode == 0 || mode == 1;
  AutoRun = false;
  bool loaded = false;
  const int low = vcl::VarArrayLowBound(x, 1), high = vcl::VarArrayHighBound(x, 1);
  if (high - low >= 1 && vcl::VarArrayHasItems(vcl::VarArrayItem(x, 1))) {
    const Variant& scheme = vcl::VarArrayItem(x, 1);
    SchemeCommand = vcl::VarArrayItem(scheme, 0).AsBoolean();
    const int sl = vcl::VarArrayLowBound(scheme, 1), sh = vcl::VarArrayHighBound(scheme, 1);
    const Variant v = sh - sl >= 1 ? vcl::VarArrayItem(scheme, 1) : Variant();
    if (vcl::VarArrayHasItems(v)) {
      loaded = SchemeCommand ? CheckHostScheme(v) : ApplyHostValues(v);
      AutoRun = loaded && mode != 0;
    }
  }
  // The form is converted here once if it was not yet. Under system code page 950 the caption is
  // rebuilt from the name and company alone, without the edition text that FormCaption adds.
  if (!Converted) {
    ConvertForm();
    if (GetSystemCodePage() == "950") {
      if (KvConverter->Translator) ProgramName = KvConverter->GBToBig5(ProgramName);
      SetCaption(ProgramName + "[" + CompanyName + "]");
    }
  }
  if (mode > 2 && loaded)
    RunHostMode(mode);
  else if (AutoRun)
    btnOk->Click();
}

// ---------------------------------------------------------------------------------------
// Base behaviour of the virtual operations

bool TfrmBaseGene::RunLocally(const TLocalJob& job) {
  // Pending messages are processed before and after, since the module runs on this thread for the
  // duration.
  vcl::Application()->ProcessMessages();
  vcl::TStringList folders;
  TStewardIniS().GetWorkDLLPaths(folders);
  // A module file is used when it is the one the application server publishes (brought up
  // to date first when it is not).
  const AnsiString path = LocateServerModule(job.ProgramID, folders, [this](const AnsiString& p) {
    AnsiString description, error;
    try {
      description = THostObject(HostObject).GetFileList(vcl::ExtractFileName(p));
    } catch (const vcl::Exception&) {
      description.clear();
    }
    return UpdateModuleFile(description, p, error, true);
  });
  if (path.empty()) return false;
  // A module that cannot be found or loaded makes the run fail quietly, with no message.
  vcl::HMODULE module = vcl::LoadLibrary(path);
  if (!module) return false;
  bool result = false;
  if (auto get = reinterpret_cast<TGetSvrController>(
          vcl::GetProcAddress(module, kGetSvrControllerExport))) {
    std::unique_ptr<TSvrController> controller;
    try {
      controller.reset(get());
      if (controller) {
        // The job's arguments are built with the product id, the direct-run flag and the UI code
        // page.
        controller->Run(ServerModuleArguments(job, ProductID, DirectRunFlag, GetUICodePage()));
        result = true;
      }
    } catch (const vcl::Exception& e) {
      ShowError(e.Message());
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
    if (controller) {
      vcl::WideString error;
      try {
        controller->GetErrorText(error);
      } catch (const std::exception&) {
        error.clear();
      }
      // An empty text clears the messages recorded so far: the run went well. After an
      // exception it would also wipe the exception's text, the only reason there is.
      if (result || !error.empty()) ShowError(vcl::WideToAnsi(error));
      controller.reset();
    }
  }
  // One system keeps server modules loaded once they were used.
  if (vcl::GetOSVersionText() != "4.90.73010104") vcl::FreeLibrary(module);
  vcl::Application()->ProcessMessages();
  return result;
}

void TfrmBaseGene::ReservedHook1() {}

// The base form loads no host values, so a values command never sets AutoRun unless a descendant
// overrides this.
bool TfrmBaseGene::ApplyHostValues(const Variant&) {
  return false;
}

void TfrmBaseGene::ReservedHook2() {}

// Called at the end of ApplyRights, once every rights field has been set.
void TfrmBaseGene::AfterRightsLoaded() {}

// Called after the client settings are applied and before the server is contacted, so a descendant
// can adjust the connection.
void TfrmBaseGene::ConfigureConnection(vcl::TSocketConnection*) {}

bool TfrmBaseGene::RunHostMode(std::int32_t) {
  // The base accepts every mode without doing anything.
  return true;
}

void TfrmBaseGene::ValidateControl(TControl*) {}

}  // namespace kv
