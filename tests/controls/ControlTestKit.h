// Pieces the control tests share: a form that records the lookup requests it receives, an
// answer for error boxes that notes their buttons, a replaceable glyph library, and painting
// a control into a bitmap.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace controltest {

// A form that keeps every lookup request message that reaches its window procedure.
class LookupForm : public vcl::TForm {
 public:
  explicit LookupForm(vcl::TComponent* owner) : vcl::TForm(owner) {}
  void WndProc(vcl::TMessage& message) override {
    if (message.msg == kv::WM_KV_LOOKUP) requests.push_back(message);
    vcl::TForm::WndProc(message);
  }
  std::vector<vcl::TMessage> requests;
};

// Queues an answer for the next modal dialog: notes the names of its buttons, then clicks OK.
inline void AnswerOk(vcl::TScriptedUser& user, std::vector<std::string>& buttons) {
  user.Answer([&buttons](vcl::TCustomForm& form) {
    for (int i = 0; i < form.ComponentCount(); ++i)
      if (auto* button = dynamic_cast<vcl::TButton*>(form.Components(i)))
        buttons.push_back(button->Name());
    if (auto* ok = dynamic_cast<vcl::TButton*>(form.FindComponent("OK"))) ok->Click();
  });
}

// A glyph library of a few made-up pictures, installed for the lifetime of the object:
//   3  a 48 x 16 strip          4  a 16 x 16 picture       10 a 32 x 16 strip
//   5  not loadable (false)     6  the library fails (throws)
//   7  reported loaded, but empty
// Numbers above 50 are beyond the library. `loads` lists every Load call.
class FakeGlyphs {
 public:
  FakeGlyphs() {
    current_ = this;
    previous_ = kv::SetGlyphSource({&MaxId, &Load});
  }
  ~FakeGlyphs() {
    kv::SetGlyphSource(previous_);
    current_ = nullptr;
  }
  FakeGlyphs(const FakeGlyphs&) = delete;
  FakeGlyphs& operator=(const FakeGlyphs&) = delete;

  std::vector<int> loads;

 private:
  static int MaxId() { return 50; }
  static bool Load(vcl::TBitmap* bitmap, int id) {
    current_->loads.push_back(id);
    switch (id) {
      case 3:
        bitmap->SetSize(48, 16);
        return true;
      case 4:
        bitmap->SetSize(16, 16);
        return true;
      case 10:
        bitmap->SetSize(32, 16);
        return true;
      case 6:
        throw std::runtime_error("glyph store unreadable");
      case 7:
        bitmap->SetSize(0, 0);
        return true;
      default:
        return false;
    }
  }
  static inline FakeGlyphs* current_ = nullptr;
  kv::TGlyphSource previous_;
};

// The control as it paints itself, alone, into a bitmap of its size.
inline void PaintControl(vcl::TControl* control, vcl::TBitmap& out) {
  out.SetSize(control->Width(), control->Height());
  out.Canvas()->Brush()->SetColor(vcl::clFuchsia);
  out.Canvas()->FillRect({0, 0, control->Width(), control->Height()});
  control->PaintTo(out.View(), {0, 0}, {0, 0, control->Width(), control->Height()});
}

// 0x00BBGGRR of a bitmap pixel (which is 0xAARRGGBB).
inline vcl::TColor PixelColor(const vcl::TBitmap& bitmap, int x, int y) {
  return vcl::FromRgb(bitmap.Pixel(x, y) & 0xFFFFFFu);
}

}  // namespace controltest
