// Captures in the XWD format (what xwd writes), comparison of images and PNG output for
// failures. The dump comes from a child process, so every size is checked before it is used.
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/support/XServer.h"

namespace xtest {
namespace {

// The fixed part of the header: 25 big-endian 32-bit fields.
enum XwdField {
  // Each enumerator is the index of its field in `h`, counting from 0, so `h[kBitsPerPixel]` is
  // the twelfth word of the header.
  kHeaderSize,
  kFileVersion,
  kPixmapFormat,
  kPixmapDepth,
  kPixmapWidth,
  kPixmapHeight,
  kXOffset,
  kByteOrder,
  kBitmapUnit,
  kBitmapBitOrder,
  kBitmapPad,
  kBitsPerPixel,
  kBytesPerLine,
  kVisualClass,
  kRedMask,
  kGreenMask,
  kBlueMask,
  kBitsPerRgb,
  kColormapEntries,
  kNColors,
  // Indices 20 to 24 have no name. They are read into `h` but never used, yet they still count
  // toward the 100 bytes the header check asks for.
  kFieldCount = 25,
};

// Values the header must carry to be accepted. kLsbFirst and kMsbFirst are the only two byte
// orders a pixel may be stored in.
constexpr uint32_t kXwdVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
constexpr uint32_t kLsbFirst = 0;
constexpr uint32_t kMsbFirst = 1;
// One colour entry is a 32-bit pixel value, then three 16-bit intensities for red, green and blue
// at offsets 4, 6 and 8, then two bytes that are not read.
constexpr uint64_t kColorEntrySize = 12;
// Far beyond any screen a test uses; keeps width * height * 4 well inside 64 bits.
constexpr uint32_t kMaxSide = 1 << 15;

// Every rejection goes through here, so each message has the same prefix and a caller only needs
// to catch XwdError.
[[noreturn]] void Fail(const std::string& why) {
  throw XwdError("XWD capture: " + why);
}

// Header words and colour entries are read most significant byte first whatever the pixel byte
// order is: bytes 00 00 00 07 give 7.
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Reads one channel through its mask and scales it to 8 bits.
class Channel {
 public:
  // A mask must be one unbroken run of bits. For 0x00FF0000 there are 8 leading zeros, shift 16
  // and 8 bits, which sum to 32. For 0x00FF00FF there are 8 leading zeros, shift 0 and 16 bits,
  // which sum to 24, so it is refused.
  Channel(uint32_t mask, const char* name) : mask_(mask) {
    if (mask == 0) Fail(std::string(name) + " mask is empty");
    shift_ = std::countr_zero(mask);
    bits_ = std::popcount(mask);
    if (std::countl_zero(mask) + shift_ + bits_ != 32)
      Fail(std::string(name) + " mask is not one run of bits");
  }

  // A colour-map entry for the index wins. Otherwise a field of 8 bits or more keeps its top 8
  // bits (a 10-bit 1023 gives 255). A narrower field is stretched instead, so a 5-bit 31 gives 255
  // and 16 gives 131.
  uint32_t Get(uint32_t pixel) const {
    uint32_t value = (pixel & mask_) >> shift_;
    // `map_` is empty unless DirectColor entries were given, and -1 marks an index that no entry
    // named.
    if (value < map_.size() && map_[value] >= 0) return static_cast<uint32_t>(map_[value]);
    if (bits_ >= 8) return value >> (bits_ - 8);
    return value * 255 / ((1u << bits_) - 1);
  }
  // A DirectColor entry: the channel's index in `pixel` shows as `intensity` (16 bits).
  void Map(uint32_t pixel, uint32_t intensity) {
    // A field wider than 16 bits would need too large a table, so it gets none and Get falls back
    // to plain scaling.
    if (bits_ > 16) return;
    // The table is made at the first entry, with one slot per possible index: an 8-bit channel
    // gets 256 slots.
    if (map_.empty()) map_.assign(std::size_t{1} << bits_, -1);
    // Only the high byte of the 16-bit intensity is kept, so 0xABCD shows as 0xAB. A later entry
    // with the same index overwrites an earlier one.
    map_[(pixel & mask_) >> shift_] = static_cast<int>(intensity >> 8);
  }

