/*
 * Tests the X test harness from the outside: running tools without a shell under a time limit,
 * background processes that write to a log, parsing XWD window dumps into RGB pixels, comparing
 * images and writing PNGs, and driving a real Xvfb server through xdotool. The parser tests build
 * dumps byte by byte with XwdBlob, so every header field and pixel is chosen by the test. Sample
 * gives a well-formed 3x2 image, and the malformed cases each corrupt one field of it. The server
 * tests share a fixture that skips when the tools are absent and, once the test body has ended,
 * checks that no child process is left unreaped.
 */
#include "tests/support/XServer.h"

#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "tests/support/TestSupport.h"

namespace xtest {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

// Copies the process environment as NAME=value strings. RunTool receives only the list it is
// given, so tests that need PATH pass this copy.
std::vector<std::string> ParentEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

// Every child the harness started has been reaped: none is left running or as a zombie.
void ExpectNoChildren() {
  // errno is cleared first so that a stale ECHILD cannot make the second check pass.
  errno = 0;
  // With WNOHANG this returns 0 while a child still runs and a pid when a zombie is reaped. It
  // returns -1 with ECHILD only when the process has no children at all.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// ---- Tools run without a shell and under a time limit ----

TEST(RunToolTest, KeepsOutputStreamsAndExitCodeApart) {
  // The three parts of the result are checked separately: stdout alone in out, stderr alone in
  // err, and the shell's exit status 3 in exitCode.
  ToolResult r = RunTool({"sh", "-c", "printf out; printf err >&2; exit 3"}, ParentEnvironment(),
                         milliseconds{5000});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
}

TEST(RunToolTest, PassesArgumentsAndEnvironmentVerbatim) {
  // Quotes, blanks and `$` reach the program as they are: nothing is interpreted on the way.
  const std::string odd = "a b 'c' \"d\" $HOME ;|";
  // printf consumes both arguments through "%s|%s", so the expected output is the odd string, a
  // bar, then "-x". This holds only if the odd string arrives as a single argv entry.
  ToolResult r = RunTool({"printf", "%s|%s", odd, "-x"}, {"ONLY=this"}, milliseconds{5000});
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.out, odd + "|-x");
  ToolResult env = RunTool({"env"}, {"ONLY=this"}, milliseconds{5000});
  // env printing nothing but ONLY=this shows that the given list replaces the parent environment
  // rather than extending it.
  EXPECT_EQ(env.out, "ONLY=this\n");
}

TEST(RunToolTest, KillsAToolThatOverrunsItsTime) {
  auto start = Clock::now();
  // The 300 ms limit is far below the 30 s sleep. The 5 s bound shows the tool was killed rather
  // than awaited, and ExpectNoChildren shows the killed child was reaped.
  ToolResult r = RunTool({"sleep", "30"}, ParentEnvironment(), milliseconds{300});
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.Ok());
  EXPECT_LT(Since(start), milliseconds{5000});
  ExpectNoChildren();
}

TEST(RunToolTest, KillsAToolThatStaysSilentAfterClosingItsOutput) {
  auto start = Clock::now();
  // The shell closes stdout and stderr and then sleeps, so end of output must not be taken as
  // exit. The time limit must still fire while no pipe is open.
  ToolResult r =
      RunTool({"sh", "-c", "exec >&- 2>&-; sleep 30"}, ParentEnvironment(), milliseconds{300});
  EXPECT_TRUE(r.timedOut);
  EXPECT_LT(Since(start), milliseconds{5000});
  ExpectNoChildren();
}

TEST(RunToolTest, RefusesAMissingProgram) {
  EXPECT_THROW(RunTool({"steward-no-such-tool"}, ParentEnvironment(), milliseconds{1000}),
               std::runtime_error);
  // An empty argv is an invalid_argument, a different error from a program that cannot be found.
  EXPECT_THROW(RunTool({}, ParentEnvironment(), milliseconds{1000}), std::invalid_argument);
}

