// The generic condition form: receives the host's parameters, identifies the program,
// connects to the host's services and the application server, drives keyboard navigation
// between controls and pages, reacts to the host's commands, reports messages through the
// host's catalogue, and defines the virtual operations through which derived forms describe
// their own conditions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/SelectPnl.h"
#include "framework/KvForm.h"
#include "platform/db/DBClient.h"
#include "platform/db/SConnect.h"
#include "platform/rtl/TStringList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

using vcl::Variant;

// Help-code and language-text section of the generic condition form.
inline constexpr const char* kBaseGeneSection = "TfrmBaseGene";

// A job run in this process by the program's server module.
struct TLocalJob {
  vcl::AnsiString JobNumber, ProgramID, ExtensionName, CompanyID, UserID, ServerClassName, JobKind,
      DbName;
  Variant ConditionValues;
  std::int32_t RunCount = 1;
  // The first 8 characters of the job number followed by "0001".
  vcl::AnsiString ReportFileId;
};

class TfrmBaseGene : public TKvForm {
  VCL_DECLARE_COMPONENT(TfrmBaseGene)
 public:
  explicit TfrmBaseGene(vcl::TComponent* owner);
  ~TfrmBaseGene() override;

  // ---- design-time components ----
  vcl::TPanel* pnlCondition;
  vcl::TLabel* lblCondition;
  vcl::TToolBar* ToolBar1;
  vcl::TToolButton* btnInsert;
  vcl::TToolButton* btnOpen;
  vcl::TToolButton* btnDelete;
  vcl::TToolButton* ToolButton1;
  vcl::TListView* lstCondition;
  vcl::TPopupMenu* mnList;
  vcl::TMenuItem* mnLargeIcon;
  vcl::TMenuItem* mnSmallIcon;
  vcl::TMenuItem* mnListStyle;
  vcl::TMenuItem* mnDetails;
  vcl::TPopupMenu* muOperation;
  vcl::TMenuItem* muOpen;
  vcl::TMenuItem* muDelete;
  vcl::TSplitter* Splitter1;
  TExtPageControl* pgOption;
  vcl::TTabSheet* tsOption1;
  vcl::TTabSheet* tsOption2;
  TDBLabel* lblToday;
  vcl::TMaskEdit* edPrintDate;
  TF2Button* btnPrintDate;
  vcl::TPanel* Panel1;
  vcl::TBitBtn* btnOk;
  vcl::TBitBtn* btnCancel;
  vcl::TSocketConnection* MainMidas;
  vcl::TSimpleObjectBroker* ObjBroker;
  vcl::TwwClientDataSet* ClientDataSet1;
  vcl::TImageList* ImageList1;
  vcl::TImageList* ImageList2;

  // ---- fields shared with the controller and the derived forms ----
  Variant HostObject;
  vcl::AnsiString ModuleFileName;
  vcl::AnsiString UserID, CompanyID, DbName;
  std::int32_t HostWindow = 0;
  Variant ReservedParam;
  vcl::AnsiString Version;
  vcl::AnsiString ProgramID;
  vcl::AnsiString ProgramName, ProgramTitle;
  vcl::AnsiString CompanyName;
  vcl::AnsiString ServerClassName;
  vcl::AnsiString JobKind;
  std::int32_t EnvCount = 0;
  std::int32_t OptionCount = 0, OwnOptionCount = 0;
  std::int32_t VersionType = 0, ProductID = 3;
  Variant CounterService, ValidatorService, LookupService;
  Variant ServerObject;
  bool LocalServer = false;
  std::unique_ptr<vcl::TStringList> SysInfo;
  std::vector<vcl::TControl*> PageEndControls;
  vcl::AnsiString MessageIds, MessageTexts;
  bool ShowInfo = true;
  Variant LastHostCommand;
  bool SchemeCommand = true, AutoRun = false;
  Variant Request;
  std::int32_t JobResultCode = 0;
  Variant JobResultText;
  bool ValidationFailed = false;
  vcl::TControl* LastFocused = nullptr;
  bool InPageChange = false;
  bool SystemPagePrepared = false;
  // Bit value 4: the form uses the host's lookup service.
  std::uint8_t ServiceFlags = 0;
  // The user's data limitation, passed to the validator and the lookup service.
  vcl::WideString BaseLimited;
  // The user's rights record (ApplyRights): fields 1 to 6 of its element [1], its elements
  // [2] and [3], and the two lookup flags from characters 7 and 8 of field 4.
  vcl::AnsiString RightsText1, RightsText4, RightsText5, RightsText6;
  bool RightsFlag2 = false, RightsFlag3 = false;
  vcl::AnsiString RightsElement2, RightsElement3;
  bool LookupFlagA = true, LookupFlagB = true;
  // 1 each time the base condition texts are built; passed to the local server module.
  std::uint8_t DirectRunFlag = 0;
  // Comma-separated component names of the date and the required controls.
  vcl::AnsiString DateControls, RequiredControls;
  // The relative-date entries (lib/DynamicDates) the save dialog left for the next save.
  std::unique_ptr<vcl::TStringList> SchemeDateEntries;

