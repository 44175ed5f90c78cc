// The generic condition form under other interface code pages and languages: its texts and
// messages converted to Big5, the language files of its class chain, translated texts, and
// the captions of its message dialogs' buttons.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FrameworkFixture.h"
#include "lang/CodeConverter.h"
#include "lang/LanguageController.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Render.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;
using namespace vcl;

namespace {

using testsupport::Big5;
using testsupport::Utf8;

// An installation whose client configuration names the interface and database code pages,
// with the conversion library reachable.
class Installed : public ::testing::Test {
 protected:
  // Sets the system ANSI code page and rewrites the client configuration with the given interface
  // code page and database code page 936. A test may call it again, and forms shown afterwards
  // follow the new settings.
  void Configure(int acp, const char* uiCodePage) {
    installation.SetCodePage(acp);
    installation.WriteClientIni(std::string("[CodePage]\r\nUICodePage=") + uiCodePage +
                                "\r\nDBCodePage=936\r\n");
  }
  // The InitWithParams result is not checked here, so a failed initialisation shows up only in the
  // test's own expectations.
  FormPtr ShowForm() {
    FormPtr form = NewForm();
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    form->InitWithParams(HostParams(4));
    form->Show();
    TakeClosePosted(*form);
    return form;
  }
  // A language file of the client installation for `language` ("CHS", "CHT", "ENG").
  void WriteLanguage(const std::string& language, const std::string& package,
                     const std::string& xml) {
    // Files land at MultiLanguage/<language>/<package>.Lng in the client installation, one file
    // per class package.
    installation.WriteClientFile("MultiLanguage/" + language + "/" + package + ".Lng", xml);
  }

  testsupport::ScopedInstallation installation;
  // Points STEWARD_LIBRARY_PATH at KVLANGUAGE_DIR, where the conversion library is reached.
  testsupport::ScopedEnv library{"STEWARD_LIBRARY_PATH", KVLANGUAGE_DIR};
  testsupport::DemoHost host;
  TScriptedUser user;
};

}  // namespace

// A 950 interface on a 936 system gives conversion kind 2: captions, hints and the font charset
// switch to Big5.
TEST_F(Installed, ABig5InterfaceShowsTheFormAndItsMessagesInTraditionalCharacters) {
  Configure(936, "950");
  FormPtr form = ShowForm();
  ASSERT_TRUE(form->Converted);
  EXPECT_EQ(form->KvConverter->UIConvertKind, 2);
  EXPECT_EQ(form->tsOption1->Caption(), Big5(u8"基本選項"));
  EXPECT_EQ(form->tsOption2->Caption(), Big5(u8"系統選項"));
  EXPECT_EQ(form->lblToday->Caption(), Big5(u8"製表日期"));
  EXPECT_EQ(form->pgOption->Hint(), Big5(u8"請輸入選項條件"));
  EXPECT_EQ(form->lblToday->Font()->GetCharset(), CHINESEBIG5_CHARSET);

  // Catalogue texts are database texts (GB2312) converted for display.
  user.Answer([](TCustomForm& dialog) {
    // Every button of the dialog must carry the Big5 OK caption; the answer then closes the dialog
    // with mrOk.
    for (int i = 0; i < dialog.ComponentCount(); ++i)
      if (auto* button = dynamic_cast<TButton*>(dialog.Components(i))) {
        EXPECT_EQ(button->Caption(), Big5(u8"確定"));
      }
    dialog.SetModalResult(mrOk);
  });
  form->ShowMessageId("E;000038");
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, Big5(u8"主程序傳入的參數不完整。"));

  // The rendered form shows the traditional characters: its tab row differs from that of the
  // same form under a GB interface, and the picture is kept for people to look at.
  TBitmap traditional, simplified;
  RenderForm(*form, traditional);
  // The picture goes to STEWARD_ARTEFACTS when that is set, and to the working directory
  // otherwise.
  const char* dir = std::getenv("STEWARD_ARTEFACTS");
  RenderToPng(*form, (dir ? std::string(dir) + "/" : std::string()) + "form-big5.png");
  Configure(936, "936");
  FormPtr gb = ShowForm();
  RenderForm(*gb, simplified);
  // Equal widths let the same coordinates be compared in both pictures.
  ASSERT_EQ(simplified.Width(), traditional.Width());
  const TFrameMetrics frame = FrameMetrics(*form);
  const TRect page = form->pgOption->BoundsRect();
  // The page control's top in the bitmap lies below the window border, caption and menu. The 20
  // rows from there cover the tab row across the page's width, and more than 20 differing pixels
  // show that the tab texts changed.
  const int top = frame.border + frame.caption + frame.menu + page.Top;
  int differing = 0;
  for (int y = top; y < top + 20; ++y)
    for (int x = frame.border + page.Left; x < frame.border + page.Right; ++x)
      if (simplified.Pixel(x, y) != traditional.Pixel(x, y)) ++differing;
  EXPECT_GT(differing, 20);
}

