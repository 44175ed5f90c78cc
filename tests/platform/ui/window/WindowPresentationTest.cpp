// The window presentation on SDL's offscreen driver: windows with the rendered pixels, events
// from the window system fed in as SDL events (mouse, keys, text and composition from the
// input method, window closing), modal loops over the same pump.
#include "platform/ui/window/WindowPresentation.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/ui/Render.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// Each test gets a fresh presentation and a dialog-styled form with two edits and an OK button.
// When the presentation cannot open, the test is skipped rather than failed.
struct WindowFixture : ::testing::Test {
  // SDL reads the video driver variable when its video starts, so it is set once for the suite,
  // before any fixture constructor calls Open.
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  WindowFixture() {
    std::string error;
    windows = TWindowPresentation::Open(error);
    // A failed Open leaves form null, so SetUp skips the test and the destructor has no form to
    // free.
    if (!windows) return;
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->SetBounds(10, 10, 240, 120);
    form->SetCaption("Window");
    // ed1 gets no charset of its own, and the composition test expects its committed text as GBK
    // bytes under this form-level setting.
    form->Font()->SetCharset(GB2312_CHARSET);
    ed1 = MakeEdit("ed1", 10);
    ed2 = MakeEdit("ed2", 40);
    button = new TButton(form);
    button->SetParent(form);
    button->SetName("btn");
    button->SetBounds(150, 70, 75, 25);
    button->SetCaption("OK");
  }
  ~WindowFixture() override {
    // The form owns the edits and the button and is freed before the presentation that showed it
    // is reset.
    if (form) form->Free();
    windows.reset();
  }
  void SetUp() override {
    // GTEST_SKIP in SetUp keeps the test body from running, so no test reaches a null form or
    // presentation.
    if (!windows) GTEST_SKIP() << "SDL's offscreen video driver is not available";
    form->Show();
    // One pump after Show lets the presentation create and paint the window before any test looks
    // at it.
    windows->Pump(0);
  }

  TEdit* MakeEdit(const char* name, int top) {
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetName(name);
    edit->SetBounds(10, top, 120, 21);
    return edit;
  }

  // A window-system event addressed to the form's window.
  SDL_Event Event(Uint32 type) const {
    SDL_Event e;
    // Zeroing the whole union leaves every field not set by the callers at zero, such as modifiers
    // and mouse state.
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.window.windowID = windows->WindowId(*form);
    return e;
  }
  // A press and release of the left button at a client point of the form (`clicks` 2 for
  // the second click of a double click).
  void Click(int x, int y, int clicks = 1) {
    // Client points become window points by adding the frame: the border on the left, and the
    // border, caption and menu heights on top. For example, with a border of 3, a caption of 20
    // and no menu, client (15, 15) becomes (18, 38).
    const TFrameMetrics m = FrameMetrics(*form);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e = Event(type);
      e.button.windowID = windows->WindowId(*form);
      e.button.button = SDL_BUTTON_LEFT;
      // The press and the release both carry the click count, as SDL reports them, so a double
      // click is marked on both events.
      e.button.clicks = static_cast<Uint8>(clicks);
      e.button.x = x + m.border;
      e.button.y = y + m.border + m.caption + m.menu;
      windows->HandleEvent(e);
    }
  }
  void Key(SDL_Keycode key, Uint16 mod = 0) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e = Event(type);
      e.key.windowID = windows->WindowId(*form);
      e.key.keysym.sym = key;
      e.key.keysym.mod = mod;
      windows->HandleEvent(e);
    }
  }
  void Text(const char* utf8) {
    SDL_Event e = Event(SDL_TEXTINPUT);
    e.text.windowID = windows->WindowId(*form);
    // strncpy copies at most one byte less than the buffer, and the zeroed event supplies the
    // final NUL even when the text fills it.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    windows->HandleEvent(e);
  }
  void Compose(const char* utf8, int cursor) {
    SDL_Event e = Event(SDL_TEXTEDITING);
    e.edit.windowID = windows->WindowId(*form);
    std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
    // start is the caret position inside the composition string.
    e.edit.start = cursor;
    windows->HandleEvent(e);
  }
  // A typed key as the window system reports it: the key, then its text.
  void Type(SDL_Keycode key, const char* text) {
    SDL_Event down = Event(SDL_KEYDOWN);
    down.key.windowID = windows->WindowId(*form);
    down.key.keysym.sym = key;
    windows->HandleEvent(down);
    Text(text);
    // The release is a copy of the press with only the type changed, so it names the same key. The
    // text arrives between the two, in the order SDL sends them.
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    windows->HandleEvent(up);
  }

  std::unique_ptr<TWindowPresentation> windows;
  TForm* form = nullptr;
  TEdit* ed1 = nullptr;
  TEdit* ed2 = nullptr;
  TButton* button = nullptr;
};

