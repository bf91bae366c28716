// The compiler: rewrites each statement of a formula into compiled lines that
// hold at most one call with plain arguments or one operator between two
// operands, moving nested calls and sub-expressions into temporaries. It works
// on text throughout, as the language's own tools do, so that the compiled
// program (which users see and which the raw-data file keeps) is the same.

#include "formula/FormulaText.h"
#include "formula/GS.h"
#include "formula/GSInternal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace zeb {

using namespace formula;

namespace {

// Whether a blank or ")" is followed by "and" or "or" in any letter case: the
// start of every word operator normalise rewrites (a cheap look before the
// rewrites, which lower-case the line for each of them).
bool mayHaveWordOperator(std::string_view S)
{
    auto lc = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i + 2 < S.size(); ++i) {
        if (S[i] != ' ' && S[i] != ')')
            continue;
        if (lc(S[i + 1]) == 'o' && lc(S[i + 2]) == 'r')
            return true;
        if (i + 3 < S.size() && lc(S[i + 1]) == 'a' && lc(S[i + 2]) == 'n' && lc(S[i + 3]) == 'd')
            return true;
    }
    return false;
}

std::string normalise(std::string_view Line)
{
    std::string rewritten;
    std::string_view s = Line;
    static const std::pair<std::string_view, std::string_view> rewrites[] = { { ")and ", ")&" },
        { ")and( ", ")&(" }, { " and ", "&" }, { ")or ", ")|" }, { ")or(", ")|(" }, { " or ", "|" } };
    for (const auto& [from, to] : rewrites) {
        if (!mayHaveWordOperator(s))
            break;
        std::string lower = LowerText(s);
        std::string out;
        size_t start = 0, pos;
        while ((pos = lower.find(from, start)) != std::string::npos) {
            out.append(s.substr(start, pos - start));
            out += to;
            start = pos + from.size();
        }
        out.append(s.substr(start));
        rewritten = std::move(out);
        s = rewritten;
    }
    // Blanks go outside quotes; each unquoted stretch is upper-cased as a
    // whole once its blanks are gone, so GBK pairs stay intact.
    std::string out(s.size(), '\0');
    char* o = out.data();
    char* run = o; // start of the current unquoted stretch
    bool quoted = false;
    for (char c : s) {
        if (c == '\'') {
            if (!quoted)
                UpperInPlace(run, o);
            quoted = !quoted;
            *o++ = c;
            run = o;
        } else if (quoted || c != ' ') {
            *o++ = c;
        }
    }
    if (!quoted)
        UpperInPlace(run, o);
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::vector<std::string> splitLines(std::string_view Text)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1);
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = start;
        while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n')
            ++end;
        if (end == Text.size()) {
            lines.emplace_back(Text.substr(start));
            break;
        }
        lines.emplace_back(Text.substr(start, end - start));
        start = end + 1;
        if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n')
            ++start;
    }
    return lines;
}

bool isHeader(std::string_view S)
{
    for (std::string_view key : { "TECHNAME", "TECHTITLE", "DRAWK" })
        if (S.substr(0, key.size()) == key && S.size() > key.size()
            && (S[key.size()] == ':' || S[key.size()] == '='))
            return true;
    return false;
}

} // namespace

class TGS::TCompiler {
public:
    TCompiler(TGS& Gs, std::vector<std::string>& Program)
        : m_gs(Gs)
        , m_prog(Program)
    {
    }

    bool statement(std::string S, int Line);
    std::string Error;

private:
    bool expression(std::string_view Left, std::string_view Right, std::string_view Attrs,
        const char* TempPrefix, std::string* TempName);
    bool temporary(const std::string& Text, const char* Prefix, std::string& Name);
    bool reuse(const std::string& Text, std::string& Name) const;
    bool knownFunction(std::string_view Name);
    bool plainArguments(std::string_view Inner, const char* Prefix, std::string& Args);
    bool flattenCalls(std::string& Right, bool Unnamed);
    std::string newTemp(const char* Prefix) const
    {
        char line[16], pos[16];
        const char* lineEnd = std::to_chars(line, line + sizeof line, m_line).ptr;
        const char* posEnd = std::to_chars(pos, pos + sizeof pos, static_cast<int>(m_prog.size())).ptr;
        std::string name(Prefix);
        name.append(line, static_cast<size_t>(lineEnd - line))
            .append(1, '_')
            .append(pos, static_cast<size_t>(posEnd - pos));
        return name;
    }
    bool fail(const char* Fmt, const std::string& Text = {})
    {
        char buf[128];
        std::snprintf(buf, sizeof buf, GbkText(Fmt).c_str(), m_line + 1);
        Error = buf + GbkText(Text);
        return false;
    }

