// Pixvane: the glyph pictures, kept as 16 x 16 pixel tables. Each character of a table stands
// for one colour of a small palette; '.' is the colour key that buttons leave out when they
// draw (a glyph's transparent colour is its bottom-left pixel, which every table keeps '.').
#include "suite/libs/pixvane/Pixvane.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/vcl/Graphics.h"

namespace {

constexpr int kSize = 16;
using Table = std::array<std::string_view, kSize>;

constexpr std::uint32_t kKey = 0xFFFF00FFu;  // magenta: never part of a picture

// The palette (0xAARRGGBB).
std::uint32_t ColourOf(char c) {
  switch (c) {
    case 'K':
      return 0xFF000000u;  // black
    case 'k':
      return 0xFF404040u;  // outline grey
    case 'g':
      return 0xFF808080u;  // grey
    case 'l':
      return 0xFFC0C0C0u;  // light grey
    case 'W':
      return 0xFFFFFFFFu;  // white
    case 'b':
      return 0xFF10307Au;  // dark blue
    case 'B':
      return 0xFF2F6FD0u;  // blue
    case 'c':
      return 0xFFB8DCFFu;  // glass blue
    case 'r':
      return 0xFF8A1010u;  // dark red
    case 'R':
      return 0xFFE03030u;  // red
    case 'y':
      return 0xFFFFD860u;  // yellow
    case 'Y':
      return 0xFFE0A820u;  // dark yellow
    case 'w':
      return 0xFFFFF2C0u;  // pale yellow
    case 'o':
      return 0xFFB06A28u;  // brown
    case 'n':
      return 0xFF5C3414u;  // dark brown
    case 's':
      return 0xFFF3C99Au;  // skin
    default:
      return kKey;
  }
}

// 4: clearing a list (a broom).
constexpr Table kBroom = {
    "................", ".......no.......", ".......no.......", ".......no.......",
    ".......no.......", ".......no.......", ".......no.......", "......knok......",
    ".....krrrrk.....", ".....kRRRRk.....", "....kyyyyyyk....", "...kyyoyyoyyk...",
    "..kyyoyyoyyoyk..", "..kyoyyoyyoyyk..", ".kyyoyyoyyoyyYk.", "................"};

// 8: lookup (a magnifying lens).
constexpr Table kLens = {
    "................", "...kkkkk........", "..kWWccck.......", ".kWcccccck......",
    ".kWcccccck......", ".kccccccck......", ".kccccccck......", ".kccccccck......",
    "..kccccck.......", "...kkkkknn......", ".........nnn....", "..........nnn...",
    "...........nnn..", "............nnn.", ".............nn.", "................"};

// 9: picking a date (a calendar leaf with today marked).
constexpr Table kCalendar = {
    "................", "....k.....k.....", ".kRRkRRRRRkRRRk.", ".kRRRRRRRRRRRRk.",
    ".kkkkkkkkkkkkkk.", ".kWWWWWWWWWWWWk.", ".kWggWggWggWggk.", ".kWggWggWggWggk.",
    ".kWWWWWWWWWWWWk.", ".kWggWggWRRWggk.", ".kWggWggWRRWggk.", ".kWWWWWWWWWWWWk.",
    ".kWggWggWggWWWk.", ".kWggWggWggWWWk.", ".kkkkkkkkkkkkkk.", "................"};

// 28: to the first entry (bar and left arrow); 30 and 31 mirror 29 and 28.
constexpr Table kFirst = {
    "................", "................", "...bb......b....", "...bb.....bb....",
    "...bb....bBb....", "...bb...bBBb....", "...bb..bBBBb....", "...bb.bBBBBb....",
    "...bb..bBBBb....", "...bb...bBBb....", "...bb....bBb....", "...bb.....bb....",
    "...bb......b....", "................", "................", "................"};

// 29: to the previous entry (left arrow).
constexpr Table kPrevious = {
    "................", "................", "..........b.....", ".........bb.....",
    "........bBb.....", ".......bBBb.....", "......bBBBb.....", ".....bBBBBb.....",
    "......bBBBb.....", ".......bBBb.....", "........bBb.....", ".........bb.....",
    "..........b.....", "................", "................", "................"};

// 39: looking up people (an employee).
constexpr Table kPerson = {
    "................", "......kkkk......", ".....knnnnk.....", ".....knssnk.....",
    ".....kssssk.....", ".....kssssk.....", "......kssk......", "......kssk......",
    "....kkBWWBkk....", "...kBBBWWBBBk...", "..kBBBBWWBBBBk..", "..kBBBBBBBBBBk..",
    "..kBBBBBBBBBBk..", "..kBBBBBBBBBBk..", "..kkkkkkkkkkkk..", "................"};

// 47: deleting an entry (a red cross).
constexpr Table kCross = {
    "................", "................", "..RR........RR..", "..RRR......RRR..",
    "...RRR....RRR...", "....RRR..RRR....", ".....RRRRRR.....", "......RRRR......",
    "......RRRR......", ".....RRRRRR.....", "....RRR..RRR....", "...RRR....RRR...",
    "..RRR......RRR..", "..RR........RR..", "................", "................"};

// 78: looking up departments (a folder).
constexpr Table kFolder = {
    "................", "................", ".kkkkk..........", ".kwwwwkkkkkkkkk.",
    ".kwwwwwwwwwwwwk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.",
    ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.",
    ".kYYYYYYYYYYYYk.", ".kYYYYYYYYYYYYk.", ".kkkkkkkkkkkkkk.", "................"};

// 81: help (a question mark in a blue disc).
constexpr Table kHelp = {
    "................", ".....bbbbbb.....", "...bbBBBBBBbb...", "..bBBBWWWWBBBb..",
    "..bBBWWBBWWBBb..", ".bBBBBBBBWWBBBb.", ".bBBBBBBWWBBBBb.", ".bBBBBBWWBBBBBb.",
    ".bBBBBBWWBBBBBb.", ".bBBBBBBBBBBBBb.", ".bBBBBBWWBBBBBb.", "..bBBBBWWBBBBb..",
    "..bBBBBBBBBBBb..", "...bbBBBBBBbb...", ".....bbbbbb.....", "................"};

// How a held glyph is made: its table, mirrored or not, with a disabled image or not.
struct Glyph {
  int id;
  const Table* table;
  bool mirrored;
  bool withDisabled;
};

constexpr std::array<Glyph, 11> kGlyphs = {{
    {4, &kBroom, false, true},
    {8, &kLens, false, false},
    {9, &kCalendar, false, false},
    {28, &kFirst, false, false},
    {29, &kPrevious, false, false},
    {30, &kPrevious, true, false},
    {31, &kFirst, true, false},
    {39, &kPerson, false, false},
    {47, &kCross, false, false},
    {78, &kFolder, false, false},
    {81, &kHelp, false, false},
}};

// Every table is 16 rows of 16 cells and leaves the bottom-left cell to the key.
constexpr bool WellFormed(const Table& table) {
  for (std::string_view row : table)
    if (row.size() != kSize) return false;
  return table[kSize - 1][0] == '.';
}
static_assert(std::all_of(kGlyphs.begin(), kGlyphs.end(),
                          [](const Glyph& g) { return WellFormed(*g.table); }));

const Glyph* Find(int id) {
  for (const Glyph& g : kGlyphs)
    if (g.id == id) return &g;
  return nullptr;
}

// The colour of a table cell. Tables hold one byte per pixel; anything outside the palette
// (or a short row) reads as the key.
std::uint32_t Cell(const Table& table, int x, int y) {
  const std::string_view row = table[static_cast<std::size_t>(y)];
  return static_cast<std::size_t>(x) < row.size() ? ColourOf(row[static_cast<std::size_t>(x)])
                                                  : kKey;
}

// The disabled look of the image at x = 0 drawn into the image slot at x = `at`: dark
// pixels and the picture's edge become an etched grey shape (white one pixel down and
// right, grey in place) over the key.
void DrawDisabled(vcl::TBitmap& bitmap, int at) {
  constexpr std::uint32_t kHighlight = 0xFFFFFFFFu, kShadow = 0xFF808080u;
  auto isKey = [&](int x, int y) {
    x = x < 0 ? 0 : (x >= kSize ? kSize - 1 : x);
    y = y < 0 ? 0 : (y >= kSize ? kSize - 1 : y);
    return bitmap.Pixel(x, y) == kKey;
  };
  auto marked = [&](int x, int y) {
    if (isKey(x, y)) return false;
    const std::uint32_t p = bitmap.Pixel(x, y);
    const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum < 384 || isKey(x, y - 1) || isKey(x, y + 1) || isKey(x - 1, y) || isKey(x + 1, y);
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) bitmap.SetPixel(at + x, y, kKey);
  for (int y = 0; y + 1 < kSize; ++y)
    for (int x = 0; x + 1 < kSize; ++x)
      if (marked(x, y)) bitmap.SetPixel(at + x + 1, y + 1, kHighlight);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (marked(x, y)) bitmap.SetPixel(at + x, y, kShadow);
}

}  // namespace

extern "C" int GetMaxBmpID() {
  int highest = 0;
  for (const Glyph& g : kGlyphs)
    if (g.id > highest) highest = g.id;
  return highest;
}

extern "C" bool LoadBmp(vcl::TBitmap* bitmap, int id) {
  const Glyph* glyph = Find(id);
  if (!bitmap || !glyph) return false;
  bitmap->SetPixelFormat(vcl::TPixelFormat::pf24bit);
  bitmap->SetSize(glyph->withDisabled ? 2 * kSize : kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      bitmap->SetPixel(x, y, Cell(*glyph->table, glyph->mirrored ? kSize - 1 - x : x, y));
  if (glyph->withDisabled) DrawDisabled(*bitmap, kSize);
  bitmap->SetTransparentColor(vcl::clDefault);
  bitmap->SetTransparent(true);
  return true;
}
