// A spin edit that keeps signs to the first position.
#pragma once

#include "platform/vcl/Spin.h"

namespace kv {

// Whenever the text changes and holds a "+" or "-" after its first character, characters are
// taken off its end until none is left there ("12+" -> "12", "1-2" -> "1"; "-5" stays).
// OnChange then runs once, for the final text, and not at all when that text is empty.
class TKvSpinEdit : public vcl::TSpinEdit {
  VCL_DECLARE_COMPONENT(TKvSpinEdit)
 public:
  explicit TKvSpinEdit(vcl::TComponent* owner);

  // `text` with characters taken off its end while a sign follows its first character.
  static vcl::AnsiString TrimSigns(const vcl::AnsiString& text);

 protected:
  void Change() override;
};

}  // namespace kv
