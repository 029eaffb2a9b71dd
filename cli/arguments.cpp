/*
 * Sorts a command line into help, version, usage or a run, taking file names from the last two
 * arguments only. A return before an action is set leaves the default, kUsage. Options ahead of
 * the names are not checked here.
 */
#include "cli/arguments.h"

#include "cli/program_options.h"

namespace {

bool IsDash(const std::string& s) { return s == "-"; }
bool IsOptionText(const std::string& s) { return !s.empty() && s[0] == '-' && s != "-"; }

}  // namespace

Arguments ParseArguments(const ArgList& args) {
  Arguments out;
  const size_t n = args.size();
  if (n < 2) return out;
  if (HasOption(args, "-h") || HasOption(args, kHelpOption)) {
    out.action = ArgAction::kHelp;
    return out;
  }
  if (HasOption(args, kVersionOption)) {
    out.action = ArgAction::kVersion;
    return out;
  }
  const std::string& last = args[n - 1];
  if (IsOptionText(last)) return out;
  if (n == 2) {
    if (IsDash(last)) return out;
    out.action = ArgAction::kRun;
    out.input = last;
    out.singleFile = true;
    return out;
  }
  // At least three arguments remain here, so this is never the program name.
  const std::string& before = args[n - 2];
  if (IsDash(before) && IsDash(last)) return out;
  // For "prog -x a.als", a.als is the only name and output stays empty.
  if (IsOptionText(before)) {
    if (IsDash(last)) return out;
    out.action = ArgAction::kRun;
    out.input = last;
    out.singleFile = true;
    return out;
  }
  out.action = ArgAction::kRun;
  out.input = before;
  out.output = last;
  out.inputIsStd = IsDash(before);
  out.outputIsStd = IsDash(last);
  return out;
}
