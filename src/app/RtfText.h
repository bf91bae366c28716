#pragma once
// The plain text of a rich-text (RTF) document, enough to show an agreement
// text: paragraphs, tabs, escaped bytes (\'hh) and literal braces; font,
// colour and style tables, pictures and ignorable destinations are dropped.
// Bytes stay in the document's 8-bit code page (GBK here). A text that does
// not start with "{\rtf" is returned unchanged.

#include <string>
#include <string_view>

namespace zeb {

std::string RtfToText(std::string_view Rtf);

} // namespace zeb
