/*
 * Applies texts from XML language files to the properties of components, and reads single messages
 * from such files. The free functions read the client or server configuration to find the language
 * directory and to map the interface code page to a Windows code page. TLanguageController loads
 * one document, from XMLText or from FileName, when it is opened, and hands it to a TLangReader.
 * The reader walks a component tree, finds the element named after each component, and lets a
 * reader from TReaderFactory apply that element's attributes as dotted property paths. Text is
 * converted between UTF-8 and the display code page whenever it crosses the XML service.
 */
#include "lang/LanguageController.h"

#include <utility>

#include "lib/LibStrs.h"
#include "lib/StewardINI.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace kv {

using vcl::TComponent;
using vcl::TObject;
using vcl::UINT;
using vcl::XmlNodePtr;

namespace {

// UTF-8 from the XML service to the bytes of `codePage`.
AnsiString FromXml(std::string_view utf8, UINT codePage) {
  // Goes through UTF-16: the UTF-8 is decoded to wide characters, then encoded in `codePage`.
  return vcl::WideToCodePage(vcl::Utf8ToWide(utf8), codePage);
}

// Bytes of `codePage` to UTF-8 for the XML service.
std::string ToXml(std::string_view text, UINT codePage) {
  // The reverse path: `codePage` bytes are decoded to wide characters, then encoded as UTF-8.
  return vcl::WideToUtf8(vcl::CodePageToWide(text, codePage));
}

// Any other value, including "437" and "", gives the system ANSI code page.
UINT CodePageOf(std::string_view uiCodePage) {
  if (uiCodePage == "936") return vcl::CP_GB2312;
  if (uiCodePage == "950") return vcl::CP_BIG5;
  return vcl::CP_ACP;
}

struct LangSettings {
  AnsiString installPath;
  AnsiString uiCodePage;
};

// One fresh configuration reader for the installation path and the interface code page.
LangSettings ReadSettings(TDesignType designType) {
  // Any design type other than dtServer reads the client configuration.
  if (designType == dtServer) {
    TStewardIniS ini;
    return {ini.ServerPath, ini.UICodePage};
  }
  TStewardIniC ini;
  return {ini.ClientPath, ini.UICodePage};
}

// Example: installPath "D:\Prog\" and code page "950" give "D:\Prog\MultiLanguage\CHT\". No
// separator is added after installPath. An unknown code page or a missing directory gives "".
AnsiString LanguageDirOf(const LangSettings& settings) {
  AnsiString code = GetLangCodeName(settings.uiCodePage);
  if (code.empty()) return AnsiString();
  AnsiString dir = settings.installPath + "MultiLanguage" + "\\" + code + "\\";
  return vcl::DirectoryExists(dir) ? dir : AnsiString();
}

// "Items_3" -> base "Items", index 3; the index is -1 without "_" or when what follows the
// first "_" is not a number.
void SplitIndexed(std::string_view segment, AnsiString& base, int& index) {
  // Only the first "_" splits the segment: "Items_3_x" gives base "Items" and index -1, because
  // "3_x" is not a number. "Items_" also gives -1.
  std::size_t underscore = segment.find('_');
  if (underscore == std::string_view::npos) {
    base = AnsiString(segment);
    index = -1;
    return;
  }
  base = AnsiString(segment.substr(0, underscore));
  index = vcl::StrToIntDef(segment.substr(underscore + 1), -1);
}

// Case-insensitive. These are the only segment bases that StepInto may index.
bool IsListBase(std::string_view base) {
  return vcl::SameText(base, "Items") || vcl::SameText(base, "Columns");
}

// Entry `index` of a string list, padding it with empty entries up to the index.
void SetStringAt(vcl::TStrings* list, int index, const AnsiString& value) {
  // A negative index, as from an unindexed leaf, sets nothing.
  if (index < 0) return;
  // Existing entries can always be replaced. Entries beyond Count are created only up to
  // kMaxLangListIndex, which bounds the padding. Example: with Count 2 and index 5, four empty
  // entries are added (indices 2 to 5), then entry 5 is replaced.
  if (index >= list->Count() && index > kMaxLangListIndex) return;
  list->BeginUpdate();
  try {
    while (list->Count() <= index) list->Add(AnsiString());
    list->Put(index, value);
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

// One step of an attribute path below `target`: the item of a list or collection, or the
// object held in a property. Null when the step cannot be followed.
TObject* StepInto(TObject* target, const AnsiString& base, int index) {
  // Only the upper bound is checked here; callers pass an index of 0 or more. For a collection the
  // base name is not looked at.
  if (auto* collection = dynamic_cast<vcl::TCollection*>(target))
    return index < collection->Count() ? collection->Items(index) : nullptr;
  // "Columns" selects a column; any other base selects a list item.
  if (auto* listView = dynamic_cast<vcl::TListView*>(target)) {
    if (vcl::SameText(base, "Columns"))
      return index < listView->Columns()->Count() ? listView->Columns()->Items(index) : nullptr;
    return index < listView->Items()->Count() ? listView->Items()->Item(index) : nullptr;
  }
  // A TListItems target is returned itself, so the index is ignored.
  if (dynamic_cast<vcl::TListItems*>(target)) return target;
  // A tree view follows only "Items"; "Columns" ends the walk.
  if (auto* treeView = dynamic_cast<vcl::TTreeView*>(target)) {
    if (!vcl::SameText(base, "Items")) return nullptr;
    return index < treeView->Items()->Count() ? treeView->Items()->Item(index) : nullptr;
  }
  // For any other object, the property named by base is followed, and the index is ignored.
  return GetClassProp(target, base);
}

// The published ItemIndex of a combo box, kept across a read.
void ReadKeepingItemIndex(TComponentRead& reader) {
  // ItemIndex is saved before the attributes are applied and written back afterwards, so replacing
  // Items entries leaves the same position selected.
  TComponent* combo = reader.GetComponent();
  const bool hasIndex = combo && HasProperty(combo, "ItemIndex");
  std::int64_t index = hasIndex ? GetOrdPropByName(combo, "ItemIndex") : -1;
  // The base class is named explicitly to skip the virtual override, which would call this
  // function again.
  reader.TComponentRead::ReadAll();
  if (hasIndex) SetOrdPropByName(reader.GetComponent(), "ItemIndex", index);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Free functions

AnsiString GetLangCodeName(std::string_view codePage) {
  vcl::TStringList codes;
  codes.SetText("936=CHS\r\n950=CHT\r\n437=ENG");
  // Values gives "" for a code page that has no entry, for example "1252".
  if (codePage.empty()) return AnsiString();
  return codes.Values(codePage);
}

AnsiString GetLanguageDir(TDesignType designType) {
  return LanguageDirOf(ReadSettings(designType));
}

UINT GetLangCodePage(TDesignType designType) {
  return CodePageOf(ReadSettings(designType).uiCodePage);
}

// This overload takes the code page from the client configuration. A configuration that cannot be
// read gives the default text.
AnsiString ReadLangMessage(std::string_view fileName, std::string_view messageId,
                           const AnsiString& defaultText) {
  // No configuration is read for a file that is not there.
  if (fileName.empty() || messageId.empty() || !vcl::FileExists(fileName)) return defaultText;
  UINT codePage = vcl::CP_ACP;
  try {
    codePage = GetLangCodePage(dtClient);
  } catch (const std::exception&) {
    return defaultText;
  }
  return ReadLangMessage(fileName, messageId, defaultText, codePage);
}

AnsiString ReadLangMessage(std::string_view fileName, std::string_view messageId,
                           const AnsiString& defaultText, UINT codePage) {
  // This overload is also the common end of the other overload and of GetLangMessage.
  if (fileName.empty() || messageId.empty() || !vcl::FileExists(fileName)) return defaultText;
  try {
    vcl::XmlDocumentPtr doc = vcl::TXmlDocument::Create();
    if (!doc->Load(fileName)) return defaultText;
    XmlNodePtr root = doc->DocumentElement();
    if (!root) return defaultText;
    // Example: id "Err1" gives "//Err1/@Msg", the Msg attribute of the first element named Err1
    // anywhere in the document. The id is converted to UTF-8 first.
    XmlNodePtr msg = root->SelectSingleNode(
        vcl::Format("//%s/@%s", {ToXml(messageId, codePage), AnsiString("Msg")}));
    // A query that matches an element or text node instead of an attribute gives the default.
    if (!msg || msg->NodeType() != vcl::TXmlNodeType::ntAttribute) return defaultText;
    return FromXml(msg->Text(), codePage);
  } catch (const std::exception&) {
    // An id that makes no XPath, an oversized text, a conversion failure: the default.
    return defaultText;
  }
}

AnsiString GetLangMessage(TDesignType designType, std::string_view packageName,
                          std::string_view messageId, const AnsiString& defaultText) {
  // One configuration read supplies both the directory and the code page.
  LangSettings settings;
  try {
    settings = ReadSettings(designType);
  } catch (const std::exception&) {
    return defaultText;
  }
  AnsiString file = LanguageDirOf(settings) + AnsiString(packageName) + ".Lng";
  return ReadLangMessage(file, messageId, defaultText, CodePageOf(settings.uiCodePage));
}

// ---------------------------------------------------------------------------------------
// Component readers

VCL_IMPLEMENT_CLASS(TComponentRead, vcl::TObject)
VCL_IMPLEMENT_CLASS(TCustomComboBoxRead, TComponentRead)
VCL_IMPLEMENT_CLASS(TwwDBCustomComboBoxRead, TComponentRead)

TComponentRead::TComponentRead(TComponent* component, XmlNodePtr node, UINT codePage)
    : component_(component), node_(std::move(node)), codePage_(codePage) {}

// The attribute's name is a dotted property path relative to the component, and its text,
// converted to codePage_, is the value.
void TComponentRead::ApplyAttribute(const XmlNodePtr& attribute) {
  if (!attribute || !component_) return;
  AnsiString path = attribute->NodeName();
  AnsiString value;
  // A node that is not an attribute is still applied, with an empty value.
  if (attribute->NodeType() == vcl::TXmlNodeType::ntAttribute) {
    try {
      value = FromXml(attribute->Text(), codePage_);
    } catch (const vcl::EXmlError&) {
      return;  // a text beyond the XML service's limits is not applied
    }
  }

  // Walk the dotted path: every segment but the last names an object to step into. A step
  // that cannot be followed (no such object, an index out of range) leaves nothing to set.
  TObject* target = component_;
  AnsiString leaf;
  // Example, on a list view: "Items_2.Caption". The segment "Items_2" steps into item 2, the leaf
  // is "Caption", and the item's caption is set.
  for (;;) {
    std::size_t dot = path.find('.');
    if (dot == AnsiString::npos) {
      leaf = vcl::Trim(path);
      break;
    }
    AnsiString segment = vcl::Trim(std::string_view(path).substr(0, dot));
    path.erase(0, dot + 1);
    // A trailing dot, as in "Font.", makes the segment the leaf and leaves the target unchanged.
    if (vcl::Trim(path).empty()) {
      leaf = segment;
      break;
    }
    // An unindexed segment follows the object property. An indexed segment is followed only for
    // "Items" or "Columns" with a valid number; otherwise the walk stops.
    if (segment.find('_') == AnsiString::npos) {
      target = GetClassProp(target, segment);
    } else {
      AnsiString base;
      int index;
      SplitIndexed(segment, base, index);
      target = (index >= 0 && IsListBase(base)) ? StepInto(target, base, index) : nullptr;
    }
    if (!target) return;
  }

  AnsiString base;
  int index;
  SplitIndexed(leaf, base, index);
  // An indexed leaf on the component itself names a list property. Example: "Lines_4" on a memo
  // replaces entry 4 of its Lines.
  if (target == component_ && index >= 0) {
    target = GetClassProp(target, base);
    if (!target) return;
  }

  // On a string list, a leaf without an index gives index -1, and SetStringAt sets nothing.
  if (auto* strings = dynamic_cast<vcl::TStrings*>(target)) {
    try {
      SetStringAt(strings, index, value);
    } catch (const std::exception&) {
      // A list that refuses the entry (a sorted list) keeps its contents.
    }
  } else if (auto* item = dynamic_cast<vcl::TListItem*>(target);
             item && vcl::SameText(leaf, "Caption")) {
    item->SetCaption(value);
  } else if (auto* node = dynamic_cast<vcl::TTreeNode*>(target);
             node && vcl::SameText(leaf, "Text")) {
    node->SetText(value);
  } else {
    // Every other leaf is set by name through the property system, with the converted text as the
    // value.
    TrySetPropertyByPath(target, leaf, vcl::Variant(value));
  }
}

// The key is either an attribute position or an attribute name. Deref unwraps a by-reference
// variant.
void TComponentRead::ReadAttribute(const vcl::Variant& key) {
  if (!node_) return;
  const vcl::Variant& k = key.Deref();
  XmlNodePtr attribute;
  switch (k.VarType()) {
    case vcl::varByte:
    case vcl::varSmallint:
    case vcl::varInteger:
      attribute = node_->Attribute(k.AsInteger());
      break;
    case vcl::varString:
      // ANSI names are in codePage_ and must become UTF-8 for the lookup. Wide names are encoded
      // directly.
      attribute = node_->Attribute(ToXml(k.AsString(), codePage_));
      break;
    case vcl::varOleStr:
      attribute = node_->Attribute(vcl::WideToUtf8(k.AsWideString()));
      break;
    default:
      return;
  }
  if (!attribute) return;
  // A set OnAttribute handler replaces the default application entirely.
  if (OnAttribute)
    OnAttribute(component_, attribute);
  else
    ApplyAttribute(attribute);
}

void TComponentRead::ReadAll() {
  if (!node_) return;
  // Attributes are applied in document order. The count is read again on each pass.
  for (int i = 0; i < node_->AttributeCount(); ++i) ReadAttribute(vcl::Variant(i));
}

void TCustomComboBoxRead::ReadAll() {
  ReadKeepingItemIndex(*this);
}

void TwwDBCustomComboBoxRead::ReadAll() {
  ReadKeepingItemIndex(*this);
}

LangReadPtr TReaderFactory::CreateReader(TComponent* component, XmlNodePtr node, UINT codePage) {
  // The TwwDBCustomComboBox test comes first. A null component gets the plain reader.
  if (component && component->InheritsFrom("TwwDBCustomComboBox"))
    return std::make_shared<TwwDBCustomComboBoxRead>(component, std::move(node), codePage);
  if (component &&
      (dynamic_cast<vcl::TComboBox*>(component) || component->InheritsFrom("TCustomComboBox")))
    return std::make_shared<TCustomComboBoxRead>(component, std::move(node), codePage);
  return std::make_shared<TComponentRead>(component, std::move(node), codePage);
}

// ---------------------------------------------------------------------------------------
// TLangReader

VCL_IMPLEMENT_CLASS(TLangReader, vcl::TObject)

TLangReader::TLangReader(vcl::XmlDocumentPtr document)
    : Document(std::move(document)), ExcludeControls(std::make_unique<vcl::TStringList>()) {}

TLangReader::~TLangReader() = default;

void TLangReader::ReadComponent(TComponent* component) {
  if (!component) return;
  // When this reader is owned by a shared_ptr, the lock keeps it alive for the whole walk, even if
  // a load event drops the controller's reference.
  const std::shared_ptr<TLangReader> keepAlive = weak_from_this().lock();
  // A form or data module first gets the root element's attributes, then those of the element
  // named after it.
  if (dynamic_cast<vcl::TCustomForm*>(component) || component->InheritsFrom("TDataModule")) {
    if (XmlNodePtr root = Document ? Document->DocumentElement() : nullptr)
      ReadNode(component, root);
  }
  const AnsiString name = component->Name();
  // An excluded name skips only its own element; its owned components are still walked.
  if (!name.empty() && !IsExcluded(name) && Document) {
    XmlNodePtr node;
    try {
      // Finds the first element anywhere in the document whose tag is the component name,
      // converted to UTF-8.
      node = Document->SelectSingleNode("//" + ToXml(name, CodePage));
    } catch (const vcl::EXmlError&) {
      // A name that makes no XPath names no element.
    }
    if (node) ReadNode(component, node);
  }
  // By index: a handler may add or free components while the tree is read.
  for (int i = 0; i < component->ComponentCount(); ++i) ReadComponent(component->Components(i));
}

void TLangReader::ReadNode(TComponent* component, const XmlNodePtr& node) {
  // The before event, the reader, and then the after event run on every matched element, the root
  // included.
  DoBeforeLoadComponent(component, node);
  TReaderFactory::CreateReader(component, node, CodePage)->ReadAll();
  DoAfterLoadComponent(component, node);
}

void TLangReader::DoAfterLoadComponent(TComponent* component, const XmlNodePtr& node) {
  AfterLoadComponent(component, node);
}

void TLangReader::DoBeforeLoadComponent(TComponent* component, const XmlNodePtr& node) {
  BeforeLoadComponent(component, node);
}

bool TLangReader::IsExcluded(std::string_view name) const {
  // Both sides are trimmed and compared case-insensitively, so " Button1 " excludes "button1".
  const AnsiString trimmed = vcl::Trim(name);
  for (int i = 0; i < ExcludeControls->Count(); ++i)
    if (vcl::SameText(vcl::Trim(ExcludeControls->Get(i)), trimmed)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------
// TLanguageController

VCL_IMPLEMENT_COMPONENT(TLanguageController, vcl::TComponent)

void TLanguageController::Publish(vcl::TPublisher&) {}

TLanguageController::TLanguageController(TComponent* owner)
    : TComponent(owner),
      excludeControls_(std::make_unique<vcl::TStringList>()),
      xmlText_(std::make_unique<vcl::TStringList>()) {
  // Edits to the exclusion list reach an open reader, and edits to the XML text close the
  // document.
  excludeControls_->OnChange = [this] { ExcludeControlsChanged(); };
  xmlText_->OnChange = [this] { XMLTextChanged(); };
}

TLanguageController::~TLanguageController() {
  // No notifications from the lists while the controller goes away.
  excludeControls_->OnChange = nullptr;
  xmlText_->OnChange = nullptr;
}

bool TLanguageController::Active() const {
  // Open means a document is held and it has a root element.
  return document_ && document_->DocumentElement();
}

void TLanguageController::SetActive(bool value) {
  // While loading from a form file the value is only stored; Loaded applies it after all
  // properties are read.
  if (ComponentState() & vcl::csLoading) {
    streamedActive_ = value;
    return;
  }
  if (value == Active()) return;
  if (value)
    Open();
  else
    Close();
}

void TLanguageController::Open() {
  BeforeOpen(this);
  // The old reader and document are dropped before loading. If the load throws, the controller is
  // left closed.
  reader_.reset();
  document_.reset();
  vcl::XmlDocumentPtr doc = vcl::TXmlDocument::Create();
  // Non-empty XMLText is used ahead of FileName.
  if (xmlText_->Count() > 0) {
    doc->LoadXML(xmlText_->Text());
  } else if (fileName_.empty()) {
    throw LanguageControllerError(vcl::Format("Cannot Find File %s!", {fileName_}));
  } else {
    doc->Load(fileName_);
  }
  // Load results are not checked here; failures surface through ParseError, and its reason is
  // converted from UTF-8 for the message.
  if (doc->ParseError().ErrorCode != 0)
    throw LanguageControllerError(FromXml(doc->ParseError().Reason, DisplayCodePage()));
  // The reader is built completely before anything is stored, so a throw leaves nothing half set.
  auto reader = std::make_shared<TLangReader>(doc);
  reader->ExcludeControls->Assign(*excludeControls_);
  reader->BeforeLoadComponent = BeforeLoadComponent;
  reader->AfterLoadComponent = AfterLoadComponent;
  // DisplayCodePage is virtual; TKvLangController takes it from its design type.
  reader->CodePage = DisplayCodePage();
  document_ = std::move(doc);
  reader_ = std::move(reader);
  AfterOpen(this);
}

void TLanguageController::Close() {
  BeforeClose(this);
  reader_.reset();
  document_.reset();
  AfterClose(this);
}

void TLanguageController::SetFileName(const AnsiString& fileName) {
  if (fileName == fileName_) return;
  fileName_ = fileName;
  // Clearing XMLText makes the file the source for the next Open.
  xmlText_->Clear();
  if (!(ComponentState() & vcl::csLoading) && Active()) Close();
}

void TLanguageController::SetXMLText(vcl::TStrings* text) {
  if (text)
    xmlText_->Assign(*text);
  else
    xmlText_->Clear();
}

void TLanguageController::XMLTextChanged() {
  if (ComponentState() & vcl::csLoading) return;
  // Non-empty XML text clears the file name, so only one source is set at a time.
  if (xmlText_->Count() > 0) fileName_.clear();
  if (Active()) Close();
}

void TLanguageController::SetExcludeControls(vcl::TStrings* names) {
  if (names)
    excludeControls_->Assign(*names);
  else
    excludeControls_->Clear();
  ExcludeControlsChanged();
}

void TLanguageController::ExcludeControlsChanged() {
  // With no open reader there is nothing to update; Open copies the list itself.
  if (reader_) reader_->ExcludeControls->Assign(*excludeControls_);
}

TLangReader* TLanguageController::GetReader() const {
  // Callers can reach the reader only while the controller is open.
  if (!Active() || !reader_) throw LanguageControllerError("No active LanguageController!");
  return reader_.get();
}

void TLanguageController::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    // The flag is cleared before opening, so an Open that throws leaves no pending activation.
    streamedActive_ = false;
    SetActive(true);
  }
}

UINT TLanguageController::DisplayCodePage() const {
  // The base controller always uses the client configuration.
  return GetLangCodePage(dtClient);
}

// ---------------------------------------------------------------------------------------
// TKvLangController

VCL_IMPLEMENT_COMPONENT(TKvLangController, TLanguageController)

void TKvLangController::Publish(vcl::TPublisher& p) {
  p.Bool("Active", &TKvLangController::Active, &TKvLangController::SetActive);
  p.Event("AfterClose", "TNotifyEvent", &TKvLangController::AfterClose);
  p.Event("AfterOpen", "TNotifyEvent", &TKvLangController::AfterOpen);
  p.Event("BeforeClose", "TNotifyEvent", &TKvLangController::BeforeClose);
  p.Event("BeforeOpen", "TNotifyEvent", &TKvLangController::BeforeOpen);
  p.Event("AfterLoadComponent", "TLoadComponentEvent", &TKvLangController::AfterLoadComponent);
  p.Event("BeforeLoadComponent", "TLoadComponentEvent", &TKvLangController::BeforeLoadComponent);
  p.Object("ExcludeControls", &TKvLangController::ExcludeControls,
           &TKvLangController::SetExcludeControls);
  p.String("LangPackageName", &TKvLangController::LangPackageName,
           &TKvLangController::SetLangPackageName);
  p.Enum("DesignType", TypeDesignType(), &TKvLangController::DesignType,
         &TKvLangController::SetDesignType);
}

TKvLangController::TKvLangController(TComponent* owner) : TLanguageController(owner) {}

void TKvLangController::SetLangPackageName(const AnsiString& name) {
  if (name == langPackageName_) return;
  langPackageName_ = name;
  // Example: language directory "D:\Prog\MultiLanguage\CHS\" and name "Sales" give
  // "D:\Prog\MultiLanguage\CHS\Sales.Lng". Without a language directory the result is "Sales.Lng".
  SetFileName(GetLanguageDir(designType_) + name + ".Lng");
}

UINT TKvLangController::DisplayCodePage() const {
  // With dtServer, the code page comes from the server configuration's interface code page.
  return GetLangCodePage(designType_);
}

}  // namespace kv
