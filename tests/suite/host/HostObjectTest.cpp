// The launcher's host object over a copy of the demo suite database, called the way the
// plug-in calls it.
#include "suite/host/HostObject.h"

#include <gtest/gtest.h>

#include "platform/rtl/CodePages.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Input.h"
#include "plugin/HostIntf.h"
#include "suite/db/SuiteDb.h"
#include "suite/host/DatePicker.h"
#include "suite/host/LookupWindow.h"
#include "tests/support/DemoHost.h"

namespace suite {
namespace {

using vcl::DesignText;
using vcl::VarArrayOf;

// A person in the lookup window who takes every row it shows (Ctrl+A in a multiple-choice
// window, the only row in a single-choice one) and cancels when OK takes nothing.
void TakeShownRows(vcl::TCustomForm& form) {
  // The dynamic_cast to a reference throws std::bad_cast if the modal form is not a lookup window.
  auto& window = dynamic_cast<TLookupWindow&>(form);
  if (window.Multi()) {
    window.lvRows->SetFocus();
    // Ctrl+A is sent with the focus on the row list, so it selects every row there.
    vcl::SendKey('A', vcl::ssCtrl, &window);
  }
  vcl::ClickControl(window.btnOk);
  // If OK left ModalResult at mrNone, nothing was taken and the window is still open, so Cancel
  // closes it.
  if (window.ModalResult() == vcl::mrNone) vcl::ClickControl(window.btnCancel);
}

// Each test gets a DemoHost over the demo database, a THostObject wrapping the object the host
// hands out, and a scripted user who answers the modal windows the host opens.
struct HostFixture : ::testing::Test {
  testsupport::DemoHost host;
  kv::THostObject view{host.Object()};
  vcl::TScriptedUser user;
};

TEST_F(HostFixture, IdentityMessagesAndHelp) {
  EXPECT_EQ(view.VersionType(), 1);
  EXPECT_EQ(view.ProductID(), 1);
  // SetProductId overrides the product ID the host reports, and nullopt removes the override.
  host.SetProductId(5);
  EXPECT_EQ(view.ProductID(), 5);
  host.SetProductId(std::nullopt);
  EXPECT_EQ(view.ProductID(), 1) << "back to the database's parameter";

  const AnsiString queued = DesignText(u8"工作已放入工作队列, 工作编号: %s");
  struct Case {
    const char* kind;
    const char* number;
    AnsiString text;
  } cases[] = {{"I", "000004", queued},
               {"i", "-000004", queued},  // recorded-only messages look up the same number
               {"I", "4", queued},
               {"E", "000038", DesignText(u8"主程序传入的参数不完整。")}};
  // Kind and number select a catalogue text. Numbers match without their leading zeros, so 4 finds
  // 000004.
  for (const Case& c : cases)
    EXPECT_EQ(view.GetMessage(c.kind, c.number), c.text) << c.kind << ";" << c.number;
  // A message missing from the catalogue still has a text naming it.
  const AnsiString missing = view.GetMessage("E", "999999");
  // The fallback text joins the kind and the number with a semicolon.
  EXPECT_NE(missing.find("E;999999"), AnsiString::npos);

  std::vector<std::pair<AnsiString, AnsiString>> seen;
  // OnHelp records each help call, and the host's own log must list the same requests in the same
  // form.
  host.OnHelp = [&](const AnsiString& s, const AnsiString& c) { seen.emplace_back(s, c); };
  view.CallHelp("ZKP", "12420000");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<AnsiString, AnsiString>{"ZKP", "12420000"}));
  EXPECT_EQ(host.Log().helpRequests, seen);
}

TEST_F(HostFixture, FileListDescribesPublishedModuleFiles) {
  // GetFileList answers with tagged text giving the published file's modify time and its server
  // path. A name that is not published gives empty text.
  const AnsiString text = view.GetFileList("ZKPR42S.DLL");
  EXPECT_NE(text.find("<Modify>2026-11-20 10:00:00</Modify>"), AnsiString::npos) << text;
  EXPECT_NE(text.find("<Path>\\\\APPSERVER\\Steward\\Server\\S_PKG\\ZKPR42S.DLL</Path>"),
            AnsiString::npos)
      << text;
  EXPECT_EQ(view.GetFileList("zkpr99s.dll"), "") << "not published";
}

