#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr uint8_t kDefaultAttr = 0x07;
constexpr char kBel = 0x07, kBs = 0x08, kLf = 0x0A, kCr = 0x0D;
constexpr unsigned char kDel = 0x7F;
// While output is collected, an output that is not a terminal gets it in
// writes of about this size: a pipe's page, so that a reader that stops
// reading still stops the program close behind what it read.
constexpr size_t kCollectedBlockBytes = 4096;

struct Cell {
  char ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

// The state of the screen and of the connection to the outside.
//  1. The model (cells, cursor, window, attribute) is what a PC screen would
//     show; the cursor always lies inside the window.
//  2. On a terminal, `shown` is what the terminal shows once `pending` is
//     written; rows marked dirty may differ from the model.
//  3. Until the first clear or cursor move, a terminal is written as a
//     stream, so text before it lands below what the shell left there.
struct Console {
  bool ready = false;
  int outFd = 1, inFd = 0;
  int ttyFd = -1;
  bool terminal = false;  // output is drawn with ANSI sequences
  bool painted = false;   // the terminal shows the model (3 above)
  int mode = kModeMono;
  Cell cells[kScreenRows][kScreenColumns];
  Cell shown[kScreenRows][kScreenColumns];
  bool dirty[kScreenRows];
  int x = 1, y = 1;
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  uint8_t attr = kDefaultAttr;
  std::string pending;
  int held = 0;        // open HoldOutput calls: while above 0, output only collects
  int collecting = 0;  // open CollectOutput calls (see FlushConsole)
  bool inputEnded = false;
  bool rawInput = false;
  struct termios savedTermios;
};

// Never destroyed: units that start during static initialisation join the
// exit chain before this file's objects exist, so the chain (which restores
// the terminal through `con`) runs after static destructors would have run.
union ConsoleStorage {
  Console console;
  constexpr ConsoleStorage() : console() {}
  ~ConsoleStorage() {}
};
ConsoleStorage conStorage;
Console& con = conStorage.console;

void RestoreTerminal();

void FillRow(Cell* row, int from, int to, uint8_t attr) {
  for (int c = from; c <= to; ++c) row[c - 1] = Cell{' ', attr};
}

// A terminal that cannot address the cursor (TERM=dumb) gets the text as a
// redirected output does: the drawn screen would be a heap of sequences.
bool DrawsOn(int fd) {
  const char* term = std::getenv("TERM");
  return isatty(fd) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

int DefaultMode() {
  const char* term = std::getenv("TERM");
  bool colour = term && *term && std::strcmp(term, "dumb") != 0 && !std::getenv("NO_COLOR");
  return colour ? kModeColour : kModeMono;
}

void SetRawInput() {
  if (con.rawInput || !isatty(con.inFd)) return;
  // A program started in the background must not stop on a terminal
  // change; it reads no keys there anyway.
  if (tcgetpgrp(con.inFd) != getpgrp()) return;
  if (tcgetattr(con.inFd, &con.savedTermios) != 0) return;
  struct termios raw = con.savedTermios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(con.inFd, TCSANOW, &raw) == 0) con.rawInput = true;
}

void LeaveRawInput() {
  if (!con.rawInput) return;
  tcsetattr(con.inFd, TCSANOW, &con.savedTermios);
  con.rawInput = false;
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Connect(int outFd, int inFd, bool terminal, int mode) {
  con.outFd = outFd;
  con.inFd = inFd;
  con.terminal = terminal;
  con.mode = mode;
  con.painted = false;
  con.inputEnded = false;
}

void EnsureReady() {
  if (con.ready) return;
  con.ready = true;
  for (int r = 0; r < kScreenRows; ++r) {
    FillRow(con.cells[r], 1, kScreenColumns, kDefaultAttr);
    FillRow(con.shown[r], 1, kScreenColumns, kDefaultAttr);
    con.dirty[r] = false;
  }
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  con.ttyFd = tty;
  if (tty >= 0)
    Connect(tty, tty, DrawsOn(tty), DefaultMode());
  else
    Connect(1, 0, DrawsOn(1), DefaultMode());
  SetRawInput();
  InstallExitHandler(RestoreTerminal);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) signal(sig, OnFatalSignal);
}

void Emit(const std::string& bytes) {
  con.pending += bytes;
}

void SendPending() {
  size_t done = 0;
  while (done < con.pending.size()) {
    ssize_t n = write(con.outFd, con.pending.data() + done, con.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // output gone: the program goes on without it
    done += static_cast<size_t>(n);
  }
  con.pending.clear();
}

std::string Sgr(uint8_t attr) {
  if (con.mode != kModeColour) {
    std::string s = "\x1b[0";
    if (attr & 0x08) s += ";1";
    if ((attr & 0x70) == 0x70 && (attr & 0x07) == 0) s += ";7";
    return s + "m";
  }
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = kAnsi[attr & 0x07], bg = kAnsi[(attr >> 4) & 0x07];
  std::string s = "\x1b[0;";
  s += std::to_string((attr & 0x08) ? 90 + fg : 30 + fg) + ";" + std::to_string(40 + bg);
  if (attr & 0x80) s += ";5";
  return s + "m";
}

std::string MoveTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Draws the dirty rows and puts the terminal's cursor on the model's.
void Render() {
  if (!con.terminal || !con.painted) return;
  int lastAttr = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    if (!con.dirty[r]) continue;
    con.dirty[r] = false;
    int c = 0;
    while (c < kScreenColumns) {
      if (con.cells[r][c] == con.shown[r][c]) {
        ++c;
        continue;
      }
      Emit(MoveTo(c + 1, r + 1));
      // A run of changed cells goes out in one piece; the last column is
      // written without letting the terminal wrap or scroll.
      while (c < kScreenColumns && !(con.cells[r][c] == con.shown[r][c])) {
        const Cell& cell = con.cells[r][c];
        if (cell.attr != lastAttr) {
          Emit(Sgr(cell.attr));
          lastAttr = cell.attr;
        }
        Emit(Cp437ToUtf8(static_cast<uint8_t>(cell.ch)));
        con.shown[r][c] = cell;
        ++c;
      }
    }
  }
  if (lastAttr != -1) Emit("\x1b[0m");
  Emit(MoveTo(con.x, con.y));
}

void StartPainting() {
  if (!con.terminal || con.painted) return;
  con.painted = true;
  Emit("\x1b[0m\x1b[H\x1b[2J");
  for (int r = 0; r < kScreenRows; ++r) {
    FillRow(con.shown[r], 1, kScreenColumns, kDefaultAttr);
    con.dirty[r] = true;
  }
}

// A line end on the last row scrolls, so a run of lines written there (a
// progress line a record) moves the window's rows each time: whole rows
// at once, lying one after the other when the window is the screen's width.
void ScrollWindowUp() {
  const int rows = con.bottom - con.top;
  if (con.left == 1 && con.right == kScreenColumns) {
    std::memmove(con.cells[con.top - 1], con.cells[con.top], rows * sizeof con.cells[0]);
  } else {
    const size_t width = static_cast<size_t>(con.right - con.left + 1) * sizeof(Cell);
    for (int r = con.top; r < con.bottom; ++r)
      std::memmove(&con.cells[r - 1][con.left - 1], &con.cells[r][con.left - 1], width);
  }
  for (int r = con.top; r < con.bottom; ++r) con.dirty[r - 1] = true;
  FillRow(con.cells[con.bottom - 1], con.left, con.right, con.attr);
  con.dirty[con.bottom - 1] = true;
}

void LineFeed() {
  if (con.y < con.bottom)
    ++con.y;
  else
    ScrollWindowUp();
}

void PutChar(char ch) {
  con.cells[con.y - 1][con.x - 1] = Cell{ch, con.attr};
  con.dirty[con.y - 1] = true;
  if (con.x < con.right) {
    ++con.x;
  } else {
    con.x = con.left;
    LineFeed();
  }
}

// The stream form of a write, for output that is not drawn as a screen.
void StreamOut(const std::string& text) {
  if (!con.terminal) {
    // The bytes as they are but CR: each run between two goes on whole.
    size_t from = 0;
    for (size_t cr; (cr = text.find(kCr, from)) != std::string::npos; from = cr + 1)
      con.pending.append(text, from, cr - from);
    con.pending.append(text, from);
    return;
  }
  for (char ch : text) {
    if (ch == kCr) continue;
    if (ch == kLf)
      Emit("\r\n");
    else
      Emit(ch == kBel || ch == kBs ? std::string(1, ch) : Cp437ToUtf8(static_cast<uint8_t>(ch)));
  }
}

// Sends what is pending, also while output is held.
void SendNow() {
  Render();
  SendPending();
}

void RestoreTerminal() {
  if (!con.ready) return;
  if (con.terminal) {
    Render();
    Emit("\x1b[0m");
  }
  SendPending();
  LeaveRawInput();
}

}  // namespace

