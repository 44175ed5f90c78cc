// The condition form's use of the host's lookup service for selection panels, the user's
// rights record, and the helpers of local runs: the server-module locator and the argument
// array of a run.
#include <gtest/gtest.h>

#include <filesystem>

#include "FrameworkFixture.h"
#include "controls/SelectPnl.h"
#include "framework/BaseGeneU.h"
#include "lib/LibStrs.h"
#include "platform/rtl/Files.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;
using namespace vcl;
using kv::TSelectPanel;

namespace {

// Sets up a form for the host's lookup service, with one TSelectPanel named sp02 on tsOption1.
class PanelLookup : public ::testing::Test {
 protected:
  // ServiceFlags is set before InitWithParams so the initialisation sees it.
  void SetUp() override {
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    form->ServiceFlags = 4;
    ASSERT_TRUE(form->InitWithParams(HostParams(4)));
    panel = new TSelectPanel(form.get());
    panel->SetName("sp02");
    panel->SetParent(form->tsOption1);
    form->Show();
    // The form is handed to TakeClosePosted after Show, and again in TearDown.
    TakeClosePosted(*form);
  }
  void TearDown() override { TakeClosePosted(*form); }

  // Trailing empty cells are dropped, so expected rows list only the filled columns.
  std::vector<AnsiString> Row(int index) const {
    TListItem* item = panel->ListBox()->Items()->Item(index);
    std::vector<AnsiString> row{item->Caption()};
    for (int i = 0; i < item->SubItems()->Count(); ++i) row.push_back(item->SubItems()->Get(i));
    while (!row.empty() && row.back().empty()) row.pop_back();
    return row;
  }

  // Declared first, so the code page is in place before the form is made and stays in place until
  // after the form is destroyed.
  testsupport::ScopedCodePage chinese{936};
  testsupport::DemoHost host;
  TScriptedUser user;
  // Created in the member initialiser, before SetUp runs; destroyed before the host.
  FormPtr form = NewForm();
  TSelectPanel* panel = nullptr;
};

// One lookup row: the given code, then four fixed columns.
Variant FiveColumns(const char* code) {
  return VarArrayOf({code, "n", "c2", "c3", "c4"});
}

}  // namespace

