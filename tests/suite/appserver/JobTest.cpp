// Job submission and job status: numbers, what is stored, and the refusals of requests of
// the wrong shape.
#include <gtest/gtest.h>

#include "platform/db/Wire.h"
#include "suite/appserver/ServerTexts.h"
#include "tests/suite/appserver/AppServerFixture.h"

namespace appservertest {
namespace {

using Jobs = ServerObject;

// Two identical requests on the fixed day get counters 1 and 2. Request leaves COMPUTER empty.
// START_AT comes from environment item 11, and CREATED comes from the clock.
TEST_F(Jobs, RequestStoresTheJobAsSentUnderADatedNumber) {
  const Variant request = QueuedRequest(u"ZHQ");
  const std::string first = vcl::VarToStr(Call("Request", {request}));
  EXPECT_EQ(first, "20261130000001");
  EXPECT_EQ(vcl::VarToStr(Call("Request", {request})), "20261130000002");

  suite::TStatement s = server_->Database().Prepare(
      "SELECT PROGRAMME, USERID, COMPANY, DBNAME, JOBKIND, COMPUTER, RUNMODE, START_AT, "
      "SCHEDULE IS NULL, STATUS, CREATED, REQUEST FROM JOBS WHERE JOBNO = ?");
  s.Bind(1, first);
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Text(0), "ZKPR42");
  EXPECT_EQ(s.Text(1), "ZHQ");
  EXPECT_EQ(s.Text(2), "01");
  EXPECT_EQ(s.Text(3), "demo");
  EXPECT_EQ(s.Text(4), "R");
  EXPECT_EQ(s.Text(5), "");
  EXPECT_EQ(s.Int(6), 0);
  EXPECT_EQ(s.Text(7), "2026-11-30 09:15:00");
  EXPECT_EQ(s.Int(8), 1);
  EXPECT_EQ(s.Text(9), "queued");
  EXPECT_EQ(s.Text(10), "2026-11-30 09:15:00");
  // The request decodes to what was sent, wide texts still wide.
  const Variant stored = vcl::DecodeVariant(s.Blob(11));
  // Comparing encodings checks the whole nested request. stored[1][1][0] is the first text of the
  // first caption pair, which VarArrayOf numbers from 0.
  EXPECT_EQ(vcl::EncodeVariant(stored), vcl::EncodeVariant(request));
  EXPECT_EQ(stored[1][1][0].VarType(), vcl::varOleStr);
  // With no refusal so far, the reason text is empty.
  EXPECT_EQ(vcl::VarToStr(Call("ErrorDescript")), "");
}

// While nextDay exists, the second request takes the next day's date and starts its counter again
// at 1. JOBSEQ keeps one row per day, with the last number used.
TEST_F(Jobs, NumbersStartAgainEachDayAndFollowTheClock) {
  EXPECT_EQ(vcl::VarToStr(Call("Request", {QueuedRequest()})), "20261130000001");
  testsupport::FixedClock nextDay(kMonday + 1);
  EXPECT_EQ(vcl::VarToStr(Call("Request", {QueuedRequest()})), "20261201000001");
  EXPECT_EQ(Query("SELECT LAST FROM JOBSEQ WHERE DAY = '20261130'"), "1");
}

TEST_F(Jobs, PeriodicAndTimedRequestsKeepRunModeStartAndSchedule) {
  Variant request = QueuedRequest();
  Variant env = request[0];
  // Items 9, 10 and 11 become kind "r", run mode 2 and start 6 December 07:30. A schedule and an
  // empty fifth item are then added.
  env[9] = Variant(u"r");
  env[10] = Variant(2);
  env[11] = Variant::FromDate(vcl::EncodeDate(2026, 12, 6) + vcl::EncodeTime(7, 30, 0, 0));
  const Variant schedule =
      vcl::VarArrayOf({Variant("Y"), Variant("07:30"), vcl::VarArrayOf({Variant(0), Variant("2")}),
                       vcl::VarArrayOf({Variant("20261206"), Variant(0)})});
  request = vcl::VarArrayOf({env, request[1], request[2], schedule, vcl::VarArrayOf({})});
  const std::string number = vcl::VarToStr(Call("Request", {request}));
  ASSERT_NE(number, "ERROR") << vcl::VarToStr(Call("ErrorDescript"));

  suite::TStatement s = server_->Database().Prepare(
      "SELECT JOBKIND, RUNMODE, START_AT, SCHEDULE FROM JOBS WHERE JOBNO = ?");
  s.Bind(1, number);
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Text(0), "r");
  EXPECT_EQ(s.Int(1), 2);
  EXPECT_EQ(s.Text(2), "2026-12-06 07:30:00");
  EXPECT_EQ(vcl::EncodeVariant(vcl::DecodeVariant(s.Blob(3))), vcl::EncodeVariant(schedule));
}

