// The launcher with real windows on a private X server, driven by real X input (xdotool):
// the attendance form filled through the keyboard, the mouse and the company lookup window,
// a queued job submitted and found stored by the application server, and the window's pixels
// compared with the headless rendering of the same state. Also: the display going away in
// the middle of a run ends it through the form's own close path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/vcl/Graphics.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::vector<std::string> With(std::vector<std::string> env, const std::string& entry) {
  env.push_back(entry);
  return env;
}

// The environment of the test without a display, plus `extra`.
std::vector<std::string> HeadlessEnvironment(const std::string& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
      env.emplace_back(*e);
  env.push_back(extra);
  return env;
}

// Windows ids of the visible named windows, in the order X lists them.
std::vector<std::string> VisibleWindows(const xtest::XServer& x) {
  const xtest::ToolResult r = x.Run({"xdotool", "search", "--onlyvisible", "--name", "."});
  std::vector<std::string> ids;
  std::istringstream lines(r.out);
  for (std::string id; std::getline(lines, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// Waits until a visible window other than those in `known` shows; "" on timeout.
std::string WaitForNewWindow(const xtest::XServer& x, const std::vector<std::string>& known,
                             std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& id : VisibleWindows(x))
      if (std::find(known.begin(), known.end(), id) == known.end()) return id;
    std::this_thread::sleep_for(100ms);
  }
  return "";
}

// Waits until window `id` is no longer visible.
bool WaitGone(const xtest::XServer& x, const std::string& id,
              std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> ids = VisibleWindows(x);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// "where NAME: L T W H" lines of a headless run.
std::map<std::string, xtest::Geometry> Places(const std::string& output) {
  std::map<std::string, xtest::Geometry> places;
  const std::regex line(R"(where (\S+): (-?\d+) (-?\d+) (\d+) (\d+))");
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    places[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]),
                        std::stoi((*it)[5])};
  return places;
}

// The part of a PNG file (the headless screen) that a window covers.
xtest::RgbImage Crop(const std::string& png, const xtest::Geometry& g) {
  vcl::TBitmap screen;
  screen.LoadFromFile(png);
  xtest::RgbImage image;
  image.width = g.width;
  image.height = g.height;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      image.pixels.push_back(screen.Pixel(g.x + x, g.y + y) & 0xFFFFFFu);
  return image;
}

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xtest::XServer::Available())
      GTEST_SKIP() << "needs " << xtest::XServer::Missing() << " (scripts/install-deps)";
    x = std::make_unique<xtest::XServer>();
  }
  std::string Run(const std::vector<std::string>& args, int& exitCode) {
    std::vector<std::string> argv{STEWARD_HOST_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    xtest::Background run(argv, HeadlessEnvironment("STEWARD_HOME=" + dir.File("home")),
                          dir.File("run.log"));
    exitCode = run.Wait(60s);
    return run.Output();
  }
  std::unique_ptr<xtest::Background> StartWindowed() {
    return std::make_unique<xtest::Background>(
        std::vector<std::string>{STEWARD_HOST_EXE, "ZKPR42"},
        With(x->Environment(), "STEWARD_HOME=" + dir.File("home")), dir.File("window.log"));
  }
  testsupport::TempDir dir;
  std::unique_ptr<xtest::XServer> x;
};