TEST_F(WindowFixture, AShownFormIsAWindowShowingTheRenderedPixels) {
  // A non-zero window ID shows that the shown form got a window.
  ASSERT_NE(windows->WindowId(*form), 0u);
  ed1->SetText("abc");
  windows->Pump(0);
  TBitmap expected;
  // The reference bitmap is rendered straight from the model, and every pixel of the presented
  // surface must equal it.
  RenderForm(*form, expected);
  const TBitmap* shown = windows->Shown(*form);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->Width(), expected.Width());
  ASSERT_EQ(shown->Height(), expected.Height());
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      ASSERT_EQ(shown->Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;

  // Once the form is hidden, it must have neither a window ID nor a shown bitmap.
  form->Hide();
  EXPECT_EQ(windows->WindowId(*form), 0u);
  EXPECT_EQ(windows->Shown(*form), nullptr);
}

TEST_F(WindowFixture, OnlyWhatChangedIsRepainted) {
  // A pump with nothing changed must report an empty repaint area, which also shows that SetUp's
  // pump already drew everything.
  windows->Pump(0);
  EXPECT_EQ(windows->LastRepaint(*form).Width(), 0) << "nothing changed";
  ed2->SetText("changed");
  windows->Pump(0);
  const TRect area = windows->LastRepaint(*form);
  const TFrameMetrics m = FrameMetrics(*form);
  // top is the client origin's y in window coordinates. The repaint area is in window coordinates
  // and must lie inside ed2's box, shifted by the frame.
  const int top = m.border + m.caption + m.menu;
  ASSERT_GT(area.Width(), 0);
  EXPECT_GE(area.Left, m.border + ed2->Left());
  EXPECT_LE(area.Right, m.border + ed2->Left() + ed2->Width());
  EXPECT_GE(area.Top, top + ed2->Top());
  EXPECT_LE(area.Bottom, top + ed2->Top() + ed2->Height());
}

