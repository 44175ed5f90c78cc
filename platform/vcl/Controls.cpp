/*
 * Implements the control tree. TControl holds position, size, alignment, visibility and inherited
 * appearance (color, font, ShowHint). TWinControl owns an ordered child list, which is also the
 * z-order, plus a separate tab-order list of windowed children. Changes flow down the tree: a
 * parent's color, font or ShowHint is pushed into children that still inherit it, and alignment or
 * size changes make the parent re-lay out its aligned children. Mouse messages enter at a windowed
 * control and go to the topmost child under the point, or to the capturing control, shifted into
 * that child's coordinates. Key messages pass through the parent form's dialog-key, accelerator
 * and preview steps before the control's own handlers, and a shared alive flag lets each step
 * detect that a handler destroyed the control.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>

#include "platform/vcl/Forms.h"

namespace vcl {

namespace {

// Created once on first use and cached in a function-local static, so every caller gets the same
// type pointer.
const TTypeInfo* TypeAlignImpl() {
  static const TTypeInfo* type =
      MakeEnumType("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
  return type;
}

// These keys are offered to the parent form as dialog navigation in DispatchKeyDown, unless the
// focused control claims them through WantsKey.
bool IsDialogKey(std::uint16_t key) {
  switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_ESCAPE:
      return true;
    default:
      return false;
  }
}

// The low 16 bits are x and the high 16 bits are y, each read as signed so points left of or above
// the control come out negative; a low word of 0xFFFE gives x = -2.
TPoint MousePos(LPARAM lParam) {
  return {static_cast<std::int16_t>(lParam & 0xFFFF),
          static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

// The control that holds the mouse between a left button press and its release: moves and
// the release go to it wherever the mouse is.
TControl* g_mouseCapture = nullptr;

// Shift state from the key flags of a mouse message.
TShiftState ShiftOf(WPARAM flags) {
  // Maps each key flag bit onto its shift member; flags 0x05 give ssLeft | ssShift.
  TShiftState shift = 0;
  if (flags & 0x01) shift |= ssLeft;
  if (flags & 0x02) shift |= ssRight;
  if (flags & 0x04) shift |= ssShift;
  if (flags & 0x08) shift |= ssCtrl;
  if (flags & 0x10) shift |= ssMiddle;
  return shift;
}

// Only these seven messages take the mouse path in both WndProc overrides; any other message takes
// the key and default path.
bool IsMouseMessage(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_MOUSEMOVE ||
         msg == WM_MOUSEWHEEL;
}

}  // namespace

// Public accessor for the cached TAlign type info.
const TTypeInfo* TypeAlign() {
  return TypeAlignImpl();
}

const TTypeInfo* TypeAlignment() {
  static const TTypeInfo* type =
      MakeEnumType("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  return type;
}

// ---------------------------------------------------------------------------------------
// TControl

VCL_IMPLEMENT_COMPONENT(TControl, TComponent)

void TControl::Publish(TPublisher& p) {
  p.Integer("Left", &TControl::Left, &TControl::SetLeft);
  p.Integer("Top", &TControl::Top, &TControl::SetTop);
  p.Integer("Width", &TControl::Width, &TControl::SetWidth);
  p.Integer("Height", &TControl::Height, &TControl::SetHeight);
  p.Enum("Align", TypeAlign(), &TControl::Align, &TControl::SetAlign);
  p.Bool("Visible", &TControl::Visible, &TControl::SetVisible);
  p.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled);
  p.Integer("Color", &TControl::Color, &TControl::SetColor, TypeColor());
  p.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
  p.Object("Font", &TControl::Font, &TControl::SetFont);
  p.Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont);
  p.String("Hint", &TControl::Hint, &TControl::SetHint);
  p.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
  p.Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint);
  p.Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, TypeCursor());
  // PopupMenu is registered by hand so the stored value is the menu component itself, read from
  // popupMenuComponent_ and set through SetPopupMenuComponent.
  TPropInfo popup;
  popup.Name = "PopupMenu";
  popup.PropType = TypePopupMenu();
  popup.GetObj = [](TObject* o) -> TObject* {
    return static_cast<TControl*>(o)->popupMenuComponent_;
  };
  popup.SetObj = [](TObject* o, TObject* v) {
    auto* control = static_cast<TControl*>(o);
    if (!v) {
      control->SetPopupMenu(nullptr);
      return;
    }
    // An object of any other class throws, leaving the current menu unchanged.
    if (!v->InheritsFrom(TypePopupMenu()->ClassType))
      throw EPropertyConvertError("Invalid property value");
    control->SetPopupMenuComponent(static_cast<TComponent*>(v));
  };
  p.Add(std::move(popup));
  p.Event("OnClick", "TNotifyEvent", &TControl::OnClick);
  p.Event("OnDblClick", "TNotifyEvent", &TControl::OnDblClick);
  p.Event("OnMouseDown", "TMouseEvent", &TControl::OnMouseDown);
  p.Event("OnMouseUp", "TMouseEvent", &TControl::OnMouseUp);
  p.Event("OnMouseMove", "TMouseMoveEvent", &TControl::OnMouseMove);
  p.Event("OnMouseWheel", "TMouseWheelEvent", &TControl::OnMouseWheel);
  p.Event("OnResize", "TNotifyEvent", &TControl::OnResize);
}

// The control owns its font. FontOnChange is hooked so every change to it, whether assigned
// directly or adopted from the parent, reaches FontChanged.
TControl::TControl(TComponent* owner) : TComponent(owner), font_(new TFont) {
  font_->OnChange = MethodOf<&TControl::FontOnChange>(this);
}

// csDestroying is set first so the parent's RemoveControl skips realigning. Capture is cleared so
// later mouse moves are not routed to a freed control.
TControl::~TControl() {
  SetComponentState(csDestroying);
  if (g_mouseCapture == this) g_mouseCapture = nullptr;
  if (parent_) parent_->RemoveControl(this);
  delete font_;
}

// Equal parents return early. Otherwise the cycle check walks up from the new parent and refuses
// the move if this control is among its ancestors, as when a panel is moved into its own child.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent) {
    for (TWinControl* p = parent; p; p = p->Parent())
      if (p == this) throw EInvalidOperation("A control cannot have itself as its parent");
  }
  // The old parent lets go before the new one inserts, so the control sits in one parent's lists
  // at a time; InsertControl sets parent_.
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

TCustomForm* TControl::GetParentForm() const {
  return vcl::GetParentForm(this);
}

// Climbs to the root and returns it only if it is a form, so a tree not rooted at a form yields
// null. A form with no parent returns itself.
TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  return c ? dynamic_cast<TCustomForm*>(const_cast<TControl*>(c)) : nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes clamp to zero. An unchanged rectangle returns early, with no repaint or
  // realign.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // OnResize fires only when width or height changed, not on a pure move. For a TWinControl,
  // Resize also realigns its own children.
  if (resized) Resize();
  // Moving an aligned control from outside makes the parent re-lay out, which may put it back. The
  // parent's aligning_ guard stops the SetBounds calls made during alignment from recursing here.
  if (parent_ && align_ != TAlign::alNone) parent_->AlignControls();
  Invalidate();
}

TPoint TControl::ClientToParentForm(TPoint p) const {
  // Adds each control's offset up to but not including the root, whose own position lies outside
  // these coordinates. A button at (10,5) in a panel at (20,30) on a form maps (1,1) to (31,36).
  for (const TControl* c = this; c && c->parent_; c = c->parent_) {
    p.X += c->left_;
    p.Y += c->top_;
  }
  return p;
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->AlignControls();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  VisibleChanged();
}

// The parent repaints because the control's area changed. Aligned siblings re-lay out to fill or
// yield the space.
void TControl::VisibleChanged() {
  if (parent_) {
    if (align_ != TAlign::alNone) parent_->AlignControls();
    parent_->Invalidate();
  }
}

// True only if every control up the chain is visible and the root is a form.
bool TControl::Showing() const {
  if (!visible_) return false;
  if (parent_) return parent_->Showing();
  return dynamic_cast<const TCustomForm*>(this) != nullptr;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  EnabledChanged();
  Invalidate();
}

void TControl::SetColor(TColor color) {
  // Any explicit setting, even of the current value, stops this control inheriting its parent's
  // color.
  parentColor_ = false;
  if (color == color_) return;
  color_ = color;
  // Children adopt the new color only if their own parentColor_ is set.
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    for (int i = 0; i < self->ControlCount(); ++i) self->Controls(i)->ParentColorChanged();
  }
  Invalidate();
}

void TControl::SetParentColor(bool value) {
  parentColor_ = value;
  // Setting the flag adopts the parent's color at once. Clearing it keeps the current color.
  if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  // SetColor clears parentColor_, so the flag is restored afterwards. SetColor also carries the
  // color on to inheriting grandchildren.
  SetColor(parent_->Color());
  parentColor_ = true;
}

// The given font's settings are copied into the owned font. The pointer is not kept, and null is
// ignored.
void TControl::SetFont(TFont* font) {
  if (font) font_->Assign(font);
}

void TControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // Marks the change as adopted, so FontOnChange keeps parentFont_ set.
  adoptingParentFont_ = true;
  font_->Assign(parent_->Font());
  adoptingParentFont_ = false;
}

void TControl::FontOnChange(TObject*) {
  // Any font change not adopted from the parent gives the control its own font, so it stops
  // inheriting.
  if (!adoptingParentFont_) parentFont_ = false;
  FontChanged();
}

void TControl::FontChanged() {
  // Children still inheriting adopt the new font, and their change handlers carry it further down.
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    for (int i = 0; i < self->ControlCount(); ++i) self->Controls(i)->ParentFontChanged();
  }
  Invalidate();
}

// Follows the same pattern as SetColor: setting it explicitly stops inheritance, and inheriting
// children get the value with their flag restored. There is no early return on an equal value.
void TControl::SetShowHint(bool value) {
  parentShowHint_ = false;
  showHint_ = value;
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    for (int i = 0; i < self->ControlCount(); ++i) {
      TControl* child = self->Controls(i);
      if (child->parentShowHint_) {
        child->SetShowHint(value);
        child->parentShowHint_ = true;
      }
    }
  }
}

void TControl::SetParentShowHint(bool value) {
  parentShowHint_ = value;
  // Clearing the flag keeps the current ShowHint value. Setting it with a parent adopts the
  // parent's value.
  if (value && parent_) {
    SetShowHint(parent_->ShowHint());
    parentShowHint_ = true;
  }
}

void TControl::SetPopupMenuComponent(TComponent* menu) {
  if (menu == popupMenuComponent_) return;
  // The old menu's link stays: free-notification links are shared by both sides, and the
  // menu may rely on it (it remembers the control it popped up for).
  popupMenuComponent_ = menu;
  // popupMenu_ is the typed view of the same component from PopupMenuOf. The two fields always
  // change together.
  popupMenu_ = menu ? PopupMenuOf(menu) : nullptr;
  // When the menu is destroyed, Notification clears both pointers.
  if (menu) menu->FreeNotification(this);
}

void TControl::SetText(const AnsiString& text) {
  // Identical text fires no TextChanged and no repaint.
  if (text == GetTextValue()) return;
  SetTextValue(text);
  TextChanged();
  Invalidate();
}

void TControl::Click() {
  OnClick(this);
}
void TControl::DblClick() {
  OnDblClick(this);
}

void TControl::Resize() {
  OnResize(this);
}

// Sends the message synchronously to this control's WndProc using a fresh record, and returns the
// Result it leaves, 0 if untouched.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{0, msg, wParam, lParam};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  // The base handler acts only on mouse messages and drops them while disabled. Coordinates arrive
  // already in this control's space.
  if (!IsMouseMessage(m.msg) || !enabled_) return;
  const TPoint p = MousePos(m.lParam);
  const TShiftState shift = ShiftOf(m.wParam);
  switch (m.msg) {
    case WM_LBUTTONDOWN:
      // The press records mousePressed_ and takes the capture, so the parent routes moves and the
      // release back here even when the mouse has left.
      mousePressed_ = true;
      g_mouseCapture = this;
      MouseDown(TMouseButton::mbLeft, shift | ssLeft, p.X, p.Y);
      break;
    case WM_LBUTTONUP: {
      // A release without a press here, for example after pressing on another control, gives
      // MouseUp but no Click.
      const bool wasPressed = mousePressed_;
      mousePressed_ = false;
      if (g_mouseCapture == this) g_mouseCapture = nullptr;
      MouseUp(TMouseButton::mbLeft, shift, p.X, p.Y);
      // Last: a click may free the control.
      if (wasPressed && TRect{0, 0, width_, height_}.Contains(p)) Click();
      break;
    }
    case WM_LBUTTONDBLCLK:
      DblClick();
      break;
    case WM_RBUTTONDOWN:
      MouseDown(TMouseButton::mbRight, shift | ssRight, p.X, p.Y);
      break;
    case WM_RBUTTONUP:
      MouseUp(TMouseButton::mbRight, shift, p.X, p.Y);
      // The popup appears after OnMouseUp, at the release point in this control's coordinates.
      if (popupMenu_) PopupAt(p.X, p.Y);
      break;
    case WM_MOUSEMOVE:
      MouseMove(shift, p.X, p.Y);
      break;
    case WM_MOUSEWHEEL: {
      // The delta is the signed high word of wParam; a high word of 0xFF88 gives -120.
      const int delta = static_cast<std::int16_t>((m.wParam >> 16) & 0xFFFF);
      // A turn nobody handles goes up the parents, at the point in each one's coordinates.
      TPoint at = p;
      // Result becomes 1 only when some control in the chain reports the turn handled.
      for (TControl* c = this; c; c = c->parent_) {
        if (c->DoMouseWheel(shift, delta, at)) {
          m.Result = 1;
          break;
        }
        at = {at.X + c->left_, at.Y + c->top_};
      }
      break;
    }
  }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  OnMouseMove(this, shift, x, y);
}
// The handler reports handling by setting handled through its reference.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::Invalidate() {
  // The count rises on every request, even with no presentation attached.
  ++invalidateCount_;
  if (TPresentation* presentation = GetPresentation()) presentation->Invalidated(*this);
}

TCanvas* TControl::Canvas() const {
  // Created on first use even from a const method, and kept for the control's lifetime.
  if (!canvas_) canvas_ = std::make_unique<TCanvas>();
  // Measuring outside painting uses the control's current font.
  if (!canvas_->HasTarget()) canvas_->Font()->Assign(font_);
  return canvas_.get();
}

namespace {

// Binds a control's canvas to the target for one paint, with fresh drawing tools.
class PaintScope {
 public:
  // Each paint starts from the same tools: the font copied from the control, a solid brush in its
  // color, a solid one-pixel black pen, and copy mode. This keeps settings left by earlier drawing
  // out of the next paint. The destructor unbinds the target, which tells Canvas() that later use
  // is outside painting.
  PaintScope(TCanvas* canvas, const gfx::PixelView& target, TPoint origin, const TRect& clip,
             const TFont* font, TColor color)
      : canvas_(canvas) {
    canvas_->SetTarget(target, origin, clip);
    canvas_->Font()->Assign(font);
    canvas_->Brush()->SetColor(color);
    canvas_->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas_->Pen()->SetColor(clBlack);
    canvas_->Pen()->SetStyle(TPenStyle::psSolid);
    canvas_->Pen()->SetWidth(1);
    canvas_->SetCopyMode(SRCCOPY);
  }
  ~PaintScope() { canvas_->ClearTarget(); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

 private:
  TCanvas* canvas_;
};

}  // namespace

void TControl::PaintTo(const gfx::PixelView& target, TPoint origin, const TRect& clip) {
  // own is the part of the control inside clip, in target coordinates. A 100x50 control at origin
  // (300,0) with clip (0,0,320,200) gives (300,0,320,50), 20 wide. An empty result skips the
  // control and all its children.
  const TRect own =
      IntersectRect(clip, {origin.X, origin.Y, origin.X + width_, origin.Y + height_});
  if (own.Width() <= 0 || own.Height() <= 0 || target.Empty()) return;
  // Ensures canvas_ exists before the scope uses it.
  Canvas();
  {
    PaintScope scope(canvas_.get(), target, origin, own, font_, color_);
    Paint();
  }
  auto* self = dynamic_cast<TWinControl*>(this);
  if (!self) return;
  // Controls without a window are part of their parent's surface; windowed ones lie above.
  for (int pass = 0; pass < 2; ++pass)
    for (TControl* child : self->controls_) {
      const bool windowed = dynamic_cast<TWinControl*>(child) != nullptr;
      if (windowed != (pass == 1) || !child->Visible()) continue;
      // Each child is clipped to the parent's own rectangle, so nothing it draws falls outside the
      // parent. Within a pass, later list entries draw over earlier ones.
      child->PaintTo(target, {origin.X + child->left_, origin.Y + child->top_}, own);
    }
}

// Unlike PaintTo, this uses clip as given and paints no children. It returns PaintPopup's answer,
// or false for an empty target.
bool TControl::PaintPopupTo(const gfx::PixelView& target, TPoint origin, const TRect& clip) {
  if (target.Empty()) return false;
  Canvas();
  PaintScope scope(canvas_.get(), target, origin, clip, font_, color_);
  return PaintPopup();
}

// The parent's controls_ order is the z-order: the last entry paints last and is found first by
// ControlAtPos. Tab order is not changed.
void TControl::BringToFront() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  list.push_back(this);
  parent_->Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(list.begin(), this);
  parent_->Invalidate();
}

// Drops both menu pointers when that menu is destroyed, so no freed menu is popped up.
void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == popupMenuComponent_) {
    popupMenuComponent_ = nullptr;
    popupMenu_ = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// TWinControl

VCL_IMPLEMENT_COMPONENT(TWinControl, TControl)

void TWinControl::Publish(TPublisher& p) {
  p.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
  p.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
  p.Event("OnEnter", "TNotifyEvent", &TWinControl::OnEnter);
  p.Event("OnExit", "TNotifyEvent", &TWinControl::OnExit);
  p.Event("OnKeyDown", "TKeyEvent", &TWinControl::OnKeyDown);
  p.Event("OnKeyPress", "TKeyPressEvent", &TWinControl::OnKeyPress);
  p.Event("OnKeyUp", "TKeyEvent", &TWinControl::OnKeyUp);
}

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), alive_(std::make_shared<bool>(true)) {}

TWinControl::~TWinControl() {
  SetComponentState(csDestroying);
  *alive_ = false;
  // Focus leaves this control before its children are freed.
  if (TCustomForm* form = GetParentForm()) form->DefocusControl(this);
  // Child controls go with their parent; each removes itself from this list.
  while (!controls_.empty()) controls_.back()->Free();
  DestroyHandle();
}

HWND TWinControl::Handle() {
  if (!handle_) {
    std::shared_ptr<bool> alive = alive_;
    // The callback captures raw this together with the flag. After destruction the flag is false,
    // so messages are dropped and return 0.
    handle_ = AllocateHWnd([this, alive](TMessage& m) -> LRESULT {
      if (!*alive) return 0;
      WndProc(m);
      return m.Result;
    });
  }
  return handle_;
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  DeallocateHWnd(handle_);
  handle_ = 0;
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  // Null or an existing child is ignored. The new child goes last: top of the z-order and, if
  // windowed, last in tab order.
  if (!control || control->parent_ == this) return;
  control->parent_ = this;
  controls_.push_back(control);
  if (auto* win = dynamic_cast<TWinControl*>(control)) tabList_.push_back(win);
  // A new child immediately adopts the parent's font, color and ShowHint where it inherits them.
  control->ParentFontChanged();
  control->ParentColorChanged();
  if (control->parentShowHint_) {
    control->SetShowHint(ShowHint());
    control->parentShowHint_ = true;
  }
  if (control->Align() != TAlign::alNone) AlignControls();
  Invalidate();
}

// An unknown control is ignored. A windowed child loses focus before detaching, so the form never
// keeps focus on a control outside its tree.
void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    if (TCustomForm* form = GetParentForm()) form->DefocusControl(win);
    std::erase(tabList_, win);
  }
  // Clears the press, so a later release on the old child is not a Click.
  control->mousePressed_ = false;
  controls_.erase(std::find(controls_.begin(), controls_.end(), control));
  control->parent_ = nullptr;
  // Realignment is skipped while this control is being destroyed.
  if (control->Align() != TAlign::alNone && !(ComponentState() & csDestroying)) AlignControls();
  Invalidate();
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // Also true when the control is this one itself.
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  // Scans from topmost to bottom. p is in this control's client coordinates and is compared
  // against each child's BoundsRect. Hidden children are never returned, and disabled ones only
  // when allowDisabled is set.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(p)) return c;
  }
  return nullptr;
}

int TWinControl::TabOrder() const {
  // The order is the index in the parent's tabList_, or -1 without a parent.
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Out-of-range values move the control to the end. With three siblings, order 7 becomes 2 once
  // the control is removed, which is last place.
  if (order < 0 || order > static_cast<int>(list.size())) order = static_cast<int>(list.size());
  list.insert(list.begin() + order, this);
}

std::vector<TWinControl*> TWinControl::TabList() const {
  // Returns a copy, so callers cannot reorder the real list.
  return tabList_;
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  // Depth-first pre-order: each child is followed by its own descendants.
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

bool TWinControl::CanFocus() const {
  TCustomForm* form = GetParentForm();
  if (!form) return false;
  // Every control from this one up to and including the form must be visible and enabled.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm();
  // Focus needs both the form's active control and the screen's active form to match.
  return form && form->ActiveControl() == this && Screen()->ActiveForm() == form;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm();
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // Focusing a form brings it forward instead of setting a focused control.
  if (form == this) {
    form->BringToForeground();
    return;
  }
  form->SetFocusedControl(this);
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int count = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), current);
  // A current control not in the list starts the search so the first step lands on the first entry
  // going forward, or on the last going backward. With count 3 and current at index 1 going
  // forward, the visit order is 2, 0, 1, and index 1 is skipped as current. If nothing else
  // qualifies, the result is null.
  int start =
      found == list.end() ? (goForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  do {
    if (goForward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c != current && c->CanFocus() && (!checkTabStop || c->TabStop()) &&
        (!checkParent || c->Parent() == this))
      return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  // A search without the TabStop check is limited to direct children of this control.
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
    next->SetFocus();
}

void TWinControl::EnableAlign() {
  // Disables nest: only the call that brings the count to zero realigns.
  if (alignDisabled_ > 0 && --alignDisabled_ == 0) AlignControls();
}

void TWinControl::AlignControls() {
  // Skipped while disabled, already aligning, or being destroyed.
  if (alignDisabled_ > 0 || aligning_ || (ComponentState() & csDestroying)) return;
  aligning_ = true;
  // rest is the unclaimed client area, filled edge by edge: top, bottom, left, right, then client.
  // In a 200x100 client with a 20-high top control and a 50-wide left control, top gets (0,0)
  // 200x20, left gets (0,20) 50x80, and a client control gets (50,20) 150x80.
  TRect rest = ClientRect();
  auto place = [&](TAlign align) {
    std::vector<TControl*> group;
    for (TControl* c : controls_)
      if (c->Align() == align && c->Visible()) group.push_back(c);
    // Controls keep the order of their current positions along the aligned edge.
    std::stable_sort(group.begin(), group.end(), [align](TControl* a, TControl* b) {
      switch (align) {
        case TAlign::alTop:
          return a->Top() < b->Top();
        case TAlign::alBottom:
          return a->Top() + a->Height() > b->Top() + b->Height();
        case TAlign::alLeft:
          return a->Left() < b->Left();
        case TAlign::alRight:
          return a->Left() + a->Width() > b->Left() + b->Width();
        default:
          return false;
      }
    });
    for (TControl* c : group) {
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(rest.Left, rest.Top, rest.Width(), c->Height());
          // These clamps keep rest from getting a negative width or height when aligned controls
          // outgrow the client area.
          rest.Top = std::min(rest.Bottom, rest.Top + c->Height());
          break;
        case TAlign::alBottom:
          c->SetBounds(rest.Left, rest.Bottom - c->Height(), rest.Width(), c->Height());
          rest.Bottom = std::max(rest.Top, rest.Bottom - c->Height());
          break;
        case TAlign::alLeft:
          c->SetBounds(rest.Left, rest.Top, c->Width(), rest.Height());
          rest.Left = std::min(rest.Right, rest.Left + c->Width());
          break;
        case TAlign::alRight:
          c->SetBounds(rest.Right - c->Width(), rest.Top, c->Width(), rest.Height());
          rest.Right = std::max(rest.Left, rest.Right - c->Width());
          break;
        case TAlign::alClient:
          // Every alClient control receives the same remaining rectangle, so they overlap.
          c->SetBounds(rest.Left, rest.Top, rest.Width(), rest.Height());
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  place(TAlign::alTop);
  place(TAlign::alBottom);
  place(TAlign::alLeft);
  place(TAlign::alRight);
  place(TAlign::alClient);
  aligning_ = false;
}

void TWinControl::Resize() {
  // After its own size changes, the children are laid out again.
  TControl::Resize();
  AlignControls();
}

void TWinControl::VisibleChanged() {
  TControl::VisibleChanged();
  if (!Visible()) {
    // A hidden windowed control gives up focus. The form itself is excluded because it is never
    // its own focused child.
    if (TCustomForm* form = GetParentForm(); form && form != this) form->DefocusControl(this);
  }
}

void TWinControl::EnabledChanged() {
  TControl::EnabledChanged();
  if (!Enabled()) {
    // A disabled windowed control gives up focus, on the same terms as hiding.
    if (TCustomForm* form = GetParentForm(); form && form != this) form->DefocusControl(this);
  }
}

void TWinControl::DoEnter() {
  OnEnter(this);
}
void TWinControl::DoExit() {
  OnExit(this);
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  OnKeyDown(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  OnKeyPress(this, key);
}
void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift) {
  OnKeyUp(this, key, shift);
}

// By default every navigation key goes to the form's dialog handling. An override that returns
// true keeps the key for the control.
bool TWinControl::WantsKey(std::uint16_t, TShiftState) const {
  return false;
}

// Steps run in order: form dialog keys, Alt accelerators, form key preview, then the control's own
// KeyDown. A consuming step zeroes key and returns false. The result is true when the key survives
// all steps.
bool TWinControl::DispatchKeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomForm* form = GetParentForm();
  std::shared_ptr<bool> alive = alive_;
  if (form && IsDialogKey(key) && !WantsKey(key, shift) && form->DialogKey(key, shift)) {
    key = 0;
    return false;
  }
  if (!*alive) return false;
  // Letter and digit virtual-key codes equal their uppercase ASCII values, so this accepts
  // Alt+A..Z and Alt+0..9.
  const bool alnum = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  if (form && (shift & ssAlt) && !(shift & ssCtrl) && alnum &&
      form->DialogChar(static_cast<char>(key))) {
    key = 0;
    return false;
  }
  // Previewing is skipped when the form itself has the key, so it does not see the key twice.
  if (form && form != this && form->KeyPreview()) {
    form->KeyDown(key, shift);
    if (key == 0 || !*alive) return false;
  }
  KeyDown(key, shift);
  return key != 0;
}

void TWinControl::DispatchKeyPress(char& key) {
  TCustomForm* form = GetParentForm();
  std::shared_ptr<bool> alive = alive_;
  // Preview gives the form the character first. Zeroing it, or destroying this control, stops
  // delivery.
  if (form && form != this && form->KeyPreview()) {
    form->KeyPress(key);
    if (key == 0 || !*alive) return;
  }
  KeyPress(key);
}

void TWinControl::DispatchKeyUp(std::uint16_t& key, TShiftState shift) {
  TCustomForm* form = GetParentForm();
  std::shared_ptr<bool> alive = alive_;
  if (form && form != this && form->KeyPreview()) {
    form->KeyUp(key, shift);
    if (key == 0 || !*alive) return;
  }
  KeyUp(key, shift);
}

void TWinControl::WndProc(TMessage& m) {
  if (IsMouseMessage(m.msg)) {
    if (!Enabled()) return;
    const TPoint p = MousePos(m.lParam);
    // A child holding the mouse gets moves and the release; otherwise the control under the
    // mouse gets the message, in its own coordinates.
    TControl* target = nullptr;
    // Capture redirects only moves and the left release, and only to a descendant. A press always
    // goes to the child under the mouse.
    if (g_mouseCapture && g_mouseCapture != this && ContainsControl(g_mouseCapture) &&
        (m.msg == WM_MOUSEMOVE || m.msg == WM_LBUTTONUP))
      target = g_mouseCapture;
    else
      target = ControlAtPos(p, false);
    if (target) {
      // origin is the target's offset from this control, summed through every level. A target at
      // (10,10) inside a direct child panel at (5,5) turns point (20,30) into (5,15).
      TPoint origin{0, 0};
      for (const TControl* c = target; c && c != this; c = c->Parent()) {
        origin.X += c->Left();
        origin.Y += c->Top();
      }
      TMessage forwarded = m;
      forwarded.lParam = MakeMousePos(p.X - origin.X, p.Y - origin.Y);
      target->WndProc(forwarded);
      // The child's result is passed back to the caller.
      m.Result = forwarded.Result;
      return;
    }
    // A press with no child under it focuses this control first, if it focuses on click.
    if (m.msg == WM_LBUTTONDOWN && FocusOnClick() && CanFocus() && !Focused()) {
      std::shared_ptr<bool> alive = alive_;
      TCustomForm* form = GetParentForm();
      form->SetFocusedControl(this);
      // An exit handler that kept the focus elsewhere cancels the press.
      if (!*alive || form->ActiveControl() != this) return;
    }
    TControl::WndProc(m);
    return;
  }
  switch (m.msg) {
    case WM_KEYDOWN: {
      auto key = static_cast<std::uint16_t>(m.wParam);
      // The shift state is read from the low byte of lParam.
      DispatchKeyDown(key, static_cast<TShiftState>(m.lParam & 0xFF));
      break;
    }
    case WM_CHAR: {
      char c = static_cast<char>(m.wParam);
      DispatchKeyPress(c);
      break;
    }
    case WM_KEYUP: {
      auto key = static_cast<std::uint16_t>(m.wParam);
      DispatchKeyUp(key, static_cast<TShiftState>(m.lParam & 0xFF));
      break;
    }
    case WM_SETFOCUS:
      // Focus is taken only if every control up to the form is visible and enabled.
      if (CanFocus()) SetFocus();
      break;
    case WM_PAINT:
      // A paint message only queues a repaint through Invalidate.
      Invalidate();
      break;
    default:
      // Any other message falls to the base handler, which drops non-mouse messages.
      TControl::WndProc(m);
  }
}

// These two classes publish no properties of their own.
VCL_IMPLEMENT_COMPONENT(TCustomControl, TWinControl)
void TCustomControl::Publish(TPublisher&) {}

VCL_IMPLEMENT_COMPONENT(TGraphicControl, TControl)
void TGraphicControl::Publish(TPublisher&) {}

}  // namespace vcl