// Fills the form as a person does, compares the window with the headless rendering, then
// submits a queued job.
TEST_F(LauncherWindow, FillsTheFormWithRealInputAndQueuesTheJob) {
  // The headless run of the same steps: where the controls lie, and the picture of the state.
  const std::string shot = dir.File("headless.png");
  int exitCode = -1;
  const std::string headless =
      Run({"ZKPR42", "--headless", "--script",
           dir.Write("steps.txt",
                     "where ed01\nfocus ed01\nlookup 02 02\nkey F2\nkey Tab\n"
                     "key Ctrl+Tab\nkey Ctrl+Tab\nwhere btnOk\nscreenshot " +
                         shot + "\nkey Esc\n")},
          exitCode);
  ASSERT_EQ(exitCode, 0) << headless;
  const auto places = Places(headless);
  ASSERT_EQ(places.count("ed01"), 1u) << headless;
  ASSERT_EQ(places.count("btnOk"), 1u) << headless;

  auto launcher = StartWindowed();
  const std::string form = WaitForNewWindow(*x, {});
  ASSERT_FALSE(form.empty()) << launcher->Output();

  // The company through its lookup window: F2, the filter typed (it leaves two rows), the
  // first row chosen with the arrow key and Enter.
  const xtest::Geometry ed01 = places.at("ed01");
  x->Click(form, ed01.x + 5, ed01.y + ed01.height / 2);
  x->Key(form, "F2");
  const std::string lookup = WaitForNewWindow(*x, {form});
  ASSERT_FALSE(lookup.empty()) << launcher->Output();
  x->Type(lookup, "02");
  x->Key(lookup, "Down");
  x->Key(lookup, "Return");
  ASSERT_TRUE(WaitGone(*x, lookup)) << launcher->Output();
  // Leaving the company checks it; two page switches reach the system page.
  x->Key(form, "Tab");
  x->Key(form, "ctrl+Tab");
  x->Key(form, "ctrl+Tab");

  // The pointer rests on the caption bar (no hint), and the window settles.
  x->Run({"xdotool", "mousemove", "--window", form, "40", "8"});
  std::this_thread::sleep_for(1500ms);
  const xtest::RgbImage seen = x->Capture(form);
  const xtest::Geometry where = x->WindowGeometry(form);
  const xtest::RgbImage expected = Crop(shot, where);
  const xtest::ImageDiff diff = xtest::CompareImages(expected, seen);
  // One renderer paints both: the window shows exactly the headless picture. On a
  // difference both pictures stay in the test's working folder.
  if (!diff.Same()) {
    xtest::SavePng(seen, "launcher-window-seen.png");
    xtest::SavePng(expected, "launcher-window-expected.png");
  }
  EXPECT_TRUE(diff.Same()) << diff.Describe()
                           << " (launcher-window-seen.png, launcher-window-expected.png)";

  // OK queues the job; the message naming its number is answered with Enter.
  const xtest::Geometry ok = places.at("btnOk");
  x->Click(form, ok.x + ok.width / 2, ok.y + ok.height / 2);
  const std::string confirm = WaitForNewWindow(*x, {form});
  ASSERT_FALSE(confirm.empty()) << launcher->Output();
  x->Key(confirm, "Return");
  const int code = launcher->Wait(30s);
  const std::string output = launcher->Output();
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("windows: on the display"), std::string::npos) << output;
  const size_t at = output.find("result: code=1 data=");
  ASSERT_NE(at, std::string::npos) << output;
  const std::string number = output.substr(at + 20, 14);

  const std::string jobs = Run({"--jobs"}, exitCode);
  // The launcher's job runner may have taken the job already.
  EXPECT_TRUE(
      std::regex_search(jobs, std::regex(number + "  ZKPR42  ADMIN  (queued|running|finished)")))
      << jobs;
  EXPECT_NE(jobs.find("(ed01) = 02 / 华南分公司"), std::string::npos) << jobs;
}

// The display goes away under the running form: the form closes its own way (the host hears
// of it), the launcher ends with its result line, nothing hangs.
TEST_F(LauncherWindow, ADisplayThatGoesAwayEndsTheRunThroughTheClosePath) {
  auto launcher = StartWindowed();
  const std::string form = WaitForNewWindow(*x, {});
  ASSERT_FALSE(form.empty()) << launcher->Output();
  x->Kill();
  const int code = launcher->Wait(30s);
  const std::string output = launcher->Output();
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("windows: the display was lost"), std::string::npos) << output;
  EXPECT_NE(output.find("event 288"), std::string::npos) << output;
  EXPECT_NE(output.find("event 304"), std::string::npos) << output;
  EXPECT_NE(output.find("result: code="), std::string::npos) << output;
}

}  // namespace