    TGS& m_gs;
    std::vector<std::string>& m_prog;
    int m_line = 0;
};

bool TGS::TCompiler::reuse(const std::string& Text, std::string& Name) const
{
    for (const auto& line : m_prog) {
        // Text right after a ":=", and only a line that computes exactly Text:
        // ":=MA(C,5)" must not pick up ":=MA(C,50)", nor ":=A+B" a line
        // computing A+BC.
        for (size_t pos = line.find(Text, 2); pos != std::string::npos; pos = line.find(Text, pos + 1)) {
            if (line[pos - 2] != ':' || line[pos - 1] != '=')
                continue;
            const size_t end = pos + Text.size();
            if (end != line.size() && line[end] != ',')
                continue;
            // A left side with brackets ("MA(C,0):=MA(C,0)") is no name: put
            // in for the call, it would bring the call back and the flattening
            // would never end.
            const std::string_view name(line.data(), pos - 2);
            if (name.find_first_of("()") != std::string_view::npos)
                continue;
            Name = name;
            return true;
        }
    }
    return false;
}

bool TGS::TCompiler::temporary(const std::string& Text, const char* Prefix, std::string& Name)
{
    if (reuse(Text, Name))
        return true;
    return expression({}, Text, {}, Prefix, &Name);
}

// Appends the lines computing Right and the final line Left Right Attrs. With
// TempPrefix the final line defines a new temporary instead of Left; it is
// named when that line is appended, after the lines it needs, so its number is
// its own position and no two temporaries share a name.
bool TGS::TCompiler::expression(std::string_view Left, std::string_view Right, std::string_view Attrs,
    const char* TempPrefix, std::string* TempName)
{
    auto finish = [&](std::string_view body) {
        std::string line;
        if (TempPrefix) {
            *TempName = newTemp(TempPrefix);
            line.reserve(TempName->size() + 2 + body.size() + Attrs.size());
            line += *TempName;
            line += ":=";
        } else {
            line.reserve(Left.size() + body.size() + Attrs.size());
            line += Left;
        }
        line += body;
        line += Attrs;
        m_prog.push_back(std::move(line));
        return true;
    };
    if (OperatorCount(Right) <= 1)
        return finish(Right);

    std::vector<std::string> tokens;
    std::string cur;
    bool afterOp = false, quoted = false;
    for (size_t i = 0; i < Right.size(); ++i) {
        const char c = Right[i];
        if (c == '\'')
            quoted = !quoted;
        if (quoted || c == '\'' || !IsOperatorChar(c)) {
            cur += c;
            afterOp = false;
            continue;
        }
        if (c == '-' && afterOp) { // the sign of the next operand
            cur += c;
            afterOp = false;
            continue;
        }
        tokens.push_back(std::move(cur));
        cur.clear();
        if ((c == '<' || c == '>') && i + 1 < Right.size() && Right[i + 1] == '=') {
            tokens.push_back(std::string { c, '=' });
            ++i;
        } else {
            tokens.push_back(std::string(1, c));
        }
        afterOp = true;
    }
    if (!cur.empty())
        tokens.push_back(std::move(cur));
    if (tokens.size() % 2 == 0)
        return fail("第 %d 行:", "运算符不配匹!");

    auto join = [&] {
        std::string s;
        for (const auto& t : tokens)
            s += t;
        return s;
    };
    if (tokens.size() <= 3)
        return finish(join());

    auto reduceAt = [&](size_t k) {
        std::string temp = newTemp("@_");
        m_prog.push_back(temp + ":=" + tokens[k - 1] + tokens[k] + tokens[k + 1]);
        tokens[k - 1] = std::move(temp);
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k),
            tokens.begin() + static_cast<std::ptrdiff_t>(k) + 2);
    };
    auto pass = [&](std::initializer_list<std::string_view> ops) {
        size_t k = 1;
        while (tokens.size() > 3 && k < tokens.size()) {
            bool hit = false;
            for (auto op : ops)
                hit = hit || tokens[k] == op;
            if (hit)
                reduceAt(k);
            else
                k += 2;
        }
    };
    pass({ "*", "/" });
    if (tokens.size() % 2 == 0)
        return fail("第 %d 行:", "运算符不配匹!");
    pass({ "-", "+" });
    if (tokens.size() % 2 == 0)
        return fail("第 %d 行:", "运算符不配匹!");
    for (std::string_view op : { "*", "/", "+", "-", "^", "<", "<=", ">=", ">", "=", "|", "&" })
        pass({ op });
    return finish(join());
}

