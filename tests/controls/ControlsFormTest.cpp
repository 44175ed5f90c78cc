// A form holding every input control of the framework, rendered to "input-controls.png" (in
// $STEWARD_ARTEFACTS, else the working folder) for people reviewing the controls; each
// control must have drawn something in its area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "controls/BtChkBox.h"
#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "controls/KvRadioButton.h"
#include "controls/KvRadioGroup.h"
#include "controls/KvSpin.h"
#include "controls/KvlEdit.h"
#include "controls/SelectPnl.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Render.h"
#include "tests/support/TestSupport.h"

using namespace vcl;

namespace {

// Converts UTF-8 source text to the AnsiString the controls take, through DesignText. Every call
// in this file happens while the test's ScopedCodePage is alive.
AnsiString Gb(std::u8string_view text) {
  return DesignText(text);
}

template <typename T>
T* Place(TForm& form, TWinControl* parent, const char* name, int left, int top, int width,
         int height) {
  // The form owns each placed control, so destroying the form at the end of the test destroys them
  // all. The parent can differ from the owner; most controls here sit on the tab sheet page1.
  auto* c = new T(&form);
  c->SetName(name);
  c->SetParent(parent);
  // Bounds are relative to the parent, not to the form.
  c->SetBounds(left, top, width, height);
  return c;
}

// Distinct colours inside a control's rectangle of the rendered client area.
int ColoursIn(const TBitmap& picture, const TRect& r, TPoint offset) {
  // A std::set keeps each pixel value once, so its size is the number of distinct colours: a flat
  // fill counts 1 and an empty rectangle counts 0.
  std::set<std::uint32_t> colours;
  // Right and Bottom are exclusive: rows Top..Bottom-1 and columns Left..Right-1 are read, each
  // shifted by offset into picture coordinates.
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      colours.insert(picture.Pixel(x + offset.X, y + offset.Y));
  return static_cast<int>(colours.size());
}

}  // namespace

