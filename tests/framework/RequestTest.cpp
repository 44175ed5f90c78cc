// The job request: a form built in layers as the module, report and base forms are, the slot
// arithmetic, the checks for missing and mis-sized arrays, the print date, and the packing of
// selection panels and date ranges.
#include <gtest/gtest.h>

#include "FieldsFixture.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace frameworktest;
using namespace vcl;
using kv::TSelectPanel;

namespace {

// The module's layer (slots 1-5) over a report layer (slots 6-8, 14 environment items) over
// the base form (slot 9). `skipValue` leaves one value slot unfilled, `shortTexts` makes the
// text array one slot short.
class TfrmLayers : public TfrmFields {
 public:
  explicit TfrmLayers(TComponent* owner) : TfrmFields(owner) {}

  // The test below expects OptionCount 9 after these two calls: the four own slots plus five from
  // AddOptions(5).
  void SetupProgram() override {
    TfrmFields::SetupProgram();
    EnvCount = 14;
    OwnOptionCount = 4;
    AddOptions(0);
    AddOptions(5);
  }
  // The base layer fills its slots first. This layer then writes ["C<n>", "ed<nn>"] into slots 1
  // to count + OwnOptionCount - 1, which with count 5 and four own slots is 1 to 8, leaving slot 9
  // to the base form.
  bool BuildConditionTexts(Variant& texts, int count) override {
    if (!TfrmFields::BuildConditionTexts(texts, count)) return false;
    for (int slot = 1; slot < count + OwnOptionCount; ++slot)
      texts[slot] = VarArrayOf({Format("C%d", {slot}), Format("ed%.2d", {slot})});
    // Shrinking the upper bound to OptionCount - 1 (8 of 9) is what the size check must catch.
    if (shortTexts) VarArrayRedim(texts, OptionCount - 1);
    return true;
  }
  bool BuildConditionValues(Variant& values, int count) override {
    if (!TfrmFields::BuildConditionValues(values, count)) return false;
    values[1] = ed01->GetText();
    PackPanel(sp02, values, 2);
    // The range's other end is fixed at 2003/01/31, and packing puts the earlier date first,
    // giving [#4,20030131,20030501] for meDate 2003/05/01.
    PackDateRange(meDate->GetText(), "2003/01/31", 3, values);
    for (int slot = 4; slot < count + OwnOptionCount; ++slot) values[slot] = "Y";
    // A Null in a value slot is what the empty-slot check must report.
    if (skipValue > 0) values[skipValue] = Null;
    return true;
  }
  bool BuildEnvironment(Variant& environment, int count) override {
    if (!TfrmFields::BuildEnvironment(environment, count)) return false;
    // Environment items from 10 to count (14) carry their own number; items 1 to 9 come from the
    // layers below.
    for (int item = 10; item <= count; ++item) environment[item] = item;
    return true;
  }

  int skipValue = 0;
  bool shortTexts = false;
};

// A readable form of a request element: arrays in brackets, marks as #4 and #5.
AnsiString Dump(const Variant& value) {
  // Scalars print through VarToStr, and a lone character 4 or 5 prints as #4 or #5. Arrays print
  // from their own low bound, so zero-based and one-based arrays both dump in full.
  const Variant& v = value.Deref();
  if (!v.IsArray()) {
    const AnsiString text = VarToStr(v);
    if (text.size() == 1 && (text[0] == 4 || text[0] == 5)) return "#" + IntToStr(text[0]);
    return text;
  }
  AnsiString out = "[";
  for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
    out += (i > VarArrayLowBound(v, 1) ? "," : "") + Dump(v[i]);
  return out + "]";
}

class Request : public ::testing::Test, protected FieldsFormOf<TfrmLayers> {
 protected:
  // EncodeDate plus 0.5 is midday of that day; the fixed clock makes the environment's seventh
  // item predictable.
  const TDateTime moment = EncodeDate(2026, 3, 14) + 0.5;
  testsupport::FixedClock clock{moment};
};

}  // namespace

