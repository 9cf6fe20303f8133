// The game program run as a child process, the way a shell runs it: its arguments, its environment with
// the offscreen video driver, its log (stdout and stderr) read line by line, its exit.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace gametest {

class GameProcess {
 public:
  // Starts BROADSIDE_BINARY with `args`; `env` entries ("NAME=value") replace the inherited ones.
  explicit GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all{BROADSIDE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars{"SDL_VIDEODRIVER=offscreen", "LP_NUM_THREADS=2"};
    vars.insert(vars.end(), env.begin(), env.end());
    for (char** e = environ; *e; ++e) {
      const std::string_view var(*e);
      bool replaced = false;
      for (const std::string& v : vars)
        replaced |= var.substr(0, var.find('=') + 1) == v.substr(0, v.find('=') + 1);
      if (!replaced) vars.emplace_back(var);
    }
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~GameProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) close(out_);
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Reads the log until a line holding `needle` has come; false when the output ended first.
  bool WaitForLine(std::string_view needle) {
    size_t from = 0;
    for (;;) {
      for (size_t end; (end = log_.find('\n', from)) != std::string::npos; from = end + 1)
        if (std::string_view(log_).substr(from, end - from).find(needle) != std::string_view::npos)
          return true;
      if (!ReadSome()) return false;
    }
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Reads the rest of the log and waits for the program to end: its exit code, or 128 + the signal that
  // killed it, as a shell would say.
  int Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    if (pid_ > 0 && !exited_) waitpid(pid_, &status, 0);
    exited_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code_;
  }
  const std::string& log() const { return log_; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (size_t from = 0, end; (end = log_.find('\n', from)) != std::string::npos; from = end + 1)
      lines.push_back(log_.substr(from, end - from));
    return lines;
  }

 private:
  bool ReadSome() {
    if (out_ < 0) return false;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    log_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  int code_ = -1;
  std::string log_;
};

}  // namespace gametest
