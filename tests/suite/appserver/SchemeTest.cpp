// Condition schemes through the server object's calls and the provider pvdConSave, and the
// rights record of GetPower.
#include <gtest/gtest.h>

#include "platform/db/DBTypes.h"
#include "suite/appserver/ServerTexts.h"
#include "tests/suite/appserver/AppServerFixture.h"

namespace appservertest {
namespace {

using Schemes = ServerObject;

// Builds the seven-element scheme record in the order the calls read it: name, user, a creation
// date, program, a control-state string, the stored values, and the replace flag at index 6, which
// the shape test overwrites.
Variant Record(const Variant& name, const Variant& values, bool replace,
               const Variant& user = Variant(u"ADMIN")) {
  return vcl::VarArrayOf({name, user, Variant("20261130"), Variant("ZKPR42"),
                          Variant("ed01.text;chk05.checked;"), values, Variant(replace)});
}

// The three-element key of name, user and program that DeleteConTable and ChangeConName use to
// pick one scheme; ChangeConName also takes a whole key as the new name.
Variant Key(const Variant& name, const Variant& user = Variant(u"ADMIN")) {
  return vcl::VarArrayOf({name, user, Variant("ZKPR42")});
}

// Each helper passes its arrays by reference through VarRef and returns the call's result as text:
// an empty string is success, and a refusal begins with a reason text.
class SchemeCalls : public Schemes {
 protected:
  std::string Insert(Variant record) {
    return vcl::VarToStr(Call("InsertConTable", {vcl::VarRef(record)}));
  }
  std::string Delete(Variant key) {
    return vcl::VarToStr(Call("DeleteConTable", {vcl::VarRef(key)}));
  }
  std::string Rename(Variant from, Variant to) {
    return vcl::VarToStr(Call("ChangeConName", {vcl::VarRef(from), vcl::VarRef(to)}));
  }
  // The provider's rows after LoadTable for ADMIN and ZKPR42: name -> values.
  std::vector<std::pair<std::string, std::string>> Rows() {
    // LoadTable must run before AS_GetRecords, or the provider serves no rows at all, as the first
    // test shows; the owner pair limits the rows to ADMIN's schemes for ZKPR42.
    Variant owner = vcl::VarArrayOf({Variant(u"ADMIN"), Variant(u"ZKPR42")});
    Call("LoadTable", {vcl::VarRef(owner)});
    std::vector<vcl::TPacketField> fields;
    std::vector<std::vector<Variant>> rows;
    vcl::ReadDataPacket(Call("AS_GetRecords", {Variant("pvdConSave"), Variant(-1)}), fields, rows);
    EXPECT_EQ(fields.size(), 6u);
    std::vector<std::pair<std::string, std::string>> out;
    // Columns 0 and 5 are NCONDITION and VCONDITION, the field names the first test checks.
    for (const auto& row : rows) out.emplace_back(vcl::VarToStr(row[0]), vcl::VarToStr(row[5]));
    return out;
  }
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A scheme is already stored, yet the provider still has its six fields and no rows, because
// nothing has called LoadTable.
TEST_F(SchemeCalls, TheProviderServesNothingBeforeLoadTable) {
  ASSERT_EQ(Insert(Record(Variant("A"), Variant("01\r\n"), false)), "");
  std::vector<vcl::TPacketField> fields;
  std::vector<std::vector<Variant>> rows;
  vcl::ReadDataPacket(Call("AS_GetRecords", {Variant("pvdConSave")}), fields, rows);
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0].Name, "NCONDITION");
  EXPECT_EQ(fields[5].Name, "VCONDITION");
  EXPECT_TRUE(rows.empty());
}

// The values mix line breaks and control bytes, so the later comparison shows they come back byte
// for byte.
TEST_F(SchemeCalls, InsertKeepsAnExistingSchemeUnlessToldToReplaceIt) {
  const std::string values =
      "01\r\nsp_Discrete\x03"
      "01\x01"
      "A\x04\r\nTrue\r\n";
  ASSERT_EQ(Insert(Record(Variant(u"月报"), Variant(values), false)), "");
  // rfind(prefix, 0) == 0 is a starts-with test, so the refusal may carry more text after the
  // reason.
  EXPECT_EQ(Insert(Record(Variant(u"月报"), Variant("02\r\n"), false))
                .rfind(Gb(suite::reason::kSchemeExists), 0),
            0u);
  EXPECT_EQ(Rows(), (Pairs{{Gb(u8"月报"), values}}));
  EXPECT_EQ(Insert(Record(Variant(u"月报"), Variant("02\r\n"), true)), "");
  EXPECT_EQ(Rows(), (Pairs{{Gb(u8"月报"), "02\r\n"}}));
  // Another user's scheme of the same name is another scheme, not served to ADMIN.
  EXPECT_EQ(Insert(Record(Variant(u"月报"), Variant("03\r\n"), false, Variant(u"ZHQ"))), "");
  // Still one row: ZHQ's scheme of the same name is stored separately, and Rows loads only
  // ADMIN's.
  EXPECT_EQ(Rows().size(), 1u);
  // Joins the record's date and control-state string from CREATE_DATE and SCONDITION; only one
  // ADMIN row remains after the replace, so one value comes back.
  EXPECT_EQ(Query("SELECT CREATE_DATE || SCONDITION FROM CONSAVE WHERE CREATOR = 'ADMIN'"),
            "20261130ed01.text;chk05.checked;");
}

// Ten double-byte characters (20 bytes) are accepted and eleven (22 bytes) are refused; a name of
// one space is refused as empty rather than as stored.
TEST_F(SchemeCalls, NamesAreAtMostTwentyBytes) {
  EXPECT_EQ(Insert(Record(Variant(u"一二三四五六七八九十"), Variant(""), false)), "");
  EXPECT_EQ(Insert(Record(Variant(u"一二三四五六七八九十一"), Variant(""), false))
                .rfind(Gb(suite::reason::kSchemeNameLong), 0),
            0u);
  EXPECT_EQ(Insert(Record(Variant(u" "), Variant(""), false)), Gb(suite::reason::kSchemeNameEmpty));
}

// Each malformed input comes back as the shape reason instead of an exception: a bare string, a
// two-element array, a number as the name, a string as the replace flag, an empty key, and a
// number as the new key.
TEST_F(SchemeCalls, RecordsAndKeysOfTheWrongShapeAreRefused) {
  const std::string shape = Gb(suite::reason::kSchemeShape);
  EXPECT_EQ(Insert(Variant("A")).rfind(shape, 0), 0u);
  EXPECT_EQ(Insert(vcl::VarArrayOf({Variant("A"), Variant("ADMIN")})).rfind(shape, 0), 0u);
  Variant record = Record(Variant(7), Variant(""), false);
  EXPECT_EQ(Insert(record).rfind(shape, 0), 0u);
  record = Record(Variant("A"), Variant(""), false);
  record[6] = Variant("perhaps");
  EXPECT_EQ(Insert(record).rfind(shape, 0), 0u);
  EXPECT_EQ(Delete(Variant()).rfind(shape, 0), 0u);
  EXPECT_EQ(Rename(Key(Variant("A")), Variant(3)).rfind(shape, 0), 0u);
  Variant owner("ADMIN");
  // LoadTable given a plain string instead of the user/program array throws instead of returning a
  // reason.
  EXPECT_THROW(Call("LoadTable", {vcl::VarRef(owner)}), vcl::EOleError);
  // None of the refused inserts left a row behind.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CONSAVE WHERE NCONDITION = 'A'"), "0");
}

TEST_F(SchemeCalls, DeleteAndRenameRefuseMissingSchemesAndTakenNames) {
  ASSERT_EQ(Insert(Record(Variant("A"), Variant("1"), false)), "");
  ASSERT_EQ(Insert(Record(Variant("B"), Variant("2"), false)), "");
  const std::string missing = Gb(suite::reason::kSchemeMissing);
  EXPECT_EQ(Delete(Key(Variant("C"))).rfind(missing, 0), 0u);
  EXPECT_EQ(Rename(Key(Variant("C")), Key(Variant("D"))).rfind(missing, 0), 0u);
  // Renaming onto another existing scheme is refused with the same reason that insert uses.
  EXPECT_EQ(Rename(Key(Variant("A")), Key(Variant("B"))).rfind(Gb(suite::reason::kSchemeExists), 0),
            0u);
  // A new key with a different user is refused, so a rename cannot move a scheme to another owner.
  EXPECT_EQ(Rename(Key(Variant("A")), Key(Variant("A"), Variant("ZHQ"))),
            Gb(suite::reason::kSchemeOwner));
  EXPECT_EQ(Rename(Key(Variant("A")), Key(Variant(""))), Gb(suite::reason::kSchemeNameEmpty));
  // After all the refusals, both schemes and their values are unchanged.
  EXPECT_EQ(Rows(), (Pairs{{"A", "1"}, {"B", "2"}}));

  // Renaming a scheme to its own name succeeds, so the taken-name check does not count the scheme
  // itself.
  EXPECT_EQ(Rename(Key(Variant("A")), Key(Variant("A"))), "");
  EXPECT_EQ(Rename(Key(Variant("A")), Key(Variant(u"新名"))), "");
  EXPECT_EQ(Rows(), (Pairs{{"B", "2"}, {Gb(u8"新名"), "1"}}));
  EXPECT_EQ(Delete(Key(Variant("B"))), "");
  // A second delete of the same scheme reports it as missing.
  EXPECT_EQ(Delete(Key(Variant("B"))).rfind(missing, 0), 0u);
  EXPECT_EQ(Rows(), (Pairs{{Gb(u8"新名"), "1"}}));
}

using Rights = ServerObject;

TEST_F(Rights, GetPowerPrefersTheProgramRowThenTheGeneralRow) {
  // Adds a program-specific RIGHTS row for ADMIN and ZKPR42; the general '*' rows come from the
  // demo data.
  server_->Database().Run(
      "INSERT INTO RIGHTS VALUES ('ADMIN', 'ZKPR42', 'B,N,Y,YYYYYYNN,x,y', "
      "'e2', 'e3', 'DEPT', 'D01, D02')");
  struct TCase {
    const char16_t* user;
    const char* program;
    const char* row;
    const char* fields;
    const char* limited;
    std::vector<std::string> list;
  };
  // The lower-case program still finds the ZKPR42 row; ADMIN with an unknown program falls back to
  // the '*' row; ZHQ has only a general row, limited to COMPANY 02; an unknown user gets an empty
  // row name and empty fields.
  const std::vector<TCase> cases = {
      {u"ADMIN", "zkpr42", "ZKPR42", "B,N,Y,YYYYYYNN,x,y", "DEPT", {"D01", "D02"}},
      {u"ADMIN", "ZKPR99", "*", "A,Y,Y,YYYYYYYY,,", "", {}},
      {u"ZHQ", "ZKPR42", "*", "A,Y,Y,YYYYYYYY,,", "COMPANY", {"02"}},
      {u"NOBODY", "ZKPR42", "", ",,,,,", "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vcl::WideToUtf8(c.user));
    const Variant r = Call(
        "GetPower",
        {vcl::VarArrayOf({Variant("demo"), Variant(c.user), Variant(c.program), Variant("")})});
    // High bound 5 means six elements; the test reads the row's program, its fields, the limited
    // kind and the list.
    ASSERT_EQ(vcl::VarArrayHighBound(r, 1), 5);
    EXPECT_EQ(vcl::VarToStr(r[0]), c.row);
    EXPECT_EQ(vcl::VarToStr(r[1]), c.fields);
    EXPECT_EQ(vcl::VarToStr(r[4]), c.limited);
    const Variant& list = r[5];
    // The list holds its count at index 0 and the items from index 1; the stored 'D01, D02' comes
    // back as D01 and D02 without the space.
    ASSERT_EQ(list[0].AsInteger(), static_cast<int>(c.list.size()));
    for (size_t i = 0; i < c.list.size(); ++i)
      EXPECT_EQ(vcl::VarToStr(list[int(i) + 1]), c.list[i]);
  }
  // Element 2 carries the row's 'e2' column.
  EXPECT_EQ(vcl::VarToStr(Call("GetPower", {vcl::VarArrayOf({Variant("demo"), Variant("ADMIN"),
                                                             Variant("ZKPR42"), Variant("")})})[2]),
            "e2");
}

TEST_F(Rights, GetPowerRefusesArgumentsOfTheWrongShape) {
  // Arguments that are not a long enough array throw instead of returning an empty rights record.
  EXPECT_THROW(Call("GetPower", {Variant("ADMIN")}), vcl::EOleError);
  EXPECT_THROW(Call("GetPower", {vcl::VarArrayOf({Variant("demo"), Variant("ADMIN")})}),
               vcl::EOleError);
  EXPECT_THROW(Call("GetPower", {vcl::VarArrayOf({Variant("demo"), Variant(1), Variant(2)})}),
               vcl::EOleError);
}

}  // namespace
}  // namespace appservertest
