#pragma once
// The editable form of a language file: UTF-8 text, one section per scope
// and one line per text.
//
//   # comment
//   []                  shared texts (empty scope)
//   PRACTICE=Practice account
//   [TfrmLoginX]        the login dialog's captions
//   BitBtn4=Log in
//
// A line is split at its first "="; the key and the section name are
// trimmed, the text is kept as written after the "=". "\n" in a text stands
// for a line break. Blank lines and lines starting with "#" or ";" are
// skipped; other lines without "=" are reported as errors.

#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class TSYSResources;

struct TLanguageText {
    std::string ClassId; // UTF-8
    std::string ResID;
    std::string Text;
};

// The entries in file order; Errors gets one "line N: ..." per bad line.
std::vector<TLanguageText> ParseLanguageText(
    std::string_view Text, std::vector<std::string>* Errors = nullptr);

// Appends the entries to Resources (GBK), a later entry of the same scope
// and key replacing an earlier one.
void AddLanguageText(TSYSResources& Resources, const std::vector<TLanguageText>& Entries);

// Qt's own texts (the standard buttons "OK", "Cancel", "Yes", "No" and the
// like) in the language of the terminal ("Simplified", "Traditional",
// "English"): the qtbase catalogue of that language from Qt's translations
// folder, installed on the application in place of the previous one. English
// needs none. False when the catalogue could not be loaded; Qt then shows its
// English texts.
bool LoadQtTranslations(std::string_view Language);
// The catalogue's name for a language ("qtbase_zh_CN"), empty for English.
std::string QtCatalogueName(std::string_view Language);

} // namespace zeb
