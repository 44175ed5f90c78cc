/*
 * Shows the model's visible forms as borderless SDL windows and feeds SDL's events back into them.
 * Each open form has a Window record keyed by the form. Present renders the form to a bitmap,
 * compares it with the image last shown and copies only the changed rectangle to the window
 * surface. Pump is one loop step: it processes application messages, runs closes deferred behind
 * modal forms, sends events through HandleEvent to the mouse, key, text and window handlers,
 * updates hints and activation, and presents what changed. Every window-system call runs inside
 * display::Guarded; when one finds the display gone, LoseDisplay drops the windows, cancels the
 * modal loops and queues the visible forms to close.
 */
#include "platform/ui/window/WindowPresentation.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/gfx/Painter.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Render.h"
#include "platform/ui/window/DisplayGuard.h"
#include "platform/ui/window/KeyMap.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/HintWindow.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

namespace {

// Modal and menu loops pump with this timeout, so messages, hints and repaints are looked at at
// least every 15 ms even when no event arrives.
constexpr int kTickMs = 15;  // the longest wait in a modal or menu loop
// A hint shows once the mouse has rested this long, and only within the following 200 ms.
constexpr std::uint32_t kHintDelayMs = 500;

// Text of the model (in the code page of `control`'s font) as UTF-8 for the window system.
std::string Utf8OfControlText(const TControl& control, const AnsiString& text) {
  // The text goes through UTF-16, using the code page that belongs to the charset of the control's
  // font.
  return WideToUtf8(CodePageToWide(text, gfx::CharsetCodePage(control.Font()->GetCharset())));
}

// A point of the form's client area in `control`'s client coordinates.
TPoint ToClient(const TControl* control, TPoint formPoint) {
  // The control's origin in form coordinates; a form point (50,40) over a control at (10,30)
  // becomes (40,10).
  const TPoint at = control->ClientToParentForm({0, 0});
  return {formPoint.X - at.X, formPoint.Y - at.Y};
}

// A mouse message at a point of the form's client area, for `control` or for its open popup.
void MouseAt(TControl* control, UINT msg, TPoint formPoint, TShiftState shift, int delta = 0) {
  const TPoint p = ToClient(control, formPoint);
  SendMouseMessage(control, msg, p.X, p.Y, shift, delta);
}
void PopupMouseAt(TControl* owner, UINT msg, TPoint formPoint, TShiftState shift, int delta = 0) {
  // Popups are addressed through their owner, in the owner's client coordinates.
  owner->PopupMouse(msg, ToClient(owner, formPoint), shift, delta);
}

// The frame's close box, in window coordinates (as the renderer draws it).
TRect CloseBox(const TCustomForm& form, const TFrameMetrics& m) {
  // The window is the form's width plus a border on each side; with border 4, caption 20 and form
  // width 300 the box is {287, 6, 302, 21}.
  const int width = form.Width() + 2 * m.border;
  const int box = m.caption - 1 - 4;
  return {width - m.border - box - 2, m.border + 2, width - m.border - 2, m.border + m.caption - 3};
}

bool Contains(const TRect& r, int x, int y) {
  // Right and bottom edges are excluded.
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Shapes without an SDL system cursor fall back to the arrow.
SDL_SystemCursor SystemCursorOf(TCursor cursor) {
  switch (cursor) {
    case crIBeam:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case crCross:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crHandPoint:
      return SDL_SYSTEM_CURSOR_HAND;
    case crHourGlass:
    case crSQLWait:
      return SDL_SYSTEM_CURSOR_WAIT;
    case crAppStart:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    case crNo:
    case crNoDrop:
      return SDL_SYSTEM_CURSOR_NO;
    case crSizeAll:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case crSizeNESW:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeNWSE:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crSizeNS:
    case crVSplit:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeWE:
    case crHSplit:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The smallest rectangle holding every pixel whose colour differs between two images of one
// size.
TRect ChangedArea(const TBitmap& before, TBitmap& after) {
  TBitmap& old = const_cast<TBitmap&>(before);
  const gfx::PixelView a = old.View(), b = after.View();
  // The area starts inverted (Left at the width, Right at 0), so the first differing row sets it;
  // if no row differs, Right stays at or below Left.
  TRect area{b.width, b.height, 0, 0};
  for (int y = 0; y < b.height; ++y) {
    const std::uint32_t* ra = a.Row(y);
    const std::uint32_t* rb = b.Row(y);
    // The colour decides; drawing leaves the unused top byte as it pleases.
    auto same = [&](int x) { return ((ra[x] ^ rb[x]) & 0xFFFFFFu) == 0; };
    // Each row is scanned from both ends; the backward scan needs no bound because the forward one
    // found a differing pixel, where it stops at the latest.
    int first = 0, last = b.width - 1;
    while (first < b.width && same(first)) ++first;
    if (first == b.width) continue;
    while (same(last)) --last;
    area.Left = std::min(area.Left, first);
    area.Right = std::max(area.Right, last + 1);
    area.Top = std::min(area.Top, y);
    // Rows come in increasing order, so the latest differing row sets the bottom; rows 3 and 5
    // differing at columns 10 to 12 and 7 give {7, 3, 13, 6}.
    area.Bottom = y + 1;
  }
  // An unchanged image yields an empty rectangle.
  if (area.Right <= area.Left) return {};
  return area;
}

// Tells its owner when the control it watches is freed.
class TFreeWatch : public TComponent {
 public:
  // It has no owner, so its lifetime is managed by hand.
  TFreeWatch() : TComponent(nullptr) {}
  // Unregisters from its target before going away.
  ~TFreeWatch() override { Watch(nullptr); }
  TControl* Target() const { return target_; }
  void Watch(TControl* control) {
    // Watching the same control again registers nothing twice.
    if (target_ == control) return;
    if (target_) target_->RemoveFreeNotification(this);
    target_ = control;
    if (target_) target_->FreeNotification(this);
  }

 protected:
  // When the watched control is freed, its notification clears target_, so Target never returns a
  // freed control.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == target_) target_ = nullptr;
  }

 private:
  TControl* target_ = nullptr;
};

// Holds the control that took the last mouse press until the release, so moves and the release
// reach it even outside its bounds.
TFreeWatch& CaptureWatch() {
  static TFreeWatch* watch = new TFreeWatch;  // lives as long as the process
  return *watch;
}

}  // namespace

// One open SDL window of a form; the map windows_ owns these records.
struct TWindowPresentation::Window {
  TCustomForm* form = nullptr;
  // The form's token: the form is read only while *alive is true.
  std::shared_ptr<bool> alive;
  SDL_Window* sdl = nullptr;
  std::uint32_t id = 0;
  std::uint64_t order = 0;  // when it opened: the latest is in front
  // The image last put on the window. A fresh empty bitmap has another size than any render, so
  // Present then repaints the whole window.
  std::unique_ptr<TBitmap> shown = std::make_unique<TBitmap>();
  // The area copied by the last Present; PresentAll empties it at each call.
  TRect lastRepaint;
  // Present compares ScreenBounds with this to see whether the window must move.
  TRect placed;  // the form's place on the screen when the window was last put there
  std::string title;
  // Set by a left press on the close box; the release closes the form only while it is still set.
  bool closeBoxPressed = false;
};

namespace {
// Shared by every presentation; each opened window takes the next value.
std::uint64_t g_windowOrder = 0;
}  // namespace

// Gives null with `error` set when the display is already lost, the video subsystem fails to start
// or the hidden window cannot be made.
std::unique_ptr<TWindowPresentation> TWindowPresentation::Open(std::string& error) {
  if (display::Lost()) {
    error = "the display was lost";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // Closing the last window then sends no SDL_QUIT; the forms end the program their own way.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The window's pixels go straight to its surface: no renderer (or graphics driver) between
  // them and the screen.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Video is initialised only when it is not already running.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // A hidden window from the start: through it the display connection is watched.
  SDL_Window* anchor = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!anchor) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  display::Watch(anchor);
  // With text input on, printable keys also arrive as SDL_TEXTINPUT, which TextInput turns into
  // characters.
  SDL_StartTextInput();
  std::unique_ptr<TWindowPresentation> presentation(new TWindowPresentation());
  presentation->anchor_ = anchor;
  return presentation;
}

// Installs itself as the presentation, popup-menu handler and clipboard backend; the destructor
// puts back the previous presentation and handler.
TWindowPresentation::TWindowPresentation() : previous_(GetPresentation()) {
  SetPresentation(this);
  previousMenuHandler_ =
      SetPopupMenuHandler([this](TPopupMenu& menu, int, int) { PopupMenu(menu); });
  SetClipboardBackend(
      [this]() -> AnsiString {
        AnsiString text;
        // A lost display reads as an empty clipboard, and writes to it are dropped.
        if (lost_) return text;
        display::Guarded([&] {
          if (char* utf8 = SDL_GetClipboardText()) {
            // SDL gives UTF-8 that the caller must free; the model gets ANSI.
            text = Utf8ToAnsi(utf8);
            SDL_free(utf8);
          }
        });
        return text;
      },
      [this](const AnsiString& text) {
        const std::string utf8 = AnsiToUtf8(text);
        if (!lost_) display::Guarded([&] { SDL_SetClipboardText(utf8.c_str()); });
      });
  // Forms already visible before the presentation opened get their windows now.
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (Screen()->Forms(i)->Visible()) OpenWindow(*Screen()->Forms(i));
}

TWindowPresentation::~TWindowPresentation() {
  SetPresentation(previous_);
  SetPopupMenuHandler(previousMenuHandler_);
  SetClipboardBackend(nullptr, nullptr);
  CaptureWatch().Watch(nullptr);
  // Once the connection is broken, windows, cursors and SDL itself are left untouched.
  if (lost_ || display::Lost()) return;  // nothing may touch the broken connection
  // CloseWindow destroys each SDL window before the records are dropped.
  for (auto& [form, window] : windows_) CloseWindow(*window);
  windows_.clear();
  display::Guarded([&] {
    for (auto& [shape, cursor] : cursors_) SDL_FreeCursor(cursor);
    SDL_StopTextInput();
    SDL_DestroyWindow(anchor_);
    SDL_Quit();
  });
}

bool TWindowPresentation::DisplayLost() const {
  return lost_;
}

TWindowPresentation::Window* TWindowPresentation::WindowOf(const TCustomForm& form) const {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Records of freed forms are skipped even when an event still carries their window's id.
TWindowPresentation::Window* TWindowPresentation::WindowOfId(std::uint32_t id) const {
  for (const auto& [form, window] : windows_)
    if (window->id == id && *window->alive) return window.get();
  return nullptr;
}

std::uint32_t TWindowPresentation::WindowId(const TCustomForm& form) const {
  const Window* window = WindowOf(form);
  return window ? window->id : 0;
}

const TBitmap* TWindowPresentation::Shown(const TCustomForm& form) const {
  const Window* window = WindowOf(form);
  return window ? window->shown.get() : nullptr;
}

TRect TWindowPresentation::LastRepaint(const TCustomForm& form) const {
  const Window* window = WindowOf(form);
  return window ? window->lastRepaint : TRect{};
}

// ---- windows

namespace {

// Lets the window system move a frameless window by its caption bar and size it by its
// border, as it does with its own frames; the close box stays ours.
SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* p, void* data) {
  // `data` is the form given to SDL_SetWindowHitTest in OpenWindow.
  auto* form = static_cast<TCustomForm*>(data);
  const TFrameMetrics m = FrameMetrics(*form);
  // Window coordinates: the form's client size plus both borders, the caption and the menu bar.
  const int w = form->Width() + 2 * m.border;
  const int h = form->Height() + 2 * m.border + m.caption + m.menu;
  const bool sizeable = form->BorderStyle() == TFormBorderStyle::bsSizeable ||
                        form->BorderStyle() == TFormBorderStyle::bsSizeToolWin;
  // Corners are tested first so a point near one gives the diagonal; with border 4, the point
  // (2,2) is the top-left corner.
  if (sizeable && m.border > 0) {
    const bool left = p->x < m.border, right = p->x >= w - m.border;
    const bool top = p->y < m.border, bottom = p->y >= h - m.border;
    if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
    if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    if (top) return SDL_HITTEST_RESIZE_TOP;
    if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
    if (left) return SDL_HITTEST_RESIZE_LEFT;
    if (right) return SDL_HITTEST_RESIZE_RIGHT;
  }
  // The caption strip drags the window except over the close box, which MouseButton handles.
  if (m.caption > 0 && p->y >= m.border && p->y < m.border + m.caption &&
      !Contains(CloseBox(*form, m), p->x, p->y))
    return SDL_HITTEST_DRAGGABLE;
  return SDL_HITTEST_NORMAL;
}

}  // namespace

// Does nothing when the display is lost or the form already has a window.
void TWindowPresentation::OpenWindow(TCustomForm& form) {
  if (lost_ || WindowOf(form)) return;
  auto window = std::make_unique<Window>();
  window->form = &form;
  window->alive = form.AliveToken();
  window->order = ++g_windowOrder;
  window->placed = ScreenBounds(form);
  window->title = Utf8OfControlText(form, form.Caption());
  const bool sizeable = form.BorderStyle() == TFormBorderStyle::bsSizeable ||
                        form.BorderStyle() == TFormBorderStyle::bsSizeToolWin;
  // Borderless because the renderer draws the frame itself; hidden until the first image is on it.
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (sizeable) flags |= SDL_WINDOW_RESIZABLE;
  Window* w = window.get();
  const bool ok = display::Guarded([&] {
    w->sdl =
        SDL_CreateWindow(w->title.c_str(), w->placed.Left, w->placed.Top,
                         std::max(1, w->placed.Width()), std::max(1, w->placed.Height()), flags);
    if (!w->sdl) return;
    w->id = SDL_GetWindowID(w->sdl);
    SDL_SetWindowHitTest(w->sdl, HitTest, &form);
  });
  // Guarded fails only when the display is lost.
  if (!ok) {
    LoseDisplay();
    return;
  }
  // A plain creation failure is reported; the record is not kept, so a later FormShown tries
  // again.
  if (!w->sdl) {
    std::cerr << "cannot open a window for " << form.Name() << ": " << SDL_GetError() << std::endl;
    return;
  }
  windows_[&form] = std::move(window);
  // Painted while still hidden, so the window does not show up blank.
  Present(*w);
  if (!display::Guarded([&] {
        SDL_ShowWindow(w->sdl);
        SDL_RaiseWindow(w->sdl);
      }))
    LoseDisplay();
  changed_ = true;
}

void TWindowPresentation::CloseWindow(Window& window) {
  if (!window.sdl) return;
  SDL_Window* sdl = window.sdl;
  // Clearing sdl and id first means WindowOfId stops finding the window and Present skips it.
  window.sdl = nullptr;
  window.id = 0;
  // A failure here sets only lost_, so no closes are queued while the destructor walks windows_.
  if (!lost_ && !display::Guarded([&] { SDL_DestroyWindow(sdl); })) lost_ = true;
}

void TWindowPresentation::FormShown(TCustomForm& form) {
  OpenWindow(form);
}

// Drops the window and any mouse state pointing into the form: the form under the mouse and a
// capture by one of its controls.
void TWindowPresentation::FormHidden(TCustomForm& form) {
  auto it = windows_.find(&form);
  if (it == windows_.end()) return;
  CloseWindow(*it->second);
  windows_.erase(it);
  if (mouseForm_ == &form) mouseForm_ = nullptr;
  if (TControl* captured = CaptureWatch().Target(); captured && captured->GetParentForm() == &form)
    CaptureWatch().Watch(nullptr);
  changed_ = true;
}

void TWindowPresentation::FormDestroyed(TCustomForm& form) {
  FormHidden(form);
  // A freed form must not be closed later, so its deferred closes go too.
  std::erase_if(pendingCloses_, [&](const auto& entry) { return entry.first == &form; });
}

// Only flags the change; painting waits for the next PresentAll.
void TWindowPresentation::Invalidated(TControl&) {
  changed_ = true;
}

// ---- painting

void TWindowPresentation::PaintComposition(Window& window, TBitmap& image) const {
  // The composition is drawn only on the active form's window, over its active control.
  if (composition_.empty() || Screen()->ActiveForm() != window.form) return;
  TWinControl* control = window.form->ActiveControl();
  if (!control) return;
  const TFrameMetrics m = FrameMetrics(*window.form);
  const TPoint at = control->ClientToParentForm({0, 0});
  TCanvas* canvas = image.Canvas();
  canvas->Font()->Assign(control->Font());
  // The caret of an edit: after the text before it; other controls show it at their start.
  int caretX = 2;
  if (auto* edit = dynamic_cast<TCustomEdit*>(control))
    caretX += canvas->TextWidth(edit->GetText().substr(0, std::size_t(edit->SelStart())));
  const UINT codePage = gfx::CharsetCodePage(control->Font()->GetCharset());
  const AnsiString text = WideToCodePage(Utf8ToWide(composition_), codePage);
  // The offset is capped at the control's width minus 4 but not below 2: a caret at 80 in a
  // control 50 wide gives 46.
  const int left = m.border + at.X + std::min(caretX, std::max(2, control->Width() - 4));
  const int top = m.border + m.caption + m.menu + at.Y + 1;
  const int height = std::max(canvas->TextHeight("Wg") + 2, control->Height() - 2);
  const TRect box{left, top, left + canvas->TextWidth(text) + 4, top + height};
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(box);
  canvas->Font()->SetStyle(fsUnderline);
  canvas->Font()->SetColor(clWindowText);
  canvas->TextOut(box.Left + 2, box.Top + 1, text);
  // The composition's own caret, at its cursor (SDL counts characters).
  const std::u16string wide = Utf8ToWide(composition_);
  // The cursor is clamped to 0 through the composition's length in UTF-16 units before measuring
  // the prefix.
  const std::size_t chars = std::min<std::size_t>(std::max(0, compositionCursor_), wide.size());
  const int cursorX =
      box.Left + 2 + canvas->TextWidth(WideToCodePage(wide.substr(0, chars), codePage));
  canvas->Pen()->SetColor(clWindowText);
  canvas->MoveTo(cursorX, box.Top + 1);
  canvas->LineTo(cursorX, box.Bottom - 1);
}

void TWindowPresentation::Present(Window& window) {
  // Skips closed windows, freed forms and a lost display.
  if (lost_ || !window.sdl || !*window.alive) return;
  TCustomForm& form = *window.form;
  auto image = std::make_unique<TBitmap>();
  RenderForm(form, *image);
  PaintComposition(window, *image);
  const bool resized =
      image->Width() != window.shown->Width() || image->Height() != window.shown->Height();
  // A new size repaints everything; otherwise only the rectangle whose pixels differ is copied.
  const TRect area =
      resized ? TRect{0, 0, image->Width(), image->Height()} : ChangedArea(*window.shown, *image);
  const std::string title = Utf8OfControlText(form, form.Caption());
  const TRect placed = ScreenBounds(form);
  const bool moved = placed.Left != window.placed.Left || placed.Top != window.placed.Top;
  // Set before the early return, so an unchanged frame reports an empty repaint.
  window.lastRepaint = area;
  // With no pixels, title or position changed, the window is not touched at all.
  if (area.Width() <= 0 && title == window.title && !moved) return;
  const gfx::PixelView view = image->View();
  const bool ok = display::Guarded([&] {
    if (title != window.title) SDL_SetWindowTitle(window.sdl, title.c_str());
    if (moved) SDL_SetWindowPosition(window.sdl, placed.Left, placed.Top);
    // The window takes its new size before the blit, so the whole image fits its surface.
    if (resized) SDL_SetWindowSize(window.sdl, view.width, view.height);
    if (area.Width() <= 0) return;
    SDL_Surface* target = SDL_GetWindowSurface(window.sdl);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        view.pixels, view.width, view.height, 32, view.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!target || !source) {
      if (source) SDL_FreeSurface(source);
      return;
    }
    // Source and window surface share the origin, so one rectangle serves both and only it is
    // pushed to the screen.
    SDL_Rect r{area.Left, area.Top, area.Width(), area.Height()};
    SDL_Rect to = r;
    SDL_BlitSurface(source, &r, target, &to);
    SDL_UpdateWindowSurfaceRects(window.sdl, &r, 1);
    SDL_FreeSurface(source);
  });
  // On failure, shown, title and placed keep their old values.
  if (!ok) {
    LoseDisplay();
    return;
  }
  // Stored only after success, so the next comparison is against what the window really shows.
  window.title = title;
  window.placed = placed;
  window.shown = std::move(image);
}

void TWindowPresentation::PresentAll() {
  // Emptied on every call, so LastRepaint tells only what this pass painted.
  for (auto& [form, window] : windows_) window->lastRepaint = {};
  // Nothing is painted unless an event, an invalidation or a state change set changed_ since the
  // last pass.
  if (!changed_ || lost_) return;
  changed_ = false;
  std::vector<Window*> open;
  for (auto& [form, window] : windows_) open.push_back(window.get());
  for (Window* window : open)
    if (*window->alive && window->form->Visible()) Present(*window);
}

// ---- the loop

void TWindowPresentation::Deliver(const std::function<void()>& work) {
  // Exceptions from model code stop here: OnException gets them, or they are printed, and the loop
  // goes on. Only std::exception is caught.
  try {
    work();
  } catch (const std::exception& e) {
    if (OnException)
      OnException(e);
    else
      std::cerr << "exception: " << e.what() << std::endl;
  }
}

bool TWindowPresentation::Pump(int timeoutMs) {
  // Application messages run both before waiting and after the events, so work posted by the
  // handlers runs within the same step.
  Deliver([] { Application()->ProcessMessages(); });
  RunPendingCloses();
  if (lost_) return false;
  SDL_Event event;
  int got = 0;
  // Waits up to the timeout for the first event; a negative timeout polls.
  if (!display::Guarded([&] { got = SDL_WaitEventTimeout(&event, std::max(0, timeoutMs)); })) {
    LoseDisplay();
    return false;
  }
  // Then drains every queued event without waiting.
  while (got) {
    HandleEvent(event);
    if (lost_) break;
    if (!display::Guarded([&] { got = SDL_PollEvent(&event); })) {
      LoseDisplay();
      break;
    }
  }
  Deliver([] { Application()->ProcessMessages(); });
  RunPendingCloses();
  if (lost_) return false;
  UpdateHint();
  // A form that hid took the activation with it: the window in front takes it.
  if (!Screen()->ActiveForm()) {
    Window* front = nullptr;
    for (auto& [form, window] : windows_)
      if (*window->alive && window->form->Visible() && (!front || window->order > front->order))
        front = window.get();
    if (front) {
      Deliver([&] { front->form->BringToForeground(); });
      if (front->sdl) display::Guarded([&] { SDL_RaiseWindow(front->sdl); });
      changed_ = true;
    }
  }
  PresentAll();
  // False once the display is lost, so callers can stop pumping.
  return !lost_;
}

bool TWindowPresentation::RunModal(TCustomForm& form) {
  // The token is taken first, so the loop ends when the form is freed.
  auto alive = form.AliveToken();
  modalStack_.push_back(&form);
  if (OnModalShown) OnModalShown(form);
  while (*alive && form.ModalResult() == mrNone && !lost_) Pump(kTickMs);
  // The form leaves the stack wherever it stands in it.
  std::erase(modalStack_, &form);
  // A freed form counts as answered and gets no OnModalEnded.
  if (!*alive) return true;
  // Unanswered only when the display was lost before any result; the form then gets mrCancel.
  const bool answered = !(lost_ && form.ModalResult() == mrNone);
  if (!answered) form.SetModalResult(mrCancel);
  if (OnModalEnded) OnModalEnded(form, form.ModalResult());
  changed_ = true;
  return answered;
}

// Pumps until no open menu level shows this popup's items, so the caller resumes after the menu
// closes.
void TWindowPresentation::PopupMenu(TPopupMenu& menu) {
  TMenuItem* items = menu.Items();
  auto open = [items] {
    for (const TOpenMenu& level : OpenMenus())
      if (level.items == items) return true;
    return false;
  };
  // Flagged before and after, so the menu's opening and closing are both painted.
  changed_ = true;
  while (open() && !lost_) Pump(kTickMs);
  changed_ = true;
}

void TWindowPresentation::HandleEvent(const SDL_Event& e) {
  // Every event counts as a change, so PresentAll redraws the windows after it.
  changed_ = true;
  switch (e.type) {
    case SDL_QUIT: {
      // The session or a signal asks the program to end: every form closes its own way.
      std::vector<TCustomForm*> forms;
      // The forms are collected first because RequestClose runs form code while windows_ would
      // otherwise be walked.
      for (auto& [form, window] : windows_)
        if (*window->alive) forms.push_back(window->form);
      for (TCustomForm* form : forms) RequestClose(*form);
      break;
    }
    case SDL_WINDOWEVENT:
      WindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION:
      MouseMotion(e.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      MouseButton(e.button);
      break;
    case SDL_MOUSEWHEEL:
      MouseWheel(e.wheel);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(e.key);
      break;
    case SDL_TEXTINPUT:
      TextInput(e.text.text);
      break;
    case SDL_TEXTEDITING:
      TextEditing(e.edit);
      break;
    default:
      break;
  }
}

// Any form takes input when no modal loop runs; otherwise only the innermost modal form does.
bool TWindowPresentation::TakesInput(const TCustomForm& form) const {
  return modalStack_.empty() || modalStack_.back() == &form;
}

// ---- mouse

void TWindowPresentation::MouseButton(const SDL_MouseButtonEvent& e) {
  Window* window = WindowOfId(e.windowID);
  if (!window) return;
  TCustomForm& form = *window->form;
  // A click on a form behind a modal one brings the modal window up and is dropped.
  if (!TakesInput(form)) {
    if (Window* modal = WindowOf(*modalStack_.back()))
      display::Guarded([&] { SDL_RaiseWindow(modal->sdl); });
    return;
  }
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  const TFrameMetrics m = FrameMetrics(form);
  // Form client coordinates: with border 4, caption 20 and menu 18, window y = 30 gives p.Y = -12
  // (menu bar) and y = 10 gives -32 (frame).
  const TPoint p{e.x - m.border, e.y - m.border - m.caption - m.menu};
  const TShiftState shift = ShiftStateOf(static_cast<std::uint16_t>(SDL_GetModState()));
  // A press activates its form before anything else handles it.
  if (down && Screen()->ActiveForm() != &form) Deliver([&] { form.BringToForeground(); });

  // The frame: the close box closes on release over it.
  if (p.Y < -m.menu) {
    const bool overBox = Contains(CloseBox(form, m), e.x, e.y);
    if (e.button != SDL_BUTTON_LEFT) return;
    if (down) {
      window->closeBoxPressed = overBox;
    } else if (window->closeBoxPressed && overBox) {
      window->closeBoxPressed = false;
      RequestClose(form);
    }
    return;
  }
  window->closeBoxPressed = false;
  // The menu bar opens the list of the item under the mouse.
  if (p.Y < 0) {
    if (!down || e.button != SDL_BUTTON_LEFT) return;
    TMainMenu* menu = FormMainMenu(form);
    for (int i = 0; menu && i < menu->Items()->Count(); ++i)
      if (Contains(MenuBarItemRect(menu, i), p.X, p.Y + m.menu)) {
        Deliver([&] { SelectMainMenuItem(&form, i, true); });
        return;
      }
    return;
  }
  // Open menus: a release on an item chooses it; a press elsewhere closes them.
  if (OpenMenuForm() == &form && !OpenMenus().empty()) {
    // Deepest level first, so an open submenu wins where it overlaps its parent.
    for (int level = static_cast<int>(OpenMenus().size()) - 1; level >= 0; --level) {
      if (!Contains(OpenMenuBounds(level), p.X, p.Y)) continue;
      // A press inside a menu does nothing; the choice is made on the release.
      if (down) return;
      const int index = OpenMenuItemAt(level, p);
      if (index < 0) return;
      TMenuItem* item = OpenMenus()[std::size_t(level)].items->Items(index);
      if (!item->Enabled()) return;
      // An item with children opens its submenu instead of being chosen.
      if (item->Count() > 0) {
        SelectOpenMenuItem(level, index);
        return;
      }
      // The menus close before Click, so its handler runs with no menu open.
      CloseMenus();
      Deliver([&] { item->Click(); });
      return;
    }
    // A press outside every level closes the menus and is used up; a release there falls through.
    if (down) {
      CloseMenus();
      return;
    }
  }
  // A second press within the click count becomes a double click; buttons other than left and
  // right are dropped below.
  const UINT message =
      e.button == SDL_BUTTON_RIGHT
          ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
          : (down ? (e.clicks >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP);
  if (e.button != SDL_BUTTON_LEFT && e.button != SDL_BUTTON_RIGHT) return;
  // An open drop-down list takes the mouse inside it; a press outside closes it.
  if (TControl* owner = OpenPopupAt(&form, p)) {
    Deliver([&] { PopupMouseAt(owner, message, p, shift); });
    return;
  }
  // The press that closes a drop-down list is used up by it, and so is its release.
  if (down) {
    bool closed = false;
    Deliver([&] { closed = ClosePopups(&form); });
    if (closed) {
      swallowRelease_ = true;
      return;
    }
  } else if (swallowRelease_) {
    swallowRelease_ = false;
    return;
  }
  CancelHint();

  TControl* target = nullptr;
  // A release goes to the control that took the press, even outside it; a freed one has left the
  // watch.
  if (!down && CaptureWatch().Target()) {
    target = CaptureWatch().Target();
  } else {
    target = ControlAtFormPoint(&form, p);
  }
  if (!target) return;
  if (down) {
    // The pressed control captures the mouse, and SDL keeps sending releases and moves outside the
    // window.
    CaptureWatch().Watch(target);
    display::Guarded([] { SDL_CaptureMouse(SDL_TRUE); });
  }
  Deliver([&] { MouseAt(target, message, p, shift); });
  // The capture ends after the release is delivered.
  if (!down) {
    CaptureWatch().Watch(nullptr);
    display::Guarded([] { SDL_CaptureMouse(SDL_FALSE); });
  }
}

void TWindowPresentation::MouseMotion(const SDL_MouseMotionEvent& e) {
  Window* window = WindowOfId(e.windowID);
  if (!window) return;
  TCustomForm& form = *window->form;
  const TFrameMetrics m = FrameMetrics(form);
  const TPoint p{e.x - m.border, e.y - m.border - m.caption - m.menu};
  // Any change of form or point restarts the rest timer used by UpdateHint and hides a shown hint.
  const bool moved = mouseForm_ != &form || p.X != mousePoint_.X || p.Y != mousePoint_.Y;
  mouseForm_ = &form;
  mousePoint_ = p;
  if (moved) {
    mouseRestSince_ = SDL_GetTicks();
    if (ActiveHint()) CancelHint();
  }
  // The point is tracked even on forms behind a modal one, but they receive no messages.
  if (!TakesInput(form)) return;
  const TShiftState shift = ShiftStateOf(static_cast<std::uint16_t>(SDL_GetModState()));
  // While a press is held, every move goes to the captured control (dragging).
  if (TControl* captured = CaptureWatch().Target()) {
    Deliver([&] { MouseAt(captured, WM_MOUSEMOVE, p, shift); });
    return;
  }
  // The frame and menu bar always show the arrow.
  if (p.Y < 0) {
    SetCursorShape(crArrow);
    return;
  }
  if (OpenMenuForm() == &form) {
    for (int level = static_cast<int>(OpenMenus().size()) - 1; level >= 0; --level)
      if (Contains(OpenMenuBounds(level), p.X, p.Y)) {
        const int index = OpenMenuItemAt(level, p);
        // Hovering selects an item only when it is not already selected.
        if (index >= 0 && index != OpenMenus()[std::size_t(level)].selected)
          SelectOpenMenuItem(level, index);
        SetCursorShape(crArrow);
        return;
      }
  }
  if (TControl* owner = OpenPopupAt(&form, p)) {
    Deliver([&] { PopupMouseAt(owner, WM_MOUSEMOVE, p, shift); });
    SetCursorShape(crArrow);
    return;
  }
  if (TControl* target = ControlAtFormPoint(&form, p)) {
    Deliver([&] { MouseAt(target, WM_MOUSEMOVE, p, shift); });
  }
  SetCursorShape(CursorAt(&form, p));
}

void TWindowPresentation::MouseWheel(const SDL_MouseWheelEvent& e) {
  Window* window = WindowOfId(e.windowID);
  // The wheel goes to the point of the last motion, and only when that motion was over this
  // window's form.
  if (!window || !mouseForm_ || mouseForm_ != window->form || !TakesInput(*window->form)) return;
  // One notch is 120; a flipped wheel is negated, so y = -2 unflipped gives -240.
  const int delta = (e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y) * 120;
  if (delta == 0) return;
  const TShiftState shift = ShiftStateOf(static_cast<std::uint16_t>(SDL_GetModState()));
  TCustomForm& form = *window->form;
  if (TControl* owner = OpenPopupAt(&form, mousePoint_)) {
    Deliver([&] { PopupMouseAt(owner, WM_MOUSEWHEEL, mousePoint_, shift, delta); });
    return;
  }
  if (TControl* target = ControlAtFormPoint(&form, mousePoint_)) {
    Deliver([&] { MouseAt(target, WM_MOUSEWHEEL, mousePoint_, shift, delta); });
  }
}

void TWindowPresentation::UpdateHint() {
  // No hints while a press is held or while the form under the mouse is blocked by a modal one.
  if (!mouseForm_ || CaptureWatch().Target() || !TakesInput(*mouseForm_)) return;
  const std::uint32_t rested = SDL_GetTicks() - mouseRestSince_;
  if (ActiveHint()) {
    // A shown hint hides once the rest exceeds HintHidePause plus the delay; a negative pause
    // counts as 0.
    if (rested > std::uint32_t(std::max(0, Application()->HintHidePause())) + kHintDelayMs) {
      CancelHint();
      changed_ = true;
    }
    return;
  }
  // A hint opens only between 500 and 700 ms of rest; a pump that misses that span shows none
  // until the mouse moves again.
  if (rested < kHintDelayMs || rested > kHintDelayMs + 200 || mousePoint_.Y < 0) return;
  if (TControl* target = ControlAtFormPoint(mouseForm_, mousePoint_);
      target && target != mouseForm_) {
    ActivateHint(target, ToClient(target, mousePoint_));
    changed_ = true;
  }
}

void TWindowPresentation::SetCursorShape(TCursor cursor) {
  // A screen-wide cursor other than crDefault overrides the shape asked for.
  if (Screen()->Cursor() != crDefault) cursor = Screen()->Cursor();
  // Unchanged shapes cause no window-system call.
  if (cursor == cursorShown_) return;
  cursorShown_ = cursor;
  display::Guarded([&] {
    if (cursor == crNone) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // Each system cursor is created once and kept in cursors_ until the destructor frees it.
    SDL_Cursor*& shape = cursors_[cursor];
    if (!shape) shape = SDL_CreateSystemCursor(SystemCursorOf(cursor));
    if (shape) SDL_SetCursor(shape);
  });
}

// ---- keyboard and text

void TWindowPresentation::Key(const SDL_KeyboardEvent& e) {
  // Keys go to the active form, whichever window the event came from.
  TCustomForm* form = Screen()->ActiveForm();
  if (!form) return;
  const std::uint16_t vk = VirtualKeyOf(e.keysym.sym);
  const TShiftState shift = ShiftStateOf(e.keysym.mod);
  if (vk == 0) return;
  CancelHint();
  if (e.type == SDL_KEYUP) {
    Deliver([&] { SendKeyUp(vk, shift, form); });
    return;
  }
  // Open menus take the keys that walk them.
  if (OpenMenuForm() == form && !OpenMenus().empty()) {
    const int level = static_cast<int>(OpenMenus().size()) - 1;
    const TOpenMenu& open = OpenMenus().back();
    const int count = open.items->Count();
    if (vk == VK_ESCAPE) {
      CloseMenus(level);
    } else if ((vk == VK_DOWN || vk == VK_UP) && count > 0) {
      int index = open.selected;
      for (int step = 0; step < count; ++step) {
        // The search wraps and skips hidden, disabled and separator items for at most count steps:
        // with 4 items, Down from 3 tries 0, Up from -1 or 0 tries 3.
        index = vk == VK_DOWN ? (index + 1) % count : (index <= 0 ? count - 1 : index - 1);
        TMenuItem* item = open.items->Items(index);
        if (item->Visible() && item->Enabled() && item->Caption() != "-") break;
      }
      SelectOpenMenuItem(level, index);
    } else if (vk == VK_RETURN && open.selected >= 0) {
      TMenuItem* item = open.items->Items(open.selected);
      CloseMenus();
      Deliver([&] { item->Click(); });
    }
    return;
  }
  // SDL's keycodes for printable ASCII keys equal their characters.
  const bool printable = e.keysym.sym >= 32 && e.keysym.sym < 127;
  std::uint16_t key = vk;
  bool charFollows = false;
  auto alive = form->AliveToken();
  Deliver([&] {
    TWinControl* target = form->ActiveControl() ? form->ActiveControl() : form;
    charFollows = target->DispatchKeyDown(key, shift);
  });
  // The character of a printable key arrives as text input: it is dropped when the key was
  // consumed, or when Ctrl or Alt made it a command.
  if (printable && !(vk == VK_SPACE && (shift & ssCtrl))) {
    // Marks the text that this key will produce as to be dropped; Ctrl+Space is exempt and leaves
    // the flag as it was.
    dropNextText_ = !charFollows || (shift & (ssCtrl | ssAlt));
  }
  // Nothing more when the handler freed the form or consumed the key.
  if (!*alive || !charFollows) return;
  if (const char c = ControlCharOfKey(vk, shift)) Deliver([&] { SendChar(c, form); });
}

void TWindowPresentation::TextInput(const char* utf8) {
  // Committed text ends any composition in progress.
  composition_.clear();
  compositionCursor_ = 0;
  const std::string text = utf8;
  const bool drop = dropNextText_;
  dropNextText_ = false;
  // Only a one-byte text is dropped, so characters of several bytes, such as those from an input
  // method, still arrive.
  if (drop && text.size() == 1) return;
  TCustomForm* form = Screen()->ActiveForm();
  if (!form || text.empty()) return;
  TControl* target = form->ActiveControl() ? static_cast<TControl*>(form->ActiveControl()) : form;
  const UINT codePage = gfx::CharsetCodePage(target->Font()->GetCharset());
  // The text reaches the form as bytes in the code page of the target control's font.
  const AnsiString bytes = WideToCodePage(Utf8ToWide(text), codePage);
  auto alive = form->AliveToken();
  Deliver([&] {
    for (char c : bytes) {
      // Stops mid-text if a character's handler freed the form.
      if (!*alive) return;
      SendChar(c, form);
    }
  });
}

void TWindowPresentation::TextEditing(const SDL_TextEditingEvent& e) {
  // Kept for PaintComposition; the next Present draws it over the active control.
  composition_ = e.text;
  compositionCursor_ = e.start;
  // The input method's own window goes below the focused control.
  TCustomForm* form = Screen()->ActiveForm();
  if (!form || !form->ActiveControl()) return;
  const TFrameMetrics m = FrameMetrics(*form);
  const TPoint at = form->ActiveControl()->ClientToParentForm({0, 0});
  // The rectangle is in window coordinates: the control's form position plus border, caption and
  // menu bar.
  SDL_Rect r{m.border + at.X, m.border + m.caption + m.menu + at.Y, form->ActiveControl()->Width(),
             form->ActiveControl()->Height()};
  display::Guarded([&] { SDL_SetTextInputRect(&r); });
}

// ---- the window's own events

void TWindowPresentation::WindowEvent(const SDL_WindowEvent& e) {
  Window* window = WindowOfId(e.windowID);
  if (!window) return;
  TCustomForm& form = *window->form;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      RequestClose(form);
      break;
    case SDL_WINDOWEVENT_MOVED:
      // A form placed by its Left and Top follows the window; a centred one keeps them, and
      // the window stays where it was put until the form's place changes.
      if (form.Position() == TPosition::poDesigned || form.Position() == TPosition::poDefault) {
        Deliver([&] { form.SetBounds(e.data1, e.data2, form.Width(), form.Height()); });
        window->placed = ScreenBounds(form);
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const TFrameMetrics m = FrameMetrics(form);
      // The new client size is the window size minus the frame, never negative: 308 by 262 with
      // border 4, caption 20 and menu 18 gives 300 by 216.
      const int width = std::max(0, e.data1 - 2 * m.border);
      const int height = std::max(0, e.data2 - 2 * m.border - m.caption - m.menu);
      if (width != form.Width() || height != form.Height())
        Deliver([&] { form.SetBounds(form.Left(), form.Top(), width, height); });
      window->shown = std::make_unique<TBitmap>();  // everything is painted again
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
      // Exposed contents are repainted whole on the next Present.
      window->shown = std::make_unique<TBitmap>();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // A blocked form that gains focus hands it back by raising the modal window.
      if (TakesInput(form)) {
        if (Screen()->ActiveForm() != &form) Deliver([&] { form.BringToForeground(); });
      } else if (Window* modal = WindowOf(*modalStack_.back())) {
        display::Guarded([&] { SDL_RaiseWindow(modal->sdl); });
      }
      break;
    case SDL_WINDOWEVENT_LEAVE:
      // With no form under the mouse, wheel events and hints stop.
      if (mouseForm_ == &form) mouseForm_ = nullptr;
      break;
    default:
      break;
  }
}

void TWindowPresentation::RequestClose(TCustomForm& form) {
  // A form behind the modal loops cancels every one of them and is queued, because a close now
  // would run under those loops.
  if (!modalStack_.empty() && modalStack_.back() != &form) {
    // A form behind a modal one closes once the modal loops in front have ended.
    for (TCustomForm* modal : modalStack_) modal->SetModalResult(mrCancel);
    pendingCloses_.emplace_back(&form, form.AliveToken());
    return;
  }
  Deliver([&] { form.Close(); });
}

void TWindowPresentation::RunPendingCloses() {
  // Deferred closes wait until no modal loop is running.
  if (!modalStack_.empty() || pendingCloses_.empty()) return;
  // The queue is taken out first because a Close may queue new entries.
  auto closes = std::move(pendingCloses_);
  pendingCloses_.clear();
  for (auto& entry : closes) {
    TCustomForm* form = entry.first;
    // Only forms still alive and visible are closed.
    if (*entry.second && form->Visible()) Deliver([form] { form->Close(); });
  }
}

void TWindowPresentation::LoseDisplay() {
  // Runs once; later failures find lost_ already set.
  if (lost_) return;
  lost_ = true;
  // MarkLost makes every later Guarded call return false without touching the window system.
  display::MarkLost();
  // The windows are gone with the connection; the forms close their own way.
  for (auto& [form, window] : windows_) {
    // The SDL windows are forgotten, not destroyed: the connection that held them is gone.
    window->sdl = nullptr;
    window->id = 0;
    if (*window->alive && window->form->Visible())
      pendingCloses_.emplace_back(window->form, window->alive);
  }
  // Cancelling the modal forms ends their loops, and then RunPendingCloses closes the forms.
  for (TCustomForm* modal : modalStack_) modal->SetModalResult(mrCancel);
  CaptureWatch().Watch(nullptr);
  mouseForm_ = nullptr;
  composition_.clear();
}

}  // namespace vcl
