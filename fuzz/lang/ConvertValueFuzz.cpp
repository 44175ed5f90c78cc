// Variant values built from arbitrary bytes (scalars, texts of any bytes, nested arrays of one,
// two and three dimensions) through the code page converter with every kind, and through the
// database and interface directions and their reversal. Nothing may crash or leak; results
// keep the shape of their input, kind 0 and the fonts-only kinds leave values alone, kinds 1
// and 2 give strings for scalars, and the reversals never raise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/CodeConverter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

namespace {

using vcl::Variant;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the fuzz input front to back; past the end every read gives zeros.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <typename T>
  T Raw() {
    T value{};
    uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = Byte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  std::string Bytes(size_t count) {
    std::string out;
    for (size_t i = 0; i < count && pos_ < size_; ++i) out += static_cast<char>(Byte());
    return out;
  }
  bool AtEnd() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

Variant MakeValue(Reader& in, int depth);

// Fills every element of an array (any number of dimensions) in storage order.
void FillArray(Reader& in, Variant& array, int depth) {
  const int dims = vcl::VarArrayDimCount(array);
  std::vector<int> low(dims), high(dims), index(dims);
  for (int d = 0; d < dims; ++d) {
    low[d] = vcl::VarArrayLowBound(array, d + 1);
    high[d] = vcl::VarArrayHighBound(array, d + 1);
    if (high[d] < low[d]) return;
    index[d] = low[d];
  }
  for (;;) {
    Variant value = MakeValue(in, depth + 1);
    if (dims == 1)
      array.At({index[0]}) = value;
    else if (dims == 2)
      array.At({index[0], index[1]}) = value;
    else
      array.At({index[0], index[1], index[2]}) = value;
    int d = 0;
    for (; d < dims; ++d) {
      if (++index[d] <= high[d]) break;
      index[d] = low[d];
    }
    if (d == dims) return;
  }
}

Variant MakeValue(Reader& in, int depth) {
  const uint8_t tag = in.Byte();
  switch (tag % 12) {
    case 0:
      return Variant();
    case 1:
      return Variant::NullValue();
    case 2:
      return Variant(in.Raw<int32_t>());
    case 3:
      return Variant(in.Raw<double>());
    case 4:
      return Variant(in.Bytes(in.Byte() % 40));
    case 5: {
      vcl::WideString wide;
      for (int n = in.Byte() % 20; n > 0; --n) wide += static_cast<char16_t>(in.Raw<uint16_t>());
      return Variant(wide);
    }
    case 6:
      return Variant((in.Byte() & 1) != 0);
    case 7:
      return Variant::FromDate(static_cast<double>(in.Raw<int16_t>()) * 7.25);
    case 8:
    case 9:
    case 10: {
      if (depth >= 4) return Variant(in.Bytes(4));
      const int dims = tag % 12 - 7;  // 1, 2 or 3
      std::vector<int> bounds;
      for (int d = 0; d < dims; ++d) {
        const int low = static_cast<int8_t>(in.Byte()) % 5;
        bounds.push_back(low);
        bounds.push_back(low + static_cast<int>(in.Byte() % (dims == 1 ? 6 : 3)) - 1);
      }
      Variant array = vcl::VarArrayCreate(bounds, vcl::varVariant);
      FillArray(in, array, depth);
      return array;
    }
    default:
      // Two strings a form would hold: GB2312 and Big5 text with a broken byte.
      return Variant(std::string((tag & 1) ? "\xB2\xBF\xC3\xC5\xFF" : "\xB3\xA1\xAA\xF9\xA4"));
  }
}

// Same kind of value, same array shape, all the way down.
void CheckShape(const Variant& in, const Variant& out) {
  Check(in.IsArray() == out.IsArray());
  if (!in.IsArray()) return;
  const int dims = vcl::VarArrayDimCount(in);
  Check(vcl::VarArrayDimCount(out) == dims);
  for (int d = 1; d <= dims; ++d) {
    Check(vcl::VarArrayLowBound(in, d) == vcl::VarArrayLowBound(out, d));
    Check(vcl::VarArrayHighBound(in, d) == vcl::VarArrayHighBound(out, d));
  }
  if (dims == 1)
    for (int i = vcl::VarArrayLowBound(in, 1); i <= vcl::VarArrayHighBound(in, 1); ++i)
      CheckShape(in[i], out[i]);
}

// A value that no kind changes: the same variant type everywhere.
void CheckSame(const Variant& in, const Variant& out) {
  Check(vcl::VarType(in) == vcl::VarType(out));
  if (vcl::VarType(in) == vcl::varString) Check(in.AsString() == out.AsString());
  if (vcl::VarType(in) == vcl::varOleStr) Check(in.AsWideString() == out.AsWideString());
  if (!in.IsArray()) return;
  CheckShape(in, out);
  const int dims = vcl::VarArrayDimCount(in);
  if (dims == 1)
    for (int i = vcl::VarArrayLowBound(in, 1); i <= vcl::VarArrayHighBound(in, 1); ++i)
      CheckSame(in[i], out[i]);
}

// Kinds 1 and 2 turn every scalar they convert into a string.
void CheckConverted(const Variant& in, const Variant& out) {
  CheckShape(in, out);
  if (!in.IsArray()) {
    if (!in.IsEmpty() && !in.IsNull()) Check(vcl::VarType(out) == vcl::varString);
    return;
  }
  if (vcl::VarArrayDimCount(in) == 1)
    for (int i = vcl::VarArrayLowBound(in, 1); i <= vcl::VarArrayHighBound(in, 1); ++i)
      CheckConverted(in[i], out[i]);
}

// One converter with its translator for the whole run: loading the library and its
// dictionaries for every input would leave no time for fuzzing.
kv::TCodeConverter* converter = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No registry and no configuration: the settings are the defaults and set per input.
  ::setenv("STEWARD_REGISTRY", "/nonexistent/steward-fuzz.reg", 1);
#ifdef KVLANGUAGE_DIR
  ::setenv("STEWARD_LIBRARY_PATH", KVLANGUAGE_DIR, 0);
#endif
  static std::unique_ptr<kv::TCodeConverter> instance =
      std::make_unique<kv::TCodeConverter>(nullptr);
  instance->Translator = std::make_unique<kv::TTranslator>();
  // Sets up the library's conversions before the first input.
  (void)instance->GBToBig5("\xB2\xBF");
  (void)instance->Big5ToGB("\xB3\xA1");
  converter = instance.get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const uint8_t kind = in.Byte() % 6;
  const uint8_t flags = in.Byte();
  const Variant value = MakeValue(in, 0);

  Variant out;
  try {
    out = converter->ConvertValue(kind, value);
  } catch (const vcl::Exception&) {
    // Only a value that cannot be taken as text may refuse conversion.
    Check(kind == 1 || kind == 2);
    return 0;
  }
  if (kind == 1 || kind == 2)
    CheckConverted(value, out);
  else
    CheckSame(value, out);

  // The directions by the settings, and their reversal, which never raises.
  converter->DBConvertKind = flags % 3;
  converter->UIConvertKind = (flags / 3) % 5;
  try {
    CheckShape(value, converter->ConvertDBText(value));
    CheckShape(value, converter->ConvertUIText(value));
  } catch (const vcl::Exception&) {
  }
  CheckShape(value, converter->RevertDBText(value));
  CheckShape(value, converter->RevertUIText(value));
  return 0;
}
