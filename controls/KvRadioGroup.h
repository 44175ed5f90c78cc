// A framed group of TKvRadioButton buttons, one per line of Items, laid out in columns.
#pragma once

#include <vector>

#include "controls/KvRadioButton.h"
#include "platform/rtl/TStringList.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

class TKvRadioGroup;

// A button of a radio group, created and owned by the group (an owner that is no radio group
// makes a free-standing button). It acts on clicks only while the group can be modified, and
// passes its keys on to the group.
class TKvGroupButton : public TKvRadioButton {
  VCL_DECLARE_COMPONENT(TKvGroupButton)
 public:
  explicit TKvGroupButton(vcl::TComponent* owner);
  // Leaves the group's list of buttons.
  ~TKvGroupButton() override;

  TKvRadioGroup* Group() const { return group_; }

  void Click() override;
  void DblClick() override;
  void KeyPress(char& key) override;
  void KeyDown(std::uint16_t& key, vcl::TShiftState shift) override;

 private:
  friend class TKvRadioGroup;
  // Runs `action` for a click notification when the group allows it; a nested notification
  // meanwhile is ignored and a failure is shown as an error box.
  template <typename F>
  void Notified(F action);
  TKvRadioGroup* group_ = nullptr;
  bool inClick_ = false;
};

// ItemIndex is the checked button (-1 for none). Picking a button, or setting ItemIndex to
// another button, runs OnClick. While the group is being read from a form, Items and
// ItemIndex are only stored; the buttons follow when loading ends.
class TKvRadioGroup : public vcl::TGroupBox {
  VCL_DECLARE_COMPONENT(TKvRadioGroup)
 public:
  explicit TKvRadioGroup(vcl::TComponent* owner);
  ~TKvRadioGroup() override;

  vcl::TStrings* Items() const { return items_; }
  // Copies the lines (nullptr leaves the items as they are).
  void SetItems(vcl::TStrings* items);
  int ItemIndex() const { return itemIndex_; }
  // Limited to -1 .. ButtonCount() - 1.
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  // Limited to 1 .. 16.
  void SetColumns(int value);
  // Given to every button; right-to-left buttons are laid out from the right edge.
  vcl::TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(vcl::TBiDiMode value);

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // Raises EListError "List index out of bounds (<index>)".
  TKvGroupButton* Buttons(int index) const;
  // Whether the user may change the checked button; always true here.
  virtual bool CanModify();

 protected:
  void Loaded() override;
  void Resize() override;
  void FontChanged() override;
  void EnabledChanged() override;

 private:
  friend class TKvGroupButton;
  // Being read from a form.
  bool Reading() const;
  void ItemsChanged();
  // As many buttons as items, captions and check marks from the items and ItemIndex.
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClick(vcl::TObject* sender);
  void AddButton(TKvGroupButton* button);
  void RemoveButton(TKvGroupButton* button);

  vcl::TStringList* items_;
  std::vector<TKvGroupButton*> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
  vcl::TBiDiMode biDiMode_ = vcl::TBiDiMode::bdLeftToRight;
  bool updating_ = false;
};

}  // namespace kv
