/*
 * Drives a private tmux server through shell commands and reads its screen back from a file. The
 * constructor must set socket_ before its first Tmux call, since that name leads later commands to
 * the same server. WaitFor polls Screen, which has tmux write the pane into captures_ and then
 * splits that file into rows.
 */
#include "tests/tools/importer_support/terminal.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/files.h"

namespace importer_test {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

Terminal::Terminal(const std::string& folder, const std::string& command) {
  std::random_device random;
  std::ostringstream name;
  name << program_invocation_short_name << "-" << std::hex << random() << random();
  socket_ = name.str();
  // The folder is quoted twice because two shells read it, the one std::system starts and the one
  // in the pane. The sleep keeps the exit code on screen.
  Tmux("-f /dev/null new-session -d -s s -x 80 -y 25 " +
       Quoted("cd " + Quoted(folder) + " && " + command + "; echo EXIT=$?; sleep 60"));
}

Terminal::~Terminal() {
  Tmux("kill-server");
}

Rows Terminal::Screen(bool escapes) {
  Tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t s > " +
       Quoted(captures_ / "screen"));
  std::istringstream in(halbtest::ReadFile(captures_ / "screen"));
  Rows rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  // Callers can index 25 rows even when the capture came back empty.
  rows.resize(25);
  return rows;
}

Rows Terminal::WaitFor(const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Rows rows;
  while (std::chrono::steady_clock::now() < until) {
    rows = Screen();
    for (const std::string& row : rows)
      if (row.rfind(text, 0) == 0) return rows;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "no \"" << text << "\" on the screen";
  return rows;
}

void Terminal::Tmux(const std::string& arguments) {
  const std::string command = "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
  [[maybe_unused]] int ignored = std::system(command.c_str());
}

}  // namespace importer_test
