// Tests against real X windows: a private Xvfb server, the X command-line tools (xdotool, xwd)
// run with argument vectors and time limits, captures parsed from the XWD format, and image
// comparison with a PNG of what was seen when a test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xtest {

using std::chrono::milliseconds;

// Time allowed to a tool run by the helpers below.
inline constexpr milliseconds kToolTimeout{10000};

// Outcome of one tool run. `exitCode` is -1 when the tool did not exit normally (killed by a
// signal, or after the time limit, then `timedOut` is set).
struct ToolResult {
  int exitCode = -1;
  bool timedOut = false;
  std::string out;
  std::string err;

  bool Ok() const { return exitCode == 0; }
};

// Runs args[0] (looked up in PATH) with `args` as its argument vector and `env` ("NAME=value"
// entries) as its whole environment, no shell involved. The tool is killed and reaped when
// `timeout` runs out. Throws std::runtime_error when the tool cannot be started.
ToolResult RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   milliseconds timeout);

// A program running in the background (a client of the X server under test), its standard
// output and error going to `outputFile`. It is killed and reaped when the object ends.
class Background {
 public:
  // Throws std::runtime_error when the program cannot be started.
  Background(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::filesystem::path& outputFile);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits for the program to end: its exit code, or -1 when it was killed at the time limit
  // (or by a signal).
  int Wait(milliseconds timeout);
  // What it has written so far.
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path output_;
};

// True when `name` is an executable file in one of the PATH folders.
bool OnPath(const std::string& name);

// An RGB image, pixels 0xRRGGBB row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A window's place on the screen and its size.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A private X server on a display number it picks itself, for the life of the object.
class XServer {
 public:
  // True when Xvfb and the tools the helpers drive are installed.
  static bool Available();
  // Names of the programs Available() needs that are not installed, separated by spaces.
  static std::string Missing();

  // Starts Xvfb (one 1024x768 screen, 24 bits, no TCP) and waits until it accepts clients.
  // Throws std::runtime_error when it does not start within `timeout`.
  explicit XServer(milliseconds timeout = milliseconds{15000});
  // Stops the server (if Kill() did not) and waits for it to end.
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N".
  const std::string& Display() const { return display_; }
  // The test process's environment with DISPLAY naming this server, for a child.
  std::vector<std::string> Environment() const;
  // Ends the server at once (SIGKILL), as when a display goes away under its clients. The
  // display number stays taken until the object ends, so that a server started meanwhile (by a
  // test running in parallel) cannot answer in its place.
  void Kill();
  bool Running() const { return pid_ > 0; }

  // Runs a tool against this display.
  ToolResult Run(const std::vector<std::string>& args, milliseconds timeout = kToolTimeout) const;

  // Id of the root window, in the decimal form xdotool prints.
  std::string RootWindow() const;
  // Moves the pointer to (x, y) inside window `win` and clicks `button` (XTEST input, as a
  // user's mouse would give). The input helpers throw std::runtime_error when the tool fails.
  void Click(const std::string& win, int x, int y, int button = 1) const;
  void DoubleClick(const std::string& win, int x, int y, int button = 1) const;
  // Gives `win` the input focus and presses a key combination such as "ctrl+Tab".
  void Key(const std::string& win, const std::string& keys) const;
  // Gives `win` the input focus and types `text` (ASCII) key by key.
  void Type(const std::string& win, const std::string& text) const;
  Geometry WindowGeometry(const std::string& win) const;
  // The window's pixels as they are on the screen.
  RgbImage Capture(const std::string& win) const;

 private:
  void Start(int log, milliseconds timeout);
  void Stop(milliseconds grace);

  pid_t pid_ = -1;
  std::string display_;
  int reservation_ = -1;
  std::filesystem::path log_;
};

// Id of the first visible window whose name matches the regular expression `namePattern`,
// waiting for it up to `timeout`; "" when none appeared.
std::string FindWindow(const XServer& server, const std::string& namePattern,
                       milliseconds timeout = kToolTimeout);

// Decodes an XWD dump (ZPixmap, TrueColor, 24 or 32 bits per pixel). Throws XwdError on
// anything it cannot read safely.
struct XwdError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
RgbImage ParseXwd(std::string_view bytes);

// Pixels of two images whose red, green or blue differ by more than `tolerance`. Images of
// different sizes differ in every pixel of the larger one.
struct ImageDiff {
  size_t differing = 0;
  bool sizeMismatch = false;
  int firstX = -1;
  int firstY = -1;
  uint32_t expected = 0;
  uint32_t actual = 0;

  bool Same() const { return differing == 0; }
  // One line for a failure message.
  std::string Describe() const;
};
ImageDiff CompareImages(const RgbImage& expected, const RgbImage& actual, int tolerance = 0);

// Writes the image as a PNG file. Throws std::runtime_error on failure.
void SavePng(const RgbImage& image, const std::filesystem::path& path);

}  // namespace xtest
