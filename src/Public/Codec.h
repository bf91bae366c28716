#pragma once
// The one text codec of the terminal.
//
// Records, files and the wire carry 8-bit text in the GBK code page, kept as
// the bytes that came (std::string). Text is converted only where it is shown,
// typed, printed or comes from a UTF-8 source literal. Conversion never fails
// and never throws: a byte sequence that is not GBK becomes U+FFFD on the way
// to UTF-8; a UTF-8 sequence that is invalid or has no GBK form becomes "?" on
// the way back. So a display conversion may lose information; the stored bytes
// are never altered by anything here.

#include <string>
#include <string_view>

namespace zeb {

std::string GbkToUtf8(std::string_view Gbk);
std::string Utf8ToGbk(std::string_view Utf8);

// Wide-string properties (UTF-16) to and from the 8-bit text, same rules.
std::u16string GbkToUtf16(std::string_view Gbk);
std::string Utf16ToGbk(std::u16string_view Utf16);

} // namespace zeb