namespace {

const std::string kQuoteMark = "@@@@_s";

// Replaces the first quoted text of S (quotes included) by kQuoteMark and
// returns it; empty when S has no quote.
std::string protectQuoted(std::string& S)
{
    const size_t q1 = S.find('\'');
    if (q1 == std::string::npos)
        return {};
    const size_t q2 = S.find('\'', q1 + 1);
    std::string quoted = S.substr(q1, q2 == std::string::npos ? std::string::npos : q2 - q1 + 1);
    S.replace(q1, quoted.size(), kQuoteMark);
    return quoted;
}

// Cuts a whole statement at its separator: Left takes the text up to and
// with the separator, S keeps the rest. In a whole statement a plain "="
// separates only when a call follows it, so X=A>B keeps its comparison for
// the expression step.
void splitStatement(std::string& S, std::string& Left)
{
    size_t len = 0;
    size_t sep = FindSeparator(S, len);
    if (sep != std::string::npos && len == 1 && S[sep] == '=' && S.find('(', sep) == std::string::npos)
        sep = std::string::npos;
    Left.clear();
    if (sep == std::string::npos)
        return;
    Left.assign(S, 0, sep + len);
    S.erase(0, sep + len);
}

// Whether the parentheses outside quotes add up: only the sum is checked.
bool bracketsBalance(std::string_view Text)
{
    int depth = 0;
    bool inQuote = false;
    for (char c : Text) {
        if (c == '\'')
            inQuote = !inQuote;
        else if (!inQuote && c == '(')
            ++depth;
        else if (!inQuote && c == ')')
            --depth;
    }
    return depth == 0;
}

// Cuts the attribute list (with its leading ",") off Right and returns it.
std::string cutAttributes(std::string& Right)
{
    const size_t a = AttributeStart(Right);
    if (a == std::string::npos)
        return {};
    std::string attrs = Right.substr(a);
    Right.resize(a);
    return attrs;
}

} // namespace

bool TGS::TCompiler::knownFunction(std::string_view Name)
{
    const TFunclist::TEntry* e = m_gs.m_funcs.Find(Name);
    if (e && e->Func)
        return true;
    fail("第%d行 函数:");
    Error += Name;
    Error += GbkText(" 尚不支持!");
    m_gs.showMessage(Error);
    return false;
}

// The arguments of a call, each with an operator replaced by a temporary.
bool TGS::TCompiler::plainArguments(std::string_view Inner, const char* Prefix, std::string& Args)
{
    Args.clear();
    for (const std::string& arg : FormulaFields(Inner, ",", TGS::MaxCompileArgs)) {
        std::string a = arg;
        if (OperatorCount(arg, true) > 0 && !temporary(arg, Prefix, a))
            return false;
        if (!Args.empty())
            Args += ',';
        Args += a;
    }
    return true;
}

