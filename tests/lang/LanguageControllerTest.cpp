/*
 * Tests the language controller, which takes a language XML document from text or from a file in
 * the installation's MultiLanguage/<code> folder, where the code follows the configured interface
 * code page. Once active, it hands out a reader that walks a form and the components it owns,
 * applying each matching element's attributes as property values converted to the interface code
 * page. Installation writes temporary client and server configuration files. LangForm builds a
 * sample form with its own controller. Every read depends on the same order of calls, which Apply
 * performs: set text or a file name, activate, then read through GetReader(). Changing the text,
 * file name or package name deactivates the controller again. The free functions for code pages,
 * language folders and messages, and the factory that picks a reader by class, are tested here as
 * well.
 */
#include "lang/LanguageController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/TStringList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/TestSupport.h"

namespace {

// A data-aware combo box of the kind the factory recognises by class name.
class TwwDBCustomComboBox : public vcl::TComboBox {
  // Registers the class with the component system, so ClassName() gives this exact name to the
  // factory below.
  VCL_DECLARE_COMPONENT(TwwDBCustomComboBox)
 public:
  explicit TwwDBCustomComboBox(vcl::TComponent* owner) : vcl::TComboBox(owner) {}
};
VCL_IMPLEMENT_COMPONENT(TwwDBCustomComboBox, vcl::TComboBox)
void TwwDBCustomComboBox::Publish(vcl::TPublisher&) {}

class TwwDBComboBox : public TwwDBCustomComboBox {
  VCL_DECLARE_COMPONENT(TwwDBComboBox)
 public:
  explicit TwwDBComboBox(vcl::TComponent* owner) : TwwDBCustomComboBox(owner) {}
};
VCL_IMPLEMENT_COMPONENT(TwwDBComboBox, TwwDBCustomComboBox)
void TwwDBComboBox::Publish(vcl::TPublisher&) {}

namespace fs = std::filesystem;
using kv::LanguageControllerError;
using kv::TKvLangController;
using vcl::AnsiString;

// Copies the UTF-8 code units unchanged. The XML parser receives UTF-8 this way, while Gb yields
// code-page bytes.
std::string U8(std::u8string_view s) {
  return std::string(s.begin(), s.end());
}
AnsiString Gb(std::u8string_view s) {
  return vcl::DesignText(s);
}
using testsupport::Big5;

// Copies a string list into a vector so that whole lists compare in one EXPECT_EQ with readable
// output.
std::vector<std::string> Lines(const vcl::TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// A temporary installation: registry file with client and server paths, the client and
// server configuration files, and language folders below them.
class Installation {
 public:
  // Both sides default to 936, so language folders resolve to CHS unless a test changes the code
  // page.
  Installation() { SetCodePage("936", "936"); }

  std::string Client() const { return installation_.ClientDir(); }
  std::string Server() const { return installation_.ServerDir(); }

  // The user-interface code page of the client and of the server configuration.
  void SetCodePage(const std::string& client, const std::string& server) const {
    // Rewrites both files completely on each call, so a later call replaces everything an earlier
    // one set.
    installation_.WriteClientIni("[CodePage]\r\nUICodePage=" + client +
                                 "\r\n[Server Information]\r\nComputerName=h\r\n");
    installation_.WriteServerIni("[CodePage]\r\nUICodePage=" + server + "\r\n");
  }

  // Writes a language file below Client (or Server)/MultiLanguage/<code>/ and returns its path.
  std::string WriteLang(const std::string& side, const std::string& code, const std::string& name,
                        const std::string& xml) const {
    return dir_.Write(side + "/MultiLanguage/" + code + "/" + name, xml);
  }

  testsupport::ScopedInstallation installation_;
  // The installation's folder, for files of the test's own.
  const testsupport::TempDir& dir_ = installation_.Root();
};

// A small form: label, edit, combo box, list view, tree view, and a panel that owns a label
// of its own.
class LangForm : public ::testing::Test {
 protected:
  LangForm() {
    // The form is named frmTest, while the XML root element used throughout is TfrmTest. Both
    // elements reach the form, root first.
    form.SetName("frmTest");
    form.SetCaption("design");
    lbl = Make<vcl::TLabel>("lbl01");
    lbl->SetCaption("label");
    ed = Make<vcl::TEdit>("ed01");
    cbo = Make<vcl::TComboBox>("cbo01");
    cbo->Items()->Add("one");
    cbo->SetItemIndex(0);
    lv = Make<vcl::TListView>("lv01");
    lv->Columns()->Add()->SetCaption("col0");
    lv->Items()->Add()->SetCaption("item0");
    tv = Make<vcl::TTreeView>("tv01");
    vcl::TTreeNode* root = tv->Items()->Add(nullptr, "root");
    tv->Items()->AddChild(root, "child");
    tv->Items()->Add(nullptr, "second");
    pn = Make<vcl::TPanel>("pn01");
    pn->SetCaption("panel");
    // Owned and parented by the panel rather than the form, so the reader reaches it through pn01.
    // The load-order test shows it after the panel.
    inner = new vcl::TLabel(pn);
    inner->SetName("lblInner");
    inner->SetParent(pn);
    inner->SetCaption("inner");
    // The controller is itself owned by the form, so the reader visits it like any other
    // component. A file can therefore change it mid-walk.
    lc = new TKvLangController(&form);
    lc->SetName("LangController");
  }

  template <typename T>
  T* Make(const char* name) {
    auto* c = new T(&form);
    c->SetName(name);
    c->SetParent(&form);
    return c;
  }

  // Activates the controller on `xml` and reads the form.
  void Apply(const std::string& xml) {
    // Must come before SetActive: the document is parsed at activation, and GetReader throws while
    // the controller is inactive.
    lc->XMLText()->SetText(xml);
    lc->SetActive(true);
    lc->GetReader()->ReadComponent(&form);
  }

  Installation install;
  vcl::TForm form{nullptr};
  vcl::TLabel* lbl;
  vcl::TEdit* ed;
  vcl::TComboBox* cbo;
  vcl::TListView* lv;
  vcl::TTreeView* tv;
  vcl::TPanel* pn;
  vcl::TLabel* inner;
  TKvLangController* lc;
};

// ---------------------------------------------------------------------------------------
// Language folders and messages

TEST(LangCodeName, MapsTheThreeCodePages) {
  struct Case {
    const char* codePage;
    const char* code;
  };
  // Only the exact strings 936, 950 and 437 map to a code. A trailing space, an unknown page, an
  // empty string or a code name passed as a page all give "".
  for (const Case& c : std::vector<Case>{{"936", "CHS"},
                                         {"950", "CHT"},
                                         {"437", "ENG"},
                                         {"1252", ""},
                                         {"", ""},
                                         {"936 ", ""},
                                         {"CHS", ""}}) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(kv::GetLangCodeName(c.codePage), c.code);
  }
}

TEST(LanguageDir, FollowsTheConfiguredCodePageAndSide) {
  Installation install;
  for (const char* code : {"CHS", "CHT", "ENG"}) {
    // Every folder must exist, because GetLanguageDir gives "" for a code whose folder is missing
    // (shown further down).
    fs::create_directories(install.dir_.path() / "Client" / "MultiLanguage" / code);
    fs::create_directories(install.dir_.path() / "Server" / "MultiLanguage" / code);
  }
  struct Case {
    const char* client;
    const char* server;
    std::string clientDir;
    std::string serverDir;
  };
  // Expected folders use backslashes and end with a separator, so a file name can be appended
  // directly.
  const std::string c = install.Client() + "\\MultiLanguage\\";
  const std::string s = install.Server() + "\\MultiLanguage\\";
  const std::vector<Case> cases = {
      {"950", "936", c + "CHT\\", s + "CHS\\"},
      {"936", "437", c + "CHS\\", s + "ENG\\"},
      {"437", "950", c + "ENG\\", s + "CHT\\"},
      {"1252", "932", "", ""},  // no language code
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.client);
    // Client and server pages are read independently; in the first case 950 and 936 give CHT and
    // CHS.
    install.SetCodePage(k.client, k.server);
    EXPECT_EQ(kv::GetLanguageDir(kv::dtClient), k.clientDir);
    EXPECT_EQ(kv::GetLanguageDir(kv::dtServer), k.serverDir);
  }
  // A missing folder gives an empty folder too.
  fs::remove_all(install.dir_.path() / "Client" / "MultiLanguage" / "CHT");
  // Only the client's CHT folder was removed, so the client gives "" while the server still finds
  // its own CHT.
  install.SetCodePage("950", "950");
  EXPECT_EQ(kv::GetLanguageDir(kv::dtClient), "");
  EXPECT_EQ(kv::GetLanguageDir(kv::dtServer), s + "CHT\\");
}

