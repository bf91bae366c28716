#pragma once
// Text helpers shared by the formula compiler and evaluator. Formulas are
// 8-bit GBK text: case changes touch only the letters a-z and A-Z and step
// over the two bytes of a GBK character, so Chinese text passes unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace zeb::formula {

std::string LowerText(std::string_view Text);
std::string UpperText(std::string_view Text);
void LowerInPlace(char* Begin, char* End);
void UpperInPlace(char* Begin, char* End);
// Drops leading and trailing blanks and control characters.
std::string TrimText(std::string_view Text);
std::string_view TrimView(std::string_view Text);
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix);
void ReplaceAll(std::string& Text, std::string_view From, std::string_view To);

// The field splitter: the first quoted text of Text (from its first "'" to
// the next "'", or to the end) is protected, Text is cut at every Sep, and
// the pieces are returned with the quoted text put back. FormulaField is
// field K (1-based), empty past the last one; FormulaFields stops at the
// first empty field and after Max fields.
std::vector<std::string> SplitFields(std::string_view Text, std::string_view Sep);
std::string FormulaField(std::string_view Text, std::string_view Sep, int K);
std::vector<std::string> FormulaFields(std::string_view Text, std::string_view Sep, int Max);

bool IsOperatorChar(char C);
// Operator characters outside single quotes; "<=" and ">=" count once and a
// "-" directly after "(" or "," is a sign. With LeadingSign a "-" at the very
// start is a sign as well (an argument cut out of a call).
int OperatorCount(std::string_view Text, bool LeadingSign = false);

// Position of the statement separator: the first ":=", else ":", else "="
// (not one closing "<=" or ">="), all outside single quotes. Len is 2 for
// ":=", else 1. Returns npos when there is none.
size_t FindSeparator(std::string_view Text, size_t& Len);

// Where the attribute list starts: the leftmost "," after the last ")", or the
// first "," when there is no ")". npos when there is none.
size_t AttributeStart(std::string_view Text);

// A number as the language writes it: "-", "." and digits only, converted
// with the decimal point ".".
bool ParseNumber(std::string_view Text, double& Value);

// The interpreter's own texts are written here in UTF-8 and handed out in GBK,
// like every other text of the terminal (error texts, messages, files).
std::string GbkText(std::string_view Utf8);

} // namespace zeb::formula