TEST_F(Jobs, AnEnvironmentWithoutRunItemsIsAQueuedJob) {
  Variant request = QueuedRequest();
  // A nine-item environment copies the first nine items, and item 2 is set to 9 to match. With
  // `||`, the "0|" result means RUNMODE is 0 and START_AT is an empty string, not NULL.
  Variant env = vcl::VarArrayCreate({1, 9}, vcl::varVariant);
  for (int i = 1; i <= 9; ++i) env[i] = request[0][i];
  env[2] = Variant(9);
  request[0] = env;
  const std::string number = vcl::VarToStr(Call("Request", {request}));
  ASSERT_NE(number, "ERROR") << vcl::VarToStr(Call("ErrorDescript"));
  EXPECT_EQ(Query("SELECT RUNMODE || '|' || START_AT FROM JOBS WHERE JOBNO = ?", number), "0|");
}

// Request1 stores the computer name in code page 936 and sets the status to registered instead of
// queued.
TEST_F(Jobs, Request1RegistersTheRunOnTheComputerNamed) {
  const std::string number =
      vcl::VarToStr(Call("Request1", {QueuedRequest(), Variant(u"工作站-7")}));
  ASSERT_NE(number, "ERROR") << vcl::VarToStr(Call("ErrorDescript"));
  EXPECT_EQ(Query("SELECT COMPUTER FROM JOBS WHERE JOBNO = ?", number), Gb(u8"工作站-7"));
  EXPECT_EQ(Query("SELECT STATUS FROM JOBS WHERE JOBNO = ?", number), "registered");
}

// A wide database name is stored as code page 936 bytes, not as UTF-16.
TEST_F(Jobs, TextsAreStoredInTheDatabaseCodePage) {
  Variant request = QueuedRequest();
  Variant env = request[0];
  env[6] = Variant(u"演示库");
  request[0] = env;
  const std::string number = vcl::VarToStr(Call("Request", {request}));
  EXPECT_EQ(Query("SELECT DBNAME FROM JOBS WHERE JOBNO = ?", number), Gb(u8"演示库"));
}

// A refusal case: a label for the trace, a builder for the request, and the start that the reason
// text must have.
struct TBadRequest {
  const char* what;
  std::function<Variant()> make;
  std::u8string_view reason;
};

// Replaces environment item `item` (numbered from 1) in a fresh queued request, writing the whole
// environment back.
Variant WithEnv(int item, const Variant& value) {
  Variant request = QueuedRequest();
  Variant env = request[0];
  env[item] = value;
  request[0] = env;
  return request;
}