TEST(LangMessage, ReadsMsgOrGivesTheDefault) {
  Installation install;
  const std::string xml =
      U8(u8"<TfrmBaseGene><sDeleteProj Msg=\"确实要删除此方案吗？\"/><sNoMsg Other=\"x\"/>"
         u8"<sEmpty Msg=\"\"/><group><sDeep Msg=\"深\"/></group><sDeep Msg=\"second\"/>"
         u8"</TfrmBaseGene>");
  // The same file goes under CHS and CHT, so switching the client to 950 still finds it.
  // TfrmBroken never closes its root, so it fails to parse and every lookup in it gives the
  // default.
  install.WriteLang("Client", "CHS", "TfrmBaseGene.Lng", xml);
  install.WriteLang("Client", "CHT", "TfrmBaseGene.Lng", xml);
  install.WriteLang("Client", "CHS", "TfrmBroken.Lng", "<TfrmBroken><sDeleteProj Msg='x'>");

  struct Case {
    const char* package;
    const char* id;
    AnsiString expected;
  };
  const AnsiString def = Gb(u8"默认");
  const std::vector<Case> cases = {
      {"TfrmBaseGene", "sDeleteProj", Gb(u8"确实要删除此方案吗？")},
      {"TfrmBaseGene", "sDeep", Gb(u8"深")},  // the first in document order, at any depth
      {"TfrmBaseGene", "sNoMsg", def},        // present without "Msg"
      {"TfrmBaseGene", "sEmpty", ""},         // an empty text is a text
      {"TfrmBaseGene", "sAbsent", def},
      {"TfrmBaseGene", "bad[id", def},  // makes no XPath
      {"TfrmBaseGene", "", def},
      {"TfrmMissing", "sDeleteProj", def},
      {"TfrmBroken", "sDeleteProj", def},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.package) + "/" + c.id);
    EXPECT_EQ(kv::GetLangMessage(kv::dtClient, c.package, c.id, def), c.expected);
  }
  // The text comes in the interface's code page.
  install.SetCodePage("950", "936");
  // The CHT file holds the same UTF-8 text. The result is its Big5 bytes, following the interface
  // code page.
  EXPECT_EQ(kv::GetLangMessage(kv::dtClient, "TfrmBaseGene", "sDeleteProj", def),
            Big5(u8"确实要删除此方案吗？"));
  // The server side has no language folder here.
  EXPECT_EQ(kv::GetLangMessage(kv::dtServer, "TfrmBaseGene", "sDeleteProj", def), def);

  // ReadLangMessage with a file of its own.
  std::string file = install.dir_.Write("any/M.Lng", "<r><m Msg='text'/></r>");
  // Takes an explicit code page. The next two calls use the default argument, where a missing or
  // empty path yields the fallback "d".
  EXPECT_EQ(kv::ReadLangMessage(file, "m", "d", vcl::CP_GB2312), "text");
  EXPECT_EQ(kv::ReadLangMessage(file, "n", "d", vcl::CP_GB2312), "d");
  EXPECT_EQ(kv::ReadLangMessage(install.dir_.File("none.Lng"), "m", "d"), "d");
  EXPECT_EQ(kv::ReadLangMessage("", "m", "d"), "d");
}