TEST(BackgroundTest, GivesTheExitCodeAndOutputOrKillsAtTheTimeLimit) {
  testsupport::TempDir dir;
  {
    Background done({"sh", "-c", "printf out; printf err >&2; exit 4"}, ParentEnvironment(),
                    dir.File("done.log"));
    // Output holds both streams from the log in the order they were written, so it reads "outerr".
    EXPECT_EQ(done.Wait(milliseconds{5000}), 4);
    EXPECT_EQ(done.Output(), "outerr");
  }
  auto start = Clock::now();
  Background slow({"sleep", "30"}, ParentEnvironment(), dir.File("slow.log"));
  // Wait gives -1 when the time limit passes. The second call also gives -1, because the child was
  // already killed at the first timeout.
  EXPECT_EQ(slow.Wait(milliseconds{200}), -1);
  EXPECT_LT(Since(start), milliseconds{5000});
  EXPECT_EQ(slow.Wait(milliseconds{200}), -1) << "nothing left to wait for";
  EXPECT_THROW(Background({"steward-no-such-tool"}, ParentEnvironment(), dir.File("x.log")),
               std::runtime_error);
}

// ---- XWD parsing ----

// An XWD dump built field by field, little images whose pixels the tests choose.
struct XwdBlob {
  // The 25 header fields, written big-endian by Bytes. The indices the tests touch are 0 header
  // size, 1 version, 2 pixmap format, 4 width, 5 height, 7 byte order, 11 bits per pixel, 12 bytes
  // per line, 13 visual class, 14 to 16 the red, green and blue masks, and 19 colour entry count.
  std::array<uint32_t, 25> h{};
  std::string name = "win";
  // The number of 12-byte filler entries Bytes writes after the name. It is kept apart from h[19],
  // so a test can make the header promise more entries than are present.
  uint32_t colours = 0;
  std::string colourEntries;  // in place of filler entries when set
  std::string pixels;

  // Leaves h[0] at 0 so that Bytes computes the header size. It also leaves bytes per line (h[12])
  // at 0, so callers must set it before calling Row, or every row is cut to nothing.
  static XwdBlob TrueColor(uint32_t width, uint32_t height, uint32_t bpp, bool msb) {
    XwdBlob b;
    b.h = {0,   7,  2,     24,     width, height,   0,        msb ? 1u : 0u, 32,
           msb, 32, bpp,   0,      4,     0xFF0000, 0x00FF00, 0x0000FF,      8,
           256, 0,  width, height, 0,     0,        0};
    return b;
  }

  // Appends one row of pixels (raw values), padded to `bytesPerLine`.
  void Row(std::initializer_list<uint32_t> values) {
    // Each value takes bits/8 bytes, low byte first unless h[7] is 1. At 24 bits, 0x123456 is
    // written 56 34 12 least-significant-byte first and 12 34 56 most-significant-byte first.
    const uint32_t bytes = h[11] / 8;
    const bool msb = h[7] == 1;
    std::string row;
    for (uint32_t v : values)
      for (uint32_t i = 0; i < bytes; ++i)
        row += static_cast<char>(v >> (8 * (msb ? bytes - 1 - i : i)));
    // resize pads with a non-zero filler up to bytes per line, so padding misread as pixels would
    // change the result. A row already at the limit, such as 9 bytes for three 24-bit pixels,
    // stays as it is.
    row.resize(h[12], '\x5A');
    pixels += row;
  }

  std::string Bytes() const {
    std::array<uint32_t, 25> fields = h;
    // 25 fields of 4 bytes make 100, plus the name and its NUL. For "win" that gives 104. A
    // non-zero h[0] is kept as set, so tests can corrupt it.
    if (fields[0] == 0) fields[0] = static_cast<uint32_t>(100 + name.size() + 1);
    std::string out;
    for (uint32_t f : fields)
      for (int shift : {24, 16, 8, 0}) out += static_cast<char>(f >> shift);
    out += name;
    out += '\0';
    if (colourEntries.empty())
      out.resize(out.size() + 12 * colours, '\x11');
    else
      out += colourEntries;
    return out + pixels;
  }
};

// A 3x2 image in every pixel layout the parser reads.
XwdBlob Sample(uint32_t bpp, bool msb, uint32_t bytesPerLine) {
  XwdBlob b = XwdBlob::TrueColor(3, 2, bpp, msb);
  // Three pixels need 12 bytes at 32 bits and 9 at 24 bits. Any larger value leaves padding at the
  // end of each row.
  b.h[12] = bytesPerLine;
  b.h[19] = 2;  // colour entries between name and pixels are skipped
  b.colours = 2;
  b.Row({0xFF0000, 0x00FF00, 0x0000FF});
  b.Row({0x123456, 0xFFFFFF, 0x000000});
  return b;
}

