// Another station: a forked process that runs a body against the engine
// and talks to the test through two pipes. Fork before the test process
// opens a fileblock: a child must never touch a handle it inherited.
#pragma once

#include <cstdint>
#include <functional>

class Station {
 public:
  // Starts the child: it releases the engine state it inherited, starts
  // the engine as station `number` of network type 2, runs `body` and
  // ends with its result as the exit code.
  Station(uint16_t number, std::function<int(Station&)> body);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // A byte to the other side, and the next byte from it (0 at its end).
  void Send(char c);
  char Receive();
  // The child's exit code (-1 when it did not exit normally).
  int Wait();

 private:
  int toChild_[2] = {-1, -1};
  int toParent_[2] = {-1, -1};
  int pid_ = -1;
  bool inChild_ = false;
  bool waited_ = false;
  int code_ = -1;
};

// Starts the engine for this process as a station of network type 2.
void StartStation(uint16_t number);
