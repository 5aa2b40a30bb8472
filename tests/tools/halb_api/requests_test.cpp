// Command lines against exit code, standard output and the request file
// afterwards. Every run starts from the built-in record holding a pending
// request line longer than the new ones, so a stored line shows that only
// its length and its own characters changed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/tools/halb_api/halb_api_fixture.h"

namespace halb_api_test {
namespace {

const std::string kPendingLine = "OLD PENDING REQUEST LINE THAT THE HOST HAS NOT READ YET ";

std::string StartFile() {
  return WithRequestLine(BuiltInFile(), kPendingLine);
}

std::string Repeat(const std::string& text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

struct AcceptedCase {
  const char* name;
  std::vector<std::string> args;
  std::string storedLine;
};

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  int service;  // as the message names it
};

const AcceptedCase kAccepted[] = {
    {"SingleService", {"9"}, "9 "},
    {"HexNumber", {"$0B"}, "$0B "},
    {"PlusSign", {"+11"}, "+11 "},
    {"LeadingZeros", {"000000000000021"}, "000000000000021 "},
    {"HelpExampleChained",
     {"4", "1-555-010-0147,", "5", "10,", "2", "news.g01"},
     "4 1-555-010-0147, 5 10, 2 NEWS.G01 "},
    {"DoubleCommaLeavesOneRequest", {"9,,11"}, "9,,11 "},
    {"LeadingCommaLeavesOneRequest", {",9"}, ",9 "},
    {"ParametersNotExamined", {"18", "40000"}, "18 40000 "},
    {"InitAfterServiceIsParameter", {"5", "init"}, "5 INIT "},
    // The cut takes the final comma and its blank request away.
    {"CutBeforeFinalComma", {Repeat("1,", 100)}, Repeat("1,", 63) + "1"},
    // The cut removes the refused request after the 127th character.
    {"CutDropsLaterRequest", {"2", Repeat("a", 124), ",10"}, "2 " + Repeat("A", 124) + " "},
    // The cut turns the refused 10 into an accepted 1.
    {"CutShortensServiceNumber", {"9", Repeat("x", 122), ",10"}, "9 " + Repeat("X", 122) + " ,1"},
};

const RefusedCase kRefused[] = {
    {"ServiceTen", {"10"}, 10},
    {"HelpExampleTenRefused", {"9,", "10,", "11"}, 10},
    {"FirstRefusedEndsChecking", {"10,", "26"}, 10},
    {"TwentySix", {"26"}, 26},
    {"TwentyTwoNotAccepted", {"22"}, 22},
    {"ZeroIsNoService", {"0"}, 0},
    {"AboveByte", {"256"}, 0},
    {"Letters", {"abc"}, 0},
    {"Negative", {"-3"}, 0},
    {"NegativeZero", {"-0"}, 0},
    {"TrailingLetter", {"5x"}, 0},
    {"SignAlone", {"+"}, 0},
    {"DollarAlone", {"$"}, 0},
    {"NoWrapAt32Bits", {"4294967307"}, 0},
    {"NoWrapAt32BitsHex", {"$10000000B"}, 0},
    {"FinalComma", {"5,"}, 0},
    {"DoubleCommaJoinsTheRest", {"9,,11,12"}, 0},
    {"BlankPieceIsChecked", {"9", ",", ",11"}, 0},
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
  *os << c.name;
}
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class AcceptedRequest : public HalbApiFixture, public testing::TestWithParam<AcceptedCase> {};
class RefusedRequest : public HalbApiFixture, public testing::TestWithParam<RefusedCase> {};

TEST_P(AcceptedRequest, StoresLineAndEndsWithZero) {
  halbtest::WriteFile(requestFile, StartFile());
  const RunResult run = RunWith(GetParam().args);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(halbtest::ReadFile(requestFile), WithRequestLine(StartFile(), GetParam().storedLine));
  ExpectNothingElsewhere();
}

TEST_P(RefusedRequest, NamesServiceAndKeepsFile) {
  halbtest::WriteFile(requestFile, StartFile());
  const RunResult run = RunWith(GetParam().args);
  EXPECT_EQ(run.exitCode, 6);
  EXPECT_EQ(run.out, FailureOutput(
                         {"HALB_API - unsupported service " + std::to_string(GetParam().service)}));
  EXPECT_EQ(halbtest::ReadFile(requestFile), StartFile());
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(HalbApi, AcceptedRequest, testing::ValuesIn(kAccepted),
                         CaseName<AcceptedCase>);
INSTANTIATE_TEST_SUITE_P(HalbApi, RefusedRequest, testing::ValuesIn(kRefused),
                         CaseName<RefusedCase>);

}  // namespace
}  // namespace halb_api_test
