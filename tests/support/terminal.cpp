/*
 * Runs a command inside a detached tmux session and lets a test type keys and read the screen as
 * rows of text. Every action is one tmux command line passed to Tmux(), which reaches this
 * object's server through a socket in control_. The command's exit code comes back through the
 * file "rc" in the same folder, and the Wait methods poll the screen or that file until a
 * deadline.
 */
#include "tests/support/terminal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/files.h"

namespace halbtest {
namespace {

const char* const kSession = "halb";

bool Holds(const Rows& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string ShowRows(const Rows& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return text;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

bool TmuxInstalled() {
  static const bool installed = std::system("tmux -V >/dev/null 2>&1") == 0;
  return installed;
}

Terminal::Terminal(const std::string& folder, const std::string& command, TerminalOptions options)
    : options_(options) {
  const std::string rc = ShellQuoted(control_ / "rc");
  // The code is saved in a variable at once, because the next command would overwrite $?.
  std::string inPane = "cd " + ShellQuoted(folder) + " && " + command + "; rc=$?; echo $rc > " + rc;
  if (options_.exitLine) inPane += "; echo EXIT=$rc";
  // Keeps the pane alive after the command ends, so that its last screen can still be read.
  inPane += "; exec sleep 600";
  // -f /dev/null keeps the user's tmux configuration out. `inPane` is quoted as a whole because
  // the outer shell must hand it to tmux as one argument.
  Tmux("-f /dev/null new-session -d -s " + std::string(kSession) + " -x " +
       std::to_string(options_.columns) + " -y " + std::to_string(options_.rows) + " " +
       ShellQuoted(inPane));
}

Terminal::~Terminal() {
  Tmux("kill-server");
}

Rows Terminal::Screen(bool escapes) {
  std::istringstream in(
      Tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t " + kSession));
  Rows rows;
  for (std::string row; std::getline(in, row);) {
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the whole
    // row.
    if (!escapes) row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  rows.resize(static_cast<size_t>(options_.rows));
  return rows;
}

Rows Terminal::WaitFor(const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Rows rows = Screen();
  while (!Holds(rows, text)) {
    if (std::chrono::steady_clock::now() > until) {
      // Records the failure without stopping the test; the last screen is still returned.
      ADD_FAILURE() << "no \"" << text << "\" on the screen:\n" << ShowRows(rows);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rows = Screen();
  }
  return rows;
}

Rows Terminal::WaitForScreen(const Rows& expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Rows rows = Screen();
  // A timeout is not reported here: the caller gets the last screen and has to compare it.
  while (rows != expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rows = Screen();
  }
  return rows;
}

int Terminal::WaitForExit() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    const std::string rc = control_.Read("rc");
    // The shell creates the file before echo fills it, so only a final newline shows that the
    // number is complete; "3\n" gives 3.
    if (!rc.empty() && rc.back() == '\n') return std::stoi(rc);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

std::pair<int, int> Terminal::Cursor() {
  std::istringstream in(
      Tmux("display-message -p -t " + std::string(kSession) + " '#{cursor_x} #{cursor_y}'"));
  int x = -1, y = -1;
  in >> x >> y;
  // tmux counts from 0, the result from 1: the top left corner is {1, 1}. Without an answer from
  // tmux it is {0, 0}.
  return {x + 1, y + 1};
}

void Terminal::Keys(const std::string& keys) {
  // With -l the text is typed literally, so "Enter" is five letters and not a key name.
  Tmux("send-keys -t " + std::string(kSession) + " -l " + ShellQuoted(keys));
}

// Runs tmux on this terminal's server; what it wrote to standard output.
std::string Terminal::Tmux(const std::string& arguments) {
  // A socket of its own lets terminals share one session name and confines kill-server to this
  // one.
  const std::string command =
      "tmux -S " + ShellQuoted(control_ / "tmux") + " " + arguments + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

}  // namespace halbtest