TEST_F(HostFixture, CounterServiceGivesSystemItemsAndReadOnlyQueries) {
  // The counter service comes from the host object as a Variant and is then wrapped; Assigned
  // confirms the host gave one.
  kv::TCounterService counter(view.CounterService());
  ASSERT_TRUE(counter.Assigned());
  Variant company = "01";
  const Variant items = counter.GetSysInfo(company);
  // GetSysInfo returns a two-row array: row 0 holds item names and row 1 their values, one column
  // per item. So the first dimension's high bound is 1, and the second dimension's high bound is
  // the last item.
  ASSERT_TRUE(items.IsArray());
  EXPECT_EQ(vcl::VarArrayHighBound(items, 1), 1) << "two rows: names and values";
  EXPECT_EQ(items.At({0, 0}).AsString(), "KVL002");
  EXPECT_EQ(items.At({1, 0}).AsString(), DesignText(u8"示范公司"));
  std::map<AnsiString, AnsiString> byName;
  for (int i = 0; i <= vcl::VarArrayHighBound(items, 2); ++i)
    byName[items.At({0, i}).AsString()] = items.At({1, i}).AsString();
  EXPECT_EQ(byName["Sys001"], "1");
  EXPECT_EQ(byName["Sys002"], "/");
  EXPECT_EQ(byName["SYS181"], "Y");
  EXPECT_EQ(byName.count("SYS026"), 1u);
  Variant other = "77";
  EXPECT_TRUE(counter.GetSysInfo(other).IsEmpty()) << "an unknown company has no items";

  // The portal settings as the option form reads them: item 0 of row 0.
  Variant args = VarArrayOf(
      {"SELECT MA003 FROM KVLINTMA WHERE MA001='StartupPortal' ", VarArrayOf({"MA003"})});
  // SIMPLESQL takes a statement and a list of wanted column names. The result is indexed by row
  // and then by column, and the list limits it to the named columns.
  const Variant portal = counter.GetCounter("SIMPLESQL", args, "demo", "01");
  ASSERT_TRUE(portal.IsArray());
  EXPECT_EQ(portal[0][0].AsString(), "N");
  args = VarArrayOf({"SELECT MA001, MA002 FROM TAXMA WHERE MA001 = '02'", ""});
  // With an empty string in place of the list, index 1 is the second selected column, MA002.
  const Variant whole = counter.GetCounter("SIMPLESQL", args, "demo", "01");
  ASSERT_TRUE(whole.IsArray());
  EXPECT_EQ(whole[0][1].AsString(), DesignText(u8"华南分公司")) << "no list: every column";
  args = VarArrayOf({"SELECT MA002 FROM TAXMA WHERE MA001 = 'none'", VarArrayOf({"MA002"})});
  EXPECT_TRUE(counter.GetCounter("SIMPLESQL", args, "demo", "01").IsEmpty()) << "no row";
  args = VarArrayOf({"SELECT MA002 FROM TAXMA", VarArrayOf({"NOSUCH"})});
  // A column name the statement lacks, or a kind other than SIMPLESQL, gives Empty instead of
  // throwing.
  EXPECT_TRUE(counter.GetCounter("SIMPLESQL", args, "demo", "01").IsEmpty()) << "no column";
  EXPECT_TRUE(counter.GetCounter("OTHER", args, "demo", "01").IsEmpty());

  // A statement that would write is refused and never runs.
  args = VarArrayOf({"DELETE FROM TAXMA", VarArrayOf({"MA002"})});
  // The caller only sees Empty, while the host records the statement once in refusedStatements.
  EXPECT_TRUE(counter.GetCounter("SIMPLESQL", args, "demo", "01").IsEmpty());
  EXPECT_EQ(host.Log().refusedStatements.size(), 1u);
  args = VarArrayOf({"SELECT COUNT(*) AS N FROM TAXMA", VarArrayOf({"N"})});
  // An aliased column is matched by its alias, and the count comes back as text.
  EXPECT_EQ(counter.GetCounter("SIMPLESQL", args, "demo", "01")[0][0].AsString(), "3");
}