// The reverse setting, a 936 interface on a 950 system, gives kind 4 and leaves the texts and the
// charset in GB2312.
TEST_F(Installed, AGbInterfaceOnABig5SystemKeepsTheTextsAndConvertsOnlyTheCaption) {
  Configure(950, "936");
  FormPtr form = ShowForm();
  EXPECT_EQ(form->KvConverter->UIConvertKind, 4);
  EXPECT_EQ(form->tsOption1->Caption(), Gb(u8"基本选项"));
  EXPECT_EQ(form->lblToday->Font()->GetCharset(), GB2312_CHARSET);
}

// Interface code pages 936 and 950 give the OK and Cancel captions in GB2312 and Big5, and 437
// gives the English words. The buttons are found by their names.
TEST_F(Installed, DialogButtonsAreChineseUnlessTheInterfaceIsEnglish) {
  struct Case {
    const char* uiCodePage;
    AnsiString ok, cancel;
  };
  for (const Case& c : {Case{"936", Gb(u8"确定"), Gb(u8"取消")},
                        Case{"950", Big5(u8"確定"), Big5(u8"取消")}, Case{"437", "OK", "Cancel"}}) {
    SCOPED_TRACE(c.uiCodePage);
    Configure(936, c.uiCodePage);
    FormPtr form = ShowForm();
    AnsiString ok, cancel;
    user.Answer([&](TCustomForm& dialog) {
      for (int i = 0; i < dialog.ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(dialog.Components(i))) {
          if (button->Name() == "OK") ok = button->Caption();
          if (button->Name() == "Cancel") cancel = button->Caption();
        }
      dialog.SetModalResult(mrCancel);
    });
    EXPECT_EQ(form->ShowMessageKind("W", "000014", 0, {}), mrCancel);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(cancel, c.cancel);
  }
}

// The TfrmBaseGene file's Hint wins over TKvForm's, so the base class's file is applied first and
// the derived one over it. Its UTF-8 texts come out as GB2312 under a 936 interface.
TEST_F(Installed, LanguageFilesOfTheClassChainApplyBaseFirstAndGiveTranslatedTexts) {
  Configure(936, "936");
  WriteLanguage("CHS", "TKvForm", "<frmZkpr42 Hint=\"kv-form\"/>");
  WriteLanguage("CHS", "TfrmBaseGene",
                Utf8(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     u8"<frmZkpr42 Hint=\"base-gene\"><tsOption1 Caption=\"条件\"/>"
                     u8"<btnOk Caption=\"执行\"/><sPublicVer Msg=\"-学习版\"/></frmZkpr42>"));
  FormPtr form = ShowForm();
  EXPECT_EQ(form->Hint(), "base-gene");
  EXPECT_EQ(form->tsOption1->Caption(), Gb(u8"条件"));
  EXPECT_EQ(form->btnOk->Caption(), Gb(u8"执行"));
  AnsiString text;
  // GetLangText gives the file's Msg for a known key and the passed default for an unknown one.
  form->GetLangText("TfrmBaseGene", "sPublicVer", text, true, Gb(u8"-普及版"));
  EXPECT_EQ(text, Gb(u8"-学习版"));
  form->GetLangText("TfrmBaseGene", "sNoSuchKey", text, true, Gb(u8"默认"));
  EXPECT_EQ(text, Gb(u8"默认"));
}

// The TfrmBaseGene file has unclosed elements, so none of its texts apply. The TKvForm file still
// gives the hint, and the form still shows.
TEST_F(Installed, ABrokenLanguageFileCostsOnlyItsOwnTexts) {
  Configure(936, "936");
  WriteLanguage("CHS", "TKvForm", "<frmZkpr42 Hint=\"kv-form\"/>");
  WriteLanguage("CHS", "TfrmBaseGene", "<frmZkpr42 Hint=\"never\"><btnOk Caption=\"x\">");
  FormPtr form = ShowForm();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->Hint(), "kv-form");
  EXPECT_NE(form->btnOk->Caption(), "x");
}
