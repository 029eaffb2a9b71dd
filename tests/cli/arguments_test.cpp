/*
 * Runs a table of command lines through ParseArguments and compares the result with each row. A
 * row holds the whole argument list, program name first, with the expected action, names and
 * stream flags. The action is compared for every row, the rest only where a run is expected.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

namespace {

// The stream flags default to false so that rows with plain files can leave them out. A true
// single goes with an empty output: the input is then the only name.
struct Case {
  ArgList args;
  ArgAction action;
  const char* input;
  const char* output;
  bool single;
  bool inStd = false;
  bool outStd = false;
};

// Names are taken from the end of the list: for x, - and b the last two become input and output,
// and x is passed over. An option in last place is a usage error, as in a.wav -o5. A lone - needs
// a second name that is not - as well.
TEST(Arguments, Rules) {
  const Case cases[] = {
      {{"orvane20"}, ArgAction::kUsage, "", "", false},
      {{"orvane20", "-v"}, ArgAction::kUsage, "", "", false},
      {{"orvane20", "-v", "-"}, ArgAction::kUsage, "", "", false},
      {{"orvane20", "-"}, ArgAction::kUsage, "", "", false},
      {{"orvane20", "-", "-"}, ArgAction::kUsage, "", "", false},
      {{"orvane20", "a.wav", "-o5"}, ArgAction::kUsage, "", "", false},
      {{"orvane20", "a.wav"}, ArgAction::kRun, "a.wav", "", true},
      {{"orvane20", "-v", "a.wav"}, ArgAction::kRun, "a.wav", "", true},
      {{"orvane20", "a.wav", "b.als"}, ArgAction::kRun, "a.wav", "b.als", false},
      {{"orvane20", "-v", "a.wav", "b.als"}, ArgAction::kRun, "a.wav", "b.als", false},
      {{"orvane20", "-", "b.als"}, ArgAction::kRun, "-", "b.als", false, true, false},
      {{"orvane20", "-x", "a.als", "-"}, ArgAction::kRun, "a.als", "-", false, false, true},
      {{"orvane20", "x", "-", "b"}, ArgAction::kRun, "-", "b", false, true, false},
      // Only a lone "-" is a standard stream: " " is a file like any other.
      {{"orvane20", " ", " "}, ArgAction::kRun, " ", " ", false, false, false},
      {{"orvane20", "-x", " ", "-"}, ArgAction::kRun, " ", "-", false, false, true},
      // -h wins over every other rule.
      {{"orvane20", "-h"}, ArgAction::kHelp, "", "", false},
      {{"orvane20", "-v", "-h", "-"}, ArgAction::kHelp, "", "", false},
      {{"orvane20", "a.wav", "-h"}, ArgAction::kHelp, "", "", false},
      // --help is -h; --version also stands alone, where rule 3 would refuse it.
      {{"orvane20", "--help"}, ArgAction::kHelp, "", "", false},
      {{"orvane20", "--version", "-h"}, ArgAction::kHelp, "", "", false},
      {{"orvane20", "--version"}, ArgAction::kVersion, "", "", false},
      {{"orvane20", "-x", "a.als", "--version"}, ArgAction::kVersion, "", "", false},
      // The other long options are options like any other.
      {{"orvane20", "--test", "a.als"}, ArgAction::kRun, "a.als", "", true},
      {{"orvane20", "a.als", "--test"}, ArgAction::kUsage, "", "", false},
  };
  for (const Case& c : cases) {
    const Arguments a = ParseArguments(c.args);
    std::string line;
    // The quotes keep an argument such as " " visible in the failure text.
    for (const std::string& s : c.args) line += "'" + s + "' ";
    EXPECT_EQ(a.action, c.action) << line;
    // For the other actions the row's empty names are fillers, not expectations.
    if (c.action != ArgAction::kRun) continue;
    EXPECT_EQ(a.input, c.input) << line;
    EXPECT_EQ(a.output, c.output) << line;
    EXPECT_EQ(a.singleFile, c.single) << line;
    EXPECT_EQ(a.inputIsStd, c.inStd) << line;
    EXPECT_EQ(a.outputIsStd, c.outStd) << line;
  }
}

}  // namespace