TEST(InputControlsForm, EveryControlDrawsItselfAndThePictureIsKept) {
  // The code page stays in force until the test returns, so it covers the Gb conversions, the
  // rendering and the PNG.
  testsupport::ScopedCodePage chinese{936};
  TForm form(nullptr);
  form.SetBounds(0, 0, 640, 470);
  form.SetCaption(Gb(u8"输入控件"));
  form.Font()->SetName(Gb(u8"宋体"));
  form.Font()->SetHeight(-12);

  // The page control fills the whole 640 x 470 form. The tab sheets are attached to it with
  // SetPageControl rather than SetParent, and the form owns them.
  auto* pages = Place<kv::TExtPageControl>(form, &form, "pgOption", 0, 0, 640, 470);
  auto* page1 = new TTabSheet(&form);
  page1->SetName("tsOption1");
  page1->SetPageControl(pages);
  page1->SetCaption(Gb(u8"基本选项"));
  auto* page2 = new TTabSheet(&form);
  page2->SetName("tsOption2");
  page2->SetPageControl(pages);
  page2->SetCaption(Gb(u8"系统选项"));
  // page1 is made active so its controls are the ones painted. page2 is left empty and no check
  // looks at it.
  pages->SetActivePage(page1);

  auto* ed01 = Place<kv::TKvEdit>(form, page1, "ed01", 90, 12, 90, 21);
  ed01->SetCaption(Gb(u8"公司编号"));
  ed01->SetText("01");
  // The button is designed at 0,0 and moved by binding. With AutoAlign on by default and gap 2, it
  // lands just right of ed01 at 90 + 90 + 2 = 182, top 12, 21 x 21.
  auto* f2 = Place<kv::TF2Button>(form, page1, "btn01", 0, 0, 21, 21);
  f2->SetF2Control(ed01);
  auto* ed04 = Place<TEdit>(form, page1, "ed04", 330, 12, 80, 21);
  ed04->SetText("A");
  // Binding moves the label from 0,0 to the left of ed04 by the default gap 4, so its right edge
  // ends at 330 - 4 = 326 whatever width its caption gives it.
  auto* name = Place<kv::TDBLabel>(form, page1, "lbl04", 0, 0, 80, 13);
  name->SetCaption(Gb(u8"等级"));
  name->SetFocusControl(ed04);

  auto* range = Place<kv::TSelectPanel>(form, page1, "sp02", 8, 44, 400, 45);
  range->SetCaption(Gb(u8"部门"));
  range->edBegin()->SetText("D01");
  range->edFinal()->SetText("D09");

  auto* list = Place<kv::TSelectPanel>(form, page1, "sp03", 8, 96, 300, 150);
  list->SetCaption(Gb(u8"员工"));
  // The user-choice style shows the list box that the rows below fill. The rows are added out of
  // code order while list sorting is on.
  list->SetStyle(kv::sp_UserChoice);
  list->SetUserChoice(false);
  list->SetSortListBox(true);
  // Each row is a vector of two strings, a code and a name, handed to AddItem as one entry.
  for (const auto& row : {std::vector<AnsiString>{"E003", Gb(u8"王小明")},
                          std::vector<AnsiString>{"E001", Gb(u8"李大华")},
                          std::vector<AnsiString>{"E002", Gb(u8"张三")}})
    list->ListBox()->AddItem(row);

  auto* check = Place<kv::TBitCheckBox>(form, page1, "chk05", 320, 100, 130, 17);
  check->SetCaption(Gb(u8"不同部门分页(&P)"));
  check->SetChecked(true);
  auto* grey = Place<kv::TBitCheckBox>(form, page1, "chk06", 320, 124, 130, 17);
  grey->SetCaption(Gb(u8"未定"));
  // Grayed is allowed first, then set, so the picture shows a third-state box beside the checked
  // one above it.
  grey->SetAllowGrayed(true);
  grey->SetState(TCheckBoxState::cbGrayed);

  auto* group = Place<kv::TKvRadioGroup>(form, page1, "rdoMode", 8, 256, 300, 90);
  group->SetCaption(Gb(u8"执行方式"));
  for (const char8_t* item :
       {u8"放入工作队列", u8"实时生成信息", u8"定时执行", u8"周期执行", u8"报表设计"})
    group->Items()->Add(Gb(item));
  // Five items in two columns give three rows inside the 90-pixel-high group.
  group->SetColumns(2);
  group->SetItemIndex(0);

  auto* lone = Place<kv::TKvRadioButton>(form, page1, "rdo07", 320, 150, 120, 17);
  lone->SetCaption(Gb(u8"单独按钮"));
  lone->SetChecked(true);
  auto* spin = Place<kv::TKvSpinEdit>(form, page1, "se08", 320, 176, 80, 21);
  spin->SetText("12");
  auto* glyph = Place<kv::TGSpeedButton>(form, page1, "btnClear", 320, 206, 23, 23);
  glyph->SetGlyphIndex(4);
  auto* dbEdit = Place<kv::TKvBtnDBEdit>(form, page1, "ed09", 400, 236, 100, 21);
  dbEdit->SetCaption(Gb(u8"日期"));

  form.Show();
  TBitmap picture;
  RenderForm(form, picture);
  // When the variable is unset, the file name alone is used, so the PNG lands in the working
  // folder.
  const char* dir = std::getenv("STEWARD_ARTEFACTS");
  RenderToPng(form, (dir ? std::string(dir) + "/" : std::string()) + "input-controls.png");

  // The rendered picture includes the window frame, so client coordinates must be shifted by these
  // metrics before pixels are read.
  const TFrameMetrics frame = FrameMetrics(form);
  // A control's rectangle in the form's client area.
  auto clientRect = [&](TControl* c) {
    int left = 0, top = 0;
    // The walk adds each ancestor's Left and Top and stops at the form, so the form's own position
    // is never added. For example, ed01 gives 90 plus page1's and pages' offsets.
    for (TControl* p = c; p && p != &form; p = p->Parent()) {
      left += p->Left();
      top += p->Top();
    }
    return TRect{left, top, left + c->Width(), top + c->Height()};
  };
  // A client point (x, y) sits at picture point (x + border, y + border + caption + menu).
  const TPoint offset{frame.border, frame.border + frame.caption + frame.menu};
  // Every placed control is checked, including the bound label and the F2 button that binding
  // moved.
  for (TControl* c : std::initializer_list<TControl*>{ed01, f2, ed04, name, range, list, check,
                                                      grey, group, lone, spin, glyph, dbEdit}) {
    SCOPED_TRACE(c->Name());
    // At least two colours means the control drew more than a flat background fill over its
    // rectangle.
    EXPECT_GE(ColoursIn(picture, clientRect(c), offset), 2);
  }
}
