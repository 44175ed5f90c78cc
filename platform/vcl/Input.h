// Keyboard and mouse input as a user gives it: keys go to the focused control of the active
// form (the form sees them first with key preview), typed text arrives character by
// character (double-byte characters as lead and trail byte), clicks arrive as button press
// and release messages at a point of a control.
#pragma once

#include <string_view>

#include "platform/vcl/Forms.h"

namespace vcl {

// Sends a key down (and, for keys that produce a character, the character) and key up to the
// focused control of `form` (or of the active form). Returns false when no control takes keys.
bool SendKey(std::uint16_t key, TShiftState shift = 0, TCustomForm* form = nullptr);
// Key down only / key up only.
bool SendKeyDown(std::uint16_t key, TShiftState shift = 0, TCustomForm* form = nullptr);
bool SendKeyUp(std::uint16_t key, TShiftState shift = 0, TCustomForm* form = nullptr);
// The character a key gives as its key press (a letter with the case Shift gives, a digit,
// Space, Enter, Backspace, Escape, Tab, the control character of Ctrl with a letter), or 0.
char CharOfKey(std::uint16_t key, TShiftState shift);
// Sends one character as a key press.
bool SendChar(char c, TCustomForm* form = nullptr);
// Types `text` (bytes in the ANSI code page; an input-method string included) into the
// focused control.
bool TypeText(std::string_view text, TCustomForm* form = nullptr);

// Clicks `control` at its centre (or at client point x, y): press and release of the left
// button sent to the control's window (a graphic control's parent window), as a mouse does.
void ClickControl(TControl* control);
// `shift` may add ssShift and ssCtrl, sent as the mouse messages' key flags.
void ClickControlAt(TControl* control, int x, int y, TShiftState shift = 0);
void DoubleClickControl(TControl* control);
// Right click: the control's popup menu (if any) pops up at the point.
void RightClickControl(TControl* control);

// What a window backend needs to feed the mouse in. Points are in the form's client area
// unless said otherwise. Ctrl with a letter types its control character (SendKey sends it):
// edits cut, copy, paste and select all on Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A through it.

// The deepest visible control at `clientPoint` (enabled or not, controls without a window
// included); the form itself when no child is there.
TControl* ControlAtFormPoint(TCustomForm* form, TPoint clientPoint);
// Sends a mouse message for point (x, y) of `control`'s client area, as the click helpers
// above do: to the control's window, or for a control without one to its parent's window at
// the matching point. `shift` gives the key and button flags; `wheelDelta` the turn of
// WM_MOUSEWHEEL (120 a notch). WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
// WM_RBUTTONDOWN, WM_RBUTTONUP and WM_MOUSEWHEEL are understood.
void SendMouseMessage(TControl* control, UINT msg, int x, int y, TShiftState shift,
                      int wheelDelta = 0);
// The mouse cursor at `clientPoint`: the screen's Cursor while it is set; over an open
// drop-down, crDefault; else the Cursor of the control there, walking up to its parents
// while it is crDefault (a control's DefaultCursor, crIBeam for edits, ends the walk too).
// crDefault means the arrow.
TCursor CursorAt(TCustomForm* form, TPoint clientPoint);
// The control whose open popup (see TControl::PopupBounds) contains `clientPoint`, the
// topmost when several do; nullptr when none. Mouse messages there go to its PopupMouse.
TControl* OpenPopupAt(TCustomForm* form, TPoint clientPoint);
// Closes every open drop-down of the form, as a click outside them does; true when one was
// open. The platform uses up the press that closes a drop-down list: a backend drops that
// click instead of delivering it (a click on the box that owns the list would open it again).
bool ClosePopups(TCustomForm* form);

}  // namespace vcl