  // The program asks for job logging (program register column 4 = "Y").
  bool WantLog() const { return wantLog_; }
  void SetWantLog(bool value) { wantLog_ = value; }

  // ---- operations of the controller ----
  void SetModuleFileName(const vcl::AnsiString& path) { ModuleFileName = path; }
  // The host's command [mode, [scheme flag, values]].
  void HandleHostCommand(const Variant& command);

  // Checks a scheme sent by the host: true when the control named by the last item exists and
  // holds a value; "W;000014" is reported otherwise.
  bool CheckHostScheme(const Variant& values);

  // ---- condition schemes ----
  // The control properties a scheme holds: items "component.property;" (the derived form
  // that knows its controls tells the list; a blank list hides the scheme panel).
  vcl::AnsiString ControlStateSpec;
  void SetControlStateSpec(const vcl::AnsiString& list);
  // Why the last SaveScheme failed: the server's refusal or the error ("" after a success).
  vcl::AnsiString SchemeSaveError;
  // The list text of a panel: each row's caption and its sub-items (each after character 1),
  // character 4 after every row.
  static vcl::AnsiString ListText(TSelectPanel* panel);
  // Rebuilds the panel's list from part `part` (from 1; parts separated by character 3) of
  // `line`; an empty part leaves the list empty. False when a row cannot be added.
  bool FillList(const vcl::AnsiString& line, TSelectPanel* panel, int part);
  // The value line of one property list item ("component.property").
  vcl::AnsiString SchemeValue(const vcl::AnsiString& item);
  // The date a scheme keeps for a date field: YYYYMMDD ("" when empty; the text as it is
  // when it is no date), moved by the offsets of the field's entry in SchemeDateEntries when
  // its row is checked; for a selection panel the begin date, character 3, the final date.
  virtual vcl::AnsiString ApplySchemeDateOffsets(vcl::TControl* control);
  // The save dialog: asks for the scheme's name and fills SchemeDateEntries; `replace` when
  // the user agreed to replace the scheme of that name. False when cancelled. The generic
  // form has none (false); the option form shows it.
  virtual bool RunSaveSchemeDialog(vcl::AnsiString& name, bool& replace);
  // The panel's actions: save the conditions under a name the user gives, open and delete
  // (after confirmation) the selected scheme. Delete raises the server's refusal.
  void SaveConditions();
  void OpenSelectedScheme();
  void DeleteSelectedScheme();
  // Renames the scheme of `item`: refused (false, the error shown) for a blank name, one of
  // more than 20 bytes or the name of another scheme; the same name changes nothing. Raises
  // the server's refusal (after the rename-failed message).
  bool RenameScheme(vcl::TListItem* item, const vcl::AnsiString& newName);
  // The list item whose caption is exactly `name`, or nullptr.
  vcl::TListItem* SchemeItem(const vcl::AnsiString& name) const;
  // The view styles of the list, each marking its menu item.
  void ViewIconExecute(vcl::TObject* sender);
  void ViewSmallIconExecute(vcl::TObject* sender);
  void ViewListExecute(vcl::TObject* sender);
  void ViewReportExecute(vcl::TObject* sender);
  // Handlers of the panel's buttons, menu items and list; errors are shown to the user.
  void btnInsertClick(vcl::TObject* sender);
  void btnOpenClick(vcl::TObject* sender);
  void btnDeleteClick(vcl::TObject* sender);
  void ToolButton1Click(vcl::TObject* sender);
  void lstConditionEdited(vcl::TObject* sender, vcl::TListItem* item, vcl::AnsiString& text);

