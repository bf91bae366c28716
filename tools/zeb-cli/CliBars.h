#pragma once
// Bars from a CSV file, for the commands that take --bars: a header naming
// its columns, then one bar a line, oldest first.

#include <map>
#include <string>
#include <vector>

namespace zeb::cli {

enum class TBarsRead { Ok, Unreadable, Malformed };

// The columns named date, time, open, high, low, close, vol and amount (in any
// letter case; other columns are ignored), by lower-case name. A file without
// a close column, with a column named twice or with a cell that is not a
// number is Malformed.
TBarsRead readBarsCsv(
    const std::string& Path, std::map<std::string, std::vector<double>>& Columns, std::string& Error);

} // namespace zeb::cli