void UseStandardHandles() {
  EnsureReady();
  SendNow();
  LeaveRawInput();
  Connect(1, 0, DrawsOn(1), DefaultMode());
  SetRawInput();
}

void ConsoleAttach(int outFd, int inFd, bool terminal, int mode) {
  EnsureReady();
  SendNow();
  LeaveRawInput();
  Connect(outFd, inFd, terminal, mode);
}

void ClrScr() {
  EnsureReady();
  StartPainting();
  for (int r = con.top; r <= con.bottom; ++r) {
    FillRow(con.cells[r - 1], con.left, con.right, con.attr);
    con.dirty[r - 1] = true;
  }
  con.x = con.left;
  con.y = con.top;
  FlushConsole();
}

void GotoXY(int column, int row) {
  EnsureReady();
  if (column < con.left || column > con.right || row < con.top || row > con.bottom) return;
  StartPainting();
  con.x = column;
  con.y = row;
  FlushConsole();
}

int WhereX() {
  EnsureReady();
  return con.x;
}

int WhereY() {
  EnsureReady();
  return con.y;
}

void Window(int left, int top, int right, int bottom) {
  EnsureReady();
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom)
    return;
  con.left = left;
  con.top = top;
  con.right = right;
  con.bottom = bottom;
  con.x = left;
  con.y = top;
  FlushConsole();
}

