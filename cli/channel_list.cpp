/*
 * Reads the -m list as typed and judges separately whether it rearranges the channels; a short or
 * faulty list still comes back from the parser.
 */
#include "cli/channel_list.h"

#include <cstring>

#include "als/channel_permutation.h"

int ParseChannelList(const ArgList& args, int channels, std::vector<int>& values) {
  values.clear();
  const size_t i = FindPrefixed(args, "-m");
  if (i == 0 || channels <= 0) return 0;
  const char* p = args[i].c_str() + 2;
  while (static_cast<int>(values.size()) < channels) {
    values.push_back(ReadDecimal(p));
    // With three channels, "-m3,1,2,5" gives 3, 1, 2 and the 5 is never reached.
    if (static_cast<int>(values.size()) == channels) break;
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return static_cast<int>(values.size());
}

bool IsUsableChannelList(const std::vector<int>& values, int channels) {
  return values.size() >= 3 && IsChannelPermutation(values, channels, 1);
}