// Replaces the innermost calls and parenthesised sub-expressions of Right by
// temporaries, innermost first, until Right is a single call with plain
// arguments or has no parenthesis left.
bool TGS::TCompiler::flattenCalls(std::string& Right, bool Unnamed)
{
    size_t close;
    while ((close = Right.find(')')) != std::string::npos) {
        size_t open = Right.rfind('(', close);
        if (open == std::string::npos) // ")(" balances the count but encloses nothing
            return fail("第 %d 行:", "括号不配匹");
        size_t start = open;
        while (start > 0 && Right[start - 1] >= 'A' && Right[start - 1] <= 'Z')
            --start;
        // Views into Right, which changes only once they are used.
        const std::string_view name = std::string_view(Right).substr(start, open - start);
        const std::string_view inner = std::string_view(Right).substr(open + 1, close - open - 1);
        const bool innerOps = OperatorCount(inner) > 0;
        const bool covers = start == 0 && close + 1 == Right.size();
        if (!name.empty() && !knownFunction(name))
            return false;
        if (!innerOps && covers)
            return true;
        std::string call;
        if (!name.empty()) {
            std::string args(inner);
            if (innerOps && !plainArguments(inner, Unnamed && start == 0 ? "L_" : "@_", args))
                return false;
            call.reserve(name.size() + args.size() + 2);
            call.append(name).append(1, '(').append(args).append(1, ')');
        } else {
            call = inner;
        }
        if (covers) {
            Right = call;
            return true;
        }
        const bool atEdge = start == 0 || (close + 1 < Right.size() && Right[close + 1] == ',');
        std::string temp;
        if (!temporary(call, Unnamed && atEdge ? "L_" : "@_", temp))
            return false;
        Right.replace(start, close + 1 - start, temp);
    }
    return true;
}

bool TGS::TCompiler::statement(std::string S, int Line)
{
    m_line = Line;
    if (isHeader(S)) {
        m_prog.push_back(S);
        return true;
    }
    const std::string quoted = protectQuoted(S);
    std::string left;
    std::string& right = S;
    splitStatement(right, left);
    if (!bracketsBalance(right))
        return fail("第 %d 行:", "括号不配匹");
    std::string attrs = cutAttributes(right);
    if (!flattenCalls(right, left.empty()))
        return false;

    std::string& whole = right;
    whole.insert(0, left);
    if (!quoted.empty()) {
        ReplaceAll(whole, kQuoteMark, quoted);
        ReplaceAll(attrs, kQuoteMark, quoted);
    }
    size_t len = 0;
    const size_t sep = FindSeparator(whole, len);
    if (sep == std::string::npos)
        return expression({}, whole, attrs, nullptr, nullptr);
    const std::string_view w = whole;
    return expression(w.substr(0, sep + len), w.substr(sep + len), attrs, nullptr, nullptr);
}

bool TGS::Compile(std::string_view Text)
{
    m_fileName.clear();
    m_errorText.clear();
    if (Text.empty()) {
        m_errorText = GbkText("程序长度不能为空!");
        showMessage(m_errorText);
        return false;
    }
    std::vector<std::string> lines = splitLines(Text);
    std::vector<std::string> program;
    program.reserve(2 * lines.size());
    TCompiler compiler(*this, program);
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        const std::string_view trimmed = TrimView(lines[ln]);
        if (trimmed.empty() || trimmed[0] == '*' || trimmed[0] == '#')
            continue;
        std::string t = normalise(trimmed);
        if (!t.empty() && t.back() == ';')
            t.pop_back();
        auto compile = [&](std::string S) {
            if (compiler.statement(std::move(S), static_cast<int>(ln)))
                return true;
            m_errorText = compiler.Error;
            return false;
        };
        if (t.find(';') == std::string::npos) { // one statement: the line itself
            if (!t.empty() && !compile(std::move(t)))
                return false;
            continue;
        }
        for (std::string& s : FormulaFields(t, ";", MaxStatementsPerLine))
            if (!compile(std::move(s)))
                return false;
    }
    if (program.empty())
        return true;
    ResetCompiled();
    m_source = std::move(lines);
    m_program = std::move(program);
    prepare();
    Run();
    return true;
}

bool TGS::CompileFile(const std::string& Path)
{
    struct stat st { };
    std::ifstream f;
    if (::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        f.open(Path, std::ios::binary);
    if (!f.is_open()) {
        showMessage(GbkText("公式文件: ") + Path + GbkText(" 不存在!"));
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!Compile(text))
        return false;
    m_fileName = Path;
    return true;
}

} // namespace zeb