TEST_F(HostFixture, ValidatorReadsCodeTablesByDefinition) {
  kv::TValidatorService validator(view.ValidatorService());
  validator.SetProductID(1);
  // An empty base limit leaves every company visible.
  validator.SetBaseLimited("");
  Variant table = "ADMMB", key = "01", db = "demo", values = VarArrayOf({"zkpr42"}), row;
  // QueryData takes the table, the key, the database name and an array of values, and fills row
  // with the matching record's columns. For ADMMB the row has eight columns, high bound 7, and the
  // lower-case program code still matches.
  ASSERT_TRUE(validator.QueryData(table, key, db, values, row));
  EXPECT_EQ(row[0].AsString(), DesignText(u8"员工出勤报表"));
  EXPECT_EQ(row[4].AsString(), "Y");
  EXPECT_EQ(row[7].AsString(), "Attendance Report");
  EXPECT_EQ(vcl::VarArrayHighBound(row, 1), 7);

  struct Case {
    const char* table;
    const char* key;
    Variant values;
    bool found;
    int column;        // checked column of the row
    AnsiString value;  // its expected value
  } cases[] = {
      {"ADMMB", "11", VarArrayOf({"ZKPR42"}), true, 3, "N"},  // direct query allowed
      {"ADMMB", "11", VarArrayOf({"ZKPR43"}), true, 3, "Y"},
      {"ADMMB", "01", VarArrayOf({"ZZZZ99"}), false, 0, ""},
      {"TAXMA", "01", Variant("02"), true, 0, DesignText(u8"华南分公司")},  // a single code
      {"taxma", "01", VarArrayOf({"03"}), true, 0, DesignText(u8"华北分公司")},
      {"CMSMT", "01", VarArrayOf({"ZKPR42"}), true, 0, "F01"},
      {"CMSMS", "01", VarArrayOf({"1", "F01"}), true, 1, DesignText(u8"本报表由人事部编制")},
      {"CMSMS", "01", VarArrayOf({"2", "F01"}), false, 0, ""},  // F01 is a footer
      {"CMSMS", "01", VarArrayOf({"2", "S01"}), true, 1, DesignText(u8"制表:")},
      {"CMSMA", "02", VarArrayOf({""}), true, 0, "http://127.0.0.1:8090"},
      {"CMSMA", "02", VarArrayOf({"02"}), false, 0, ""},  // company "02" has no site
      {"CMSME", "01", VarArrayOf({"D001"}), true, 0, DesignText(u8"总部行政部")},
      {"CMSME", "01", VarArrayOf({"D040", "02"}), false, 0, ""},  // "02" has 6 departments
      {"CMSMV", "01", VarArrayOf({"E02000"}), true, 1, "D040"},
      {"KVLMA", "04", VarArrayOf({"ds"}), true, 0, DesignText(u8"王大山")},
      {"GENES", "01", VarArrayOf({"none", "ADMIN", "ZKPR42"}), false, 0, ""},
      {"NOSUCH", "01", VarArrayOf({"01"}), false, 0, ""},
      {"TAXMA", "99", VarArrayOf({"01"}), false, 0, ""},
      {"TAXMA; DROP TABLE TAXMA", "01", VarArrayOf({"01"}), false, 0, ""},
  };
  // Each case sets all four inputs and seeds row with text first, so a miss must actively clear
  // it, and a found row is checked at one column. Table names match in any letter case, a single
  // code may be passed as a plain Variant instead of an array, and a table name carrying extra SQL
  // is simply not found.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "/" + c.key);
    table = c.table;
    key = c.key;
    values = c.values;
    row = "old";
    ASSERT_EQ(validator.CheckValue(table, key, db, values, row), c.found);
    if (c.found) {
      ASSERT_TRUE(row.IsArray());
      EXPECT_EQ(row[c.column].AsString(), c.value);
    } else {
      EXPECT_TRUE(row.IsEmpty()) << "nothing found: the row is cleared";
    }
  }
  table = "TAXMA";
  key = "01";
  values = VarArrayOf({VarArrayOf({"01"})});
  // A nested array in values is refused with false. The following call with a plain code still
  // finds company 01, so the earlier table name with SQL in it dropped nothing.
  EXPECT_FALSE(validator.CheckValue(table, key, db, values, row)) << "values that are no texts";
  values = "01";
  EXPECT_TRUE(validator.CheckValue(table, key, db, values, row)) << "the company table is intact";
}