// ---------------------------------------------------------------------------------------
// Activation

TEST_F(LangForm, GetReaderNeedsAnActiveController) {
  try {
    lc->GetReader();
    FAIL() << "no error";
  } catch (const LanguageControllerError& e) {
    // The message is compared exactly, before any text has been given.
    EXPECT_EQ(e.Message(), "No active LanguageController!");
  }
  Apply("<TfrmTest/>");
  EXPECT_NE(lc->GetReader(), nullptr);
  lc->SetActive(false);
  EXPECT_FALSE(lc->Active());
  // Deactivation also drops the parsed document, not only the flag.
  EXPECT_EQ(lc->Document(), nullptr);
  EXPECT_THROW(lc->GetReader(), LanguageControllerError);
}

TEST_F(LangForm, ActivationFailuresRaiseAndLeaveItInactive) {
  struct Case {
    const char* name;
    std::string fileName;
    std::string xml;
    std::string message;  // exact, or a part of the parser's reason
    bool exact;
  };
  // For parser failures only a fragment of the reason is stable, so `exact` switches between full
  // and substring comparison.
  const std::vector<Case> cases = {
      {"no text and no file name", "", "", "Cannot Find File !", true},
      {"unclosed tag", "", "<TfrmTest><ed01 Text='x'></TfrmTest>", "mismatch", false},
      {"unterminated", "", "<TfrmTest Caption='x'>", "Premature end", false},
      {"unknown encoding", "", "<?xml version='1.0' encoding='X-BAD'?><TfrmTest/>", "encoding",
       false},
      {"bytes not in the declared encoding", "",
       "<?xml version='1.0' encoding='UTF-8'?><TfrmTest Caption='\xB2\xE9'/>", "UTF-8", false},
      {"missing file", install.dir_.File("none.Lng"), "", "Cannot find file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lc->SetFileName(c.fileName);
    // An empty xml leaves the text cleared by the previous case, so only the file name, or
    // nothing, is offered.
    if (!c.xml.empty()) lc->XMLText()->SetText(c.xml);
    try {
      lc->SetActive(true);
      ADD_FAILURE() << "no error";
    } catch (const LanguageControllerError& e) {
      if (c.exact)
        EXPECT_EQ(e.Message(), c.message);
      else
        EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(lc->Active());
    EXPECT_EQ(lc->Document(), nullptr);
    EXPECT_THROW(lc->GetReader(), LanguageControllerError);
    // A failed activation reads nothing into the form.
    EXPECT_EQ(form.Caption(), "design");
    lc->XMLText()->Clear();
  }
}

TEST_F(LangForm, FileNameTextAndPackageNameDeactivate) {
  std::vector<std::string> log;
  lc->BeforeOpen = vcl::TNotifyEvent::Lambda([&](vcl::TObject*) { log.push_back("BeforeOpen"); });
  lc->AfterOpen = vcl::TNotifyEvent::Lambda([&](vcl::TObject*) { log.push_back("AfterOpen"); });
  lc->BeforeClose = vcl::TNotifyEvent::Lambda([&](vcl::TObject*) { log.push_back("BeforeClose"); });
  lc->AfterClose = vcl::TNotifyEvent::Lambda([&](vcl::TObject*) { log.push_back("AfterClose"); });

  std::string file = install.WriteLang("Client", "CHS", "TfrmTest.Lng", "<TfrmTest Caption='f'/>");
  lc->SetLangPackageName("TfrmTest");
  EXPECT_EQ(lc->FileName(), install.Client() + "\\MultiLanguage\\CHS\\TfrmTest.Lng");
  lc->SetActive(true);
  EXPECT_TRUE(lc->Active());
  EXPECT_EQ(lc->Document()->DocumentElement()->GetAttribute("Caption"), "f");
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen", "AfterOpen"}));

  // XML text replaces the file name and deactivates.
  log.clear();
  // Setting text empties FileName and closes the active document, running BeforeClose then
  // AfterClose.
  lc->XMLText()->SetText("<TfrmTest Caption='t'/>");
  EXPECT_FALSE(lc->Active());
  EXPECT_EQ(lc->FileName(), "");
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeClose", "AfterClose"}));
  lc->SetActive(true);
  EXPECT_EQ(lc->Document()->DocumentElement()->GetAttribute("Caption"), "t");

  // A new file name clears the text and deactivates; the same name changes nothing.
  lc->SetFileName(file);
  EXPECT_FALSE(lc->Active());
  EXPECT_EQ(lc->XMLText()->Count(), 0);
  lc->SetActive(true);
  // Setting the same file name again is ignored, so the controller stays active.
  lc->SetFileName(file);
  EXPECT_TRUE(lc->Active());

  // A package name without a language folder leaves the bare name.
  install.SetCodePage("1252", "936");
  lc->SetLangPackageName("TfrmOther");
  EXPECT_FALSE(lc->Active());
  EXPECT_EQ(lc->FileName(), "TfrmOther.Lng");

  // Setting the state it already has runs no events.
  lc->SetFileName(file);
  lc->SetActive(true);
  log.clear();
  // Activating while already active runs no events. Only the first of the two deactivations below
  // logs anything.
  lc->SetActive(true);
  EXPECT_TRUE(log.empty());
  lc->SetActive(false);
  lc->SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeClose", "AfterClose"}));
}

TEST_F(LangForm, StreamedActiveIsAppliedAfterLoading) {
  // While loading, SetActive only records the value. Text set afterwards is still used, because
  // parsing waits for EndLoading.
  lc->SetComponentState(vcl::csLoading);
  lc->SetActive(true);
  lc->XMLText()->SetText("<TfrmTest Caption='streamed'/>");
  EXPECT_FALSE(lc->Active()) << "only recorded while loading";
  lc->EndLoading();
  EXPECT_TRUE(lc->Active());
  lc->GetReader()->ReadComponent(&form);
  EXPECT_EQ(form.Caption(), "streamed");

  // A recorded false stays inactive; published access goes the same way.
  auto* other = new TKvLangController(&form);
  other->SetComponentState(vcl::csLoading);
  // The published Active property takes the same recorded path as SetActive during loading.
  vcl::SetPropAsString(other, "Active", "False");
  other->XMLText()->SetText("<TfrmTest/>");
  other->EndLoading();
  EXPECT_FALSE(other->Active());
  vcl::SetPropAsString(other, "Active", "True");
  EXPECT_TRUE(other->Active());
  // The published DesignType reads and writes as its enumerator name, dtClient by default.
  EXPECT_EQ(vcl::GetPropAsString(other, "DesignType"), "dtClient");
  vcl::SetPropAsString(other, "DesignType", "dtServer");
  EXPECT_EQ(other->DesignType(), kv::dtServer);
}

// ---------------------------------------------------------------------------------------
// Reading a form

TEST_F(LangForm, RootElementThenTheFormsOwnElement) {
  std::vector<std::string> seen;
  lc->AfterLoadComponent =
      kv::TLoadComponentEvent::Lambda([&](vcl::TComponent* c, vcl::XmlNodePtr) {
        // The caption is recorded after each load of the form, so the log shows every element that
        // reached it.
        if (c == &form) seen.push_back(form.Caption());
      });
  // The root element is applied first, then the element named after the form. The form therefore
  // ends with the later caption, "named".
  Apply("<TfrmTest Caption='root'><frmTest Caption='named'/></TfrmTest>");
  EXPECT_EQ(seen, (std::vector<std::string>{"root", "named"}));
  EXPECT_EQ(form.Caption(), "named");

  lc->SetActive(false);
  // With no element named frmTest, the root's attributes alone set the caption, and child elements
  // still reach their components.
  Apply("<TfrmTest Caption='root only'><ed01 Text='e'/></TfrmTest>");
  EXPECT_EQ(form.Caption(), "root only");
  EXPECT_EQ(ed->GetText(), "e");
}

TEST_F(LangForm, LoadEventsSurroundEachComponentInOwnershipOrder) {
  std::vector<std::string> log;
  // Logs the phase, the component, the element and the component's Hint (Caption for the form).
  // "before" shows the value prior to applying, "after" the applied one.
  auto record = [&](const char* what) {
    return kv::TLoadComponentEvent::Lambda(
        [this, &log, what](vcl::TComponent* c, vcl::XmlNodePtr n) {
          log.push_back(std::string(what) + " " + c->Name() + " " + n->NodeName() + " " +
                        vcl::GetPropAsString(c, c == &form ? "Caption" : "Hint"));
        });
  };
  lc->BeforeLoadComponent = record("before");
  lc->AfterLoadComponent = record("after");
  Apply(
      "<TfrmTest Caption='c'><lblInner Hint='i'/><pn01 Hint='p'/>"
      "<ed01 Hint='e'/><Unknown Hint='u'/></TfrmTest>");
  // Order follows ownership, not the file: ed01, then pn01, then lblInner although it is listed
  // first. Unknown matches no component, and components without an element get no events.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "before frmTest TfrmTest design",
                     "after frmTest TfrmTest c",
                     "before ed01 ed01 ",
                     "after ed01 ed01 e",
                     "before pn01 pn01 ",
                     "after pn01 pn01 p",
                     "before lblInner lblInner ",
                     "after lblInner lblInner i",
                 }));
}

