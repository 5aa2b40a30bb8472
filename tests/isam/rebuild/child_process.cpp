/*
 * Forks a child for a piece of work, optionally kills it after a delay, and reports how it ended.
 */
#include "tests/isam/rebuild/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

ChildEnd RunInChild(const std::function<void()>& work, std::chrono::microseconds killAfter) {
  ChildEnd end;
  pid_t pid = fork();
  if (pid < 0) return end;
  if (pid == 0) {
    work();
    _exit(0);
  }
  if (killAfter.count() >= 0) {
    std::this_thread::sleep_for(killAfter);
    // A child that has already ended stays a zombie until waitpid, so the pid is still its own and
    // its exit code survives.
    kill(pid, SIGKILL);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return end;
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return end;
}

void EndChildNow(int code) {
  _exit(code);
}