TEST_F(HostFixture, DataLimitationHidesOtherCompanies) {
  kv::TValidatorService validator(view.ValidatorService());
  Variant table = "TAXMA", key = "01", db = "demo", row;
  // Checks one company code in TAXMA under the current limit, reusing the same row Variant each
  // time.
  auto found = [&](const char* code) {
    Variant values = VarArrayOf({code});
    return validator.CheckValue(table, key, db, values, row);
  };
  // The framework's counted list: prefix, code 3, count, code 3, each item and code 3.
  validator.SetBaseLimited(
      AnsiString("COMPANY\x03"
                 "2\x03"
                 "02\x03"
                 "03\x03"));
  // With the counted list naming 02 and 03, only those two companies are found. A plain code as
  // the limit allows just that one company.
  EXPECT_FALSE(found("01"));
  EXPECT_TRUE(found("02"));
  EXPECT_TRUE(found("03"));
  validator.SetBaseLimited("02");
  EXPECT_FALSE(found("03"));
  table = "CMSME";
  Variant values = VarArrayOf({"D001", "02"});
  // CMSME takes a department and, optionally, a company. Naming company 02 inside the limit finds
  // the department, while leaving the company out falls back to the host's.
  EXPECT_TRUE(validator.CheckValue(table, key, db, values, row));
  values = VarArrayOf({"D001"});  // the host's company "01" is outside the limit
  EXPECT_FALSE(validator.CheckValue(table, key, db, values, row));
  table = "ADMMB";
  values = VarArrayOf({"ZKPR42"});
  EXPECT_TRUE(validator.CheckValue(table, key, db, values, row)) << "programs are not limited";
  validator.SetBaseLimited("");
  table = "TAXMA";
  EXPECT_TRUE(found("01"));

  kv::TLookupService lookup(view.LookupService());
  // F2GetData takes a 19-slot request array. Here slot 0 is the table, slot 1 the key, slot 3 the
  // multi-choice flag, and slot 14 a comma-separated company list that narrows the window before
  // TakeShownRows takes everything it shows.
  std::vector<Variant> r(19);
  r[0] = "TAXMA";
  r[1] = "01";
  r[3] = true;
  r[14] = "02, 03";
  user.Answer(TakeShownRows);
  const Variant rows = lookup.F2GetData(VarArrayOf(r));
  ASSERT_TRUE(rows.IsArray());
  // Two rows come back with 02 first, so company 01 was left out of the window.
  EXPECT_EQ(vcl::VarArrayHighBound(rows, 1), 1);
  EXPECT_EQ(rows[0][0].AsString(), "02");
}