void SetTextAttr(uint8_t attribute) {
  EnsureReady();
  con.attr = attribute;
}

uint8_t TextAttr() {
  EnsureReady();
  return con.attr;
}

int ScreenMode() {
  EnsureReady();
  return con.mode;
}

void Write(const std::string& text) {
  EnsureReady();
  for (char ch : text) {
    switch (ch) {
      case kCr:
        con.x = con.left;
        break;
      case kLf:
        LineFeed();
        break;
      case kBs:
        if (con.x > con.left) --con.x;
        break;
      case kBel:
        break;
      default:
        PutChar(ch);
    }
  }
  if (!con.terminal || !con.painted) StreamOut(text);
  FlushConsole();
}

void WriteLn(const std::string& text) {
  Write(text + "\r\n");
}

void Beep() {
  EnsureReady();
  if (con.terminal) Emit("\a");
  FlushConsole();
}

bool KeyPressed() {
  EnsureReady();
  SendNow();
  if (con.inputEnded) return true;
  struct pollfd p {
    con.inFd, POLLIN, 0
  };
  return poll(&p, 1, 0) > 0;
}

int ReadKey() {
  EnsureReady();
  SendNow();
  if (con.inputEnded) return kNoMoreKeys;
  for (;;) {
    unsigned char byte;
    ssize_t n = read(con.inFd, &byte, 1);
    if (n == 1) return byte == kDel ? kBs : byte;
    if (n < 0 && errno == EINTR) continue;
    con.inputEnded = true;
    return kNoMoreKeys;
  }
}

char AskYesNo() {
  for (;;) {
    const int key = ReadKey();
    char accepted;
    if (key == kNoMoreKeys)
      accepted = 'N';
    else if (key == 'Y' || key == 'y' || key == 'N' || key == 'n')
      accepted = static_cast<char>(key);
    else
      continue;
    WriteLn(std::string(1, accepted));
    WriteLn();
    return accepted == 'Y' || accepted == 'y' ? 'Y' : 'N';
  }
}

void CtrlBreakOff() {
  EnsureReady();
  signal(SIGINT, SIG_IGN);
  if (con.rawInput) {
    struct termios t;
    if (tcgetattr(con.inFd, &t) == 0) {
      t.c_lflag &= static_cast<tcflag_t>(~ISIG);
      tcsetattr(con.inFd, TCSANOW, &t);
    }
  }
}

// A terminal's screen is sent as it changes; collected output to anything
// else waits for a whole block.
void FlushConsole() {
  EnsureReady();
  if (con.held > 0) return;
  if (con.collecting > 0 && !con.terminal && con.pending.size() < kCollectedBlockBytes) return;
  SendNow();
}

void CollectOutput() {
  EnsureReady();
  ++con.collecting;
}

void SendCollected() {
  EnsureReady();
  if (con.held == 0) SendNow();
}

void EndCollecting() {
  EnsureReady();
  if (con.collecting > 0 && --con.collecting == 0) SendCollected();
}

void HoldOutput() {
  EnsureReady();
  ++con.held;
}

void ReleaseOutput() {
  EnsureReady();
  if (con.held > 0 && --con.held == 0) SendNow();
}

char ScreenChar(int column, int row) {
  EnsureReady();
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return ' ';
  return con.cells[row - 1][column - 1].ch;
}

uint8_t ScreenAttr(int column, int row) {
  EnsureReady();
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return 0;
  return con.cells[row - 1][column - 1].attr;
}

std::string ScreenRow(int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text.push_back(ScreenChar(c, row));
  return text;
}

}  // namespace platform
