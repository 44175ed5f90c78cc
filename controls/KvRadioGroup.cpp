/*
 * Shows one TKvGroupButton per line of Items inside a group box, laid out column by column, with
 * ItemIndex tracking the checked one. A button created with the group as owner registers through
 * AddButton and leaves through RemoveButton in its destructor, so buttons_ holds the live buttons
 * in item order. A button's OnClick reaches ButtonClick, which sets ItemIndex and runs the group's
 * Click; updating_ silences that while UpdateButtons sets the check marks. While the form is being
 * read, changes are only stored, and Loaded builds the buttons.
 */
#include "controls/KvRadioGroup.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace kv {

namespace {

constexpr unsigned kErrorBox = 0x10;  // MB_OK | MB_ICONERROR

// How the application shows an exception nobody caught: an error box with its message.
void ShowFailure(const char* message) {
  // The application's title is the caption of the box.
  vcl::MessageBox(message, vcl::Application()->Title(), kErrorBox);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TKvGroupButton

VCL_IMPLEMENT_COMPONENT(TKvGroupButton, TKvRadioButton)

void TKvGroupButton::Publish(vcl::TPublisher&) {}

TKvGroupButton::TKvGroupButton(vcl::TComponent* owner)
    : TKvRadioButton(owner), group_(dynamic_cast<TKvRadioGroup*>(owner)) {
  if (group_) group_->AddButton(this);
}

TKvGroupButton::~TKvGroupButton() {
  if (group_) group_->RemoveButton(this);
}

template <typename F>
void TKvGroupButton::Notified(F action) {
  // A click raised while another is being handled on this button is dropped.
  if (inClick_) return;
  const auto alive = AliveToken();
  inClick_ = true;
  try {
    // A button without a group always acts; otherwise a refusal from CanModify makes the click do
    // nothing.
    if (!group_ || group_->CanModify()) action();
  } catch (const std::exception& e) {
    // The exception ends here as an error box and does not propagate to the caller.
    ShowFailure(e.what());
  }
  // The handlers may have freed the button.
  if (*alive) inClick_ = false;
}

void TKvGroupButton::Click() {
  Notified([this] { TKvRadioButton::Click(); });
}

void TKvGroupButton::DblClick() {
  Notified([this] { TKvRadioButton::DblClick(); });
}

void TKvGroupButton::KeyPress(char& key) {
  TKvRadioButton::KeyPress(key);
  if (!group_) return;
  group_->KeyPress(key);
  // Backspace and Space are cleared after the group has seen them when the group refuses changes,
  // so the button does not act on them.
  if ((key == '\b' || key == ' ') && !group_->CanModify()) key = 0;
}

void TKvGroupButton::KeyDown(std::uint16_t& key, vcl::TShiftState shift) {
  TKvRadioButton::KeyDown(key, shift);
  if (group_) group_->KeyDown(key, shift);
}

// ---------------------------------------------------------------------------------------
// TKvRadioGroup

VCL_IMPLEMENT_COMPONENT(TKvRadioGroup, vcl::TGroupBox)

void TKvRadioGroup::Publish(vcl::TPublisher& p) {
  p.Object("Items", &TKvRadioGroup::Items, &TKvRadioGroup::SetItems);
  p.Integer("ItemIndex", &TKvRadioGroup::ItemIndex, &TKvRadioGroup::SetItemIndex);
  p.Integer("Columns", &TKvRadioGroup::Columns, &TKvRadioGroup::SetColumns);
  p.Enum("BiDiMode", TypeBiDiMode(), &TKvRadioGroup::BiDiMode, &TKvRadioGroup::SetBiDiMode);
}

TKvRadioGroup::TKvRadioGroup(vcl::TComponent* owner)
    : vcl::TGroupBox(owner), items_(new vcl::TStringList) {
  items_->OnChange = [this] { ItemsChanged(); };
}

TKvRadioGroup::~TKvRadioGroup() {
  // Detached first so no change to the items reaches ItemsChanged during destruction.
  items_->OnChange = nullptr;
  // The buttons call back into the group: free them while it is whole.
  while (!buttons_.empty()) buttons_.back()->Free();
  delete items_;
}

bool TKvRadioGroup::Reading() const {
  // True in either state.
  return (ComponentState() & (vcl::csReading | vcl::csLoading)) != 0;
}

void TKvRadioGroup::SetItems(vcl::TStrings* items) {
  // Assigning the group's own list to itself is skipped.
  if (items && items != items_) items_->Assign(*items);
}

TKvGroupButton* TKvRadioGroup::Buttons(int index) const {
  if (index < 0 || index >= ButtonCount())
    throw vcl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return buttons_[static_cast<size_t>(index)];
}

bool TKvRadioGroup::CanModify() {
  return true;
}

void TKvRadioGroup::SetItemIndex(int index) {
  // Stored unclamped while reading; Loaded clamps it to Items.
  if (Reading()) {
    itemIndex_ = index;
    return;
  }
  // Example: with 3 buttons, 7 becomes 2 and -5 becomes -1.
  index = std::clamp(index, -1, ButtonCount() - 1);
  if (index == itemIndex_) return;
  // The old index is checked against the button list before use.
  if (itemIndex_ >= 0 && itemIndex_ < ButtonCount())
    buttons_[static_cast<size_t>(itemIndex_)]->SetChecked(false);
  // Setting -1 only unchecks the old button and raises no click.
  itemIndex_ = index;
  // The button's click reaches ButtonClick, which runs the group's OnClick.
  if (index >= 0) buttons_[static_cast<size_t>(index)]->SetChecked(true);
}

void TKvRadioGroup::SetColumns(int value) {
  // 0 becomes 1 and 20 becomes 16.
  value = std::clamp(value, 1, 16);
  if (value == columns_) return;
  columns_ = value;
  ArrangeButtons();
  Invalidate();
}

void TKvRadioGroup::SetBiDiMode(vcl::TBiDiMode value) {
  if (value == biDiMode_) return;
  biDiMode_ = value;
  // The buttons follow the group, then are re-laid out because right-to-left buttons are placed
  // from the right edge.
  for (TKvGroupButton* button : buttons_) button->SetBiDiMode(value);
  ArrangeButtons();
}

void TKvRadioGroup::ItemsChanged() {
  if (Reading()) return;
  // Items shrinking below the index pull it to the last line: index 5 with 3 items becomes 2, with
  // no items -1.
  if (itemIndex_ >= items_->Count()) itemIndex_ = items_->Count() - 1;
  UpdateButtons();
}

void TKvRadioGroup::UpdateButtons() {
  const int count = items_->Count();
  while (ButtonCount() > count) buttons_.back()->Free();
  while (ButtonCount() < count) new TKvGroupButton(this);
  // Set so ButtonClick ignores the clicks from SetChecked(true) below, leaving ItemIndex and the
  // group's OnClick alone.
  updating_ = true;
  for (int i = 0; i < count; ++i) {
    TKvGroupButton* button = buttons_[static_cast<size_t>(i)];
    button->SetCaption(items_->Get(i));
    button->SetChecked(i == itemIndex_);
  }
  updating_ = false;
  ArrangeButtons();
  Invalidate();
}

void TKvRadioGroup::ArrangeButtons() {
  // An empty list returns here before the row division, whose divisor would be zero.
  if (Reading() || buttons_.empty()) return;
  // The character height of the group's font: the caption's line at the top.
  vcl::TCanvas measure;
  measure.SetFont(Font());
  const int textHeight = vcl::gfx::GetFontMetrics(measure.FontSpec()).height;
  const int count = ButtonCount();
  // Example: 5 buttons, 2 columns, group 210 by 100, text height 13: 3 per column, width 100, free
  // height 82, rows 27 high, top margin 0 + 14 = 14; button 3 is at column 1, row 0, so (108, 14).
  const int perColumn = (count + columns_ - 1) / columns_;
  const int buttonWidth = (Width() - 10) / columns_;
  const int freeHeight = Height() - textHeight - 5;
  const int buttonHeight = freeHeight / perColumn;
  const int topMargin = (freeHeight % perColumn) / 2 + textHeight + 1;
  const int clientWidth = ClientWidth();
  for (int i = 0; i < count; ++i) {
    TKvGroupButton* button = buttons_[static_cast<size_t>(i)];
    const int column = i / perColumn, row = i % perColumn;
    int left = column * buttonWidth + 8;
    // Mirrored across the client width.
    if (button->UseRightToLeftAlignment()) left = clientWidth - left - buttonWidth;
    // A group too small for its buttons gives them no room rather than negative sizes.
    button->SetBounds(left, row * buttonHeight + topMargin, std::max(0, buttonWidth),
                      std::max(0, buttonHeight));
  }
  // Shown only after placement, since AddButton hides each new button.
  for (TKvGroupButton* button : buttons_) button->SetVisible(true);
}

void TKvRadioGroup::ButtonClick(vcl::TObject* sender) {
  if (updating_) return;
  const auto it = std::find(buttons_.begin(), buttons_.end(), sender);
  if (it == buttons_.end()) return;
  // The button's position in buttons_ becomes ItemIndex.
  itemIndex_ = static_cast<int>(it - buttons_.begin());
  Click();
}

void TKvRadioGroup::AddButton(TKvGroupButton* button) {
  buttons_.push_back(button);
  // Hidden until the group places it.
  button->SetVisible(false);
  // Enabled follows the group here and in EnabledChanged.
  button->SetEnabled(Enabled());
  button->SetParentShowHint(false);
  // The buttons show on the group's colour.
  button->SetParentColor(true);
  button->SetBiDiMode(biDiMode_);
  button->OnClick = vcl::MethodOf<&TKvRadioGroup::ButtonClick>(this);
  // Parented last, once the button is configured and hidden.
  button->SetParent(this);
}

void TKvRadioGroup::RemoveButton(TKvGroupButton* button) {
  const auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it != buttons_.end()) buttons_.erase(it);
}

void TKvRadioGroup::Loaded() {
  vcl::TGroupBox::Loaded();
  // Clamped to the items read, then the buttons are built from them.
  itemIndex_ = std::clamp(itemIndex_, -1, items_->Count() - 1);
  UpdateButtons();
}

void TKvRadioGroup::Resize() {
  vcl::TGroupBox::Resize();
  // Size and font changes alter the layout, so the buttons are placed again.
  ArrangeButtons();
}

void TKvRadioGroup::FontChanged() {
  vcl::TGroupBox::FontChanged();
  ArrangeButtons();
}

void TKvRadioGroup::EnabledChanged() {
  vcl::TGroupBox::EnabledChanged();
  for (TKvGroupButton* button : buttons_) button->SetEnabled(Enabled());
}

}  // namespace kv