TEST(ParseXwdTest, ReadsEveryPixelLayout) {
  const std::vector<uint32_t> expected = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0x123456, 0xFFFFFF, 0x000000};
  struct Case {
    const char* what;
    uint32_t bpp;
    bool msb;
    uint32_t bytesPerLine;
  } cases[] = {
      {"32 bits, LSB first", 32, false, 12},
      {"32 bits, MSB first", 32, true, 12},
      {"32 bits, padded rows", 32, false, 16},
      {"24 bits, LSB first, padded rows", 24, false, 12},
      {"24 bits, MSB first, tight rows", 24, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RgbImage image = ParseXwd(Sample(c.bpp, c.msb, c.bytesPerLine).Bytes());
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // Every layout must decode to the same six pixels in row order.
    EXPECT_EQ(image.pixels, expected);
  }
}

TEST(ParseXwdTest, ExtractsChannelsThroughTheMasks) {
  // Blue in the high byte, red in the low one, and a 5-6-5 layout scaled up to 8 bits.
  XwdBlob bgr = XwdBlob::TrueColor(1, 1, 32, false);
  bgr.h[12] = 4;
  // With the red mask on the low byte and blue on the high byte, 0xAA0011 gives red 0x11, green
  // 0x00 and blue 0xAA, which is 0x1100AA.
  bgr.h[14] = 0x0000FF;
  bgr.h[16] = 0xFF0000;
  bgr.Row({0xAA0011});
  EXPECT_EQ(ParseXwd(bgr.Bytes()).pixels, std::vector<uint32_t>{0x1100AA});

  XwdBlob narrow = XwdBlob::TrueColor(2, 1, 32, false);
  narrow.h[12] = 8;
  narrow.h[14] = 0xF800;
  narrow.h[15] = 0x07E0;
  narrow.h[16] = 0x001F;
  // The second pixel's green field holds 0x20 out of a 6-bit maximum of 63. The test expects 0x81
  // (129), the value 32*255/63 = 129.5 gives when truncated. Two 32-bit pixels make 8 bytes per
  // line.
  narrow.Row({0xFFFF, 0x0000 | (0x20 << 5)});  // full white; green at about half
  RgbImage image = ParseXwd(narrow.Bytes());
  EXPECT_EQ(image.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(image.At(1, 0), 0x008100u);
}

TEST(ParseXwdTest, ReadsDirectColourThroughItsColourMap) {
  // Each channel's index goes through the map: index 1 of red, 2 of green, 3 of blue.
  XwdBlob direct = XwdBlob::TrueColor(1, 1, 32, false);
  direct.h[12] = 4;
  // Visual class 5, with three colour entries both promised by h[19] and written, so the parser
  // must read them rather than skip them.
  direct.h[13] = 5;
  direct.h[19] = direct.colours = 3;
  // Builds one 12-byte entry: a 4-byte pixel value, then 16-bit red, green and blue, all
  // big-endian, then 2 zero bytes.
  auto entry = [](uint32_t pixel, uint16_t r, uint16_t g, uint16_t b) {
    std::string e;
    for (int shift : {24, 16, 8, 0}) e += static_cast<char>(pixel >> shift);
    for (uint16_t v : {r, g, b}) e += {static_cast<char>(v >> 8), static_cast<char>(v)};
    return e + std::string(2, '\0');
  };
  direct.colourEntries = entry(0x010101, 0xAA00, 0x1100, 0x2200) +
                         entry(0x020202, 0x3300, 0xBB00, 0x4400) +
                         entry(0x030303, 0x5500, 0x6600, 0xCC00);
  // Red index 1 selects 0xAA00, green index 2 selects 0xBB00 and blue index 3 selects 0xCC00. Only
  // the high byte of each reaches the result, giving 0xAABBCC.
  direct.Row({0x010203});
  EXPECT_EQ(ParseXwd(direct.Bytes()).pixels, std::vector<uint32_t>{0xAABBCC});
}

TEST(ParseXwdTest, RefusesMalformedDumps) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Returns the good 32-bit sample with one header field replaced, so each case isolates a single
  // fault.
  auto with = [](uint32_t field, uint32_t value) {
    XwdBlob b = Sample(32, false, 12);
    b.h[field] = value;
    return b.Bytes();
  };
  const std::string good = Sample(32, false, 12).Bytes();
  Case cases[] = {
      {"empty", "", "header truncated"},
      {"truncated header", good.substr(0, 60), "header truncated"},
      {"version 6", with(1, 6), "file version 6"},
      {"header smaller than its fields", with(0, 40), "header size 40"},
      {"header beyond the data", with(0, 1u << 20), "header size"},
      {"XYPixmap", with(2, 1), "pixmap format 1"},
      {"PseudoColor", with(13, 3), "visual class 3"},
      {"16 bits per pixel", with(11, 16), "16 bits per pixel"},
      {"8 bits per pixel", with(11, 8), "8 bits per pixel"},
      {"unknown byte order", with(7, 2), "byte order 2"},
      {"zero width", with(4, 0), "size 0x2"},
      {"huge height", with(5, 0xFFFFFFFF), "size 3x4294967295"},
      {"height beyond the data", with(5, 3), "pixel data truncated"},
      {"width beyond the data", with(4, 4), "bytes per line"},
      {"wide rows beyond the data",
       [&] {
         // At 1000 pixels wide with 4000 bytes per line, two rows need 8000 bytes, while the dump
         // holds only the sample's 24.
         XwdBlob b = Sample(32, false, 12);
         b.h[4] = 1000;
         b.h[12] = 4000;
         return b.Bytes();
       }(),
       "pixel data truncated"},
      {"colour entries beyond the data", with(19, 0x10000000), "pixel data truncated"},
      {"empty red mask", with(14, 0), "red mask is empty"},
      {"split green mask", with(15, 0x00F00F), "green mask is not one run"},
      {"blue mask beyond 24 bits",
       [&] {
         // A 24-bit sample whose blue mask reaches into the top byte.
         XwdBlob b = Sample(24, false, 12);
         b.h[16] = 0xFF000000;
         return b.Bytes();
       }(),
       "wider than 24 bits"},
      {"pixels cut short", good.substr(0, good.size() - 1), "pixel data truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseXwd(c.bytes);
      // Reached only if nothing was thrown. An exception other than XwdError escapes the loop and
      // fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const XwdError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(ParseXwdTest, RefusesEveryTruncation) {
  // Every strictly shorter prefix of a valid 24-bit, MSB-first dump must be refused, including
  // ones cut inside the header, the name, the colour entries and the last row.
  const std::string good = Sample(24, true, 12).Bytes();
  ASSERT_NO_THROW(ParseXwd(good));
  for (size_t size = 0; size < good.size(); ++size) {
    // A copy of exactly `size` bytes, so that a read past the end is caught by the sanitizer.
    auto cut = std::make_unique<char[]>(std::max<size_t>(size, 1));
    std::copy_n(good.data(), size, cut.get());
    EXPECT_THROW(ParseXwd(std::string_view(cut.get(), size)), XwdError) << size << " bytes";
  }
}

// ---- Comparison and pictures ----

RgbImage Filled(int width, int height, uint32_t rgb) {
  // The multiplication is done in size_t so that width*height is not computed in int.
  return RgbImage{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, rgb)};
}

TEST(CompareImagesTest, CountsPixelsBeyondTheTolerance) {
  const RgbImage base = Filled(4, 3, 0x808080);
  RgbImage changed = base;
  // Pixels are stored row by row, so (x, y) sits at y*width+x.
  changed.pixels[1 * 4 + 2] = 0x838080;  // (2, 1): red off by 3
  changed.pixels[2 * 4 + 0] = 0x808081;  // (0, 2): blue off by 1

  struct Case {
    int tolerance;
    size_t differing;
    int firstX, firstY;
  } cases[] = {{0, 2, 2, 1}, {1, 1, 2, 1}, {2, 1, 2, 1}, {3, 0, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance);
    ImageDiff diff = CompareImages(base, changed, c.tolerance);
    EXPECT_EQ(diff.differing, c.differing);
    EXPECT_EQ(diff.firstX, c.firstX);
    EXPECT_EQ(diff.firstY, c.firstY);
    EXPECT_EQ(diff.Same(), c.differing == 0);
  }
  // With no tolerance given, both pixels count, as at tolerance 0. expected and actual describe
  // the first differing pixel.
  ImageDiff diff = CompareImages(base, changed);
  EXPECT_EQ(diff.expected, 0x808080u);
  EXPECT_EQ(diff.actual, 0x838080u);
  EXPECT_EQ(diff.Describe(), "2 pixels differ; first at (2, 1): expected #808080, got #838080");
}

TEST(CompareImagesTest, ImagesOfOtherSizesDifferEverywhere) {
  ImageDiff diff = CompareImages(Filled(4, 3, 0), Filled(3, 4, 0));
  EXPECT_TRUE(diff.sizeMismatch);
  // A 4x3 image against a 3x4 one counts 12 pixels. A 2x2 image against a 5x5 one counts 25, the
  // larger of the two areas.
  EXPECT_EQ(diff.differing, 12u);
  EXPECT_THAT(diff.Describe(), HasSubstr("sizes differ"));
  EXPECT_EQ(CompareImages(Filled(2, 2, 0), Filled(5, 5, 0)).differing, 25u);
}

TEST(SavePngTest, WritesThePixelsBack) {
  testsupport::TempDir dir;
  RgbImage image = Filled(5, 3, 0x000000);
  image.pixels[0] = 0xFF0000;
  image.pixels[6] = 0x00FF00;
  image.pixels[14] = 0x123456;
  const std::string path = dir.File("seen.png");
  SavePng(image, path);

  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(png), 5);
  ASSERT_EQ(cairo_image_surface_get_height(png), 3);
  const unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  RgbImage back{5, 3, {}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      back.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
  cairo_surface_destroy(png);
  EXPECT_TRUE(CompareImages(image, back).Same()) << CompareImages(image, back).Describe();

  EXPECT_THROW(SavePng(image, dir.File("no/such/folder/seen.png")), std::runtime_error);
  // A 2x2 image with a single pixel in its vector must be refused rather than written.
  EXPECT_THROW(SavePng(RgbImage{2, 2, {0}}, dir.File("bad.png")), std::runtime_error);
}

// ---- A real server ----

class XServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServer::Available())
      GTEST_SKIP() << "needs Xvfb, xdotool and xwd; missing: " << XServer::Missing();
  }
  // Runs after the test body has ended, so the XServer objects declared in it are already
  // destroyed. Their Xvfb and tool processes must have been reaped by then.
  void TearDown() override { ExpectNoChildren(); }
};

