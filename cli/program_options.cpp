/*
 * Keeps the tables of known options and reports arguments that look like options but match none.
 * UnknownOptions collects their indices through IsProgramOption, and WarnUnknownOptions prints a
 * line for each. An option missing from both tables would be reported as ignored even if a run
 * used it.
 */
#include "cli/program_options.h"

#include <cstring>

#include "cli/float_options.h"
#include "cli/help_text.h"

const char* const kHelpOption = "--help";
const char* const kVersionOption = "--version";
const char* const kBatchOption = "--batch";
const char* const kTestOption = "--test";
const char* const kResultLineOption = "--result-line";
const char* const kJobsPrefix = "-j";

namespace {

// Options looked up as whole arguments.
const char* const kFlags[] = {"-h", "-v", "-x", "-I", "-c", "-d", "-MP4", "-OAFI", "-a", "-b", "-e", "-i",
                              "-l", "-p", "-7", "-R", "-M", "--help", "--version", "--batch", "--test",
                              "--result-line", "--best"};
// Options looked up by their prefix, with a value (or a list) after it.
const char* const kPrefixes[] = {"-n", "-o", "-r", "-u", "-g", "-t", "-s", "-z", "-f",
                                 "-m", "-C", "-S", "-W", "-F", "-H", "-T", "-j"};

}  // namespace

bool IsProgramOption(const std::string& arg) {
  for (const char* flag : kFlags) {
    if (arg == flag) return true;
  }
  for (const char* prefix : kPrefixes) {
    // What follows the prefix is not examined, so "-test" passes as -t.
    if (arg.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

std::vector<size_t> UnknownOptions(const ArgList& args) {
  std::vector<size_t> unknown;
  // A negative gain, as in "-f6 -1.5", begins with '-' and must be skipped below. Without a gain
  // this is 0, which the loop never reaches.
  const size_t gain = FloatGainIndex(args);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i == gain || a.empty() || a[0] != '-' || a == "-") continue;
    if (!IsProgramOption(a)) unknown.push_back(i);
  }
  return unknown;
}

void WarnUnknownOptions(const ArgList& args, std::FILE* out) {
  for (size_t i : UnknownOptions(args)) std::fprintf(out, "%s: unknown option %s ignored\n", kProgramName, args[i].c_str());
}