TEST_F(HostFixture, LookupWindowPicksByDefinitionTextOrFromTheScript) {
  // Fills slots 0 to 5 of the 19-slot request: table, key, extra values, multi-choice flag, filter
  // text and company. The other slots stay Empty.
  auto request = [](const char* table, const char* key, bool multi, const AnsiString& text,
                    const Variant& extra = VarArrayOf({""}), const char* company = "01") {
    std::vector<Variant> r(19);
    r[0] = table;
    r[1] = key;
    r[2] = extra;
    r[3] = multi;
    r[4] = text;
    r[5] = company;
    return VarArrayOf(r);
  };
  // Gives the number of returned rows, or 0 when the answer is not an array.
  auto count = [](const Variant& rows) {
    return rows.IsArray() ? vcl::VarArrayHighBound(rows, 1) + 1 : 0;
  };
  // Each lookup opens the window, filtered by the current text; the user takes what it shows.
  struct TakingUser : kv::TLookupService {
    // Queues TakeShownRows before every F2GetData, so one object can serve many lookups without a
    // separate Answer call each time.
    TakingUser(const Variant& service, vcl::TScriptedUser& user)
        : kv::TLookupService(service), user_(user) {}
    Variant F2GetData(const Variant& request) const {
      user_.Answer(TakeShownRows);
      return kv::TLookupService::F2GetData(request);
    }
    vcl::TScriptedUser& user_;
  };
  TakingUser lookup(view.LookupService(), user);
  Variant all = lookup.F2GetData(request("TAXMA", "01", true, ""));
  // With no filter all three companies come back, each row holding the code first and then the
  // definition's columns.
  ASSERT_EQ(count(all), 3);
  EXPECT_EQ(all[1][0].AsString(), "02");
  EXPECT_EQ(all[1][1].AsString(), DesignText(u8"华南分公司")) << "code, then the columns";
  Variant single = lookup.F2GetData(request("TAXMA", "01", false, DesignText(u8"华南")));
  ASSERT_EQ(count(single), 1);
  EXPECT_EQ(single[0][0].AsString(), "02");

  // CMSME lists 40 departments for company 01 and 6 for company 02, and the filter text narrows
  // the list to 5. For CMSMV the text is matched as a code prefix in any letter case.
  EXPECT_EQ(count(lookup.F2GetData(request("CMSME", "01", true, ""))), 40);
  EXPECT_EQ(count(lookup.F2GetData(request("CMSME", "01", true, "", VarArrayOf({""}), "02"))), 6);
  EXPECT_EQ(count(lookup.F2GetData(request("CMSME", "01", true, DesignText(u8"财务")))), 5);
  EXPECT_EQ(count(lookup.F2GetData(request("CMSMV", "01", true, "e0001"))), 10)
      << "code prefix, letter case ignored: E00010..E00019";
  // With no filter all 2000 CMSMV rows are returned, so the window lists every row rather than a
  // smaller first part.
  EXPECT_EQ(count(lookup.F2GetData(request("CMSMV", "01", true, ""))), 2000);
  // Footers and sign-offs: the extra value chooses the kind; lines are columns 2, 3, 4.
  Variant footers = lookup.F2GetData(request("CMSMS", "01", true, "", VarArrayOf({"1"})));
  ASSERT_EQ(count(footers), 2);
  EXPECT_EQ(footers[0][0].AsString(), "F01");
  EXPECT_EQ(footers[0][2].AsString(), DesignText(u8"本报表由人事部编制"));
  // A plain TLookupService does not queue TakeShownRows, so this lookup uses the LookupAction
  // queued here, which names admin; the answer's code is ADMIN.
  user.Answer(LookupAction("", {"admin"}));
  Variant users = kv::TLookupService(view.LookupService())
                      .F2GetData(request("KVLMA", "04", false, "", Variant("")));
  ASSERT_EQ(count(users), 1);
  EXPECT_EQ(users[0][0].AsString(), "ADMIN");
  EXPECT_EQ(users[0][3].AsString(), "admin@steward.example");

  EXPECT_TRUE(kv::TLookupService(view.LookupService())
                  .F2GetData(request("NOSUCH", "01", true, ""))
                  .IsEmpty())
      << "no window for a table without a definition";
  // NOSUCH opened no window, so no scripted answer was consumed and none is left pending.
  EXPECT_EQ(user.PendingAnswers(), 0);
  // A filter that matches nothing leaves OK with nothing to take, so TakeShownRows cancels and the
  // answer is Empty.
  EXPECT_TRUE(lookup.F2GetData(request("TAXMA", "01", true, "zz")).IsEmpty());
  // QueueLookupAnswer makes the host return the queued rows without needing a scripted answer.
  host.QueueLookupAnswer(VarArrayOf({VarArrayOf({"X1"})}));
  EXPECT_EQ(kv::TLookupService(view.LookupService())
                .F2GetData(request("TAXMA", "01", true, ""))[0][0]
                .AsString(),
            "X1")
      << "a queued answer stands for the window";
  user.Answer(LookupAction("", {"03"}, false));
  EXPECT_TRUE(kv::TLookupService(view.LookupService())
                  .F2GetData(request("TAXMA", "01", false, ""))
                  .IsEmpty())
      << "cancelled";
  // The host logs each lookup by its table name, and the cancelled lookup is still logged last.
  EXPECT_EQ(host.Log().lookups.back(), "TAXMA");

  user.Answer(DatePickAction("20261211"));
  // ShowInputDay opens the date picker on the given start and returns the chosen day as Gregorian
  // text whatever its first flag. An empty text means cancelled, and QueueDateAnswer supplies the
  // day without a window.
  EXPECT_EQ(lookup.ShowInputDay(false, "20261211", "demo"), "20261211");
  user.Answer(DatePickAction("20270102"));
  EXPECT_EQ(lookup.ShowInputDay(true, "20261211", "demo"), "20270102");
  user.Answer(DatePickAction("20270102", false));
  EXPECT_EQ(lookup.ShowInputDay(false, "20261211", "demo"), "") << "cancelled";
  host.QueueDateAnswer("20270101");
  EXPECT_EQ(lookup.ShowInputDay(false, "20261211", "demo"), "20270101");
  Variant db = "demo";
  EXPECT_EQ(lookup.GetPhrase("admin", db, 0), "");
}

TEST(HostLifetime, ServicesKeptPastTheHostFailCleanly) {
  // The Variant outlives the DemoHost it came from, and a call through it afterwards must raise
  // EOleError.
  Variant counter;
  {
    testsupport::DemoHost host;
    counter = kv::THostObject(host.Object()).CounterService();
  }
  Variant company = "01";
  EXPECT_THROW(kv::TCounterService(counter).GetSysInfo(company), vcl::EOleError);
}

TEST(HostDatabase, AMissingDatabaseIsAnErrorNamingIt) {
  testsupport::TempDir dir;
  const std::string path = dir.File("Data/suite.db");
  try {
    // THost is given a path with no database file, and it must throw an error whose message holds
    // that path.
    THost host(path);
    FAIL() << "made a host without a database";
  } catch (const ESuiteDbError& e) {
    EXPECT_NE(e.Message().find(path), std::string::npos);
  }
}

}  // namespace
}  // namespace suite