// Two five-column rows are queued for each case, and the first row shows the result. Without all
// columns, four come back. With discard on, the columns are joined by "-" into the caption, e.g.
// 01-n-c2-c3.
TEST_F(PanelLookup, ListRowsTakeFourColumnsUnlessAllAreAskedForOrTheyAreJoined) {
  struct Case {
    const char* what;
    bool allColumns, useDiscard;
    std::vector<AnsiString> first;
  };
  const Case cases[] = {
      {"columns 0 to 3", false, false, {"01", "n", "c2", "c3"}},
      {"all columns", true, false, {"01", "n", "c2", "c3", "c4"}},
      {"joined, four columns", false, true, {"01-n-c2-c3"}},
      {"joined, all columns", true, true, {"01-n-c2-c3-c4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->SetStyle(kv::sp_Discrete);
    panel->ListBox()->ClearItems();
    // Each case sets the discard state again, so one case's setting does not carry into the next.
    panel->SetUseDiscard(c.useDiscard);
    panel->SetDiscard("-");
    host.QueueLookupAnswer(VarArrayOf({FiveColumns("01"), FiveColumns("02")}));
    // The target is the panel's list box; c.allColumns decides between four columns and five.
    form->LookupForPanel(panel->ListBox(), "CMSME", c.allColumns, "", Variant(), "01");
    ASSERT_EQ(panel->ListBox()->Items()->Count(), 2);
    EXPECT_EQ(Row(0), c.first);
  }
}

// A range edit gets a single text from the lookup. For one row that is the code, or the first four
// columns joined when discard is on. A plain text answer is used as it is, and an empty Variant
// keeps the edit's current text.
TEST_F(PanelLookup, ARangeEditTakesTheCodeOfThePickedRow) {
  struct Case {
    const char* what;
    Variant answer;
    bool useDiscard;
    AnsiString text;
  };
  const Case cases[] = {
      {"one row", VarArrayOf({FiveColumns("07")}), false, "07"},
      {"one row, joined", VarArrayOf({FiveColumns("07")}), true, "07-n-c2-c3"},
      {"a plain text", Variant("08"), false, "08"},
      {"nothing chosen", Variant(), false, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->SetUseDiscard(c.useDiscard);
    panel->SetDiscard("-");
    // Reset before each case so the "nothing chosen" case can see the text kept.
    panel->edFinal()->SetText("kept");
    host.QueueLookupAnswer(c.answer);
    form->LookupForPanel(panel->edFinal(), "CMSMV", false, "kept", Variant(), "01");
    EXPECT_EQ(panel->edFinal()->GetText(), c.text);
  }
}

TEST_F(PanelLookup, AControlOutsideAPanelIsRefusedWithTheDevelopersMessage) {
  // Queued to dismiss the message this lookup shows.
  user.ClickButton("OK");
  // edPrintDate is not inside a TSelectPanel.
  form->LookupForPanel(form->edPrintDate, "TAXMA", false, "", Variant(), "01");
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_NE(user.Shown()[0].Message.find("TSelectPanel"), AnsiString::npos);
  EXPECT_TRUE(host.Log().lookups.empty()) << "nothing was looked up";
}

// Element 1 is a comma list: R1, then Y and N as true and false flags, then a text of flag
// characters, then R5 and R6. Elements 2 and 3 are copied as they are. Elements 4 and 5 are joined
// by JoinCountedList into BaseLimited.
TEST(Rights, TheRecordSetsTheFieldsFlagsAndDataLimitation) {
  testsupport::ScopedCodePage chinese{936};
  FormPtr form = NewForm();
  form->ApplyRights(VarArrayOf(
      {"x", "R1,Y,N,YYYYYYNY,R5,R6", "E2", "E3", "DEPT", VarArrayOf({2, "D01", "D02"})}));
  EXPECT_EQ(form->RightsText1, "R1");
  EXPECT_TRUE(form->RightsFlag2);
  EXPECT_FALSE(form->RightsFlag3);
  EXPECT_EQ(form->RightsText4, "YYYYYYNY");
  EXPECT_EQ(form->RightsText5, "R5");
  EXPECT_EQ(form->RightsText6, "R6");
  EXPECT_EQ(form->RightsElement2, "E2");
  EXPECT_EQ(form->RightsElement3, "E3");
  EXPECT_FALSE(form->LookupFlagA) << "character 7 is N";
  EXPECT_TRUE(form->LookupFlagB);
  EXPECT_EQ(form->BaseLimited, kv::JoinCountedList("DEPT", VarArrayOf({2, "D01", "D02"})));

  // A short record: missing fields are empty, missing characters do not forbid lookups.
  form->ApplyRights(VarArrayOf({"x", "R1"}));
  EXPECT_EQ(form->RightsText4, "");
  EXPECT_FALSE(form->RightsFlag2);
  EXPECT_TRUE(form->LookupFlagA);
  EXPECT_TRUE(form->LookupFlagB);
  EXPECT_EQ(form->RightsElement2, "");
}

// The three folders are searched in this order. The check lambda records each path it is asked
// about and returns a fixed answer.
TEST(ServerModule, TheLocatorTakesTheFirstCurrentFileElseTheServerPackageFolder) {
  testsupport::TempDir dir;
  const AnsiString first = dir.File("C_PKG"), second = dir.File("Mods"),
                   package = dir.File("s_pkg2");
  for (const AnsiString& folder : {first, second, package}) vcl::ForceDirectories(folder);
  TStringList folders;
  for (const AnsiString& folder : {first, second, package}) folders.Add(folder);
  std::vector<AnsiString> checked;
  // Returns a checker that records the path and gives the fixed answer.
  auto check = [&checked](bool answer) {
    return [&checked, answer](const AnsiString& path) {
      checked.push_back(path);
      return answer;
    };
  };

  // Found in the second folder; the first folder's missing file is skipped.
  dir.Write("Mods/ZKPR42S.so", "module");
  EXPECT_EQ(kv::LocateServerModule("ZKPR42", folders, check(true)), second + "/ZKPR42S.so");
  EXPECT_EQ(checked, std::vector<AnsiString>{second + "/ZKPR42S.so"});

  // A file whose update check fails is passed over; the package folder gets the download.
  checked.clear();
  // The found file fails its check. The package folder's path is checked next and also fails, so
  // nothing is returned.
  EXPECT_EQ(kv::LocateServerModule("ZKPR42", folders, check(false)), "");
  EXPECT_EQ(checked, (std::vector<AnsiString>{second + "/ZKPR42S.so", package + "/ZKPR42S.so"}));

  // No file anywhere: downloaded into the package folder, else into the first folder.
  std::filesystem::remove(dir.File("Mods/ZKPR42S.so"));
  checked.clear();
  // With no file anywhere, the package folder's path is returned.
  EXPECT_EQ(kv::LocateServerModule("ZKPR42", folders, check(true)), package + "/ZKPR42S.so");
  // Removes the package folder, the third entry, so the first folder's path is returned instead.
  folders.Delete(2);
  checked.clear();
  EXPECT_EQ(kv::LocateServerModule("ZKPR42", folders, check(true)), first + "/ZKPR42S.so");
  folders.Clear();
  // With no folders at all, the result is empty.
  EXPECT_EQ(kv::LocateServerModule("ZKPR42", folders, check(true)), "");
}

// The same job is built for each kind; only JobKind changes between the runs.
TEST(ServerModule, ArgumentsHaveSevenElementsForKindBAndTwelveOtherwise) {
  kv::TLocalJob job;
  job.JobNumber = "202612130001";
  job.ExtensionName = "PDF";
  job.CompanyID = "01";
  job.UserID = "ADMIN";
  job.DbName = "demo";
  job.ConditionValues = VarArrayOf({"v"});
  job.RunCount = 1;
  job.ReportFileId = "202612130001";
  for (const char* kind : {"b", "B"}) {
    SCOPED_TRACE(kind);
    job.JobKind = kind;
    // High bound 6 gives seven elements for "b" and "B" alike. Element 1 is the company, element 3
    // the condition array, and element 6 the first number passed.
    const Variant a = kv::ServerModuleArguments(job, 3, 1, "936");
    ASSERT_EQ(VarArrayHighBound(a, 1), 6);
    EXPECT_EQ(a[1].AsString(), "01");
    EXPECT_EQ(a[3][0].AsString(), "v");
    EXPECT_EQ(a[6].AsInteger(), 3);
  }
  job.JobKind = "r";
  // Any other kind gives a high bound of 11, twelve elements. Element 1 is the extension, element
  // 7 the kind in capitals, and the last element is the text passed as the final argument.
  const Variant a = kv::ServerModuleArguments(job, 3, 1, "936");
  ASSERT_EQ(VarArrayHighBound(a, 1), 11);
  EXPECT_EQ(a[1].AsString(), "PDF");
  EXPECT_EQ(a[6].AsInteger(), 1);
  EXPECT_EQ(a[7].AsString(), "R");
  EXPECT_EQ(a[10].AsInteger(), 1);
  EXPECT_EQ(a[11].AsString(), "936");
}