// Reads KEY=value from xdotool's --shell output and returns "" when the key is absent. When no
// newline follows, npos minus at takes the rest of the string.
std::string Value(const std::string& shell, const std::string& key) {
  auto at = shell.find(key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 1;
  return shell.substr(at, shell.find('\n', at) - at);
}

TEST_F(XServerTest, StartsAScreenOnItsOwnDisplay) {
  // ScopedEnv sets the variable for this test. Environment must drop WAYLAND_DISPLAY, keep exactly
  // one DISPLAY for this server, and pass unrelated variables through unchanged.
  testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-7");
  testsupport::ScopedEnv probe("STEWARD_XTEST_PROBE", "kept");
  XServer first, second;
  EXPECT_THAT(first.Display(), ::testing::MatchesRegex(":[0-9]+"));
  EXPECT_NE(first.Display(), second.Display());

  std::vector<std::string> env = first.Environment();
  EXPECT_EQ(std::count(env.begin(), env.end(), "DISPLAY=" + first.Display()), 1);
  EXPECT_EQ(std::count_if(env.begin(), env.end(),
                          [](const std::string& e) {
                            return e.starts_with("DISPLAY=") || e.starts_with("WAYLAND_DISPLAY=");
                          }),
            1);
  EXPECT_EQ(std::count(env.begin(), env.end(), "STEWARD_XTEST_PROBE=kept"), 1);

  for (XServer* server : {&first, &second}) {
    ToolResult r = server->Run({"xdotool", "getdisplaygeometry"});
    EXPECT_TRUE(r.Ok()) << r.err;
    // Each server, run through its own environment, reports the same 1024x768 screen.
    EXPECT_EQ(r.out, "1024 768\n");
  }
}

TEST_F(XServerTest, GivesUpWhenTheServerIsNotReadyInTime) {
  try {
    // A zero wait must fail in the constructor with the message below, and leave no Xvfb behind
    // for TearDown to find.
    XServer late(milliseconds{0});
    ADD_FAILURE() << "started on " << late.Display();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("Xvfb did not start: no display number within 0 ms"));
  }
}