// The table shows that with N already past k an added count replaces N (N=9 with +12 gives 12, and
// with +5 gives 5). With N equal to k the count is added (4 + 5 = 9), and adding 0 gives k.
TEST_F(Request, AddOptionsCountsTheFrameworksItemsOnce) {
  struct Case {
    int own, before, count, after;
  };
  const Case cases[] = {{1, 0, 0, 1}, {4, 1, 0, 4}, {4, 4, 5, 9}, {4, 9, 12, 12}, {4, 9, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("k=%d N=%d +%d", {c.own, c.before, c.count}));
    form->OwnOptionCount = c.own;
    form->OptionCount = c.before;
    form->AddOptions(c.count);
    EXPECT_EQ(form->OptionCount, c.after);
  }
}

TEST_F(Request, EveryLayerFillsItsSlotsOfThreeArrays) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(form->EnvCount, 14);
  EXPECT_EQ(form->OptionCount, 9);
  form->ed01->SetText("E01");
  form->sp02->edBegin()->SetText("D001");
  form->sp02->edFinal()->SetText("D009");
  form->meDate->SetText("2003/05/01");
  form->edPrintDate->SetText("2003/5/1");
  form->MessageIds = "earlier; ";

  // Environment items 2 and 3 carry EnvCount and OptionCount, and item 7 carries the clock's
  // moment as a date. Slot 9 of the values carries the print date, normalised from 2003/5/1 to
  // 20030501, and DirectRunFlag becomes 1.
  ASSERT_TRUE(form->BuildRequest());
  const Variant& request = form->Request;
  ASSERT_EQ(VarArrayHighBound(request, 1), 2);
  const Variant& environment = request[0];
  EXPECT_EQ(VarArrayLowBound(environment, 1), 1);
  EXPECT_EQ(Dump(environment), "[ZKPR42,14,9,01,ADMIN,STEWARD," +
                                   VarToStr(Variant::FromDate(moment)) +
                                   ",ZKPR42S.Class1,R,10,11,12,13,14]");
  EXPECT_EQ(environment[7].VarType(), varDate);
  EXPECT_EQ(Dump(request[1]),
            "[[C1,ed01],[C2,ed02],[C3,ed03],[C4,ed04],[C5,ed05],[C6,ed06],"
            "[C7,ed07],[C8,ed08],[" +
                Gb(u8"制表日期") + ",edPrintDate]]");
  EXPECT_EQ(Dump(request[2]), "[E01,[#4,D001,D009],[#4,20030131,20030501],Y,Y,Y,Y,Y,20030501]");
  EXPECT_EQ(form->DirectRunFlag, 1);
  EXPECT_TRUE(form->MessageIds.empty()) << "a successful build clears the message record";
  EXPECT_TRUE(user.Shown().empty());
}

// Each case breaks one rule, and the message names the numbers involved. Skipping slot 3 of 9
// reports item 3 of 9. The short text array reports 9 expected against an upper bound of 8. A zero
// environment or condition count reports that there is nothing to submit.
TEST_F(Request, AnEmptySlotOrAWrongSizeIsReportedAndNothingIsBuilt) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* what;
    int skipValue;
    bool shortTexts;
    int envCount, optionCount;
    const char8_t* message;
  };
  const Case cases[] = {
      {"value slot 3 left empty", 3, false, 14, 9, u8"选择条件信息 (共 9 项) 的第 3 项没有内容。"},
      {"text array one short", 0, true, 14, 9,
       u8"选择条件文字 的项数不正确: 应为 9 项, 实际上限为 8。"},
      {"no environment", 0, false, 0, 9, u8"没有可以提交的条件。"},
      {"no conditions", 0, false, 14, 0, u8"没有可以提交的条件。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->skipValue = c.skipValue;
    form->shortTexts = c.shortTexts;
    form->EnvCount = c.envCount;
    form->OptionCount = c.optionCount;
    // Request is reset first so the emptiness check is about this build only.
    form->Request = Variant();
    user.ClickButton("OK");
    EXPECT_FALSE(form->BuildRequest());
    EXPECT_TRUE(form->Request.IsEmpty());
    ASSERT_FALSE(user.Shown().empty());
    EXPECT_EQ(Trim(user.Shown().back().Message), Gb(c.message));
  }
  // Each case's scripted OK was used by a dialog.
  EXPECT_EQ(user.UnansweredCount(), 0);
}

