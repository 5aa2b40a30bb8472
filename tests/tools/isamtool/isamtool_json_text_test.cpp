// The JSON export's strings are the bytes nlohmann-json's compact dump
// makes of the same text, for every character of the PC character set.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/json_text.h"

namespace isamtool_test {
namespace {

std::string AsNlohmannDumps(const std::string& pc) {
  return nlohmann::ordered_json(isamtool::PcToUtf8(pc))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string AsWritten(const std::string& pc) {
  std::string out;
  isamtool::AppendJsonString(out, pc);
  return out;
}

TEST(JsonText, EveryPcCharacterIsWrittenAsTheLibraryDumpedIt) {
  std::string all;
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(AsWritten(one), AsNlohmannDumps(one)) << "character " << c;
    all += one;
  }
  EXPECT_EQ(AsWritten(all), AsNlohmannDumps(all));
  EXPECT_EQ(AsWritten(""), "\"\"");
}

}  // namespace
}  // namespace isamtool_test