TEST_F(Jobs, RequestsOfTheWrongShapeAreRefusedWithAReason) {
  const std::vector<TBadRequest> cases = {
      {"a text", [] { return Variant(u"ZKPR42"); }, suite::reason::kNotArray},
      {"empty", [] { return Variant(); }, suite::reason::kNotArray},
      {"two items",
       [] {
         Variant r = QueuedRequest();
         return vcl::VarArrayOf({r[0], r[1]});
       },
       suite::reason::kTooFewItems},
      {"texts not an array",
       [] {
         Variant r = QueuedRequest();
         return vcl::VarArrayOf({r[0], Variant("x"), r[2]});
       },
       suite::reason::kItemNotArray},
      {"short environment",
       [] {
         Variant r = QueuedRequest();
         return vcl::VarArrayOf({ArrayFrom(1, {Variant(u"ZKPR42"), Variant(5)}), r[1], r[2]});
       },
       suite::reason::kEnvironment},
      {"no user", [] { return WithEnv(5, Variant(u"  ")); }, suite::reason::kEnvironment},
      {"program a number", [] { return WithEnv(1, Variant(42)); }, suite::reason::kEnvironment},
      {"E disagrees", [] { return WithEnv(2, Variant(14)); }, suite::reason::kEnvironment},
      {"run mode 7", [] { return WithEnv(10, Variant(7)); }, suite::reason::kRunMode},
      {"run mode text", [] { return WithEnv(10, Variant(u"soon")); }, suite::reason::kRunMode},
      {"start a text", [] { return WithEnv(11, Variant(u"tomorrow")); },
       suite::reason::kStartMoment},
      {"conditions differ",
       [] {
         Variant r = QueuedRequest();
         return vcl::VarArrayOf({r[0], r[1], ArrayFrom(1, {Variant(u"01")})});
       },
       suite::reason::kConditionCount},
      {"schedule a text",
       [] {
         Variant r = QueuedRequest();
         return vcl::VarArrayOf({r[0], r[1], r[2], Variant("Y")});
       },
       suite::reason::kSchedule},
      {"an object inside",
       [] { return WithEnv(12, Variant(vcl::DispatchPtr(std::make_shared<vcl::TAutoObject>()))); },
       suite::reason::kUnstorable},
  };
  // rfind(..., 0) == 0 tests that the reason text begins with the expected text in code page 936.
  for (const TBadRequest& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vcl::VarToStr(Call("Request", {c.make()})), "ERROR");
    EXPECT_EQ(vcl::VarToStr(Call("ErrorDescript")).rfind(Gb(c.reason), 0), 0u)
        << vcl::VarToStr(Call("ErrorDescript"));
  }
  // A number in place of the computer name is refused. After every refusal, JOBS and JOBSEQ are
  // still empty, so a refused request uses up no job number.
  EXPECT_EQ(vcl::VarToStr(Call("Request1", {QueuedRequest(), Variant(3)})), "ERROR");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM JOBS"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM JOBSEQ"), "0");
  // The reason stays until the next refusal.
  EXPECT_NE(vcl::VarToStr(Call("Request", {QueuedRequest()})), "ERROR");
  // After a request that succeeds, the reason from the Request1 refusal is still there.
  EXPECT_EQ(vcl::VarToStr(Call("ErrorDescript")).rfind(Gb(suite::reason::kComputer), 0), 0u);
}

TEST_F(Jobs, SQLTypeNamesTheDatabaseKind) {
  EXPECT_EQ(vcl::VarToStr(vcl::OleGet(object_, "SQLType")), "SQLITE");
}

// The job number is passed by reference. A message of only separators and spaces marks the job
// finished, and UPDATED takes the time given. Any other message marks it failed and is stored in
// code page 936. The number "ERROR" names no job, so the call throws.
TEST_F(Jobs, UpdateStatus1WritesStatusMessagesAndTime) {
  Variant number = Call("Request1", {QueuedRequest(), Variant(u"PC1")});
  const vcl::TDateTime when = kMonday + vcl::EncodeTime(1, 0, 0, 0);
  Call("UpdateStatus1", {vcl::VarRef(number), Variant(";;  "), Variant::FromDate(when)});
  const std::string key = vcl::VarToStr(number);
  EXPECT_EQ(Query("SELECT STATUS || '|' || UPDATED FROM JOBS WHERE JOBNO = ?", key),
            "finished|2026-11-30 10:15:00");
  Call("UpdateStatus1", {vcl::VarRef(number), Variant(u"模组不存在;"), Variant::FromDate(when)});
  EXPECT_EQ(Query("SELECT STATUS || '|' || MESSAGES FROM JOBS WHERE JOBNO = ?", key),
            "failed|" + Gb(u8"模组不存在;"));

  Variant missing("ERROR");
  EXPECT_THROW(Call("UpdateStatus1", {vcl::VarRef(missing), Variant(""), Variant::FromDate(when)}),
               vcl::EOleError);
}

}  // namespace
}  // namespace appservertest