 protected:
  // Connects the panel's handlers (creation) and gives the list its columns (first show).
  void WireSchemeList();
  void PrepareSchemeColumns();

 public:
  // ---- virtual operations, in slot order ----
  virtual void PrepareSystemPage();                                // 1
  virtual bool BuildRequest();                                     // 2
  virtual void SetupProgram();                                     // 3
  virtual void ShowPhrase(vcl::TControl* control);                 // 4
  virtual void SetRequiredControls(const vcl::AnsiString& list);   // 5
  virtual bool RunLocally(const TLocalJob& job);                   // 6
  virtual void PrepareDataSets();                                  // 7
  virtual void LoadProgramIdentity();                              // 8
  virtual bool InitWithParams(const Variant& params);              // 9
  virtual void ReservedHook1();                                    // 10
  virtual bool BuildConditionValues(Variant& values, int count);   // 11
  virtual bool ApplyHostValues(const Variant& values);             // 12
  virtual void ReservedHook2();                                    // 13
  virtual bool BuildEnvironment(Variant& environment, int count);  // 14
  virtual bool BuildConditionTexts(Variant& texts, int count);     // 15
  virtual void AfterRightsLoaded();                                // 16
  virtual void OpenLookup(const vcl::AnsiString& table, const vcl::AnsiString& key, Variant& result,
                          bool multiSelect, const vcl::AnsiString& text,
                          const Variant& extra);                         // 17
  virtual void ConfigureConnection(vcl::TSocketConnection* connection);  // 18
  virtual bool SaveScheme(const vcl::AnsiString& properties, const vcl::AnsiString& name,
                          bool replace);  // 19
  virtual bool LoadScheme(const vcl::AnsiString& properties,
                          const vcl::AnsiString& values);  // 20
  virtual bool LoadSchemeList();                           // 21
  virtual bool AfterLoadScheme();                          // 22
  virtual bool RunHostMode(std::int32_t mode);             // 23
  virtual void BeforeSchemeValue(vcl::TComponent* component,
                                 vcl::AnsiString& line);  // 24
  virtual void ValidateControl(vcl::TControl* control);   // 25

  // The F2 handler: derived forms handle their own controls and call this for the rest.
  virtual void LookupKey(std::uint16_t key, vcl::TControl* control);

  // ---- the job request ----
  // The one-character marks of a range item and a list item.
  static Variant RangeMark();
  static Variant ListMark();
  // Puts the panel's value at array[index]: [range mark, begin text, final text] in range
  // input, else its list item.
  void PackPanel(TSelectPanel* panel, Variant& array, int index);
  // Puts the list item [mark, row 1, ..., row R] (each row [caption, sub-items ...]) at
  // array[index]; an index below 0 makes the list item the whole array.
  void PackPanelList(TSelectPanel* panel, Variant& array, int index, const Variant& mark);
  // Puts [range mark, begin, final] at array[index], both dates normalised to "YYYYMMDD" and
  // in ascending order (when both are given).
  void PackDateRange(const vcl::AnsiString& begin, const vcl::AnsiString& final, int index,
                     Variant& array);

