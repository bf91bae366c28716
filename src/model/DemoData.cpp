/*
 * Loads the demo model from CSV text. A header row names properties of the list's item type, and
 * each later row appends one item whose properties are parsed from text according to their kind.
 * LoadRecordsCsv stops at the first bad row and reports the line that row starts on, and
 * LoadRecordsCsvFile adds the file name to that message. LoadDemoData loads a folder's files in a
 * fixed order, skips the optional bill files when absent, and then gives every customer the two
 * bill lists.
 */
#include "model/DemoData.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zeb {

namespace {

// Splits one logical CSV line starting at Pos; advances Pos past it and its
// line break. False on an unterminated quote.
bool splitLine(std::string_view Text, std::size_t& Pos, std::vector<std::string>& Fields, int& Line)
{
    Fields.clear();
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    while (Pos < Text.size()) {
        const char c = Text[Pos];
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one quote, so the cell "b,""c""" gives
                // the field b,"c.
                if (Pos + 1 < Text.size() && Text[Pos + 1] == '"') {
                    field += '"';
                    Pos += 2;
                    continue;
                }
                quoted = false;
                ++Pos;
                continue;
            }
            // Line also counts breaks inside a quoted field, so later records still report the
            // line they really start on.
            if (c == '\n')
                ++Line;
            field += c;
            ++Pos;
            continue;
        }
        // A quote opens quoting only at the very start of a field and only once; a quote after
        // other text is kept as text, so ab"c stays one literal field.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            ++Pos;
            continue;
        }
        if (c == ',') {
            Fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
            ++Pos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && Pos + 1 < Text.size() && Text[Pos + 1] == '\n')
                ++Pos;
            ++Pos;
            break;
        }
        field += c;
        ++Pos;
    }
    if (quoted)
        return false;
    // The last field is pushed even when empty, so a line ending in a comma gives a trailing empty
    // field and an empty line gives one empty field.
    Fields.push_back(std::move(field));
    return true;
}

std::string trimmed(std::string_view S)
{
    std::size_t b = 0, e = S.size();
    while (b < e && (S[b] == ' ' || S[b] == '\t'))
        ++b;
    while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t'))
        --e;
    return std::string(S.substr(b, e - b));
}

bool parseInt(const std::string& S, int64_t& V)
{
    const char* b = S.data();
    const char* e = b + S.size();
    // from_chars takes no leading '+', so it is skipped here. A lone "+" still fails on b != e,
    // and trailing text such as 12x fails on p == e.
    if (b != e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, V);
    return ec == std::errc() && p == e && b != e;
}

bool parseDouble(const std::string& S, double& V)
{
    if (S.empty())
        return false;
    char* end = nullptr;
    V = std::strtod(S.c_str(), &end);
    // The whole text must parse, and inf or nan are refused.
    return end == S.c_str() + S.size() && std::isfinite(V);
}