TEST_F(XServerTest, CapturesTheRootWindow) {
  XServer server;
  const std::string root = server.RootWindow();
  Geometry g = server.WindowGeometry(root);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, 1024);
  EXPECT_EQ(g.height, 768);

  RgbImage image = server.Capture(root);
  ASSERT_EQ(image.width, 1024);
  ASSERT_EQ(image.height, 768);
  ASSERT_EQ(image.pixels.size(), 1024u * 768u);
  // Nothing is drawn on a fresh server: the background is one colour everywhere.
  ImageDiff diff = CompareImages(Filled(1024, 768, image.pixels[0]), image);
  EXPECT_TRUE(diff.Same()) << diff.Describe();
}

TEST_F(XServerTest, ClicksWhereItIsTold) {
  XServer server;
  const std::string root = server.RootWindow();
  server.Click(root, 100, 200);
  std::string where = server.Run({"xdotool", "getmouselocation", "--shell"}).out;
  EXPECT_EQ(Value(where, "X"), "100");
  EXPECT_EQ(Value(where, "Y"), "200");
  server.DoubleClick(root, 7, 9, 3);
  where = server.Run({"xdotool", "getmouselocation", "--shell"}).out;
  EXPECT_EQ(Value(where, "X"), "7");
  EXPECT_EQ(Value(where, "Y"), "9");
}

