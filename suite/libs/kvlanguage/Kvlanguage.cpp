// The Kvlanguage library: GB2312 (code page 936) simplified text <-> Big5 (code page 950)
// traditional text. The bytes are decoded with iconv, the characters mapped between the two
// scripts with OpenCC (phrase-aware), and the result encoded with iconv again.
#include "suite/libs/kvlanguage/Kvlanguage.h"

#include <iconv.h>
#include <opencc/SimpleConverter.hpp>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#ifndef KVLANGUAGE_OPENCC_DATA
#define KVLANGUAGE_OPENCC_DATA "/usr/share/opencc"
#endif

#define KVL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kReplacement = '?';
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Length of the UTF-8 character that starts with `lead` (1 for anything unexpected).
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// One direction: source code page -> UTF-8 -> script mapping -> target code page. Set up on
// first use and kept for as long as the library stays loaded; one lock serialises the calls
// because iconv descriptors carry state.
class Direction {
 public:
  Direction(const char* config, const char* sourceCode, const char* targetCode)
      : config_(config), sourceCode_(sourceCode), targetCode_(targetCode) {}
  ~Direction() {
    if (decode_ != kNoDescriptor) iconv_close(decode_);
    if (encode_ != kNoDescriptor) iconv_close(encode_);
  }
  Direction(const Direction&) = delete;
  Direction& operator=(const Direction&) = delete;

  // Converts `text`; `replaced` counts the bytes and characters that became "?". False when
  // the conversion could not be set up (then `out` is the text unchanged).
  bool Convert(std::string_view text, std::string& out, int& replaced) {
    std::lock_guard<std::mutex> lock(mutex_);
    replaced = 0;
    if (!Ready()) {
      out.assign(text);
      return false;
    }
    std::string utf8 = Decode(text, replaced);
    out = Encode(MapScript(utf8), replaced);
    return true;
  }

 private:
  bool Ready() {
    if (!tried_) {
      tried_ = true;
      decode_ = iconv_open("UTF-8", sourceCode_);
      encode_ = iconv_open(targetCode_, "UTF-8");
      try {
        script_ = std::make_unique<opencc::SimpleConverter>(std::string(KVLANGUAGE_OPENCC_DATA) +
                                                            "/" + config_);
      } catch (...) {
        script_.reset();
      }
    }
    return decode_ != kNoDescriptor && encode_ != kNoDescriptor && script_;
  }

  // Runs iconv over `in`; at a sequence it cannot convert, `onFailure` is told how far the
  // input got and returns how many input bytes to skip after appending its replacement.
  template <typename OnFailure>
  static std::string Run(iconv_t cd, std::string_view in, OnFailure onFailure) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 2 + 8);
    char buffer[1024];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      std::size_t rc = iconv(cd, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on after it.
      std::size_t skip = onFailure(out, static_cast<unsigned char>(*src));
      if (skip > left) skip = left;
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these code pages, but harmless).
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return out;
  }

  // Source bytes to UTF-8: a byte that starts no valid character becomes one "?", and the
  // next byte is read afresh (so an ASCII byte after a broken lead byte is kept).
  std::string Decode(std::string_view text, int& replaced) const {
    return Run(decode_, text, [&replaced](std::string& out, unsigned char) {
      out += kReplacement;
      ++replaced;
      return std::size_t{1};
    });
  }

  // UTF-8 to target bytes: a character the target code page lacks becomes one "?".
  std::string Encode(const std::string& utf8, int& replaced) const {
    return Run(encode_, utf8, [&replaced](std::string& out, unsigned char lead) {
      out += kReplacement;
      ++replaced;
      return Utf8Length(lead);
    });
  }

  // The script mapping, piece by piece between NUL characters (which the mapping does not
  // carry); a piece the mapping refuses stays as it is.
  std::string MapScript(const std::string& utf8) const {
    std::string out;
    out.reserve(utf8.size());
    std::size_t start = 0;
    while (start <= utf8.size()) {
      std::size_t end = utf8.find('\0', start);
      if (end == std::string::npos) end = utf8.size();
      if (end > start) {
        try {
          out += script_->Convert(utf8.data() + start, end - start);
        } catch (...) {
          out.append(utf8, start, end - start);
        }
      }
      if (end == utf8.size()) break;
      out += '\0';
      start = end + 1;
    }
    return out;
  }

  const char* config_;
  const char* sourceCode_;
  const char* targetCode_;
  std::mutex mutex_;
  bool tried_ = false;
  iconv_t decode_ = kNoDescriptor;
  iconv_t encode_ = kNoDescriptor;
  std::unique_ptr<opencc::SimpleConverter> script_;
};

// Big5 is the Taiwanese encoding, so the Taiwanese standard forms are used: the general
// traditional forms include variants Big5 lacks (爲, 羣, 衆, 牀 for 為, 群, 眾, 床).
Direction& ToBig5() {
  static Direction direction("s2tw.json", "CP936", "CP950");
  return direction;
}

Direction& ToGB() {
  static Direction direction("tw2s.json", "CP950", "CP936");
  return direction;
}

void Deliver(KvlResult* result, const std::string& bytes) {
  if (result && result->assign) result->assign(result->context, bytes.data(), bytes.size());
}

int ConvertData(Direction& direction, const char* data, std::size_t length, KvlResult* result) {
  std::string_view text = data ? std::string_view(data, length) : std::string_view();
  std::string out;
  int replaced = 0;
  try {
    bool ok = direction.Convert(text, out, replaced);
    Deliver(result, out);
    return ok ? replaced : -1;
  } catch (...) {
    // Out of memory and the like: the caller gets its text back if that still works.
    try {
      Deliver(result, std::string(text));
    } catch (...) {
    }
    return -1;
  }
}

}  // namespace

KVL_EXPORT void GBtoBIG5(const char* text, size_t length, KvlResult* result) {
  ConvertData(ToBig5(), text, length, result);
}

KVL_EXPORT void BIG5toGB(const char* text, size_t length, KvlResult* result) {
  ConvertData(ToGB(), text, length, result);
}

KVL_EXPORT int GetBIG5Data(const char* data, size_t length, KvlResult* result) {
  return ConvertData(ToBig5(), data, length, result);
}

KVL_EXPORT int GetGBData(const char* data, size_t length, KvlResult* result) {
  return ConvertData(ToGB(), data, length, result);
}

KVL_EXPORT int SaveOrder(void) {
  return 0;
}
