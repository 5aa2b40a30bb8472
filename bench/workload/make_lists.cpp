// Writes a realistic text list for the workload: N caller blocks in the
// form of CALLERS.LST or N message blocks in the form of MESSAGES.LST.
// About one block in a hundred repeats the name (callers) or the message
// number (messages) of an earlier block; message dates are unique to the
// second. The same N always gives the same list.
//
//   workload_make_lists callers|messages N FILE
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "common/caller_list_writer.h"
#include "platform/text_file.h"

namespace {

// UniqueName takes its periods from the lengths of this list (28) and of kLast (36), so adding or
// removing an entry changes which name a number stands for.
const char* const kFirst[] = {"John",  "Mary",   "Peter",  "Anna",  "Paul",   "Linda", "Mark",
                              "Susan", "Thomas", "Karen",  "James", "Nancy",  "Frank", "Laura",
                              "Eric",  "Helen",  "Walter", "Ruth",  "Hugo",   "Clara", "Oscar",
                              "Irene", "Victor", "Edith",  "Simon", "Martha", "Felix", "Olga"};
const char* const kLast[] = {
    "Smith",  "Miller", "Baker",  "Turner", "Walker", "Wright", "Hughes", "Porter", "Fisher",
    "Mason",  "Cooper", "Parker", "Harris", "Carter", "Palmer", "Weaver", "Fowler", "Warren",
    "Bishop", "Howard", "Barnes", "Foster", "Graham", "Hudson", "Jordan", "Keller", "Lawson",
    "Morgan", "Nelson", "Oliver", "Pierce", "Reeves", "Sawyer", "Tucker", "Vaughn", "Watson"};
const char* const kCities[] = {"Springfield", "Riverton", "Lakeside", "Hillview",
                               "Fairfax",     "Oakdale",  "Newport",  "Ashford"};
const char* const kWords[] = {"the", "board", "file",  "message", "reply", "system", "upload",
                              "new", "area",  "sysop", "caller",  "modem", "baud",   "door"};

template <size_t n>
const char* Pick(const char* const (&list)[n], std::mt19937& random) {
  // n is deduced from the array, so the index stays inside the list; one call takes exactly one
  // draw.
  return list[random() % n];
}

std::string Num(uint64_t value) {
  return std::to_string(value);
}

// A name for block i, different for every i.
std::string UniqueName(uint32_t i) {
  // Counts with the first name fastest, then the middle letter, then the last name. For i = 29, 29
  // % 28 = 1, 29 / 28 = 1 and 29 / 728 = 0 give "Mary B Smith".
  constexpr uint32_t first = std::size(kFirst), last = std::size(kLast);
  std::string name = std::string(kFirst[i % first]) + " " + char('A' + (i / first) % 26) + " " +
                     kLast[(i / first / 26) % last];
  // The 28 * 26 * 36 = 26208 combinations are used up once per round. From i = 26208 on the round
  // number is appended, so that i gives "John A Smith 1" and not the name of i = 0 again.
  uint32_t round = i / (first * 26 * last);
  return round == 0 ? name : name + " " + Num(round);
}

bool Repeats(uint32_t i, std::mt19937& random) {
  // The test of i comes first, so blocks 1 to 10 take no draw here. It also ensures that a repeat
  // has something to choose from: names is not empty in WriteCallers, and i - 1 is not a zero
  // divisor in WriteMessages.
  return i > 10 && random() % 100 == 0;
}

std::string Phone(std::mt19937& random) {
  return Num(200 + random() % 800) + "-" + Num(100 + random() % 900) + "-" +
         Num(1000 + random() % 9000);
}

CallerValues Caller(uint32_t i, const std::string& name, std::mt19937& random) {
  CallerValues v;
  // Entries match CallerTags by position alone, and a list that is too short would still compile,
  // with empty texts at its end. A braced list is evaluated left to right, so moving or adding an
  // entry that draws changes the values after it.
  v = {name,
       random() % 4 == 0 ? std::string(Pick(kLast, random)) + " Trading" : "",
       Num(1 + random() % 999) + " " + Pick(kLast, random) + " Street",
       Pick(kCities, random),
       "CA",
       Num(10000 + random() % 89999),
       "USA",
       random() % 2 ? "Y" : "N",
       Phone(random),
       "N",
       Phone(random),
       "N",
       Phone(random),
       "Y",
       "PW" + Num(random() % 1000000),
       Num(10 + random() % 90),
       "60",
       Num(random() % 60),
       Num(random() % 500),
       Num(random() % 500),
       Num(random() % 3000),
       Num(random() % 5),
       Num(random() % 20000),
       "0",
       "Y",
       random() % 2 ? "Y" : "N",
       Num(random() % 6),
       Num(1988 + random() % 6),
       Num(1 + random() % 12),
       Num(1 + random() % 28),
       Num(random() % 24),
       Num(random() % 60),
       Num(random() % 60),
       Num(i)};
  return v;
}

void WriteCallers(platform::TextFile& out, uint32_t n) {
  std::mt19937 random(n);
  std::vector<std::string> names;
  for (uint32_t i = 1; i <= n; ++i) {
    bool again = Repeats(i, random);
    // The multiplication scatters neighbouring blocks over the names: i = 1 gives 7919, "Edith W
    // Cooper", and i = 2 gives 15838, "Hugo T Foster". Up to i = 542362 the product fits in 32
    // bits, and as 1000003 is prime, different i then give different numbers.
    std::string name = again ? names[random() % names.size()] : UniqueName(i * 7919u % 1000003u);
    names.push_back(name);
    WriteCallerBlock(out, static_cast<int32_t>(i), Caller(i, name, random));
  }
}

void Tag(platform::TextFile& out, const char* tag, const std::string& value) {
  std::string line = std::string("   ") + tag;
  // Pads to 25 characters, which puts the opening bracket in column 26; a tag of more than 22
  // characters would be cut here.
  line.resize(25, ' ');
  out.WriteLine(line + "[" + value + "]");
}

std::string Sentence(std::mt19937& random) {
  // The longest word takes 8 characters with its blank, so a line ends up 60 to 67 characters
  // long, indent included.
  std::string s = "      ";
  while (s.size() < 60) s += std::string(Pick(kWords, random)) + " ";
  return s;
}

void WriteMessage(platform::TextFile& out, uint32_t i, uint32_t number, std::mt19937& random) {
  // Dates run from 1 Jan 1993, 37 seconds apart: unique to the second.
  uint64_t t = uint64_t{i} * 37;
  // The calendar below has 12 months of 28 days, 336 days a year, so no date is invalid in a real
  // month. Block 2336 has t = 86432, that is day 1 and second 32: 2 Jan 1993, 00:00:32.
  uint64_t day = t / 86400, second = t % 86400;
  out.WriteLine("BEGIN-MESSAGE-" + Num(i));
  Tag(out, "MSGNBR", Num(number));
  Tag(out, "TO-NAME", random() % 5 ? UniqueName(random() % 50000) : "All");
  Tag(out, "FROM-NAME", UniqueName(random() % 50000));
  Tag(out, "SUBJECT", std::string("Re: ") + Pick(kWords, random) + " " + Pick(kWords, random));
  Tag(out, "PRIVATE", random() % 10 ? "N" : "Y");
  Tag(out, "RECEIVED", random() % 2 ? "N" : "Y");
  // The thread is 0 or a number below this message's own, so it never points forward.
  Tag(out, "THREAD", Num(number > 1 ? random() % number : 0));
  Tag(out, "CHILD", "0");
  Tag(out, "CONFERLVL", Num(random() % 3));
  Tag(out, "DELETED", "N");
  Tag(out, "DATEYEAR", Num(1993 + day / 336));
  Tag(out, "DATEMONTH", Num(1 + day / 28 % 12));
  Tag(out, "DATEDAY", Num(1 + day % 28));
  Tag(out, "DATEHOUR", Num(second / 3600));
  Tag(out, "DATEMIN", Num(second / 60 % 60));
  Tag(out, "DATESEC", Num(second % 60));
  out.WriteLine("BEGIN-TEXT");
  // The line count, 3 to 10, is drawn once in the initialiser; in the condition it would be drawn
  // anew for each line.
  for (uint32_t line = 0, lines = 3 + random() % 8; line < lines; ++line)
    out.WriteLine(Sentence(random));
  out.WriteLine("END-TEXT");
  out.WriteLine("END-MESSAGE");
  out.WriteLine();
}

void WriteMessages(platform::TextFile& out, uint32_t n) {
  std::mt19937 random(n + 1);
  for (uint32_t i = 1; i <= n; ++i)
    WriteMessage(out, i, Repeats(i, random) ? 1 + random() % (i - 1) : i, random);
}

}  // namespace

int main(int argc, char** argv) {
  // With a wrong argument count kind stays empty and fails the test below, so argv[2] and argv[3]
  // are read only when they exist.
  std::string kind = argc == 4 ? argv[1] : "";
  if (kind != "callers" && kind != "messages") {
    std::fprintf(stderr, "usage: workload_make_lists callers|messages N FILE\n");
    return 2;
  }
  auto n = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  platform::TextFile out;
  if (out.Create(argv[3]) != 0) return 1;
  if (kind == "callers")
    WriteCallers(out, n);
  else
    WriteMessages(out, n);
  return out.Close() == 0 && out.TakeError() == 0 ? 0 : 1;
}
