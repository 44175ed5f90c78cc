// The real steward-appserver run by a test: started on a free loopback port, its printed
// port read back, stopped by a signal; every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace appservertest {

class ServerProcess {
 public:
  // Runs the server with `args`; Port() is 0 when it printed no "listening on" line within
  // `startMs` (Output() then holds what it printed).
  explicit ServerProcess(const std::vector<std::string>& args, int startMs = 20000) {
    std::vector<char*> argv{const_cast<char*>(STEWARD_APPSERVER_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      ::close(out[1]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    fd_ = out[0];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(startMs);
    while (port_ == 0 && ReadSome(end)) {
      const auto at = output_.find("listening on ");
      const auto eol = output_.find('\n', at);
      if (at != std::string::npos && eol != std::string::npos)
        port_ = std::stoi(output_.substr(output_.rfind(':', eol) + 1, eol));
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) Kill();
    if (fd_ >= 0) ::close(fd_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return port_; }
  const std::string& Output() const { return output_; }

  // Sends `signal` and waits up to `ms` for the exit; the exit status, or -1 (then killed).
  int Stop(int signal = SIGTERM, int ms = 10000) {
    ::kill(pid_, signal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(200))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

 private:
  // Reads what is there before `end`; false at the end of the output or of the time.
  bool ReadSome(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[512];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int port_ = 0;
  bool exited_ = false;
  std::string output_;
};

}  // namespace appservertest
