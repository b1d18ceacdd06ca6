/*
 * Starts simpc as a child process, gathers what it prints through two pipes and reaps it for its
 * exit code and peak memory. TempMachine lays out the folders and passes them on as environment
 * variables or arguments, and its calls that start simpc end in RunSimpc. A child that started
 * therefore has its standard error checked for protocol entries. The state readers run `simpc
 * state` and take its standard output, not the file itself.
 */
#include "tests/sim/simpc_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/support/checked_runs.h"
#include "tests/support/host_files.h"

extern char** environ;

namespace simpc_test {

namespace fs = std::filesystem;

const char* SimpcPath() { return SIMPC_PATH; }

std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  // Directory iteration has no specified order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

SimpcResult RunSimpc(const std::vector<std::string>& args, const Env& env, const Spawn& spawn) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("SIMPC_HOME=", 0) == 0 || s.rfind("SIMPC_DIST=", 0) == 0) continue;
    envStrings.push_back(s);
  }
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp and argv point into these strings, so neither vector of strings may change between here
  // and the spawn.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings = spawn.prefix;
  argStrings.push_back(spawn.program.empty() ? SimpcPath() : spawn.program);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Close-on-exec: a simpc started by another thread meanwhile must not
  // hold these pipes open.
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (spawn.stdoutFile.empty())
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, spawn.stdoutFile.c_str(), O_WRONLY, 0);
  // The actions run in the child in this order. The copies made on 1 and 2 carry no close-on-exec
  // flag, so they outlive the exec while the pipe's own descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, read would never report the end of the output and the loop
  // below would not finish.
  close(outPipe[1]);
  close(errPipe[1]);

  SimpcResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Both pipes are served in one loop: a child blocked on a full standard error pipe would never
  // finish the standard output we waited for.
  while (rc == 0 && open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips an entry with a negative descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (rc != 0) {
    result.err = "cannot start " + argStrings[0] + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so runs in other threads do not mix into the peak.
  wait4(pid, &status, 0, &usage);
  result.maxResidentKb = usage.ru_maxrss;
  // A run ended by a signal gets the shell's code: signal 9 gives 128 + 9 = 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::string what = "simpc";
  for (const std::string& a : args) what += " " + a;
  sim_test::CheckSimpcProtocol(result.err, what);
  return result;
}

TempMachine::TempMachine() {
  fs::create_directories(dist_);
  for (const char* name : {"KORVANE.EXE", "PALVERN.EXE", "LUMIKET.EXE", "INSTALL.EXE"})
    std::ofstream(dist_ / name, std::ios::binary) << "MZ placeholder " << name;
}

fs::path TempMachine::Host(const std::string& dosPath) const { return sim_test::HostPath(machine_, dosPath); }

void TempMachine::WriteFile(const std::string& dosPath, const std::string& bytes) const {
  sim_test::WriteHost(Host(dosPath), bytes);
}

SimpcResult TempMachine::Simpc(const std::vector<std::string>& args, const Spawn& spawn) const {
  return RunSimpc(args, {{"SIMPC_HOME", machine_.string()}, {"SIMPC_DIST", dist_.string()}}, spawn);
}

SimpcResult TempMachine::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> all{"run", "--machine", machine_.string()};
  all.insert(all.end(), args.begin(), args.end());
  return Simpc(all);
}

std::string TempMachine::StateJson() const {
  return Simpc({"state", "--machine", machine_.string(), "--json"}).out;
}

std::string TempMachine::Cfg(const std::string& index) const {
  // Without exceptions a failed `state` gives a discarded document, and the caller's comparison
  // fails on "(no state)" instead.
  auto doc = nlohmann::json::parse(StateJson(), nullptr, false);
  if (doc.is_discarded() || !doc.contains("cfg") || !doc["cfg"].contains(index)) return "(no state)";
  return doc["cfg"][index].get<std::string>();
}

}  // namespace simpc_test