TEST_F(WindowFixture, ClicksFocusAndPressAndTypedKeysReachTheFocusedControl) {
  int clicks = 0, doubleClicks = 0;
  button->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  ed2->OnDblClick = TNotifyEvent::Lambda([&](TObject*) { ++doubleClicks; });
  // The click lands 5 pixels inside ed2 and must focus it before any key is sent.
  Click(ed2->Left() + 5, ed2->Top() + 5);
  EXPECT_EQ(form->ActiveControl(), ed2);
  Type(SDLK_a, "a");
  Type(SDLK_b, "B");  // the text says what the key gave (Shift held)
  EXPECT_EQ(ed2->GetText(), "aB");
  // The second press carries clicks = 2 and counts as the double click, while the single click
  // before it counts as none.
  Click(ed2->Left() + 5, ed2->Top() + 5, 2);
  EXPECT_EQ(doubleClicks, 1);

  // Shift+Tab moves the focus backwards in tab order, from ed2 to ed1.
  Key(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(form->ActiveControl(), ed1);
  Click(button->Left() + 10, button->Top() + 10);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowFixture, AConsumedKeyDropsItsTextAndCtrlKeysTypeNothing) {
  ed1->SetFocus();
  ed1->OnKeyDown = TKeyEvent::Lambda([](TObject*, std::uint16_t& key, TShiftState) {
    // Clearing the key in OnKeyDown consumes it, so the text event that follows for the same key
    // must be dropped.
    if (key == 'X') key = 0;
  });
  Type(SDLK_x, "x");
  Type(SDLK_y, "y");
  EXPECT_EQ(ed1->GetText(), "y");
  // Ctrl+A selects all, Ctrl+C copies: the letters are commands, not text.
  SDL_Event down = Event(SDL_KEYDOWN);
  down.key.windowID = windows->WindowId(*form);
  down.key.keysym.sym = SDLK_a;
  // Only the Ctrl+A press is sent before its text. The edit must select all and must not type the
  // 'a'.
  down.key.keysym.mod = KMOD_LCTRL;
  windows->HandleEvent(down);
  Text("a");
  EXPECT_EQ(ed1->GetText(), "y");
  // A length of 1 is the whole of "y", so Ctrl+A selected everything.
  EXPECT_EQ(ed1->SelLength(), 1);
}

TEST_F(WindowFixture, CompositionShowsAtTheCaretAndCommittedTextIsConverted) {
  ed1->SetFocus();
  ed1->SetText("A");
  // The caret goes after "A", so the composition is expected to appear after the existing text.
  ed1->SetSelStart(1);
  windows->Pump(0);
  TBitmap before;
  RenderForm(*form, before);

  // The composition "ni" has its cursor at 2, the end of its two characters.
  Compose("ni", 2);
  EXPECT_EQ(windows->Composition(), "ni");
  windows->Pump(0);
  // The composition shows over the edit, after its text; the model's text is untouched.
  const TRect area = windows->LastRepaint(*form);
  const TFrameMetrics m = FrameMetrics(*form);
  ASSERT_GT(area.Width(), 0);
  EXPECT_GE(area.Left, m.border + ed1->Left() + 2);
  EXPECT_LE(area.Bottom, m.border + m.caption + ed1->Top() + ed1->Height());
  EXPECT_EQ(ed1->GetText(), "A");

  // The committed text arrives in UTF-8 and goes in as the edit's code page (GBK bytes).
  Text("你好");
  // Committing ends the composition, so the pending string is empty again.
  EXPECT_EQ(windows->Composition(), "");
  EXPECT_EQ(ed1->GetText(), "A\xC4\xE3\xBA\xC3");
  windows->Pump(0);
  TBitmap after;
  RenderForm(*form, after);
  const TBitmap* shown = windows->Shown(*form);
  // Every pixel must match a fresh render of the model, so no trace of the composition overlay may
  // remain on the shown surface.
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x)
      ASSERT_EQ(shown->Pixel(x, y), after.Pixel(x, y))
          << "no composition left at " << x << "," << y;

  // Big5 for a control whose font says so.
  ed2->Font()->SetCharset(CHINESEBIG5_CHARSET);
  // Committed text goes to whichever control has the focus when it arrives, so the focus moves
  // after the charset change.
  ed2->SetFocus();
  Text("你");
  EXPECT_EQ(ed2->GetText(), "\xA7\x41");
}

TEST_F(WindowFixture, ClipboardKeysUseTheSharedClipboard) {
  ed1->SetFocus();
  ed1->SetText("copy me");
  ed1->SelectAll();
  // Key sends the press and the release, and the matching text follows on its own, as SDL delivers
  // it; that text must not be typed.
  Key(SDLK_c, KMOD_LCTRL);
  Text("c");
  // Clipboard() is one process-wide object, so the copy made through the window events is read
  // back there directly.
  EXPECT_EQ(Clipboard()->AsText(), "copy me");
  ed2->SetFocus();
  Key(SDLK_v, KMOD_LCTRL);
  Text("v");
  EXPECT_EQ(ed2->GetText(), "copy me");
}

