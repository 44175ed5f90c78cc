// The private X server and the tools run against it. Children are started with posix_spawnp
// and argument vectors, read through pipes with poll() against a deadline, and always reaped.
#include "tests/support/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace xtest {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void ThrowErrno(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// A file descriptor closed at the end of its scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A pipe whose ends are closed on exec; the spawn actions put them where the child wants them.
struct Pipe {
  Fd read;
  Fd write;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno("pipe2", errno);
    read.Reset(fds[0]);
    write.Reset(fds[1]);
  }
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  void NullInput() { ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0); }
  // Since glibc 2.29 a dup2 onto the same number clears close-on-exec, which keeps that
  // descriptor open in the child under its own number.
  void Dup(int fd, int target) { ::posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Children start with no blocked signals and default dispositions, whatever the test set up;
// a process group of their own lets Kill() reach whatever they started.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(bool ownGroup) {
    ::posix_spawnattr_init(&attr_);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
      ::posix_spawnattr_setpgroup(&attr_, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    ::posix_spawnattr_setflags(&attr_, flags);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const SpawnActions& actions, const SpawnAttributes& attributes) {
  if (args.empty()) throw std::invalid_argument("no program to run");
  auto argv = CStrings(args);
  auto envp = CStrings(env);
  pid_t pid = -1;
  int error = ::posix_spawnp(&pid, args[0].c_str(), actions.get(), attributes.get(), argv.data(),
                             envp.data());
  if (error != 0) ThrowErrno("cannot start " + args[0], error);
  return pid;
}

// Waits for `pid` to end until `deadline`; true (and its wait status) when it did.
bool WaitUntil(pid_t pid, int* status, Clock::time_point deadline) {
  for (;;) {
    pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return true;  // already reaped: nothing left to wait for
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds{5});
  }
}

// SIGKILL to the child (and its group when it leads one), then wait for it.
int KillAndReap(pid_t pid, bool group) {
  ::kill(group ? -pid : pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string FirstLine(const std::string& text) {
  auto end = text.find('\n');
  return text.substr(0, end);
}

std::string Join(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
  return joined;
}

// Window ids go into argument vectors; only numbers are let through, so that nothing a test
// passes by mistake is read as an option or a window-stack reference.
void CheckWindowId(const std::string& win) {
  bool ok = !win.empty() && win.size() <= 20;
  for (char c : win) ok = ok && c >= '0' && c <= '9';
  if (!ok) throw std::invalid_argument("not a window id: '" + win + "'");
}

// Where the server of display ":N" listens, as a file and (Linux) in the abstract namespace.
std::string SocketPath(const std::string& display) {
  return "/tmp/.X11-unix/X" + display.substr(1);
}

std::string ReadTail(const std::filesystem::path& path, size_t max) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > max ? text.substr(text.size() - max) : text;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Pipe out, err;
  SpawnActions actions;
  actions.NullInput();
  actions.Dup(out.write.get(), 1);
  actions.Dup(err.write.get(), 2);
  SpawnAttributes attributes(false);
  const pid_t pid = Spawn(args, env, actions, attributes);
  out.write.Close();
  err.write.Close();

  ToolResult result;
  pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openPipes = 2;
  char buffer[65536];
  while (openPipes > 0) {
    int ready = ::poll(fds, 2, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // time is up (or poll failed): the child is killed below
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll() skips negative descriptors
        --openPipes;
      }
    }
  }

  int status = 0;
  if (openPipes == 0 && WaitUntil(pid, &status, deadline)) {
    result.exitCode = ExitCode(status);
  } else {
    KillAndReap(pid, false);
    result.timedOut = true;
  }
  return result;
}

Background::Background(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::filesystem::path& outputFile)
    : output_(outputFile) {
  Fd out(::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) ThrowErrno("cannot write " + outputFile.string(), errno);
  SpawnActions actions;
  actions.NullInput();
  actions.Dup(out.get(), 1);
  actions.Dup(out.get(), 2);
  SpawnAttributes attributes(false);
  pid_ = Spawn(args, env, actions, attributes);
}

Background::~Background() {
  if (pid_ > 0) KillAndReap(pid_, false);
}

int Background::Wait(milliseconds timeout) {
  if (pid_ <= 0) return -1;
  int status = 0;
  const pid_t pid = std::exchange(pid_, -1);
  if (WaitUntil(pid, &status, Clock::now() + timeout)) return ExitCode(status);
  KillAndReap(pid, false);
  return -1;
}

std::string Background::Output() const {
  std::ifstream in(output_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

std::string XServer::Missing() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
    if (!OnPath(tool)) missing += (missing.empty() ? "" : " ") + std::string(tool);
  }
  return missing;
}

bool XServer::Available() {
  return Missing().empty();
}

XServer::XServer(milliseconds timeout) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "steward-xvfb-XXXXXX.log").string();
  Fd log(::mkstemps(pattern.data(), 4));
  if (log.get() < 0) ThrowErrno("cannot create the Xvfb log", errno);
  log_ = pattern;
  try {
    Start(log.get(), timeout);
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(log_, ec);
    throw;
  }
}