  // ---- host services and the application server ----
  void ConnectHostServices();
  void ConnectLookupService();
  // A system item of the company; an empty name loads all items and gives "".
  vcl::AnsiString GetSysItem(const vcl::AnsiString& name);
  Variant CallService(const vcl::AnsiString& name, const Variant& arguments);
  bool CheckCodeCall(const vcl::AnsiString& table, const vcl::AnsiString& key, bool query,
                     Variant& row, const Variant& values);
  bool ConfigureFromClient(vcl::TSocketConnection* connection);
  bool ConnectServer();
  // The date quick-pick: the lookup service's date for `text`, formatted with the company's
  // date type and separator (a full date or a year and month).
  vcl::AnsiString PickDate(const vcl::AnsiString& text, bool fullDate);
  // A lookup window that fills a selection panel: its list (several rows) or one of its
  // range edits (one row) from `control`, a sub-control of the panel.
  void LookupForPanel(vcl::TControl* control, const vcl::AnsiString& table, bool allColumns,
                      const vcl::AnsiString& text, const Variant& extra,
                      const vcl::AnsiString& key);
  // Reads the user's rights record (the application server's "GetPower" answer).
  void ApplyRights(const Variant& record);

  // ---- messages ----
  vcl::AnsiString GetMessageText(const vcl::AnsiString& kind, const vcl::AnsiString& number);
  void ShowMessageId(const vcl::AnsiString& id);
  void RecordError(const vcl::AnsiString& text);
  void ShowError(const vcl::AnsiString& text) { RecordError(text); }
  int ShowMessageKind(const vcl::AnsiString& kind, const vcl::AnsiString& number,
                      vcl::TMsgDlgButtons buttons, const std::vector<vcl::AnsiString>& arguments);
  int MessageDialog(const vcl::AnsiString& text, vcl::TMsgDlgType type,
                    vcl::TMsgDlgButtons buttons);

  // ---- date fields, required fields and code checks ----
  // Colour of the required fields: light yellow.
  static constexpr vcl::TColor kRequiredColor = 11534335;
  // The colours of the form's controls as SaveColors found them ("name=colour", a selection
  // panel as "name.edBegin=", "name.edFinal=" and "name.ListBox=").
  vcl::TStringList SavedColors;
  // The handlers that hooked controls had before the form's own, keyed by control name, "."
  // and event name ("ed01.OnEnter", "btnOk.OnClick"). The first handler remembered under a key
  // stays until the hook is undone.
  std::map<vcl::AnsiString, vcl::TMethod> DateFieldHandlers, ButtonHandlers;
  // The message the last field validation left for its caller to report ("" after success).
  vcl::AnsiString FieldMessage;

  // The company's date type ("Sys001", 1 when missing) and separator ("Sys002", "/").
  int GetDateType();
  vcl::AnsiString GetDateSeparator();
  // The input mask of a full date and what an empty date edit shows, in the company's layout.
  vcl::AnsiString DateMask();
  vcl::AnsiString EmptyDateText();
  // A date as shown in the company's layout to "YYYYMMDD" (see NormaliseDateText).
  vcl::AnsiString NormaliseDate(const vcl::AnsiString& text);
  // Entering: gives the field the date mask (a plain edit that is empty, the empty date
  // text). Leaving: checks the field (a panel's begin, then final edit): a date that is no
  // real "YYYYMMDD" date from 1753 to 9999 records "E;000005" for the caller to report and
  // focuses the field. False for a control that cannot be a date field, after a message box.
  bool ValidateDateField(vcl::TControl* control, bool entering);
  // Declares the date fields (component names, comma-separated). The list goes in front of
  // the earlier declaration, whose hooks are undone first; each named control is hooked with
  // OnDateFieldEnter/OnDateFieldExit, and a selection panel compares its range as dates.
  void SetDateControls(const vcl::AnsiString& list);
  // True when a tested required field is empty: "E;000037" is reported, its page shown and
  // the field focused.
  bool CheckRequired();
  // True when the component's Text holds nothing but blanks and the literals of its mask.
  // A component without Text is not empty.
  static bool IsTextEmpty(vcl::TComponent* component);
  // Remembers the colours of the controls in `container`, at any depth, into SavedColors,
  // and puts the remembered ones back.
  void SaveColors(vcl::TWinControl* container);
  void RestoreColors(vcl::TWinControl* container);
  // Checks that `values` is a code of `table` through the host's validator (column -2: as a
  // query). A missing code reports "E;000001" (kind "E") or "W;000004" (kind "W") with the
  // text of information "000008" and gives false; other kinds report nothing. On success
  // `value` is the row's element `column` (the whole row when the row has no such element,
  // empty when there is no row). Empty values and a move towards btnCancel pass unchecked.
  bool CheckCode(const vcl::AnsiString& table, const vcl::AnsiString& key, const Variant& values,
                 const vcl::AnsiString& kind, int column, Variant& value);
  // F2 on a date field: the host's date quick-pick for `text`, as a full date.
  vcl::AnsiString DatePick(const vcl::AnsiString& text);
  // The handlers the form installs on date fields and command buttons.
  vcl::TNotifyEvent OnDateFieldEnter() const;
  vcl::TNotifyEvent OnDateFieldExit() const;
  vcl::TNotifyEvent OnRequiredExit() const;
  void DateFieldEnter(vcl::TObject* sender);
  void DateFieldExit(vcl::TObject* sender);
  void CheckDateField(vcl::TObject* sender, bool entering);
  void RequiredExit(vcl::TObject* sender);
  // Publishes the three handlers as read-only events.
  static void PublishFieldEvents(vcl::TPublisher& p);

