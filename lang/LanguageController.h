// Language switching: a language file (XML, one per form class and language) replaces the
// texts of a form and its components at run time, and holds named message texts that the
// forms look up with a built-in default.
//
// A file's document element stands for the form; any element named after a component stands
// for that component (the first in document order). Each attribute sets one property: the
// attribute name is the property path ("Caption", "Font.Name", "Items_3" for entry 3 of a
// string list, "Columns_2.Caption" for a list view column, "Items_5.Text" for tree node 5),
// the value the text to assign.
//
// Texts. The XML service hands out UTF-8; the readers convert every value (and message text)
// to the bytes of the user-interface code page of the configuration, which is what the forms
// display: "936" gives GB2312 bytes, "950" Big5 bytes, anything else ("437") the machine's
// ANSI code page.
#pragma once

#include <memory>
#include <string_view>

#include "lang/CodeConverter.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TStringList.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Events.h"
#include "platform/xml/XmlDom.h"

namespace kv {

using vcl::AnsiString;
using vcl::Exception;

// Raised by the language controller: no document to read, no file to load, or the
// parser's reason for refusing the file.
VCL_DECLARE_EXCEPTION(LanguageControllerError, Exception)

// Before and after a component's node is read: the component and its XML node.
using TLoadComponentEvent = vcl::TEvent<vcl::TComponent*, vcl::XmlNodePtr>;
// Receives each attribute of a component reader instead of the default application.
using TLangAttributeEvent = vcl::TEvent<vcl::TComponent*, vcl::XmlNodePtr>;

// Padding a string list up to an entry index beyond this is refused: a language file names
// entries of lists that exist, and an absurd index must not allocate without bound.
inline constexpr int kMaxLangListIndex = 9999;

// The language code of a user-interface code page: "936" "CHS", "950" "CHT", "437" "ENG";
// empty for any other text.
AnsiString GetLangCodeName(std::string_view codePage);
// The language folder: the installation path (ClientPath of the client configuration for
// dtClient, ServerPath of the server configuration for dtServer) + "MultiLanguage\" + the
// language code + "\". Empty when the code page has no language code or the folder does not
// exist. Reads a fresh configuration each time (a registry value of the wrong type raises the
// configuration reader's error).
AnsiString GetLanguageDir(TDesignType designType);
// The code page the language texts are converted to for that configuration: 936, 950, or
// the ANSI code page (CP_ACP).
vcl::UINT GetLangCodePage(TDesignType designType);
// The "Msg" attribute of the first element named `messageId` in the file, converted to
// `codePage` (the client configuration's language code page when omitted); the default text
// when the file, the id, the element or the attribute is missing and on any error.
AnsiString ReadLangMessage(std::string_view fileName, std::string_view messageId,
                           const AnsiString& defaultText);
AnsiString ReadLangMessage(std::string_view fileName, std::string_view messageId,
                           const AnsiString& defaultText, vcl::UINT codePage);
// ReadLangMessage on language folder + package name + ".Lng" of that configuration; the
// default text on any error.
AnsiString GetLangMessage(TDesignType designType, std::string_view packageName,
                          std::string_view messageId, const AnsiString& defaultText);

// How a component reader is used.
class ILangRead {
 public:
  virtual ~ILangRead() = default;
  virtual vcl::TComponent* GetComponent() const = 0;
  virtual vcl::XmlNodePtr GetNode() const = 0;
  virtual void SetComponent(vcl::TComponent* component) = 0;
  virtual void SetNode(vcl::XmlNodePtr node) = 0;
  // An integer key (byte, 16- or 32-bit) selects the node's attribute by position, a text key
  // by name; a missing attribute (or a key of another type) is ignored.
  virtual void ReadAttribute(const vcl::Variant& key) = 0;
  // Every attribute of the node, in order.
  virtual void ReadAll() = 0;
};
using LangReadPtr = std::shared_ptr<ILangRead>;

// Applies the attributes of one XML node to one component.
class TComponentRead : public vcl::TObject, public ILangRead {
  VCL_DECLARE_CLASS(TComponentRead)

 public:
  // Attribute texts are converted to `codePage` (CP_ACP: the machine's ANSI code page).
  TComponentRead(vcl::TComponent* component, vcl::XmlNodePtr node,
                 vcl::UINT codePage = vcl::CP_ACP);

  // Sets the property the attribute names to the attribute's text. Whatever the component
  // does not have, or does not accept, is ignored.
  virtual void ApplyAttribute(const vcl::XmlNodePtr& attribute);

  vcl::TComponent* GetComponent() const override { return component_; }
  vcl::XmlNodePtr GetNode() const override { return node_; }
  void SetComponent(vcl::TComponent* component) override { component_ = component; }
  void SetNode(vcl::XmlNodePtr node) override { node_ = std::move(node); }
  void ReadAttribute(const vcl::Variant& key) override;
  void ReadAll() override;

  vcl::UINT CodePage() const { return codePage_; }
  // When set, receives each attribute instead of ApplyAttribute.
  TLangAttributeEvent OnAttribute;

 private:
  vcl::TComponent* component_;
  vcl::XmlNodePtr node_;
  vcl::UINT codePage_;
};

// Combo boxes keep their selected entry while their items are replaced.
class TCustomComboBoxRead : public TComponentRead {
  VCL_DECLARE_CLASS(TCustomComboBoxRead)