void XServer::Start(int log, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Xvfb writes the display number it chose to this pipe once it accepts clients.
  Pipe ready;
  SpawnActions actions;
  actions.NullInput();
  actions.Dup(log, 1);
  actions.Dup(log, 2);
  actions.Dup(ready.write.get(), ready.write.get());
  SpawnAttributes attributes(true);
  // TrueColor as the default visual ("-cc 4"): windows and captures read their pixels
  // through the colour masks alone.
  std::vector<std::string> args = {"Xvfb",    "-displayfd", std::to_string(ready.write.get()),
                                   "-screen", "0",          "1024x768x24",
                                   "-cc",     "4",          "-nolisten",
                                   "tcp",     "-noreset"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  pid_ = Spawn(args, env, actions, attributes);
  ready.write.Close();

  std::string number;
  bool done = false, closed = false;
  while (!done && !closed) {
    pollfd fd = {ready.read.get(), POLLIN, 0};
    int n = ::poll(&fd, 1, RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buffer[32];
    ssize_t got = ::read(ready.read.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    closed = got <= 0;  // Xvfb closed the pipe: it has given up, or wrote no line
    if (got > 0) number.append(buffer, static_cast<size_t>(got));
    done = number.find('\n') != std::string::npos || number.size() > 16;
  }
  number = FirstLine(number);
  bool digits = !number.empty() && number.size() <= 6;
  for (char c : number) digits = digits && c >= '0' && c <= '9';
  if (!done || !digits) {
    int status = KillAndReap(pid_, true);
    pid_ = -1;
    std::string why = done ? "it reported display '" + number + "'"
                      : closed
                          ? "it ended without a display number"
                          : "no display number within " + std::to_string(timeout.count()) + " ms";
    why += " (exit status " + std::to_string(ExitCode(status)) + ")";
    throw std::runtime_error("Xvfb did not start: " + why + "; its output:\n" +
                             ReadTail(log_, 2000));
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ > 0) Stop(milliseconds{5000});
  std::error_code ec;
  std::filesystem::remove(log_, ec);
  if (reservation_ >= 0) {
    // The killed server's socket file; nobody else can have made it while the number was held.
    std::filesystem::remove(SocketPath(display_), ec);
    ::close(reservation_);
  }
}

void XServer::Stop(milliseconds grace) {
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!WaitUntil(pid_, &status, Clock::now() + grace)) KillAndReap(pid_, true);
  pid_ = -1;
}

void XServer::Kill() {
  if (pid_ <= 0) return;
  KillAndReap(pid_, true);
  pid_ = -1;
  // A server looking for a free number (-displayfd) passes over one whose abstract socket is
  // bound; clients find it bound but not listening and fail at once.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const std::string name = SocketPath(display_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
    reservation_ = fd;
  else
    ::close(fd);
}

std::vector<std::string> XServer::Environment() const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    // A Wayland session in the test's own environment would draw a toolkit away from this
    // server, so the child sees X only.
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=")) continue;
    env.emplace_back(entry);
  }
  env.push_back("DISPLAY=" + display_);
  return env;
}

ToolResult XServer::Run(const std::vector<std::string>& args, milliseconds timeout) const {
  return RunTool(args, Environment(), timeout);
}

namespace {

// Runs a tool that must succeed; its error output goes into the exception.
std::string Checked(const XServer& server, const std::vector<std::string>& args) {
  ToolResult r = server.Run(args);
  if (r.Ok()) return r.out;
  std::string how =
      r.timedOut ? "timed out" : "failed with exit code " + std::to_string(r.exitCode);
  throw std::runtime_error(Join(args) + " " + how + ": " + r.err);
}

}  // namespace

std::string XServer::RootWindow() const {
  std::string id =
      FirstLine(Checked(*this, {"xdotool", "search", "--maxdepth", "0", "--name", ""}));
  CheckWindowId(id);
  return id;
}

void XServer::Click(const std::string& win, int x, int y, int button) const {
  CheckWindowId(win);
  Checked(*this, {"xdotool", "mousemove", "--window", win, std::to_string(x), std::to_string(y),
                  "click", std::to_string(button)});
}

void XServer::DoubleClick(const std::string& win, int x, int y, int button) const {
  CheckWindowId(win);
  Checked(*this, {"xdotool", "mousemove", "--window", win, std::to_string(x), std::to_string(y),
                  "click", "--repeat", "2", "--delay", "80", std::to_string(button)});
}

// Focus first, then XTEST key events without --window: events sent to a window directly are
// marked as synthetic, and toolkits may drop them. One connection keeps the order.
void XServer::Key(const std::string& win, const std::string& keys) const {
  CheckWindowId(win);
  Checked(*this, {"xdotool", "windowfocus", win, "key", keys});
}

void XServer::Type(const std::string& win, const std::string& text) const {
  CheckWindowId(win);
  Checked(*this, {"xdotool", "windowfocus", win, "type", "--delay", "20", "--", text});
}

Geometry XServer::WindowGeometry(const std::string& win) const {
  CheckWindowId(win);
  std::string out = Checked(*this, {"xdotool", "getwindowgeometry", "--shell", win});
  Geometry g;
  int seen = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    int* field = key == "X"        ? &g.x
                 : key == "Y"      ? &g.y
                 : key == "WIDTH"  ? &g.width
                 : key == "HEIGHT" ? &g.height
                                   : nullptr;
    if (!field) continue;
    try {
      *field = std::stoi(line.substr(eq + 1));
    } catch (const std::exception&) {
      throw std::runtime_error("xdotool getwindowgeometry: bad line '" + line + "'");
    }
    ++seen;
  }
  if (seen != 4) throw std::runtime_error("xdotool getwindowgeometry: unexpected output: " + out);
  return g;
}

RgbImage XServer::Capture(const std::string& win) const {
  CheckWindowId(win);
  return ParseXwd(Checked(*this, {"xwd", "-silent", "-nobdrs", "-id", win}));
}

std::string FindWindow(const XServer& server, const std::string& namePattern,
                       milliseconds timeout) {
  ToolResult r =
      server.Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", namePattern}, timeout);
  return r.Ok() ? FirstLine(r.out) : std::string();
}

}  // namespace xtest