TEST_F(XServerTest, ReportsFailingInputAndBadWindowIds) {
  XServer server;
  try {
    // No window has this id, so the xdotool call fails and its full command appears in the error.
    server.Key("99999999", "ctrl+Tab");
    ADD_FAILURE() << "a key for a window that does not exist was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("xdotool windowfocus 99999999 key ctrl+Tab failed"));
  }
  EXPECT_THROW(server.Capture("99999999"), std::runtime_error);
  // Each of these ids is refused with invalid_argument by both Click and Type.
  for (const char* bad : {"", "--help", "%1", "12 34", "0x1f"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(server.Click(bad, 1, 1), std::invalid_argument);
    EXPECT_THROW(server.Type(bad, "x"), std::invalid_argument);
  }
}

TEST_F(XServerTest, FindWindowGivesUpAtItsTimeout) {
  XServer server;
  auto start = Clock::now();
  // "" means no window with this name was found before the timeout.
  EXPECT_EQ(FindWindow(server, "No window has this name", milliseconds{500}), "");
  // It waited rather than answering at once, and did not hang (the clocks of the tool's
  // time limit and of this test may differ by a tick).
  EXPECT_GE(Since(start), milliseconds{250});
  EXPECT_LT(Since(start), milliseconds{5000});
}

TEST_F(XServerTest, ToolsFailQuicklyOnceTheServerIsKilled) {
  XServer server;
  ASSERT_TRUE(server.Run({"xdotool", "getdisplaygeometry"}).Ok());
  server.Kill();
  EXPECT_FALSE(server.Running());
  auto start = Clock::now();
  // The 10 s limit is far longer than the failure should take, so the tool must fail on its own
  // rather than be killed as timed out.
  ToolResult r = server.Run({"xdotool", "getdisplaygeometry"}, milliseconds{10000});
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(r.timedOut);
  EXPECT_LT(Since(start), milliseconds{3000});
  // FindWindow must also return "" well within its 10 s timeout once the server is gone, so the
  // whole test stays under 6 s.
  EXPECT_EQ(FindWindow(server, "anything", milliseconds{10000}), "");
  EXPECT_LT(Since(start), milliseconds{6000});

  // The number stays taken: a new server picks another one.
  XServer next;
  // Compared against a display that was killed, not one still running.
  EXPECT_NE(next.Display(), server.Display());
}

}  // namespace
}  // namespace xtest