 private:
  std::vector<int> map_;
  uint32_t mask_;
  int shift_ = 0;
  int bits_ = 0;
};

}  // namespace

// The checks come in order before any pixel is read: fixed header, format fields, masks, then that
// the colour entries and every row fit inside `bytes`. Because of that, the loops below need no
// bounds checks of their own.
RgbImage ParseXwd(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint64_t size = bytes.size();
  if (size < kFieldCount * 4)
    Fail("header truncated (" + std::to_string(size) + " bytes, need " +
         std::to_string(kFieldCount * 4) + ")");
  uint32_t h[kFieldCount];
  for (int i = 0; i < kFieldCount; ++i) h[i] = BigEndian32(data + 4 * i);

  if (h[kFileVersion] != kXwdVersion)
    Fail("file version " + std::to_string(h[kFileVersion]) + ", expected 7");
  // The header size covers the fixed fields plus the window name after them, so the colour entries
  // and pixels start only past it.
  if (h[kHeaderSize] < kFieldCount * 4 || h[kHeaderSize] > size)
    Fail("header size " + std::to_string(h[kHeaderSize]) + " outside the " + std::to_string(size) +
         " bytes");
  if (h[kPixmapFormat] != kZPixmap)
    Fail("pixmap format " + std::to_string(h[kPixmapFormat]) + ", only ZPixmap (2) is read");
  if (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor)
    Fail("visual class " + std::to_string(h[kVisualClass]) +
         ", only TrueColor (4) and DirectColor (5) are read");
  const uint32_t bpp = h[kBitsPerPixel];
  if (bpp != 24 && bpp != 32)
    Fail(std::to_string(bpp) + " bits per pixel, only 24 and 32 are read");
  if (h[kByteOrder] != kLsbFirst && h[kByteOrder] != kMsbFirst)
    Fail("byte order " + std::to_string(h[kByteOrder]));
  const uint32_t width = h[kPixmapWidth], height = h[kPixmapHeight];
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    Fail("size " + std::to_string(width) + "x" + std::to_string(height));
  const uint64_t pixelBytes = bpp / 8;
  const uint64_t bytesPerLine = h[kBytesPerLine];
  // Rows may be padded past their pixels but never be shorter. A 100-pixel row at 4 bytes needs at
  // least 400. The product is taken in 64 bits.
  if (bytesPerLine < width * pixelBytes)
    Fail(std::to_string(bytesPerLine) + " bytes per line for " + std::to_string(width) +
         " pixels of " + std::to_string(pixelBytes) + " bytes");
  // A 3-byte pixel has no bits above 24, so a mask reaching there could never match.
  if (bpp == 24 && (h[kRedMask] | h[kGreenMask] | h[kBlueMask]) > 0xFFFFFFu)
    Fail("colour masks wider than 24 bits");
  Channel red(h[kRedMask], "red"), green(h[kGreenMask], "green"), blue(h[kBlueMask], "blue");

  // Pixels follow the header and `ncolors` 12-byte entries. A 120-byte header with 256 entries
  // puts them at 120 + 3072 = 3192. With bytes per line under 2^32 and height at most 2^15,
  // `needed` cannot overflow.
  const uint64_t pixelsAt = h[kHeaderSize] + uint64_t{h[kNColors]} * kColorEntrySize;
  const uint64_t needed = pixelsAt + bytesPerLine * height;
  if (needed > size)
    Fail("pixel data truncated (" + std::to_string(size) + " bytes, " + std::to_string(width) +
         "x" + std::to_string(height) + " needs " + std::to_string(needed) + ")");

  // DirectColor: each channel's index goes through the colour map written with the pixels.
  if (h[kVisualClass] == kDirectColor) {
    // Each entry lies before `pixelsAt`, which `needed` has already checked against the size.
    for (uint64_t i = 0; i < h[kNColors]; ++i) {
      const unsigned char* entry = data + h[kHeaderSize] + i * kColorEntrySize;
      const uint32_t pixel = BigEndian32(entry);
      auto intensity = [&](int at) { return uint32_t{entry[at]} << 8 | entry[at + 1]; };
      red.Map(pixel, intensity(4));
      green.Map(pixel, intensity(6));
      blue.Map(pixel, intensity(8));
    }
  }

  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(uint64_t{width} * height);
  // With MSBFirst, the 24-bit bytes 12 34 56 give 0x123456. With LSBFirst the same bytes give
  // 0x563412.
  const bool msb = h[kByteOrder] == kMsbFirst;
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = data + pixelsAt + bytesPerLine * y;
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + pixelBytes * x;
      uint32_t pixel = 0;
      for (uint64_t b = 0; b < pixelBytes; ++b) {
        const uint64_t shift = 8 * (msb ? pixelBytes - 1 - b : b);
        pixel |= uint32_t{p[b]} << shift;
      }
      // The three scaled channels are packed into the 0xRRGGBB layout RgbImage uses.
      image.pixels[uint64_t{y} * width + x] =
          red.Get(pixel) << 16 | green.Get(pixel) << 8 | blue.Get(pixel);
    }
  }
  return image;
}

