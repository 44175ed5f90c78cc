// The window presentation: every showing form is a window of the desktop (SDL2), showing the
// pixels the renderer paints for it, and what a person does in those windows (mouse, keys,
// text from the input method, the clipboard, closing and moving) reaches the component model.
// Modal forms and message dialogs run their loops over the same event pump.
#pragma once

#include <SDL2/SDL_events.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"

struct SDL_Window;
struct SDL_Cursor;

namespace vcl {

class TWindowPresentation : public TPresentation {
 public:
  // Opens the display and installs the presentation; nullptr with `error` set when there is
  // no display to open (the caller stays headless).
  static std::unique_ptr<TWindowPresentation> Open(std::string& error);
  ~TWindowPresentation() override;
  TWindowPresentation(const TWindowPresentation&) = delete;
  TWindowPresentation& operator=(const TWindowPresentation&) = delete;

  // Handles what arrived from the window system and the model's messages, waiting up to
  // `timeoutMs` for something to happen, then shows what changed. False once the display is
  // gone (the forms were then asked to close).
  bool Pump(int timeoutMs);
  // Handles one event as if the window system had sent it (tests feed synthetic text input
  // and composition this way).
  void HandleEvent(const SDL_Event& event);
  bool DisplayLost() const;

  // An exception that escapes an event handler is reported here (as the application object
  // reports it) and the run goes on.
  std::function<void(const std::exception&)> OnException;
  // A modal form (a message dialog, a lookup window) opens, and closes with its result.
  std::function<void(TCustomForm&)> OnModalShown;
  std::function<void(TCustomForm&, int)> OnModalEnded;

  // The window of a showing form: its window-system id (0 when it has none) and the pixels it
  // shows now.
  std::uint32_t WindowId(const TCustomForm& form) const;
  const TBitmap* Shown(const TCustomForm& form) const;
  // The part of the window repainted by the last pump (empty: none).
  TRect LastRepaint(const TCustomForm& form) const;
  // The input method's composition in progress ("" when none).
  const std::string& Composition() const { return composition_; }

  bool RunModal(TCustomForm& form) override;
  void FormShown(TCustomForm& form) override;
  void FormHidden(TCustomForm& form) override;
  void FormDestroyed(TCustomForm& form) override;
  void Invalidated(TControl& control) override;

 private:
  struct Window;
  TWindowPresentation();
  Window* WindowOf(const TCustomForm& form) const;
  Window* WindowOfId(std::uint32_t id) const;
  void OpenWindow(TCustomForm& form);
  void CloseWindow(Window& window);
  void Present(Window& window);
  void PresentAll();
  void Deliver(const std::function<void()>& work);
  // Event handlers.
  void MouseButton(const SDL_MouseButtonEvent& e);
  void MouseMotion(const SDL_MouseMotionEvent& e);
  void MouseWheel(const SDL_MouseWheelEvent& e);
  void Key(const SDL_KeyboardEvent& e);
  void TextInput(const char* utf8);
  void TextEditing(const SDL_TextEditingEvent& e);
  void WindowEvent(const SDL_WindowEvent& e);
  // The window asks to close: the form's close path (a modal form in front is cancelled
  // first, and the close follows once its loop has ended).
  void RequestClose(TCustomForm& form);
  void RunPendingCloses();
  void LoseDisplay();
  void UpdateHint();
  void SetCursorShape(TCursor cursor);
  // Whether a form takes input now: with a modal form running, only that form does.
  bool TakesInput(const TCustomForm& form) const;
  void PopupMenu(TPopupMenu& menu);
  void PaintComposition(Window& window, TBitmap& image) const;

  SDL_Window* anchor_ = nullptr;
  std::map<const TCustomForm*, std::unique_ptr<Window>> windows_;
  TPresentation* previous_ = nullptr;
  TPopupMenuHandler previousMenuHandler_;
  std::vector<TCustomForm*> modalStack_;
  std::vector<std::pair<TCustomForm*, std::shared_ptr<bool>>> pendingCloses_;
  TCustomForm* mouseForm_ = nullptr;
  TPoint mousePoint_;  // in mouseForm_'s client coordinates
  std::uint32_t mouseRestSince_ = 0;
  // A printable key whose key-down a control consumed: its text input is dropped.
  bool dropNextText_ = false;
  // The release of a press that closed a drop-down list.
  bool swallowRelease_ = false;
  std::string composition_;
  int compositionCursor_ = 0;
  std::map<TCursor, SDL_Cursor*> cursors_;
  TCursor cursorShown_ = crDefault;
  bool changed_ = true;
  bool lost_ = false;
};

}  // namespace vcl