 public:
  using TComponentRead::TComponentRead;
  void ReadAll() override;
};

// The same for the data-aware combo box of the data-aware pack.
class TwwDBCustomComboBoxRead : public TComponentRead {
  VCL_DECLARE_CLASS(TwwDBCustomComboBoxRead)

 public:
  using TComponentRead::TComponentRead;
  void ReadAll() override;
};

class TReaderFactory {
 public:
  // A TwwDBCustomComboBoxRead for a class derived from TwwDBCustomComboBox, a
  // TCustomComboBoxRead for any other combo box, a TComponentRead for everything else.
  static LangReadPtr CreateReader(vcl::TComponent* component, vcl::XmlNodePtr node,
                                  vcl::UINT codePage = vcl::CP_ACP);
};

// Walks a component tree and applies the document's nodes to the components.
class TLangReader : public vcl::TObject, public std::enable_shared_from_this<TLangReader> {
  VCL_DECLARE_CLASS(TLangReader)

 public:
  explicit TLangReader(vcl::XmlDocumentPtr document);
  ~TLangReader() override;

  // A form (or data module) first takes the document element; then any component whose
  // name is not excluded takes the first element named after it; then the components it
  // owns, in order, the same way. A reader held by a shared pointer (as the controller's
  // is) stays alive until the walk ends, even when a handler or a property set from the
  // file deactivates the controller meanwhile.
  virtual void ReadComponent(vcl::TComponent* component);

  vcl::XmlDocumentPtr Document;
  // Component names to skip (compared trimmed and ignoring case); their owned components are
  // still read.
  std::unique_ptr<vcl::TStringList> ExcludeControls;
  TLoadComponentEvent BeforeLoadComponent;
  TLoadComponentEvent AfterLoadComponent;
  // The code page attribute texts are converted to.
  vcl::UINT CodePage = vcl::CP_ACP;

 protected:
  virtual void DoAfterLoadComponent(vcl::TComponent* component, const vcl::XmlNodePtr& node);
  virtual void DoBeforeLoadComponent(vcl::TComponent* component, const vcl::XmlNodePtr& node);
  bool IsExcluded(std::string_view name) const;

 private:
  void ReadNode(vcl::TComponent* component, const vcl::XmlNodePtr& node);
};

// Loads a language file (or XML held in memory) and hands it to a reader.
class TLanguageController : public vcl::TComponent {
  VCL_DECLARE_COMPONENT(TLanguageController)

 public:
  explicit TLanguageController(vcl::TComponent* owner);
  ~TLanguageController() override;

  // True while a document with a document element is loaded. Setting it true loads XMLText
  // (when not empty) or FileName and creates a new reader; raises LanguageControllerError
  // "Cannot Find File %s!" without either, or with the parser's reason. While the component
  // is being loaded from a form file the value is only recorded, and applied in Loaded.
  bool Active() const;
  void SetActive(bool value);

  const AnsiString& FileName() const { return fileName_; }
  // A different name clears XMLText and deactivates.
  void SetFileName(const AnsiString& fileName);
  // XML held in memory, loaded instead of FileName when not empty. Changing it deactivates;
  // a non-empty text clears FileName (except while loading from a form file).
  vcl::TStrings* XMLText() const { return xmlText_.get(); }
  void SetXMLText(vcl::TStrings* text);  // copies; null clears
  // Names of components the reader skips. Copied into the controller's own list (null
  // clears it); a reader that exists follows every change at once.
  vcl::TStrings* ExcludeControls() const { return excludeControls_.get(); }
  void SetExcludeControls(vcl::TStrings* names);

  // The loaded document; null when inactive.
  vcl::XmlDocumentPtr Document() const { return document_; }
  // The current reader; raises LanguageControllerError "No active LanguageController!" when
  // no document element is loaded.
  TLangReader* GetReader() const;

  vcl::TNotifyEvent BeforeOpen;
  vcl::TNotifyEvent AfterOpen;
  vcl::TNotifyEvent BeforeClose;
  vcl::TNotifyEvent AfterClose;
  TLoadComponentEvent BeforeLoadComponent;
  TLoadComponentEvent AfterLoadComponent;

 protected:
  void Loaded() override;
  // The code page the reader converts attribute texts to.
  virtual vcl::UINT DisplayCodePage() const;

 private:
  void Open();
  void Close();
  void XMLTextChanged();
  void ExcludeControlsChanged();

  AnsiString fileName_;
  vcl::XmlDocumentPtr document_;
  std::unique_ptr<vcl::TStringList> excludeControls_;
  std::shared_ptr<TLangReader> reader_;
  std::unique_ptr<vcl::TStringList> xmlText_;
  bool streamedActive_ = false;
};

// The controller every base form carries: the language folder follows the client or server
// configuration (DesignType), and LangPackageName names the file in it.
class TKvLangController : public TLanguageController {
  VCL_DECLARE_COMPONENT(TKvLangController)

 public:
  explicit TKvLangController(vcl::TComponent* owner);

  TDesignType DesignType() const { return designType_; }
  void SetDesignType(TDesignType value) { designType_ = value; }
  const AnsiString& LangPackageName() const { return langPackageName_; }
  // A different name sets FileName to the language folder + name + ".Lng".
  void SetLangPackageName(const AnsiString& name);

 protected:
  vcl::UINT DisplayCodePage() const override;

 private:
  TDesignType designType_ = dtClient;
  AnsiString langPackageName_;
};

}  // namespace kv