// Calling TfrmBaseGene::BuildConditionValues by its qualified name skips this layer's override;
// with count 5 and four own slots the print date lands in slot 9. Blank, separators-only or
// incomplete dates send "", and a padded " 2003/5/1 " is sent as 20030501.
TEST_F(Request, ThePrintDateIsSentNormalisedOrEmptyWhenUnfinished) {
  ASSERT_TRUE(Start());
  struct Case {
    const char *text, *sent;
  };
  const Case cases[] = {
      {"", ""}, {"    /  /  ", ""}, {"2003/05/", ""}, {"/05/01", ""}, {" 2003/5/1 ", "20030501"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Variant values = VarArrayCreate({1, 9}, varVariant);
    form->edPrintDate->SetText(c.text);
    ASSERT_TRUE(form->TfrmBaseGene::BuildConditionValues(values, 5));
    EXPECT_EQ(Dump(values[9]), c.sent);
  }

  // A date that is no real date is refused, not sent.
  Variant values = VarArrayCreate({1, 9}, varVariant);
  // An impossible month fails the build with E;000005 and leaves slot 9 empty.
  form->edPrintDate->SetText("2003/13/01");
  user.ClickButton("OK");
  EXPECT_FALSE(form->TfrmBaseGene::BuildConditionValues(values, 5));
  EXPECT_TRUE(values[9].IsEmpty());
  EXPECT_EQ(form->MessageIds, "E;000005; ");
}

// A range panel packs as [#4, begin, final], with an empty end kept in place. A discrete panel
// packs as #5 followed by one [code, text] array per list row, in a zero-based array.
TEST_F(Request, PanelsPackAsRangeOrListItems) {
  ASSERT_TRUE(Start());
  TSelectPanel* panel = form->sp02;
  Variant values = VarArrayCreate({1, 3}, varVariant);

  panel->edBegin()->SetText("001");
  panel->edFinal()->SetText("");
  form->PackPanel(panel, values, 1);
  EXPECT_EQ(Dump(values[1]), "[#4,001,]");

  panel->SetStyle(kv::sp_Discrete);
  form->PackPanel(panel, values, 2);
  EXPECT_EQ(Dump(values[2]), "[#5]");
  panel->ListBox()->AddItem({"A", "x"});
  panel->ListBox()->AddItem({"B", "y"});
  form->PackPanel(panel, values, 3);
  EXPECT_EQ(Dump(values[3]), "[#5,[A,x],[B,y]]");
  EXPECT_EQ(VarArrayLowBound(values[3], 1), 0);

  // Below 0 the list item is the whole array.
  form->PackPanelList(panel, values, -1, "M");
  // With index -1, PackPanelList wrote the mark and the rows into values itself, replacing the
  // three-slot array.
  EXPECT_EQ(Dump(values), "[M,[A,x],[B,y]]");
}

// Under Start("03") a year written 92 is sent as 2003. The two dates come out ascending whichever
// order they are given in, and a missing end stays empty in its position.
TEST_F(Request, DateRangesAreNormalisedAndSentInAscendingOrder) {
  ASSERT_TRUE(Start("03"));
  struct Case {
    const char *begin, *final, *sent;
  };
  const Case cases[] = {
      {"92/05/01", "92/01/31", "[#4,20030131,20030501]"},
      {"92/01/31", "92/05/01", "[#4,20030131,20030501]"},
      {"92/05/01", "", "[#4,20030501,]"},
      {"", "92/01/31", "[#4,,20030131]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.begin) + " - " + c.final);
    Variant values = VarArrayCreate({1, 1}, varVariant);
    form->PackDateRange(c.begin, c.final, 1, values);
    EXPECT_EQ(Dump(values[1]), c.sent);
  }
}