TEST_F(WindowFixture, AModalDialogRunsOverTheSamePumpAndEscapeCancelsIt) {
  // The dialog is owned by form, so it is freed with the form in the fixture's destructor.
  TForm* dialog = new TForm(form);
  dialog->SetBounds(30, 30, 120, 60);
  dialog->SetCaption("Dialog");
  auto* cancel = new TButton(dialog);
  cancel->SetParent(dialog);
  cancel->SetBounds(10, 10, 75, 25);
  // With Cancel set, Escape presses this button, and its modal result mrCancel ends ShowModal.
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  int result = -1;
  std::uint32_t dialogWindow = 0;
  // ShowModal runs inside the button's click handler, so the click that opens the dialog is still
  // being handled while the dialog's loop pumps events.
  button->OnClick = TNotifyEvent::Lambda([&](TObject*) { result = dialog->ShowModal(); });
  // The Escape waits in the window system's queue until the dialog's loop reads it.
  SDL_Event esc;
  std::memset(&esc, 0, sizeof esc);
  esc.type = SDL_KEYDOWN;
  esc.key.keysym.sym = SDLK_ESCAPE;
  // The hook is the test's way into the running modal loop. It records the dialog's window and
  // queues the input that the loop will read.
  windows->OnModalShown = [&](TCustomForm& shown) {
    dialogWindow = windows->WindowId(shown);
    // A click on the form behind the dialog is not the form's while the dialog runs.
    Click(ed2->Left() + 5, ed2->Top() + 5);
    // SDL_PushEvent puts the Escape into SDL's own queue instead of calling HandleEvent, so only
    // the dialog's pump can read it. The event names no window.
    SDL_PushEvent(&esc);
  };
  ed1->SetFocus();
  Click(button->Left() + 10, button->Top() + 10);
  EXPECT_NE(dialogWindow, 0u);
  EXPECT_EQ(result, mrCancel);
  // The click that opened the dialog moved the focus to button, and the blocked click on ed2 must
  // not have taken it.
  EXPECT_EQ(form->ActiveControl(), button);
  EXPECT_EQ(windows->WindowId(*dialog), 0u) << "the dialog's window closed with it";
}

TEST_F(WindowFixture, TheWindowSystemsCloseRunsTheFormsClosePath) {
  int closes = 0;
  form->OnClose = TCloseEvent::Lambda([&](TObject*, TCloseAction& action) {
    ++closes;
    // caHide makes the close hide the form rather than free it, so the fixture can still free the
    // form later.
    action = TCloseAction::caHide;
  });
  SDL_Event close = Event(SDL_WINDOWEVENT);
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  windows->HandleEvent(close);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form->Visible());

  // With a dialog in front, the dialog is cancelled first and the form closes after its loop.
  form->Show();
  windows->Pump(0);
  TForm* dialog = new TForm(form);
  dialog->SetBounds(30, 30, 120, 60);
  int result = -1;
  // HandleEvent is called from inside the running modal loop, re-entrantly, with a close addressed
  // to the form's window, not the dialog's.
  windows->OnModalShown = [&](TCustomForm&) {
    SDL_Event again = Event(SDL_WINDOWEVENT);
    again.window.event = SDL_WINDOWEVENT_CLOSE;
    windows->HandleEvent(again);
  };
  // The dialog has no buttons, so mrCancel can only come from the close handled inside its loop.
  result = dialog->ShowModal();
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(closes, 1) << "not while the dialog runs";
  // The deferred close of the form runs on the first pump after ShowModal returns, which raises
  // the count to 2.
  windows->Pump(0);
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(form->Visible());
}

TEST_F(WindowFixture, ADropDownListTakesTheMouseAndAClickOutsideClosesIt) {
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 70, 100, 21);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* item : {"one", "two", "three"}) combo->Items()->Add(item);
  int selects = 0;
  combo->OnSelect = TNotifyEvent::Lambda([&](TObject*) { ++selects; });
  // The pump puts the new combo box into the shown window before the clicks.
  windows->Pump(0);

  Click(combo->Left() + 50, combo->Top() + 10);
  ASSERT_TRUE(combo->DroppedDown());
  // The list lies below the box, over the form; its third row is chosen by the mouse.
  const TRect list = combo->PopupBounds();
  ASSERT_GT(list.Height(), 0);
  // The list is taken as a one-pixel frame around three equal rows. For a list 53 pixels high, row
  // is (53 - 2) / 3 = 17, and the click lands at 1 + 34 + 8 = 43 below the list's top, inside the
  // third row.
  const int row = (list.Height() - 2) / 3;
  Click(combo->Left() + 20, combo->Top() + list.Top + 1 + row * 2 + row / 2);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 1);

  // Open again; a click on the edit outside the list closes it and is used up.
  Click(combo->Left() + 50, combo->Top() + 10);
  ASSERT_TRUE(combo->DroppedDown());
  ASSERT_EQ(form->ActiveControl(), combo);
  // The press at y 45 lies above the combo box at y 70 and above the list below it, so it is
  // outside both and must only close the list.
  Click(ed2->Left() + 100, ed2->Top() + 5);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(form->ActiveControl(), combo) << "the closing press reached nothing else";
}

