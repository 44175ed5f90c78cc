// Pixvane: the suite's library of numbered glyph bitmaps. A glyph is one or more square
// images side by side (normal, then disabled); its number is its identity across the suite.
#pragma once

namespace vcl {
class TBitmap;
}

extern "C" {
// The highest glyph number the library holds.
int GetMaxBmpID();
// Fills `bitmap` with glyph `id`; true when the glyph exists and was loaded. A null bitmap or
// an unknown number gives false and leaves the bitmap alone.
bool LoadBmp(vcl::TBitmap* bitmap, int id);
}