// The first-pixel part appears only when `firstX` was set, which a size mismatch never does.
// Example: "3 pixels differ; first at (4, 0): expected #FF0000, got #FE0000".
std::string ImageDiff::Describe() const {
  if (differing == 0) return "images are the same";
  char colours[64];
  std::snprintf(colours, sizeof colours, "#%06X, got #%06X", static_cast<unsigned>(expected),
                static_cast<unsigned>(actual));
  std::string text = std::to_string(differing) + " pixels differ";
  if (sizeMismatch) text += " (sizes differ)";
  if (firstX >= 0)
    text += "; first at (" + std::to_string(firstX) + ", " + std::to_string(firstY) +
            "): expected " + colours;
  return text;
}

ImageDiff CompareImages(const RgbImage& expected, const RgbImage& actual, int tolerance) {
  ImageDiff diff;
  // With different sizes no pixel is compared: the count is taken from the larger pixel vector and
  // there is no first position.
  if (expected.width != actual.width || expected.height != actual.height) {
    diff.sizeMismatch = true;
    diff.differing = std::max(expected.pixels.size(), actual.pixels.size());
    return diff;
  }
  auto channel = [](uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const uint32_t e = expected.At(x, y), a = actual.At(x, y);
      bool differs = false;
      // A pixel differs when any one channel is beyond the tolerance. With tolerance 2, 0x102030
      // against 0x132030 differs by 3 in red and counts.
      for (int shift : {16, 8, 0})
        differs = differs || std::abs(channel(e, shift) - channel(a, shift)) > tolerance;
      if (!differs) continue;
      // The post-increment tests the old count, so only the first differing pixel in row order is
      // recorded.
      if (diff.differing++ == 0) {
        diff.firstX = x;
        diff.firstY = y;
        diff.expected = e;
        diff.actual = a;
      }
    }
  }
  return diff;
}

void SavePng(const RgbImage& image, const std::filesystem::path& path) {
  // An empty image, or pixels that do not fill width × height, is refused before cairo is touched.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    throw std::runtime_error("SavePng: image size does not match its pixels");
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height),
      cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("SavePng: cannot make a " + std::to_string(image.width) + "x" +
                             std::to_string(image.height) + " surface");
  // Cairo asks for a flush before its data is written directly, and a mark_dirty after. The stride
  // may exceed width × 4, so each row is copied on its own.
  cairo_surface_flush(surface.get());
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // RGB24 keeps each pixel as a native 32-bit 0x00RRGGBB word: the image's own layout.
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.data() + static_cast<size_t>(y) * image.width, image.width,
                reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * stride));
  cairo_surface_mark_dirty(surface.get());
  cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("SavePng: " + path.string() + ": " + cairo_status_to_string(status));
}

}  // namespace xtest