  // ---- navigation ----
  // The caption: program name, the edition text for ProductID 5, and "[company]".
  vcl::AnsiString FormCaption() const;
  // The help code of the program id ("ZKPR42" -> "12420000"), "" when it has none.
  static vcl::AnsiString HelpCode(const vcl::AnsiString& programId);
  // Asks the host for the program's help.
  void ContextHelp();
  // A control on which Enter moves to the next page.
  bool IsPageEndControl(const vcl::TControl* control) const;
  // The page Enter on a page-end control moves to, null when it stays.
  vcl::TTabSheet* NextEnterPage() const;
  // Focuses the first usable control of the active page.
  void FocusFirstOfPage();

  bool DialogKey(std::uint16_t key, vcl::TShiftState shift) override;
  void KeyDown(std::uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  void WndProc(vcl::TMessage& message) override;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  // Creation steps once every control exists: TKvForm's, then the data sets, input methods
  // and flat lookup buttons.
  void FormCreate() override;
  // The form's show work, before the show is reported: caption, first page, conversion,
  // scheme list.
  void FormShow() override;
  // The form's destroy work, run as its OnDestroy handler (so before the destroy is
  // reported): lists, services and the connection are released.
  virtual void FormDestroy();
  // Posts the form a close request (after the current initialisation when one is running).
  void PostClose();
  // The body of InitWithParams after the second-initialisation check.
  bool InitializeFromParams(const Variant& params);
  bool initialising_ = false;
  bool closePending_ = false;
  // The message texts shown during the current initialisation: each is shown once.
  std::vector<vcl::AnsiString> shownAtStart_;
  // The form's own keys; true when used.
  bool FormKey(std::uint16_t key, vcl::TShiftState shift);
  void AddOptions(int count);
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  // A component of the form's layout: owned by the form, named `name` (when given) and, for
  // a control, placed on `parent` (when given).
  template <typename T>
  T* Make(vcl::TWinControl* parent, const char* name) {
    auto* c = new T(this);
    if (name) c->SetName(name);
    if constexpr (std::is_base_of_v<vcl::TControl, T>) {
      if (parent) c->SetParent(parent);
    }
    return c;
  }

 private:
  void BuildLayout();
  void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
  void pgOptionChanging(vcl::TObject* sender, bool& allowChange);
  void pgOptionChange(vcl::TObject* sender);
  void tsOption2Show(vcl::TObject* sender);
  void lstConditionDblClick(vcl::TObject* sender);
  void mnListClick(vcl::TObject* sender);
  void RepaintHost();
  void FormDestroyEvent(vcl::TObject* sender) { FormDestroy(); }
  // Records the control that received the focus.
  void RememberFocus(vcl::TControl* control);
  // The selection panel that holds `control` (at any depth), or nullptr.
  static TSelectPanel* EnclosingSelectPanel(const vcl::TControl* control);
  bool destroyed_ = false;
  // One validator call; raises what the call raises.
  bool ValidatorCheck(const vcl::AnsiString& table, const vcl::AnsiString& key, bool query,
                      Variant& row, const Variant& values);
  bool wantLog_ = false;
};

}  // namespace kv