TEST_F(LangForm, TextsArriveInTheInterfaceCodePage) {
  const std::string xml =
      U8(u8"<TfrmTest Caption=\"考勤报表\"><lbl01 Caption=\"部门\"/><cbo01 Items_0=\"全部\"/>"
         u8"</TfrmTest>");
  Apply(xml);
  EXPECT_EQ(form.Caption(), Gb(u8"考勤报表"));
  EXPECT_EQ(lbl->Caption(), Gb(u8"部门"));
  EXPECT_EQ(cbo->Items()->Get(0), Gb(u8"全部"));

  // A file written in GB2312 reads the same; a Big5 interface gets Big5 bytes.
  install.SetCodePage("950", "936");
  lc->SetActive(false);
  // The file declares GB2312 and carries GB bytes. With the client now on 950 the caption arrives
  // as Big5 bytes.
  Apply("<?xml version='1.0' encoding='GB2312'?><TfrmTest Caption='" +
        std::string(Gb(u8"考勤报表")) + "'/>");
  EXPECT_EQ(form.Caption(), Big5(u8"考勤报表"));
}

TEST_F(LangForm, StringListEntriesArePaddedAndTheSelectionKept) {
  // Whatever the file does to the selection, the combo box keeps the one it had.
  Apply("<TfrmTest><cbo01 Items_2='two' ItemIndex='2'/></TfrmTest>");
  EXPECT_EQ(Lines(*cbo->Items()), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(cbo->ItemIndex(), 0);

  struct Case {
    const char* attribute;
    std::vector<std::string> items;
  };
  // The cases build on one another because the combo is never reset. Indexes that are negative,
  // not numeric or beyond the limit are ignored, and Items_4 pads index 3 while keeping its
  // spaces.
  const std::vector<Case> cases = {
      {"Items_0='ONE'", {"ONE", "", "two"}},  // replaces
      {"Items_-1='x'", {"ONE", "", "two"}},   // negative: nothing
      {"Items_x='x'", {"ONE", "", "two"}},    // not a number: no such property
      {"Items_100000000='x'", {"ONE", "", "two"}},
      {"Items_9999999999='x'", {"ONE", "", "two"}},
      {"Items_4=' four '", {"ONE", "", "two", "", " four "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    lc->SetActive(false);
    Apply(std::string("<TfrmTest><cbo01 ") + c.attribute + "/></TfrmTest>");
    EXPECT_EQ(Lines(*cbo->Items()), c.items);
    EXPECT_EQ(cbo->ItemIndex(), 0);
  }
  // The largest index a list is padded to, and one beyond it.
  lc->SetActive(false);
  // kMaxLangListIndex + 1 is ignored, but kMaxLangListIndex itself pads the list to
  // kMaxLangListIndex + 1 entries.
  Apply("<TfrmTest><cbo01 Items_" + std::to_string(kv::kMaxLangListIndex + 1) + "='x' Items_" +
        std::to_string(kv::kMaxLangListIndex) + "='last'/></TfrmTest>");
  EXPECT_EQ(cbo->Items()->Count(), kv::kMaxLangListIndex + 1);
  EXPECT_EQ(cbo->Items()->Get(kv::kMaxLangListIndex), "last");
}

TEST_F(LangForm, ListViewColumnsItemsAndTreeNodes) {
  // Indexes beyond the existing columns or items, a non-numeric index and an unknown sub-property
  // change nothing. Tree items are indexed in flat order, so index 1 is the root's child and index
  // 2 the second root.
  Apply(
      "<TfrmTest>"
      "<lv01 Columns_1.Caption='none' Columns_0.Caption='Name' Items_0.Caption='first'"
      " Items_3.Caption='none' Columns_0.Width='80' Items_0.Other='x' Columns_x.Caption='y'/>"
      "<tv01 Items_1.Text='CHILD' Items_2.Text='SECOND' Items_3.Text='none' Columns_0.Text='y'/>"
      "</TfrmTest>");
  ASSERT_EQ(lv->Columns()->Count(), 1);
  EXPECT_EQ(lv->Columns()->Items(0)->Caption(), "Name");
  EXPECT_EQ(lv->Columns()->Items(0)->Width(), 80);
  ASSERT_EQ(lv->Items()->Count(), 1);
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "first");
  ASSERT_EQ(tv->Items()->Count(), 3);
  EXPECT_EQ(tv->Items()->Item(0)->Text(), "root");
  EXPECT_EQ(tv->Items()->Item(1)->Text(), "CHILD");  // flat order: the root's child
  EXPECT_EQ(tv->Items()->Item(2)->Text(), "SECOND");
}

TEST_F(LangForm, ColumnBeyondTheLastChangesNothing) {
  // The index-1 steps name no existing column or item, so nothing is set. In particular the Hint
  // does not fall through to the list view itself.
  Apply("<TfrmTest><lv01 Columns_1.Caption='x' Columns_1.Hint='x' Items_1.Hint='x'/></TfrmTest>");
  ASSERT_EQ(lv->Columns()->Count(), 1);
  EXPECT_EQ(lv->Columns()->Items(0)->Caption(), "col0");
  EXPECT_EQ(lv->Items()->Count(), 1);
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "item0");
  EXPECT_EQ(lv->GetText(), "");
  EXPECT_EQ(lv->Hint(), "") << "a step that cannot be followed sets nothing";
}

TEST_F(LangForm, DottedPathsAndColoursByName) {
  // Colours take names (clBlue) or $-hex, and styles take set syntax. Font.Size ' 12' parses as
  // 12, while Font.Name keeps its leading space as text. Columns.Items_0 walks into the column
  // collection.
  Apply(
      "<TfrmTest>"
      "<lbl01 Font.Name='Arial' Font.Color='clBlue' Color='clRed' Font.Style='[fsBold]'/>"
      "<ed01 Color='$0000FF00' Font.Size=' 12' Font.Unknown.Name='x'/>"
      "<lv01 Columns.Items_0.Caption='Nested' Font.Name=' Tahoma' Caption.='plain'/>"
      "<pn01 Font.Charset='136'/>"
      "</TfrmTest>");
  EXPECT_EQ(lbl->Font()->GetName(), "Arial");
  EXPECT_EQ(lbl->Font()->GetColor(), vcl::clBlue);
  EXPECT_EQ(lbl->Color(), vcl::clRed);
  EXPECT_EQ(lbl->Font()->GetStyle(), vcl::fsBold);
  EXPECT_EQ(ed->Color(), 0x0000FF00);
  EXPECT_EQ(ed->Font()->GetSize(), 12);
  EXPECT_EQ(lv->Columns()->Items(0)->Caption(), "Nested");
  EXPECT_EQ(lv->Font()->GetName(), " Tahoma");
  EXPECT_EQ(pn->Font()->GetCharset(), 136);
}

TEST_F(LangForm, WrongOrUnknownPropertiesAreIgnored) {
  // Recorded so the check below shows that 'abc' left the width as it was.
  const int width = ed->Width();
  // Each unusable attribute is skipped and the rest of the element is still applied. That is how
  // ed01's Text and cbo01's Hint arrive after earlier failures, while the name and visibility stay
  // as designed.
  Apply(
      "<TfrmTest Width='wide' Items='x'>"
      "<ed01 Width='abc' Font='Arial' Name='1bad' Visible='maybe' Nothing='x' Text='kept going'"
      " Foo_2.Caption='x' Font.Nothing='x' Caption='x'/>"
      "<cbo01 ItemIndex='zz' Items='x' Style='csNoSuchStyle' Hint='after'/>"
      "<lbl01 Foo_2.Hint='x' Items_x.Hint='x' Nothing.Hint='x'/><NoSuchComponent Caption='x'/>"
      "</TfrmTest>");
  EXPECT_EQ(ed->Width(), width);
  EXPECT_EQ(ed->Name(), "ed01");
  EXPECT_TRUE(ed->Visible());
  EXPECT_EQ(ed->GetText(), "kept going");
  EXPECT_EQ(form.Caption(), "design");
  EXPECT_EQ(cbo->Hint(), "after");
  EXPECT_EQ(lbl->Hint(), "");
  EXPECT_EQ(cbo->ItemIndex(), 0);
  EXPECT_EQ(Lines(*cbo->Items()), (std::vector<std::string>{"one"}));
}

TEST_F(LangForm, ExcludedComponentsKeepTheirTextsButTheirOwnedOnesAreRead) {
  const std::string xml =
      "<TfrmTest><pn01 Caption='P'/><lblInner Caption='I'/><ed01 Text='E'/></TfrmTest>";
  // Exclusion entries match without regard to case or surrounding whitespace, so all three
  // spellings exclude pn01.
  for (const char* entry : {"pn01", "  PN01  ", "Pn01\t"}) {
    SCOPED_TRACE(entry);
    pn->SetCaption("panel");
    inner->SetCaption("inner");
    vcl::TStringList names;
    names.Add("other");
    names.Add(entry);
    lc->SetExcludeControls(&names);
    lc->SetActive(false);
    Apply(xml);
    EXPECT_EQ(pn->Caption(), "panel");
    // Excluding the panel does not exclude what it owns, so its label still takes 'I'.
    EXPECT_EQ(inner->Caption(), "I");
    EXPECT_EQ(ed->GetText(), "E");
  }
  // A change reaches the reader at once; null clears the list.
  lc->ExcludeControls()->Add("ed01");
  ed->SetText("");
  lc->GetReader()->ReadComponent(&form);
  EXPECT_EQ(ed->GetText(), "");
  // Passing null empties the list rather than leaving it unset, so everything is read again.
  lc->SetExcludeControls(nullptr);
  EXPECT_EQ(lc->ExcludeControls()->Count(), 0);
  lc->GetReader()->ReadComponent(&form);
  EXPECT_EQ(pn->Caption(), "P");
  EXPECT_EQ(ed->GetText(), "E");
}

TEST_F(LangForm, ReadingSurvivesTheControllerBeingSwitchedOff) {
  // Created after the controller, so in ownership order it is visited after the controller's own
  // element is applied.
  auto* late = Make<vcl::TLabel>("lblLate");  // read after the controller
  // The file switches its own controller off half-way.
  Apply(
      "<TfrmTest><LangController Active='False' LangPackageName='TfrmNone'/>"
      "<lblLate Caption='late'/></TfrmTest>");
  EXPECT_EQ(late->Caption(), "late");
  EXPECT_FALSE(lc->Active());
  EXPECT_EQ(lc->FileName(), "TfrmNone.Lng");

  // So does a handler, and the walk goes on with the document it started with.
  lc->BeforeLoadComponent =
      kv::TLoadComponentEvent::Lambda([this](vcl::TComponent* c, vcl::XmlNodePtr) {
        // Deactivates just before ed01 is read. The reader keeps its document, so ed01 and lblLate
        // are still applied.
        if (c == ed) lc->SetActive(false);
      });
  Apply("<TfrmTest><ed01 Text='e'/><lblLate Caption='again'/></TfrmTest>");
  EXPECT_EQ(ed->GetText(), "e");
  EXPECT_EQ(late->Caption(), "again");
  EXPECT_FALSE(lc->Active());
}

TEST_F(LangForm, ExternalEntitiesAndDtdsGiveNothing) {
  // Its contents must never reach the document or a control.
  const std::string secret = install.dir_.Write("secret.txt", "SECRET");
  const std::string dtd =
      install.dir_.Write("x.dtd", "<!ATTLIST ed01 Text CDATA 'FROM-DTD'><!ENTITY e 'SECRET'>");
  struct Case {
    const char* name;
    std::string xml;
    bool raises;
  };
  // Only an external entity used in an attribute makes activation fail. The other cases load, but
  // their external content and DTD defaults must add nothing.
  const std::vector<Case> cases = {
      {"entity in an attribute",
       "<!DOCTYPE TfrmTest [<!ENTITY xxe SYSTEM 'file://" + secret +
           "'>]><TfrmTest><ed01 Text='&xxe;'/></TfrmTest>",
       true},
      {"entity of /etc/passwd in content",
       "<!DOCTYPE TfrmTest [<!ENTITY xxe SYSTEM 'file:///etc/passwd'>]>"
       "<TfrmTest><ed01 Text='t'>&xxe;</ed01></TfrmTest>",
       false},
      {"remote DTD",
       "<!DOCTYPE TfrmTest SYSTEM 'http://127.0.0.1:9/x.dtd'><TfrmTest><ed01/></TfrmTest>", false},
      {"local DTD with attribute defaults",
       "<!DOCTYPE TfrmTest SYSTEM '" + dtd + "'><TfrmTest><ed01/></TfrmTest>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed->SetText("design");
    lc->SetActive(false);
    lc->XMLText()->SetText(c.xml);
    if (c.raises) {
      EXPECT_THROW(lc->SetActive(true), LanguageControllerError);
      EXPECT_FALSE(lc->Active());
    } else {
      lc->SetActive(true);
      lc->GetReader()->ReadComponent(&form);
      // The serialised document holds neither the marker file's text nor the root entry of a
      // passwd-style file.
      EXPECT_EQ(lc->Document()->XML().find("SECRET"), std::string::npos);
      EXPECT_EQ(lc->Document()->XML().find("root:"), std::string::npos);
    }
    // The DTD's attribute default would give this text if the DTD were applied.
    EXPECT_NE(ed->GetText(), "FROM-DTD");
    EXPECT_EQ(ed->GetText().find("SECRET"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------
// Component readers

TEST_F(LangForm, FactoryChoosesTheReaderByClass) {
  // Created after the fixture's components and not named until later, so the first Apply in this
  // test cannot address it.
  auto* ww = new TwwDBComboBox(&form);
  auto* wwBase = new TwwDBCustomComboBox(&form);
  struct Case {
    vcl::TComponent* component;
    const char* reader;
  };
  for (const Case& c : std::vector<Case>{{ww, "TwwDBCustomComboBoxRead"},
                                         {wwBase, "TwwDBCustomComboBoxRead"},
                                         {cbo, "TCustomComboBoxRead"},
                                         {ed, "TComponentRead"},
                                         {&form, "TComponentRead"},
                                         {lc, "TComponentRead"}}) {
    SCOPED_TRACE(c.component->ClassName());
    // A null node suffices to test the factory's choice. The reader's class is compared through
    // its TObject name.
    kv::LangReadPtr reader = kv::TReaderFactory::CreateReader(c.component, nullptr);
    auto* object = dynamic_cast<vcl::TObject*>(reader.get());
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->ClassName(), c.reader);
    EXPECT_EQ(reader->GetComponent(), c.component);
  }

  // The data-aware combo keeps its selection too.
  ww->SetName("wwcbo");
  ww->Items()->Add("a");
  ww->Items()->Add("b");
  ww->SetItemIndex(1);
  // Items_1 replaces 'b', Items_3 pads index 2 with "", and the selection stays at 1 despite
  // ItemIndex='3'.
  Apply("<TfrmTest><wwcbo Items_3='d' Items_1='B' ItemIndex='3'/></TfrmTest>");
  EXPECT_EQ(Lines(*ww->Items()), (std::vector<std::string>{"a", "B", "", "d"}));
  EXPECT_EQ(ww->ItemIndex(), 1);
}

TEST_F(LangForm, ReadAttributeByPositionOrName) {
  vcl::XmlDocumentPtr doc = vcl::TXmlDocument::Create();
  ASSERT_TRUE(doc->LoadXML(U8(u8"<lbl01 Caption='c' Hint='h' 提示='x'/>")));
  // The reader is built directly on one element with GB2312 as the target page, without a
  // controller.
  kv::TComponentRead reader(lbl, doc->DocumentElement(), vcl::CP_GB2312);
  struct Case {
    vcl::Variant key;
    const char* caption;
    const char* hint;
  };
  // An integer key of any width picks an attribute by position (0 Caption, 1 Hint), and a text key
  // by exact name. Out-of-range positions, doubles and empty keys do nothing. The GB name of 提示
  // finds the attribute, but the label has no such property.
  const std::vector<Case> cases = {
      {vcl::Variant(std::uint8_t{0}), "c", ""},
      {vcl::Variant(std::int16_t{1}), "label", "h"},
      {vcl::Variant(1), "label", "h"},
      {vcl::Variant("Caption"), "c", ""},
      {vcl::Variant(u"Hint"), "label", "h"},
      {vcl::Variant("caption"), "label", ""},  // names are exact
      {vcl::Variant(7), "label", ""},
      {vcl::Variant(-1), "label", ""},
      {vcl::Variant(1.0), "label", ""},  // neither integer nor text
      {vcl::Variant(), "label", ""},
      {vcl::Variant(Gb(u8"提示")), "label", ""},  // found by its code-page name, no property
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vcl::VarTypeAsText(c.key.VarType()));
    lbl->SetCaption("label");
    lbl->SetHint("");
    reader.ReadAttribute(c.key);
    EXPECT_EQ(lbl->Caption(), c.caption);
    EXPECT_EQ(lbl->Hint(), c.hint);
  }

  // An attribute handler receives the attributes instead.
  std::vector<std::string> handled;
  // With OnAttribute set, ReadAll hands each attribute to the handler in document order and sets
  // no property, so the caption stays 'label'.
  reader.OnAttribute = kv::TLangAttributeEvent::Lambda(
      [&](vcl::TComponent* c, vcl::XmlNodePtr a) { handled.push_back(a->NodeName()); });
  reader.ReadAll();
  EXPECT_EQ(handled, (std::vector<std::string>{"Caption", "Hint", U8(u8"提示")}));
  EXPECT_EQ(lbl->Caption(), "label");
}

}  // namespace
