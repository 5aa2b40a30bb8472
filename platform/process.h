// The running program: its path, its end, and the exit-handler chain.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Records the command line; every program calls this first. It also makes
// a write past the file-size limit a short write (the full disk it stands
// for) instead of a signal that ends the program.
void StartProgram(int argc, char** argv);
// The path the program was started under (argv[0], looked up along PATH
// when it has no folder), symbolic links not resolved.
std::string ProgramPath();
int ArgumentCount();              // without the program itself
std::string Argument(int index);  // 1-based

// The exit-handler chain. Each unit installs its handler once; at every end
// of the program (return from main, Halt, exit) the handlers run one after
// the other, newest first, each exactly once. A handler does not call the
// one installed before it: the chain does. Halt inside a handler sets the
// exit code and the remaining handlers still run.
using ExitHandler = void (*)();
void InstallExitHandler(ExitHandler handler);

// Ends the program with `code`, running the exit-handler chain.
[[noreturn]] void Halt(int code);
int ExitCode();

// For fuzz targets that run a program's steps in their own process: while a
// hook is set, Halt records the code and calls it instead of ending the
// process. The hook must not return (it throws to its caller); the
// exit-handler chain does not run. nullptr: Halt ends the process again.
using HaltHook = void (*)(int code);
void SetHaltHook(HaltHook hook);

// Free-memory figures in bytes: the largest free block and all free memory.
// Plenty by default; HALB_FREE_MEMORY or SetFreeMemory lowers them.
int32_t MaxAvail();
int32_t MemAvail();
void SetFreeMemory(int32_t bytes);  // negative: back to the default

}  // namespace platform
