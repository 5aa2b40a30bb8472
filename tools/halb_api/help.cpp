/*
 * Shows the built-in help page by page and then ends the program. The texts are constant arrays
 * gathered in kPages, whose order is the order on the screen. ShowHelp walks through that table,
 * lets ShowPage write each title and text, and asks EndsHelp whether the key just read stops the
 * walk. Nothing here reads or changes the request record, so the help works without a request
 * file.
 */
#include "tools/halb_api/help.h"

#include <span>
#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "tools/halb_api/failure.h"
#include "tools/halb_api/request_rec.h"
#include "tools/halb_api/version.h"

namespace halb_api {

namespace {

// The page texts below each page's title. Two lines end in one blank on
// purpose: the help has always shown them that way.
constexpr const char* kPage1[] = {
    "",
    "  This is a test to see if the following features would be useful.  It",
    "is targeted at the more experienced HALBERON users. ",
    "",
    "  The purpose of HALB_API.EXE is to request a HALBERON service.  Currently",
    "available services include listing text files,  re-reading the .CNF file,",
    "and resetting the modem, hanging up the caller.  Other services can be",
    "added as your suggestions prove useful and technically feasable.  HALB_API",
    "would be called from BATCHON, BATCHOFF, TRAPDOOR,  or EVENT batch files.",
    "Enabling this function would be done by entering CHECKAPI=Y into the .CNF",
    "file.",
    "",
    "  To enable a service you would enter \"HALB_API n parm1 parm2\" where \"n\"",
    "is the service number, and 'parm1' are optional parameters.",
    "",
    "  HALB_API.EXE first reads in a file called HALB_API.DAT that must exist in",
    "the same directory as HALB_API.EXE.  It compares the datafile version to the",
    "EXE version to make sure they are compatable formats.  If the data file does",
    "not exist, or is an older version,  you must create it by changing to the",
    "directory containing HALBERON.EXE, and entering \"HALB_API INIT\" from the",
    "DOS command line.",
};

// The longest page: 23 lines and the title make 24 rows. On a screen of 25 rows the cursor then
// rests on the last one; one more line would scroll the title away.
constexpr const char* kPage2[] = {
    "",
    "  Functions can be chained by delimiting the requests by commas.",
    "Example: \"HALB_API 9, 10, 11\" or",
    "Example: \"HALB_API 4 1-555-010-0147, 5 10, 2 news.g01\"",
    "",
    "  Invalid service requests will be ignored.  If CHECKAPI=Y and reading",
    "HALB_API.DAT is unsuccessful then an entry will be made in the LOG.",
    "",
    "  Available services: n",
    "",
    "  1)  Re-reads the HALBERON.CNF file.  This would be useful if you had",
    "      changed it and want it updated.  HALBERON reads the whole .CNF file,",
    "      not just the USER= section, so make sure this is what you want.",
    "      Could be quite time consuming depending upon the speed of your",
    "      hard disk, and how many USER= entries you have.  See 9) below.",
    "      Example: \"HALB_API 1\"",
    "",
    "  2)  Displays text files as specified by \"parm1\", \"parm2\", etc.  These",
    "      text files must exist in the directory as specified by DATAPATH=.",
    "      You may list as many text files as DOS\"s command line will allow.",
    "      In your batch file YOU must determine whether the callers has",
    "      requested ANSI or not and call HALB_API with the proper text file.",
    "      Example: \"HALB_API 2 news1.g01 news2.g01\"",
};

// The text for service 3 points back to "2) above", which is on the page before, so the two pages
// must keep their order.
constexpr const char* kPage3[] = {
    "",
    "  Available services: n",
    "",
    "  3)  Resets the modem, effectively hanging up the caller.  Displays text",
    "      files if specified before disconnection.  See 2) above.",
    "      Example: \"HALB_API 3 baduser.g01\"",
    "",
    "  4)  Change current callers buzzback number.",
    "      Example: \"HALB_API 4 1-555-010-0147\"",
    "",
    "  5)  Change current callers security level.",
    "      Example: \"HALB_API 5 10\"",
    "",
    "  6)  Change global keyboard timer in memory.",
    "      Example: \"HALB_API 6 5\"",
    "",
    "  7)  Change current callers time limit.",
    "      Example: \"HALB_API 7 120\"",
    "",
    "  8)  Change several of current callers options.",
    "      Example: \"HALB_API 8 jane doe letmein y 10 555-0147\"",
};

// The numbering goes from 9 to 11 because service 10 is refused by the built-in record. The texts
// are not derived from that record: when BuiltInRequestRec accepts or refuses another service, the
// pages have to be edited by hand.
constexpr const char* kPage4[] = {
    "",
    "  Available services: n",
    "",
    "  9)  Reads the CALLERS.LST file into memory.",
    "      Adds Caller entries or Updates them if they already exist.",
    "      Example: \"HALB_API 9\"",
    "",
    "  11) Compresses Message database removing deleted messages.",
    "      Example: \"HALB_API 11\"",
    "",
    "  12) Flags for deletion ALL messages given the number of months to",
    "      save.  For instance, to flag all messages messages sent prior",
    "      to 3 months ago, enter the following:",
    "      Example: \"HALB_API 12 3\"",
    "",
    "  13) Compresses Caller database removing deleted user entries.",
    "      Example: \"HALB_API 13\"",
    "",
    "  14) Flags for deletion ALL Caller userlog entries for up to 10",
    "      security levels.  For instance, to flag all userlog entries",
    "      whose security level equals 0 or 5, enter the following:",
    "      Example: \"HALB_API 14 0 5\"",
};

// Service 17 is explained by its difference from function 14, so this page relies on the reader
// having seen the one before it.
constexpr const char* kPage5[] = {
    "",
    "  Available services: n",
    "",
    "  15) Prints entire Caller database to CALLERS.LST",
    "      Example: \"HALB_API 15\"",
    "",
    "  16) Appends current callers user record to CALLERS.PRN",
    "      Example: \"HALB_API 16\"",
    "",
    "  17) Same as function 14 except first parameter must be a number",
    "      representing the number of months you want saved from flagged",
    "      deletion. For instance, to flag all caller entries who haven't",
    "      called within the last 3 months, with security levels of 0 and 5,",
    "      enter the following:",
    "      Example: \"HALB_API 17 3 0 5\"",
    "",
    "  18) Resets EVERY callers last message read number to the one specified.",
    "      Note that although message numbers can exceed 2 billion, you may",
    "      only specifiy a number of 32767 or less.  For instance, to insure that",
    "      EVERY callers mail check starts with message number 350 you would",
    "      enter the following:",
    "      Example: \"HALB_API 18 350\"",
};

// The list ends at 21, the last service the built-in record accepts. The empty string at the end
// writes an empty line below the text before the program ends. In the example for service 19 the
// doubled backslash is one character on the screen.
constexpr const char* kPage6[] = {
    "",
    "  Available services: n",
    "",
    "  19) Changes to directory specified.  If a drive letter is specified ",
    "      then that drive is logged as well.  For instance, the change to the",
    "      GAMES directory on drive E you would enter the following:",
    "      Example: \"HALB_API 19 D:\\GAMES\"",
    "",
    "  20) Prints ALL messages to the file MESSAGES.LST",
    "      Private messages and conferences with security levels",
    "      greater that 0 ARE saved.",
    "      Example: \"HALB_API 20\"",
    "",
    "  21) Prints All PUBLIC messages to the file MESSAGES.PRN",
    "      Private messages and conferences with security levels",
    "      greater that 0 are NOT saved.",
    "      Example: \"HALB_API 21\"",
    "",
};
// The pages differ in length, so each is held as a span, which carries its own line count for the
// loop in ShowPage. A span only points at its array; these arrays are static and last as long as
// the program. A new page needs its array and an entry here, and kLastPage follows.
const std::span<const char* const> kPages[] = {kPage1, kPage2, kPage3, kPage4, kPage5, kPage6};
// Indexes count from 0, one less than the page numbers a reader would use. This page is set apart
// twice: by its own minor version in Title and by the extra compatibility line in ShowPage.
constexpr size_t kFirstPage = 0;
// Taken from the table, so six entries give 5. ShowHelp uses it both as the loop's end and to
// leave out the last wait.
constexpr size_t kLastPage = std::size(kPages) - 1;

std::string Title(size_t page) {
  // The major number in the title is the version of the request file, 12, so raising the file
  // version changes the title of each page as well.
  const int minor = page == kFirstPage ? kFirstPageVersionMinor : kVersionMinor;
  return "HALB_API.EXE (Ver " + std::to_string(kRequestFileVersion) + "." + std::to_string(minor) +
         ") by Quendel";
}

void ShowPage(size_t page) {
  platform::ClrScr();
  platform::WriteLn(Title(page));
  // The std::string at the front makes each + join text; two plain character pointers could not be
  // added.
  if (page == kFirstPage) platform::WriteLn(std::string("Compatible with [") + kHostRelease + "]");
  for (const char* line : kPages[page]) platform::WriteLn(line);
}

// Other keys, including any that ReadKey reports as a number outside the letters, count as "next
// page".
bool EndsHelp(int key) {
  return key == 'Q' || key == 'q' || key == 'X' || key == 'x';
}

}  // namespace

void ShowHelp() {
  for (size_t page = kFirstPage; page <= kLastPage; ++page) {
    ShowPage(page);
    // Leaves before the wait, so the last page stays on the screen and the program ends without
    // asking for a key.
    if (page == kLastPage) break;
    platform::FlushConsole();
    if (EndsHelp(platform::ReadKey())) break;
  }
  // Both ways out of the loop arrive here, so stopping early gives the same exit code as reading
  // to the end. The function is declared as never returning, and main relies on that: behind its
  // call it goes straight on to the first parameter.
  platform::Halt(kExitHelpShown);
}

}  // namespace halb_api
