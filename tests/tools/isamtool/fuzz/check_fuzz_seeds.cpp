// Writes a corpus for check_fuzz into the folder given: caller databases
// of 1, 40 and 300 callers and one with erased callers, made by the engine.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/caller_rec.h"
#include "isam/isam.h"
#include "tests/tools/isamtool/fuzz/check_fuzz_input.h"

namespace {

// Turns engine-made caller databases into framed seed files. For each shape, main has MakeBase
// create, fill and close a fileblock under one fixed name in the current folder, then reads both
// files back and joins them into the next numbered seed. The following shape reuses that name, so
// the bytes must be read before it starts, and the engine must be initialised before the first
// shape.
constexpr int32_t kMinimalPool = IsamMinimalPool;

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool MakeBase(int callers, int erased) {
  IsamKeyDef defs[100] = {};
  for (int k = 0; k < CallerKeyCount; ++k)
    defs[k] = {CallerKeyDescs[k].KeyLength, CallerKeyDescs[k].AllowDuplicates};
  BTCreateFileBlock(check_fuzz::kBase, CallerRecSize, CallerKeyCount, defs);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, check_fuzz::kBase, false, false, false, false);
  if (!IsamSucceeded) return false;
  for (int i = 0; i < callers; ++i) {
    CallerRec rec;
    NewCallerRec(rec);
    // 37 shares no factor with 1, 40, 300 or 120, so the names differ and arrive out of order:
    // with 40 callers they run 0, 37, 34, 31.
    rec.Name.Set("CALLER " + std::to_string((i * 37) % callers));
    rec.Logons = static_cast<int16_t>(i);
    int32_t r = 0;
    BTInsertRecord(fb, r, &rec);
    for (int16_t k = 1; k <= CallerKeyCount; ++k)
      BTInsertKey(fb, static_cast<uint16_t>(k), r, CallerKey(rec, k));
    // Erasing runs inside the insertion loop: of 120 callers the first 30 go again before the next
    // one is stored.
    if (i < erased) {
      for (int16_t k = 1; k <= CallerKeyCount; ++k)
        BTEraseKey(fb, static_cast<uint16_t>(k), r, CallerKey(rec, k));
      BTEraseRecord(fb, r);
    }
  }
  BTCloseFileBlock(fb);
  return IsamSucceeded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_fuzz_seeds FOLDER\n");
    return 2;
  }
  BTInitIsam(0, kMinimalPool, 0);
  const int shapes[][2] = {{1, 0}, {40, 0}, {300, 0}, {120, 30}};
  int n = 0;
  for (const auto& shape : shapes) {
    if (!MakeBase(shape[0], shape[1])) return 1;
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(++n), std::ios::binary)
        << check_fuzz::Join(Read(check_fuzz::kDataName), Read(check_fuzz::kIndexName));
  }
  BTReleaseIsam();
  return 0;
}
