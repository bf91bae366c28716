/*
 * Parses the editable language-file text into scope, key and text entries, merges them into the
 * GBK resource table, and swaps Qt's own catalogue for the chosen language. ParseLanguageText
 * walks the text one line at a time with trim and unescape. AddLanguageText converts every field
 * to GBK before handing it to SetRes. LoadQtTranslations keeps the one installed translator in a
 * function-local static, so each call removes the previous catalogue before it loads the next.
 */
#include "app/LanguageText.h"

#include "Public/Codec.h"
#include "model/SYSResources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace zeb {

namespace {

// Only spaces, tabs and carriage returns are trimmed; any other whitespace stays part of the key
// or the section name.
std::string_view trim(std::string_view S)
{
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r'))
        S.remove_suffix(1);
    return S;
}

// Only a backslash followed by "n" becomes a line break. Any other backslash is kept as written: a
// backslash followed by "t" stays two characters, and so does a trailing lone backslash.
std::string unescape(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (std::size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\\' && i + 1 < S.size() && S[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += S[i];
        }
    }
    return out;
}

} // namespace

std::vector<TLanguageText> ParseLanguageText(std::string_view Text, std::vector<std::string>* Errors)
{
    std::vector<TLanguageText> out;
    std::string scope;
    int lineNo = 0;
    // A UTF-8 byte-order mark is skipped.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF")
        Text.remove_prefix(3);
    while (!Text.empty()) {
        ++lineNo;
        const std::size_t eol = Text.find('\n');
        std::string_view line = Text.substr(0, eol);
        // A last line with no newline has eol == npos, so the whole rest is consumed and the loop
        // ends after it.
        Text.remove_prefix(eol == std::string_view::npos ? Text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '#' || t.front() == ';')
            continue;
        // A bracketed line that holds "=" is not a section; it falls through and is parsed as a
        // key, so "[x=y]" gives key "[x" and text "y]".
        if (t.front() == '[' && t.back() == ']' && t.find('=') == std::string_view::npos) {
            scope = std::string(trim(t.substr(1, t.size() - 2)));
            continue;
        }
        // The text after "=" is unescaped but not trimmed, so "KEY = Hi" keeps the text " Hi" with
        // its leading space.
        const std::size_t eq = line.find('=');
        const std::string_view key
            = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty()) {
            if (Errors)
                Errors->push_back("line " + std::to_string(lineNo) + ": expected KEY=TEXT or [SCOPE]");
            continue;
        }
        // Each entry takes the latest section seen; lines before any section get the empty scope.
        out.push_back({ scope, std::string(key), unescape(line.substr(eq + 1)) });
    }
    return out;
}

void AddLanguageText(TSYSResources& Resources, const std::vector<TLanguageText>& Entries)
{
    for (const TLanguageText& e : Entries)
        Resources.SetRes(Utf8ToGbk(e.ClassId), Utf8ToGbk(e.ResID), true, Utf8ToGbk(e.Text));
}

std::string QtCatalogueName(std::string_view Language)
{
    if (Language == "Simplified")
        return "qtbase_zh_CN";
    if (Language == "Traditional")
        return "qtbase_zh_TW";
    return {};
}

bool LoadQtTranslations(std::string_view Language)
{
    // The translator must outlive this call because Qt keeps only a pointer to it; the static also
    // lets the next call find and remove it.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const std::string name = QtCatalogueName(Language);
    // English installs nothing. The previous catalogue is still removed first, and the call counts
    // as success.
    if (name.empty())
        return true;
    auto t = std::make_unique<QTranslator>();
    // On either failure the previous catalogue is already gone, so Qt falls back to its English
    // texts.
    if (!t->load(QString::fromStdString(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(t.get()))
        return false;
    installed = std::move(t);
    return true;
}

} // namespace zeb