bool parseDateTime(const std::string& S, double& V)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    const char* s = S.c_str();
    // Text without a leading year-month-day form is read as a plain number instead.
    if (std::sscanf(s, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3)
        return parseDouble(S, V);
    std::size_t pos = static_cast<std::size_t>(used);
    if (pos < S.size()) {
        used = 0;
        // The time part needs hours and minutes; seconds are optional, and anything left over
        // fails the check below.
        if (std::sscanf(s + pos, " %2d:%2d%n", &h, &mi, &used) != 2)
            return false;
        pos += static_cast<std::size_t>(used);
        if (pos < S.size()) {
            used = 0;
            if (std::sscanf(s + pos, ":%2d%n", &sec, &used) != 1)
                return false;
            pos += static_cast<std::size_t>(used);
        }
    }
    if (pos != S.size() || y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0
        || mi > 59 || sec < 0 || sec > 59)
        return false;
    // The time adds a fraction of a day: 12:00:00 adds 0.5 and 06:00 adds 0.25.
    V = static_cast<double>(DaysFromCivil(y, mo, d) + 25569) + (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

bool fail(std::string* Error, int Line, const std::string& Why)
{
    if (Error)
        *Error = "line " + std::to_string(Line) + ": " + Why;
    return false;
}

bool fitsKind(TPropKind Kind, int64_t V)
{
    switch (Kind) {
    case TPropKind::Int8:
        return V >= INT8_MIN && V <= INT8_MAX;
    case TPropKind::UInt8:
        return V >= 0 && V <= UINT8_MAX;
    case TPropKind::Int16:
        return V >= INT16_MIN && V <= INT16_MAX;
    case TPropKind::UInt16:
        return V >= 0 && V <= UINT16_MAX;
    case TPropKind::Int32:
        return V >= INT32_MIN && V <= INT32_MAX;
    case TPropKind::UInt32:
        return V >= 0 && V <= UINT32_MAX;
    // Kinds without a listed range accept any value that parsed.
    default:
        return true;
    }
}

bool setValue(TPersistentEx& Obj, const TPropInfo& Prop, const std::string& Raw)
{
    if (IsStringKind(Prop.Kind)) {
        // String cells keep their untrimmed text and are stored converted from UTF-8 to GBK.
        SetStrProp(Obj, Prop, Utf8ToGbk(Raw));
        return true;
    }
    const std::string v = trimmed(Raw);
    if (Prop.Kind == TPropKind::Enum) {
        // Enum cells take only 1, 0, true or false, with the words in any letter case.
        if (v == "1" || SameText(v, "true"))
            SetOrdProp(Obj, Prop, 1);
        else if (v == "0" || SameText(v, "false"))
            SetOrdProp(Obj, Prop, 0);
        else
            return false;
        return true;
    }
    if (IsOrdinalKind(Prop.Kind)) {
        int64_t i = 0;
        if (!parseInt(v, i) || !fitsKind(Prop.Kind, i))
            return false;
        SetOrdProp(Obj, Prop, i);
        return true;
    }
    if (IsFloatKind(Prop.Kind)) {
        double d = 0;
        if (!(Prop.Kind == TPropKind::DateTime ? parseDateTime(v, d) : parseDouble(v, d)))
            return false;
        SetFloatProp(Obj, Prop, d);
        return true;
    }
    return false;
}

bool readFile(const std::string& FileName, std::string& Text)
{
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    Text = ss.str();
    return true;
}

} // namespace

bool LoadRecordsCsv(TCollectionEx& List, std::string_view Text, std::string* Error)
{
    // A UTF-8 byte order mark is allowed at the start.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF")
        Text.remove_prefix(3);
    // A throwaway item supplies the property table that the header is matched against.
    std::unique_ptr<TCollectionItemEx> probe = List.NewItem();
    const TPropTable& props = probe->Props();

    std::vector<const TPropInfo*> columns;
    bool haveHeader = false;
    std::vector<std::string> fields;
    std::size_t pos = 0;
    int line = 0;
    while (pos < Text.size()) {
        // first is the 1-based line on which this record begins, even when a quoted field runs
        // over several lines.
        const int first = ++line;
        if (!splitLine(Text, pos, fields, line))
            return fail(Error, first, "unterminated quote");
        // Blank lines, and lines whose first field starts with '#', are skipped both before and
        // after the header.
        if (fields.size() == 1 && trimmed(fields[0]).empty())
            continue;
        if (!fields[0].empty() && fields[0][0] == '#')
            continue;
        if (!haveHeader) {
            for (const std::string& f : fields) {
                const std::string name = trimmed(f);
                const TPropInfo* p = props.Find(name);
                // Every header name must be a property of a kind other than Other; one unknown
                // column aborts the whole load.
                if (!p || p->Kind == TPropKind::Other)
                    return fail(Error, first, "unknown column \"" + name + "\"");
                columns.push_back(p);
            }
            haveHeader = true;
            continue;
        }
        // Fewer fields than columns are allowed, and the missing columns keep the new item's
        // defaults.
        if (fields.size() > columns.size())
            return fail(Error, first, "more fields than columns");
        std::lock_guard lock(List.Mutex());
        TCollectionItemEx* item = List.Add();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Blank numeric, enum or date cells keep their defaults, while blank string cells
            // still overwrite.
            if (trimmed(fields[i]).empty() && !IsStringKind(columns[i]->Kind))
                continue;
            if (!setValue(*item, *columns[i], fields[i])) {
                // The half-filled item is removed, so a failed load keeps only the complete
                // records before it.
                List.Delete(List.Count() - 1);
                return fail(Error, first, std::string("bad value for ") + columns[i]->Name);
            }
        }
    }
    return true;
}

bool LoadRecordsCsvFile(TCollectionEx& List, const std::string& FileName, std::string* Error)
{
    std::string text;
    if (!readFile(FileName, text)) {
        if (Error)
            *Error = "cannot read " + FileName;
        return false;
    }
    std::string why;
    if (!LoadRecordsCsv(List, text, &why)) {
        if (Error)
            *Error = FileName + ": " + why;
        return false;
    }
    return true;
}

TDemoData::TDemoData()
{
    // Gives the products the company parameters, and both bill lists the products and system
    // parameters, which RecalcBill needs to price a bill.
    Products.SetCompParams(&CompParams);
    Positions.SetLists(&Products, &SysParams);
    PendingOrders.SetLists(&Products, &SysParams);
}

bool LoadDemoData(const std::string& Folder, TDemoData& Data, std::string* Error)
{
    namespace fs = std::filesystem;
    const auto path = [&](const char* Name) { return (fs::path(Folder) / Name).string(); };
    struct {
        TCollectionEx* List;
        const char* File;
        bool Required;
    } files[] = {
        { &Data.SysParams, "sysparams.csv", true },
        { &Data.Companies, "companies.csv", true },
        { &Data.CompParams, "compparams.csv", true },
        { &Data.Products, "products.csv", true },
        { &Data.Customers, "customers.csv", true },
        { &Data.Positions, "positions.csv", false },
        { &Data.PendingOrders, "pending.csv", false },
    };
    for (const auto& f : files) {
        const std::string name = path(f.File);
        std::error_code ec;
        // An optional file that is absent, or whose existence cannot be checked, is skipped
        // without error; a required file that cannot be read fails in LoadRecordsCsvFile.
        if (!f.Required && !fs::exists(name, ec))
            continue;
        if (!LoadRecordsCsvFile(*f.List, name, Error))
            return false;
    }
    // Customers are linked to the bill lists only after every file has loaded, so a failed load
    // links none.
    for (int i = 0; i < Data.Customers.Count(); ++i)
        Data.Customers[i]->SetBills(&Data.Positions, &Data.PendingOrders);
    return true;
}

} // namespace zeb
