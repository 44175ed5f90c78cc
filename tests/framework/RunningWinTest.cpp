// The waiting window: borderless, centred over the form that owns it, its animation started
// and stopped, no way for the user to close it, and gone with its owner.
#include <gtest/gtest.h>

#include "framework/RunningWinCF.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScriptedUser.h"

namespace {

using namespace vcl;

TEST(RunningWin, ShowsCentredOverItsOwnerAndGoesWithIt) {
  TScriptedUser user;
  std::unique_ptr<TForm, TFreeDeleter> owner(Create<TForm>(nullptr));
  owner->SetBounds(100, 80, 600, 400);
  owner->SetPosition(TPosition::poDesigned);
  owner->Show();
  auto* window = new kv::TfrmRunningWinC(owner.get());
  EXPECT_EQ(window->BorderStyle(), TFormBorderStyle::bsNone);
  EXPECT_EQ(window->ClientWidth(), 158);
  EXPECT_EQ(window->ClientHeight(), 51);
  EXPECT_EQ(window->Label1->Caption(), DesignText(u8"报表开启中，请稍候..."));
  EXPECT_FALSE(window->Animate1->Active());

  window->Show();
  window->SetAnimation(true);
  EXPECT_TRUE(window->Animate1->Active());
  const TRect outer = ScreenBounds(*owner), inner = ScreenBounds(*window);
  EXPECT_EQ(inner.Width(), 158) << "no frame and no title bar";
  EXPECT_EQ(inner.Height(), 51);
  EXPECT_LE(std::abs((inner.Left + inner.Right) - (outer.Left + outer.Right)), 1);
  EXPECT_LE(std::abs((inner.Top + inner.Bottom) - (outer.Top + outer.Bottom)), 1);

  // The user cannot close it.
  window->Close();
  EXPECT_TRUE(window->Visible());
  window->SetAnimation(false);
  EXPECT_FALSE(window->Animate1->Active());

  auto alive = window->AliveToken();
  owner.reset();
  EXPECT_FALSE(*alive);
}

}  // namespace
