#pragma once
#include <vector>

#include "cli/option_lookup.h"

// Reads the -m list: from the first argument that begins with "-m", up to
// `channels` comma-separated decimal values (each read like ReadDecimal).
// Reading stops after `channels` values or when no further ',' follows.
// Returns the number of values read; `values` receives them as typed
// (channel numbers counted from 1).
int ParseChannelList(const ArgList& args, int channels, std::vector<int>& values);

// True when a list read by ParseChannelList can be used as a channel
// rearrangement: at least three entries, exactly one per channel, each in
// 1..channels and none repeated. Any other list means no rearrangement.
bool IsUsableChannelList(const std::vector<int>& values, int channels);
