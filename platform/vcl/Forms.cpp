/*
 * Forms are built hidden and registered with the Screen singleton, which keeps them in creation
 * order and tracks the active form. Showing or hiding a form runs its events, tells the optional
 * presentation backend, and changes the active form. SetFocusedControl moves the focus by running
 * exit and enter events along the control tree. ShowModal loops until a modal result survives the
 * close query. DialogKey and DialogChar give Tab, arrows, Enter, Escape and Alt accelerators their
 * form-wide meaning. TApplication runs the message pump until Terminate.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>

#include <cctype>

#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

namespace {

// Optional window backend. While it is null, forms skip the show, hide and destroy notifications,
// and ShowModal pumps the message queue itself.
TPresentation* g_presentation = nullptr;

// Depth-first walk in z-order: each control is visited, then its children if it is windowed,
// before its next sibling. A true from `visit` ends the loop at that level.
void ForEachControl(TWinControl* parent, const std::function<bool(TControl*)>& visit) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (visit(c)) return;
    if (auto* win = dynamic_cast<TWinControl*>(c)) ForEachControl(win, visit);
  }
}

}  // namespace

// Each enum type is built once, on the first call; the names follow the enumerators' order.
const TTypeInfo* TypeCloseAction() {
  static const TTypeInfo* type =
      MakeEnumType("TCloseAction", {"caNone", "caHide", "caFree", "caMinimize"});
  return type;
}
const TTypeInfo* TypeWindowState() {
  static const TTypeInfo* type =
      MakeEnumType("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
  return type;
}
const TTypeInfo* TypeFormBorderStyle() {
  static const TTypeInfo* type = MakeEnumType(
      "TFormBorderStyle",
      {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
  return type;
}
const TTypeInfo* TypePosition() {
  static const TTypeInfo* type = MakeEnumType(
      "TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                    "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
  return type;
}

void SetPresentation(TPresentation* presentation) {
  g_presentation = presentation;
}
TPresentation* GetPresentation() {
  return g_presentation;
}

// ---------------------------------------------------------------------------------------
// TCustomForm

VCL_IMPLEMENT_COMPONENT(TCustomForm, TWinControl)

void TCustomForm::Publish(TPublisher& p) {
  p.String("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
  p.Object("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  p.Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview);
  p.Enum("BorderStyle", TypeFormBorderStyle(), &TCustomForm::BorderStyle,
         &TCustomForm::SetBorderStyle);
  p.Enum("Position", TypePosition(), &TCustomForm::Position, &TCustomForm::SetPosition);
  p.Enum("WindowState", TypeWindowState(), &TCustomForm::WindowState, &TCustomForm::SetWindowState);
  p.Integer("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult);
  p.Event("OnCreate", "TNotifyEvent", &TCustomForm::OnCreate);
  p.Event("OnShow", "TNotifyEvent", &TCustomForm::OnShow);
  p.Event("OnHide", "TNotifyEvent", &TCustomForm::OnHide);
  p.Event("OnActivate", "TNotifyEvent", &TCustomForm::OnActivate);
  p.Event("OnDeactivate", "TNotifyEvent", &TCustomForm::OnDeactivate);
  p.Event("OnClose", "TCloseEvent", &TCustomForm::OnClose);
  p.Event("OnCloseQuery", "TCloseQueryEvent", &TCustomForm::OnCloseQuery);
  p.Event("OnDestroy", "TNotifyEvent", &TCustomForm::OnDestroy);
  p.Event("OnPaint", "TNotifyEvent", &TCustomForm::OnPaint);
}

// The base SetVisible is called so that no show, focus or activation logic runs before the form is
// fully built. The form keeps its own font rather than inheriting one. Registering with Screen
// lets FindFormByHandle and the active-form logic find it.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  TControl::SetVisible(false);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
  Screen()->AddForm(this);
}

// OnCreate runs here instead of in the constructor, so every derived constructor has finished when
// the handler runs.
void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  DoCreate();
}

// The flag makes this run once. A visible form is hidden first, so OnHide and the backend's hide
// notice come before OnDestroy.
void TCustomForm::BeforeDestruction() {
  if (destroyEventRun_) return;
  destroyEventRun_ = true;
  if (Visible()) Hide();
  OnDestroy(this);
}

// Order matters: the form is marked csDestroying, the backend forgets it, then Screen drops it
// (and may pick another active form), and finally the main-form slot is cleared.
TCustomForm::~TCustomForm() {
  SetComponentState(csDestroying);
  if (g_presentation) g_presentation->FormDestroyed(*this);
  Screen()->RemoveForm(this);
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
}

void TCustomForm::DoCreate() {
  OnCreate(this);
}

bool TCustomForm::Active() const {
  return Screen()->ActiveForm() == this;
}

// Only a descendant of this form is accepted, and null just clears the slot without events. While
// the form is hidden or loading, the control is only recorded; SetVisible focuses it when the form
// shows.
void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control && (control == this || vcl::GetParentForm(control) != this))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (!control) {
    activeControl_ = nullptr;
    return;
  }
  if (Visible() && !(ComponentState() & csLoading)) {
    if (!control->CanFocus())
      throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetFocusedControl(control);
  } else {
    activeControl_ = control;
  }
}

// Each move takes a new focusMove_ number. If a handler starts another move or frees the target,
// this move stops and reports whether the target still holds the focus. Example: from an edit in
// panel A to a button in panel B, the edit exits, then A, then B enters, then the button.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  if (!control || control == this || vcl::GetParentForm(control) != this) return false;
  if (control == activeControl_ && control == entered_) return true;
  if (Visible() && Screen()->ActiveForm() != this) Screen()->SetActiveForm(this);
  const unsigned move = ++focusMove_;
  TWinControl* const previous = entered_;
  activeControl_ = control;
  auto alive = control->AliveToken();
  try {
    // Exit events: the control losing the focus, then each container of it that does not
    // hold the new control.
    TWinControl* c = entered_;
    // exiting_ skips a control whose exit handler is already running, which happens when that
    // handler moves the focus again. entered_ climbs one level after each exit, so it always names
    // a live container.
    while (c && c != this && !c->ContainsControl(control)) {
      if (c != exiting_) {
        TWinControl* outer = exiting_;
        exiting_ = c;
        c->DoExit();
        exiting_ = outer;
        if (focusMove_ != move || !*alive) return *alive && activeControl_ == control;
      }
      c = c->Parent();
      entered_ = c;
    }
    // Enter events from the outermost container that gains the focus down to the control.
    std::vector<TWinControl*> path;
    // The path stops at the first ancestor that already contains entered_, since that container
    // and its ancestors did not lose the focus.
    for (TWinControl* p = control; p && p != this; p = p->Parent()) {
      if (entered_ && p->ContainsControl(entered_)) break;
      path.push_back(p);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      entered_ = *it;
      (*it)->DoEnter();
      if (focusMove_ != move || !*alive) return *alive && activeControl_ == control;
    }
    // The form gets CM_FOCUSCHANGED only after every enter event has run.
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    if (focusMove_ != move || !*alive) return *alive && activeControl_ == control;
  } catch (...) {
    // A failing exit or enter handler leaves the focus where it was.
    ++focusMove_;
    exiting_ = nullptr;
    if (*alive && activeControl_ == control) activeControl_ = entered_ ? entered_ : previous;
    throw;
  }
  return true;
}

// The first tab-stop control in the form's tab order; nothing happens when there is none.
void TCustomForm::FocusFirstControl() {
  if (TWinControl* first = FindNextControl(nullptr, true, true, false)) SetFocusedControl(first);
}

// Clears every focus reference into a subtree that is leaving the form. entered_ moves up to the
// subtree's parent (null when that is the form), so later exit walks start from a control that
// still exists.
void TCustomForm::DefocusControl(TWinControl* control) {
  if (!control || control == this) return;
  if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
  if (entered_ && control->ContainsControl(entered_)) {
    TWinControl* parent = control->Parent();
    entered_ = parent == this ? nullptr : parent;
  }
  if (exiting_ && control->ContainsControl(exiting_)) exiting_ = nullptr;
}

void TCustomForm::SetWindowState(TWindowState value) {
  if (value == windowState_) return;
  windowState_ = value;
  Invalidate();
}

// Any handler along the way may free the form, so the alive token is checked after each one.
// Visible is checked again because an OnActivate handler may hide the form before the focus is
// restored.
void TCustomForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  auto alive = AliveToken();
  TControl::SetVisible(visible);
  if (visible) {
    DoShow();
    if (!*alive) return;
    if (g_presentation) g_presentation->FormShown(*this);
    Screen()->SetActiveForm(this);
    if (!*alive || !Visible()) return;
    if (activeControl_ && activeControl_->CanFocus())
      SetFocusedControl(activeControl_);
    else
      FocusFirstControl();
  } else {
    DoHide();
    if (!*alive) return;
    if (g_presentation) g_presentation->FormHidden(*this);
    if (Screen()->ActiveForm() == this) Screen()->SetActiveForm(nullptr);
  }
}

void TCustomForm::Paint() {
  Canvas()->FillRect({0, 0, Width(), Height()});
  OnPaint(this);
}

void TCustomForm::DoShow() {
  OnShow(this);
}
void TCustomForm::DoHide() {
  OnHide(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

// A veto from OnCloseQuery, or caNone from OnClose, resets modalResult_ to mrNone so the dialog
// stays open. caFree only marks the release until ShowModal has hidden the form.
bool TCustomForm::CloseModal() {
  TCloseAction action = TCloseAction::caNone;
  if (CloseQuery()) {
    action = TCloseAction::caHide;
    OnClose(this, action);
  }
  if (action == TCloseAction::caNone) {
    modalResult_ = mrNone;
    return false;
  }
  if (action == TCloseAction::caFree) releasePending_ = true;
  return true;
}

// With a backend, RunModal reports whether the user answered. Without one, a single
// ProcessMessages pass is made and `answered` stays false, so the loop ends after one pass with
// mrCancel unless a handler set another result.
int TCustomForm::ShowModal() {
  if (Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  auto alive = AliveToken();
  modal_ = true;
  modalResult_ = mrNone;
  Show();
  int result = mrCancel;
  while (*alive) {
    bool answered = false;
    if (g_presentation) {
      answered = g_presentation->RunModal(*this);
    } else {
      Application()->ProcessMessages();
    }
    if (!*alive) break;
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    result = modalResult_;
    if (CloseModal() || !answered || !*alive) break;
  }
  // A form freed during the loop is not touched again.
  if (!*alive) return result;
  if (modalResult_ != mrNone) result = modalResult_;
  modal_ = false;
  Hide();
  if (*alive && releasePending_) {
    releasePending_ = false;
    Release();
  }
  return result;
}

// A modal form only gets mrCancel here; ShowModal runs the close query and OnClose. Closing the
// main form terminates the application, unless OnClose returned caNone.
void TCustomForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  OnClose(this, action);
  switch (action) {
    case TCloseAction::caNone:
      return;
    case TCloseAction::caHide:
      Hide();
      break;
    case TCloseAction::caMinimize:
      SetWindowState(TWindowState::wsMinimized);
      break;
    case TCloseAction::caFree:
      Hide();
      Release();
      break;
  }
  if (Application()->MainForm() == this) Application()->Terminate();
}

// Freeing goes through the message queue, so the form is not destroyed inside the handler that
// asked for it.
void TCustomForm::Release() {
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::BringToForeground() {
  if (!Visible()) return;
  if (windowState_ == TWindowState::wsMinimized) SetWindowState(TWindowState::wsNormal);
  Screen()->SetActiveForm(this);
}

// Alt combinations are never dialog keys. The containers of the focused control get each key
// first, innermost first. Ctrl+Tab is left to them, and arrows move among the focused control's
// siblings regardless of TabStop.
bool TCustomForm::DialogKey(std::uint16_t key, TShiftState shift) {
  if (shift & ssAlt) return false;
  for (TWinControl* p = activeControl_ ? activeControl_->Parent() : nullptr; p && p != this;
       p = p->Parent())
    if (p->ChildDialogKey(key, shift)) return true;
  switch (key) {
    case VK_TAB:
      if (shift & ssCtrl) return false;
      SelectNext(activeControl_, !(shift & ssShift), true);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (!activeControl_ || !activeControl_->Parent()) return false;
      activeControl_->Parent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN,
                                           false);
      return true;
    case VK_RETURN:
    case VK_ESCAPE: {
      // Enter clicks the focused button, or else the default button; Escape the cancel button.
      TButton* target = nullptr;
      if (key == VK_RETURN) target = dynamic_cast<TButton*>(activeControl_);
      if (!target) {
        ForEachControl(this, [&](TControl* c) {
          auto* button = dynamic_cast<TButton*>(c);
          if (button && button->CanFocus() &&
              (key == VK_RETURN ? button->Default() : button->Cancel())) {
            target = button;
            return true;
          }
          return false;
        });
      }
      if (!target) return false;
      target->Click();
      return true;
    }
    default:
      return false;
  }
}

// Buttons match their caption's hotkey case-insensitively. Labels and other controls decide for
// themselves, the others through CM_DIALOGCHAR. The matched button is clicked only if the focus
// actually reached it, since focus handlers can send it elsewhere.
bool TCustomForm::DialogChar(char key) {
  bool used = false;
  TButton* button = nullptr;
  ForEachControl(this, [&](TControl* c) {
    if (auto* label = dynamic_cast<TLabel*>(c)) {
      used = label->Visible() && label->DialogChar(key);
    } else if (auto* b = dynamic_cast<TButton*>(c)) {
      const char hotkey = GetHotkey(b->Caption());
      if (hotkey &&
          std::toupper(static_cast<unsigned char>(hotkey)) ==
              std::toupper(static_cast<unsigned char>(key)) &&
          b->CanFocus())
        button = b;
      used = button != nullptr;
    } else {
      used = c->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(key), 0) != 0;
    }
    return used;
  });
  if (button) {
    button->SetFocus();
    if (button->Focused()) button->Click();
  }
  return used;
}

// A release that arrives during a modal loop is deferred until ShowModal has hidden the form.
void TCustomForm::WndProc(TMessage& m) {
  switch (m.msg) {
    case CM_RELEASE:
      if (modal_)
        releasePending_ = true;
      else
        Free();
      return;
    case WM_CLOSE:
      Close();
      return;
    default:
      TWinControl::WndProc(m);
  }
}

// A windowed component that is removed must not stay as the active, entered or exiting control.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == TOperation::opRemove) {
    if (auto* win = dynamic_cast<TWinControl*>(component)) DefocusControl(win);
  }
}

VCL_IMPLEMENT_COMPONENT(TForm, TCustomForm)
void TForm::Publish(TPublisher&) {}

// ---------------------------------------------------------------------------------------
// TApplication and TScreen

VCL_IMPLEMENT_COMPONENT(TApplication, TComponent)

void TApplication::Publish(TPublisher& p) {
  p.String("Title", &TApplication::Title, &TApplication::SetTitle);
  p.Integer("HintHidePause", &TApplication::HintHidePause, &TApplication::SetHintHidePause);
  p.Bool("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint);
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

// A true result from the queue's ProcessMessages marks the application as terminated, which ends
// Run.
void TApplication::ProcessMessages() {
  if (vcl::ProcessMessages()) terminated_ = true;
}

// Each pass drains the queue, then calls WaitMessage with a limit of 100 before checking the flag
// again.
void TApplication::Run() {
  terminated_ = false;
  while (!terminated_) {
    ProcessMessages();
    if (terminated_) break;
    WaitMessage(100);
  }
}

// The flag stops Run. The posted quit message also ends a pump that is driven elsewhere.
void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

// The handle is created on first use; its window procedure ignores every message and returns 0.
HWND TApplication::Handle() {
  if (!handle_) handle_ = AllocateHWnd([](TMessage&) -> LRESULT { return 0; });
  return handle_;
}

VCL_IMPLEMENT_COMPONENT(TScreen, TComponent)

void TScreen::Publish(TPublisher& p) {
  p.Integer("Cursor", &TScreen::Cursor, &TScreen::SetCursor, TypeCursor());
}

// Screen owns these fonts and deletes them in its destructor.
TScreen::TScreen(TComponent* owner)
    : TComponent(owner), hintFont_(new TFont), menuFont_(new TFont), iconFont_(new TFont) {}

TScreen::~TScreen() {
  delete hintFont_;
  delete menuFont_;
  delete iconFont_;
}

TWinControl* TScreen::ActiveControl() const {
  return activeForm_ ? activeForm_->ActiveControl() : nullptr;
}

void TScreen::AddForm(TCustomForm* form) {
  forms_.push_back(form);
}

// forms_ is kept in the order the forms were added, so the search from the back finds the newest
// visible form.
void TScreen::RemoveForm(TCustomForm* form) {
  std::erase(forms_, form);
  if (activeForm_ == form) {
    activeForm_ = nullptr;
    // The most recently shown visible form becomes active.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
      if ((*it)->Visible()) {
        activeForm_ = *it;
        break;
      }
  }
}

// Clearing the active form hands activation to the newest visible form other than the one leaving.
// OnDeactivate runs on the old form before OnActivate runs on the new one.
void TScreen::SetActiveForm(TCustomForm* form) {
  if (form == activeForm_) return;
  TCustomForm* previous = activeForm_;
  activeForm_ = form;
  if (!form) {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
      if ((*it)->Visible() && *it != previous) {
        activeForm_ = *it;
        break;
      }
  }
  if (previous) previous->OnDeactivate(previous);
  if (activeForm_) activeForm_->OnActivate(activeForm_);
}

// Both singletons are created on the first call and never deleted.
TApplication* Application() {
  static TApplication* application = new TApplication(nullptr);
  return application;
}

TScreen* Screen() {
  static TScreen* screen = new TScreen(nullptr);
  return screen;
}

// HandleAllocated is checked first, so the search never creates a form's window.
TCustomForm* FindFormByHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* form = Screen()->Forms(i);
    if (form->HandleAllocated() && form->Handle() == hwnd) return form;
  }
  return nullptr;
}

bool SetForegroundWindow(HWND hwnd) {
  TCustomForm* form = FindFormByHandle(hwnd);
  if (!form || !form->Visible()) return false;
  form->BringToForeground();
  return true;
}

// The paint is sent at once rather than queued. An invalid handle returns false with nothing sent.
bool InvalidateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  SendMessage(hwnd, WM_PAINT, 0, 0);
  return true;
}

}  // namespace vcl
