/*
 * Forks a second process that joins the engine as its own station, with one pipe per direction
 * carrying single bytes between both sides.
 */
#include "tests/isam/network/station.h"

#include <sys/wait.h>
#include <unistd.h>

#include "isam/isam.h"

namespace {
constexpr int32_t kMinimalPool = IsamMinimalPool;
}

void StartStation(uint16_t number) {
  IsamStationNumber = number;
  BTInitIsam(2, kMinimalPool, 8);
}

Station::Station(uint16_t number, std::function<int(Station&)> body) {
  if (pipe(toChild_) != 0 || pipe(toParent_) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    inChild_ = true;
    // While the child held this write end open, its own Receive would never see end of file.
    close(toChild_[1]);
    close(toParent_[0]);
    BTReleaseIsam();
    StartStation(number);
    int code = IsamSucceeded ? body(*this) : 99;
    _exit(code);
  }
  close(toChild_[0]);
  close(toParent_[1]);
}

Station::~Station() {
  if (inChild_) return;
  // Closed before Wait, so a child blocked in Receive gets 0 and can finish.
  close(toChild_[1]);
  Wait();
  close(toParent_[0]);
}

void Station::Send(char c) {
  int fd = inChild_ ? toParent_[1] : toChild_[1];
  if (write(fd, &c, 1) != 1) return;
}

char Station::Receive() {
  int fd = inChild_ ? toChild_[0] : toParent_[0];
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : 0;
}

int Station::Wait() {
  // waitpid can reap a child once; later calls return the stored code.
  if (waited_ || pid_ <= 0) return code_;
  int status = 0;
  waitpid(pid_, &status, 0);
  waited_ = true;
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code_;
}
