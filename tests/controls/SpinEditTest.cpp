// The spin edit that keeps signs to the first position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/KvSpin.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/TypInfo.h"

using namespace vcl;
using kv::TKvSpinEdit;

namespace {

struct SpinSetup {
  SpinSetup() {
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    spin = new TKvSpinEdit(&form);
    spin->SetParent(&form);
    spin->OnChange = TNotifyEvent::Lambda([this](TObject*) { changes.push_back(spin->GetText()); });
  }
  TForm form{nullptr};
  TKvSpinEdit* spin;
  std::vector<std::string> changes;  // the text at each change event
};

class KvSpinEditTest : public ::testing::Test, public SpinSetup {};

TEST(KvSpinEdit, SetTextKeepsSignsToTheFirstPosition) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"12+", "12"}, {"-5", "-5"}, {"1-2", "1"},    {"+3", "+3"}, {"1+2-3", "1"},
      {"5--", "5"},  {"-", "-"},   {"-12-", "-12"}, {"+-", "+"},  {"42", "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SpinSetup s;
    s.spin->SetText(c.text);
    EXPECT_EQ(s.spin->GetText(), c.result);
    // One change event, for the text that stays.
    EXPECT_EQ(s.changes, std::vector<std::string>{c.result});
  }
}

TEST_F(KvSpinEditTest, EmptyTextRaisesNoChange) {
  spin->SetText("");
  EXPECT_TRUE(changes.empty());
  spin->SetText("+");
  spin->SetText("");
  EXPECT_EQ(changes, std::vector<std::string>{"+"});
}

TEST_F(KvSpinEditTest, TypingASignAfterTheFirstPositionIsTakenBack) {
  spin->SetText("12");
  changes.clear();
  spin->SetFocus();
  spin->SetSelStart(2);
  TypeText("-");
  EXPECT_EQ(spin->GetText(), "12");
  // Still the user's edit, with the caret where typing goes on.
  EXPECT_TRUE(spin->Modified());
  EXPECT_EQ(spin->SelStart(), 2);
  TypeText("3");
  EXPECT_EQ(spin->GetText(), "123");
  // At the start a sign is welcome.
  spin->SetSelStart(0);
  TypeText("-");
  EXPECT_EQ(spin->GetText(), "-123");
  EXPECT_EQ(spin->Value(), -123);
  EXPECT_EQ(changes, (std::vector<std::string>{"12", "123", "-123"}));
  // Deleting down to nothing raises no change for the empty text.
  spin->SelectAll();
  SendKey(VK_DELETE);
  EXPECT_EQ(spin->GetText(), "");
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(KvSpinEditTest, PastedTextIsTrimmedToo) {
  spin->SetText("");
  spin->SetSelText("7+8");
  EXPECT_EQ(spin->GetText(), "7");
  EXPECT_EQ(changes, std::vector<std::string>{"7"});
  EXPECT_TRUE(IsPublishedProp(spin, "Value"));
  EXPECT_EQ(GetOrdProp(spin, "Value"), 7);
}

}  // namespace