TEST_F(WindowFixture, APopupMenuRunsOverThePumpUntilAnItemIsChosen) {
  auto* menu = new TPopupMenu(form);
  std::vector<std::string> clicked;
  for (const char* caption : {"First", "Second"}) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    item->OnClick =
        TNotifyEvent::Lambda([&clicked, caption](TObject*) { clicked.push_back(caption); });
    menu->Items()->Add(item);
  }
  ed1->SetPopupMenu(menu);
  // While the menu is open the keys walk it: down twice, Enter.
  menu->OnPopup = TNotifyEvent::Lambda([](TObject*) {
    for (SDL_Keycode key : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) {
      SDL_Event e;
      std::memset(&e, 0, sizeof e);
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = key;
      // Each key goes into SDL's queue, so the menu's own loop reads them in order once the menu
      // is open.
      SDL_PushEvent(&e);
    }
  });
  const TFrameMetrics m = FrameMetrics(*form);
  // A right press and release over ed1 opens its popup menu. HandleEvent is expected to return
  // only after the menu's loop has ended with a chosen item.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e = Event(type);
    e.button.windowID = windows->WindowId(*form);
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.clicks = 1;
    e.button.x = m.border + ed1->Left() + 5;
    e.button.y = m.border + m.caption + ed1->Top() + 5;
    windows->HandleEvent(e);
  }
  // Down twice, then Enter, must pick the second item, so the first Down is expected to highlight
  // "First".
  EXPECT_EQ(clicked, std::vector<std::string>{"Second"});
  // An empty OpenMenus list shows that the menu loop closed every menu it opened.
  EXPECT_TRUE(OpenMenus().empty());
}

TEST_F(WindowFixture, MovingAndSizingTheWindowReachTheFormsBoundsAndAlignment) {
  // The border style is changed while the form is hidden, and showing it again gives it a sizeable
  // window.
  form->Hide();
  form->SetBorderStyle(TFormBorderStyle::bsSizeable);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  // A bottom-aligned panel, 20 high, must span the new client width and sit 20 above the client's
  // bottom edge.
  panel->SetAlign(TAlign::alBottom);
  panel->SetHeight(20);
  form->Show();
  windows->Pump(0);
  const TFrameMetrics m = FrameMetrics(*form);

  SDL_Event moved = Event(SDL_WINDOWEVENT);
  moved.window.event = SDL_WINDOWEVENT_MOVED;
  moved.window.data1 = 120;
  moved.window.data2 = 90;
  windows->HandleEvent(moved);
  EXPECT_EQ(form->Left(), 120);
  EXPECT_EQ(form->Top(), 90);

  SDL_Event sized = Event(SDL_WINDOWEVENT);
  sized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  // The window size includes the frame. For a 300x200 client, the width adds both borders and the
  // height adds both borders, the caption and the menu. The form's Width and Height are then
  // expected to be the client size.
  sized.window.data1 = 300 + 2 * m.border;
  sized.window.data2 = 200 + 2 * m.border + m.caption + m.menu;
  windows->HandleEvent(sized);
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
  EXPECT_EQ(panel->Width(), 300);
  // 180 is the 200-pixel client height less the panel's 20.
  EXPECT_EQ(panel->Top(), 180);
  windows->Pump(0);
  ASSERT_NE(windows->Shown(*form), nullptr);
  // The shown bitmap covers the whole window, frame included, hence 300 plus two borders.
  EXPECT_EQ(windows->Shown(*form)->Width(), 300 + 2 * m.border);
}

}  // namespace
}  // namespace vcl
