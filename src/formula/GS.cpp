/*
 * Keeps the series a formula interpreter works on and runs compiled programs over them. Input
 * series live in a TShared block that a child TGS shares with its parent, while computed series,
 * scalars and compiled lines belong to one instance. Run turns each program line into a TLine once
 * (prepare), then executes the lines in order, calling built-ins or doing binary arithmetic bar by
 * bar into result series. Operand lookups are cached against a process-wide generation counter
 * that each creation or removal of a series bumps, so a cached pointer is reused only while no
 * series has come or gone. Price adjustment, colour and line-attribute parsing, and a binary data
 * file round it out.
 */
#include "formula/GS.h"

#include "Public/Log.h"
#include "Public/Utils.h"
#include "formula/FormulaText.h"
#include "formula/GSInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeb {

using namespace formula;

namespace {

// Starts at 1 while a fresh TOperand holds Generation 0, so the first SeriesOf on any operand
// always looks its name up.
std::atomic<uint64_t> g_generation { 1 };

// Built once on first use instead of converting the text on every overflow.
const std::string& overflowText()
{
    static const std::string text = GbkText("数据长度大于 15000 溢出!");
    return text;
}
// The colours Run hands in turn to output lines that name none (see defaultColorFor); m_colorIndex
// cycles through these six.
const char* const kDefaultColors[6]
    = { "colorwhite", "coloryellow", "colormagenta", "colorgreen", "colorgray", "colorblue" };

struct TNamedColor {
    const char* Name;
    TFormulaColor Color;
};
// ColorOf checks these in order and takes the first name the attribute starts with.
const TNamedColor kColors[] = {
    { "colorblack", FormulaRgb(0, 0, 0) },
    { "colorblue", FormulaRgb(0, 0, 255) },
    { "colorgreen", FormulaRgb(0, 255, 0) },
    { "colorcyan", FormulaRgb(0, 255, 255) },
    { "colorred", FormulaRgb(255, 0, 0) },
    { "colormagenta", FormulaRgb(255, 0, 255) },
    { "colorbrown", FormulaRgb(128, 0, 0) },
    { "colorlightgray", FormulaRgb(192, 192, 192) },
    { "colorgray", FormulaRgb(128, 128, 128) },
    { "colorlightblue", FormulaRgb(0, 0, 128) },
    { "colorlightgreen", FormulaRgb(0, 128, 0) },
    { "colorlightcyan", FormulaRgb(0, 128, 128) },
    { "colorlightred", FormulaRgb(128, 0, 0) },
    { "colorlightmagenta", FormulaRgb(128, 0, 128) },
    { "coloryellow", FormulaRgb(255, 255, 0) },
    { "colorwhite", FormulaRgb(255, 255, 255) },
};
constexpr TFormulaColor kWhite = FormulaRgb(255, 255, 255);

// The unadjusted price copies survive a recompile: the prices themselves stay
// adjusted, and copying them again would adjust them twice.
bool isPriceCopy(const std::string& Name)
{
    return Name == "q_high" || Name == "q_low" || Name == "q_close" || Name == "q_open";
}

// Accepts exactly "color" followed by six lowercase hex digits, the caller having lowered the
// text. Each digit shifts the value four bits left, so "color0000ff" gives 0x0000FF.
bool hexColor(std::string_view Lower, TFormulaColor& Color)
{
    if (Lower.size() != 11 || Lower.substr(0, 5) != "color")
        return false;
    TFormulaColor v = 0;
    for (char c : Lower.substr(5)) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + static_cast<TFormulaColor>(d);
    }
    Color = v; // BBGGRR, as the chart stores colours
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date; false for an invalid date.
bool civilDays(int64_t Y, int64_t M, int64_t D, int64_t& Days)
{
    // Out-of-range parts are rejected before a std::chrono date is built; its ok() then catches a
    // day the month lacks, such as a 31st in a 30-day month.
    if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > 31)
        return false;
    using namespace std::chrono;
    const auto y = year { static_cast<int>(Y) };
    if (!year_month_day { y, month { static_cast<unsigned>(M) }, day { static_cast<unsigned>(D) } }.ok())
        return false;
    Days = DaysFromCivil(Y, static_cast<int>(M), static_cast<int>(D));
    return true;
}

// Non-finite values and magnitudes of 1e15 or more give 0, so the integer arithmetic in derive
// stays within int64. Other values truncate toward zero, 12.9 giving 12.
int64_t wholeNumber(double V)
{
    return std::isfinite(V) && std::fabs(V) < 1e15 ? static_cast<int64_t>(std::trunc(V)) : 0;
}

// Little-endian whatever the host, matching readInt in LoadDataBytes.
void appendInt32(std::string& Out, int32_t V)
{
    uint32_t u = static_cast<uint32_t>(V);
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

} // namespace

// Compared by SeriesOf, ResultOf, settle and runBinary with the generation stored in an operand to
// decide whether a cached lookup is stale.
uint64_t formulaGeneration()
{
    return g_generation.load(std::memory_order_relaxed);
}
// Called here wherever a series is created or dropped.
void bumpFormulaGeneration()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

// A child shares its parent's input series and, unless given its own, its parent's message sink;
// each instance gets its own name table.
TGS::TGS(TGS* Parent, TFormulaMessages* Messages)
    : m_shared(Parent ? Parent->m_shared : std::make_shared<TShared>())
    , m_messages(Messages ? Messages : (Parent ? Parent->m_messages : nullptr))
    , m_funcs(m_messages)
{
    RegisterBuiltins(m_funcs);
}

// This instance's computed series die with it, so the bump makes any TOperand holding a pointer to
// one of them look its name up again.
TGS::~TGS()
{
    bumpFormulaGeneration();
}

// The name table reports duplicate names through the same sink, so it is updated too.
void TGS::SetMessages(TFormulaMessages* Messages)
{
    m_messages = Messages;
    m_funcs.SetMessages(Messages);
}

void TGS::showMessage(const std::string& Text)
{
    if (m_messages)
        m_messages->ShowMessage(Text);
    else
        WriteLog(Text);
}

// ---- series ---------------------------------------------------------------

Tbian* TGS::SetSeries(std::string_view Name, const double* Values, int Count)
{
    // A negative count, or a positive count with no values, is treated as an empty append.
    if (Count < 0 || (Count > 0 && !Values))
        Count = 0;
    std::string lower = LowerText(Name);
    Tbian* s = FindSeries(lower);
    if (!s) {
        // A new series must hold fewer than TbianMaxInput values; otherwise the error text is set
        // and nullptr returned.
        if (Count >= TbianMaxInput) {
            m_errorText = overflowText();
            return nullptr;
        }
        auto owned = std::make_unique<Tbian>(lower);
        s = owned.get();
        m_shared->Index.emplace(lower, s);
        m_shared->Inputs.push_back(std::move(owned));
        // Bumped so cached operands that found no series of this name look again.
        bumpFormulaGeneration();
        std::copy(Values, Values + Count, s->addressable(Count));
        s->count = Count;
        return s;
    }
    // An existing series takes the append only while the total stays at or below TbianMaxInput;
    // otherwise it comes back unchanged with the error text set.
    if (Count >= TbianMaxInput || s->count + Count > TbianMaxInput) {
        m_errorText = overflowText();
        return s;
    }
    double* d = s->addressable(s->count + Count);
    std::copy(Values, Values + Count, d + s->count);
    s->count += Count;
    return s;
}

Tbian* TGS::SetValue(std::string_view Name, double Value, bool Append)
{
    std::string lower = LowerText(Name);
    Tbian* s = FindSeries(lower);
    if (!s) {
        auto owned = std::make_unique<Tbian>(lower);
        s = owned.get();
        m_shared->Index.emplace(lower, s);
        m_shared->Inputs.push_back(std::move(owned));
        bumpFormulaGeneration();
    }
    // A full series refuses another value but still takes a new last one:
    // the newest bar of a long chart keeps moving.
    if (s->count >= TbianMaxInput && (Append || s->count > TbianMaxInput)) {
        m_errorText = overflowText();
        return s;
    }
    // Worked: with count 3, Append writes slot 3 and count becomes 4; without Append slot 2 is
    // overwritten. A series with count 0 or below always gets its first value in slot 0.
    if (Append || s->count <= 0) {
        int n = std::max(s->count, 0);
        s->addressable(n + 1)[n] = Value;
        s->count = n + 1;
    } else {
        s->addressable(s->count)[s->count - 1] = Value;
    }
    return s;
}

void TGS::DropOldestInputs(int Count)
{
    if (Count <= 0)
        return;
    for (const auto& in : m_shared->Inputs) {
        // Each input is cut by Count or by its own length, whichever is smaller, so a shorter
        // series is emptied rather than cut past its start.
        const int n = std::min(Count, std::max(in->count, 0));
        if (n == 0)
            continue;
        in->dropFront(n);
        in->count -= n;
    }
}

int TGS::BarCount() const
{
    if (m_shared->Inputs.empty())
        return 0;
    // The first input series loaded sets the bar count for the whole run.
    return std::clamp(m_shared->Inputs.front()->count, 0, TbianMaxInput);
}

namespace {

bool hasUpper(std::string_view Text)
{
    for (char c : Text)
        if (c >= 'A' && c <= 'Z')
            return true;
    return false;
}

} // namespace

Tbian* TGS::FindSeries(std::string_view Name)
{
    // A name without capitals is its own lower case (GBK pairs are left
    // alone by the case mapping either way).
    if (!hasUpper(Name))
        return findLower(Name);
    return findLower(LowerText(Name));
}

Tbian* TGS::findLower(std::string_view Lower)
{
    // Shared inputs are searched before this instance's computed series, so an input shadows a
    // computed series of the same name.
    auto it = m_shared->Index.find(Lower);
    if (it != m_shared->Index.end())
        return it->second;
    auto jt = m_computedIndex.find(Lower);
    return jt == m_computedIndex.end() ? nullptr : jt->second;
}

Tbian* TGS::newComputed(const std::string& Name)
{
    auto owned = std::make_unique<Tbian>(Name);
    // Reuses a buffer left by clearComputed, saving a fresh allocation after each recompile.
    if (!m_spare.empty()) {
        owned->adoptStorage(std::move(m_spare.back()));
        m_spare.pop_back();
    }
    Tbian* s = owned.get();
    m_computed.push_back(std::move(owned));
    // Assignment rather than emplace, so the index points to the newest series of this name.
    m_computedIndex[Name] = s;
    bumpFormulaGeneration();
    return s;
}

Tbian* TGS::SeriesByName(std::string_view Name)
{
    std::string lower = LowerText(Name);
    if (Tbian* s = findLower(lower))
        return s;
    // A one-letter price name is tried as its full name only after the name itself is not found.
    static constexpr std::pair<std::string_view, std::string_view> synonyms[]
        = { { "h", "high" }, { "l", "low" }, { "o", "open" }, { "c", "close" }, { "v", "vol" } };
    for (const auto& [from, to] : synonyms)
        if (std::string_view(lower) == from) {
            lower = to;
            if (Tbian* s = findLower(lower))
                return s;
            break;
        }
    // A chart with only closes answers high, low and open with the close series. Example: "H"
    // lowers to "h", becomes "high", and with no high series the close series is returned.
    if (const std::string_view l = lower; l == "high" || l == "low" || l == "open")
        if (Tbian* s = findLower("close"))
            return s;
    return derive(lower);
}

Tbian* TGS::derive(const std::string& Name)
{
    const std::string_view what = Name;
    // Only these eight names are derived; any other unknown name gives nullptr.
    const bool fromDate
        = what == "datetoday" || what == "year" || what == "month" || what == "day" || what == "week";
    const bool fromTime = what == "hour" || what == "minute" || what == "fromopen";
    if (!fromDate && !fromTime)
        return nullptr;
    // Date values are read as yyyymmdd and time values as hhmm, the way the divisions below take
    // them apart.
    Tbian* src = FindSeries(fromDate ? "date" : "time");
    if (!src)
        return nullptr;
    Tbian* s = newComputed(Name);
    const int n = std::max(src->count, 0);
    double* d = s->addressable(n);
    int64_t base = 0;
    // base is the day number of the fixed start date; datetoday counts days after it.
    civilDays(1990, 12, 19, base);
    for (int i = 0; i < n; ++i) {
        const int64_t v = wholeNumber(src->at(i));
        double r = 0;
        // Worked for the time 1035: hour 10, minute 35, and the last branch (fromopen) gives 10*60
        // + 35 - 570 = 65.
        if (Name == "year")
            r = static_cast<double>(v / 10000);
        else if (Name == "month")
            r = static_cast<double>((v % 10000) / 100);
        else if (Name == "day")
            r = static_cast<double>(v % 100);
        else if (Name == "week" || Name == "datetoday") {
            int64_t days = 0;
            // An impossible date leaves week and datetoday at 0 for that bar.
            if (civilDays(v / 10000, (v % 10000) / 100, v % 100, days))
                r = Name == "week" ? static_cast<double>(WeekDayOfDays(days) + 1)
                                   : static_cast<double>(days - base);
        } else if (Name == "hour")
            r = static_cast<double>(v / 100);
        else if (Name == "minute")
            r = static_cast<double>(v % 100);
        else
            r = static_cast<double>((v / 100) * 60 + v % 100 - 570);
        d[i] = r;
    }
    s->count = n;
    return s;
}

Tbian* TGS::ResultSeries(std::string_view Name, int Count)
{
    // Unlike resultSeries, the slots are made addressable for the current count before the caller
    // gets the series.
    Tbian* s = resultSeries(Name, Count);
    s->addressable(s->count);
    return s;
}

// A result series whose slots the caller writes or clears itself.
Tbian* TGS::resultSeries(std::string_view Name, int Count)
{
    std::string lower = LowerText(Name);
    // Counts are clamped to 0..TbianCapacity, so a negative request gives an empty series.
    Count = std::clamp(Count, 0, TbianCapacity);
    Tbian* s = findLower(lower);
    if (!s)
        s = newComputed(lower);
    // An existing series of this name is resized and reused, not replaced.
    s->reserveSlots(Count);
    s->count = Count;
    return s;
}

Tbian* TGS::SeriesOf(TOperand& Op)
{
    // A name that finds no series is cached too, Series staying nullptr, until the generation
    // moves on.
    if (Op.Generation != formulaGeneration()) {
        Op.Series = SeriesByName(Op.Text);
        Op.Generation = formulaGeneration();
    }
    return Op.Series;
}

bool TGS::NumberOf(TOperand& Op, double& Value)
{
    // A number operand may still name a series; scalarOf then takes its first value.
    Tbian* s = SeriesOf(Op);
    return scalarOf(Op.Text, s, Value);
}

Tbian* TGS::ResultOf(TFormulaCall& Call, int Count)
{
    TOperand& r = Call.Result;
    // The cached result is dropped when a series came or went since it was made, or when none was
    // made yet; otherwise only its size changes.
    if (r.Generation != formulaGeneration() || !r.Series) {
        r.Series = resultSeries(Call.Name, Count);
        r.Generation = formulaGeneration();
        return r.Series;
    }
    r.Series->reserveSlots(std::clamp(Count, 0, TbianCapacity));
    r.Series->count = std::clamp(Count, 0, TbianCapacity);
    return r.Series;
}

bool TGS::scalarText(const std::string& Name, std::string& Text) const
{
    auto it = m_scalarIndex.find(LowerText(Name));
    if (it == m_scalarIndex.end())
        return false;
    const std::string& e = m_scalars[it->second];
    // Entries are stored as "name=value"; the text after the first '=' is returned.
    Text = e.substr(e.find('=') + 1);
    return true;
}

bool TGS::scalarOf(const std::string& Lower, Tbian* Series, double& Value)
{
    const TShared& sh = *m_shared;
    // Fixed positions of the finance vector give capital and totalcapital, each divided by 100.
    if (!sh.Finance.empty()) {
        if (Lower == "capital" && sh.Finance.size() > 7) {
            Value = sh.Finance[7] / 100.0;
            return true;
        }
        if (Lower == "totalcapital" && sh.Finance.size() > 1) {
            Value = sh.Finance[1] / 100.0;
            return true;
        }
    }
    if (sh.HasIndex) {
        // When a series of that name is present, these two names are refused here rather than read
        // from the index data.
        if (Lower == "advance" || Lower == "decline") {
            if (FindSeries(Lower))
                return false;
            Value = sh.IndexData[Lower == "advance" ? 1 : 2];
            return true;
        }
        static const char* const names[]
            = { "indexa", "indexadv", "indexdec", "indexc", "indexh", "indexl", "indexo", "indexv" };
        // An index value of 0 counts as absent and falls through to the lookups below.
        for (int k = 0; k < 8; ++k)
            if (Lower == names[k] && sh.IndexData[static_cast<size_t>(k)] != 0) {
                Value = sh.IndexData[static_cast<size_t>(k)];
                return true;
            }
    }
    // A series used where a number is wanted gives its first value.
    if (Series) {
        Value = Series->at(0);
        return true;
    }
    std::string text;
    // Falls back to the name itself, so a literal such as "12.5" parses to 12.5 once no series or
    // scalar matched.
    if (!scalarText(Lower, text))
        text = Lower;
    return ParseNumber(text, Value);
}

bool TGS::ScalarByName(std::string_view Name, double& Value)
{
    std::string lower = LowerText(Name);
    return scalarOf(lower, SeriesByName(lower), Value);
}

// The entry keeps the name as given; only the index key is lowered.
void TGS::AddScalar(std::string_view Name, std::string_view Value)
{
    std::string entry(Name);
    entry += '=';
    entry += Value;
    m_scalars.push_back(std::move(entry));
    // A later assignment of the same name is the one that counts.
    m_scalarIndex[LowerText(Name)] = m_scalars.size() - 1;
}

void TGS::AddParameter(std::string_view Name, int Min, int Max, int Default, int Current)
{
    // Takes the first slot with an empty name. Run empties all names before each run, and when
    // every slot is taken the parameter is not kept.
    for (auto& p : m_params)
        if (p.Name.empty()) {
            p = { std::string(Name), Min, Max, Default, Current };
            return;
        }
}

// Always returns false, so a built-in can end with return RaiseFault(...). A negative Bar keeps
// the fault bar already set.
bool TGS::RaiseFault(std::string Reason, int Bar)
{
    m_fault = std::move(Reason);
    if (Bar >= 0)
        m_faultBar = Bar;
    return false;
}

const std::vector<float>* TGS::DynaInfo() const
{
    // nullptr rather than an empty vector when nothing was set.
    return m_shared->DynaInfo.empty() ? nullptr : &m_shared->DynaInfo;
}
const std::vector<float>* TGS::Finance() const
{
    return m_shared->Finance.empty() ? nullptr : &m_shared->Finance;
}
void TGS::SetDynaInfo(std::vector<float> Values)
{
    // Shared data: a child's setter changes what its parent sees, and the reverse.
    m_shared->DynaInfo = std::move(Values);
}
void TGS::SetFinance(std::vector<float> Values)
{
    m_shared->Finance = std::move(Values);
}
void TGS::SetIndexData(const std::array<int32_t, 8>& Values)
{
    m_shared->IndexData = Values;
    // HasIndex switches on the index lookups in scalarOf.
    m_shared->HasIndex = true;
}
void TGS::SetAdjustRecords(std::vector<TAdjustRecord> Records)
{
    m_shared->Adjust = std::move(Records);
}

std::vector<const Tbian*> TGS::InputSeries() const
{
    // In order of creation, the same order SaveData writes and DumpTable prints them.
    std::vector<const Tbian*> out;
    for (const auto& s : m_shared->Inputs)
        out.push_back(s.get());
    return out;
}

std::vector<const Tbian*> TGS::ComputedSeries() const
{
    std::vector<const Tbian*> out;
    for (const auto& s : m_computed)
        out.push_back(s.get());
    return out;
}

// ---- colours ----------------------------------------------------------------

TFormulaColor TGS::ColorOf(std::string_view Attribute)
{
    // The attribute is trimmed and lowered first, so "ColorRed " matches colorred.
    std::string lower = LowerText(TrimText(Attribute));
    for (const auto& c : kColors)
        if (lower.rfind(c.Name, 0) == 0)
            return c.Color;
    TFormulaColor color;
    if (hexColor(lower, color))
        return color;
    // Last, the whole attribute may be the name of a scalar whose value text is a hex colour;
    // anything else gives white.
    std::string text;
    if (scalarText(lower, text) && hexColor(LowerText(text), color))
        return color;
    return kWhite;
}

void TGS::ApplyLineAttributes(TLineCanvas& Canvas, std::string_view Attributes)
{
    // Each call starts from a solid white pen of width 1 and no brush, so attributes do not carry
    // over from the previous line.
    Canvas.SetPenStyle(TPenStyle::Solid);
    Canvas.SetPenColor(kWhite);
    Canvas.SetPenWidth(1);
    Canvas.SetBrushClear();
    // Attributes are split at commas outside quotes, and unknown ones are ignored. linethick takes
    // the one digit right after its nine letters, so linethick3 gives width 3; only 1 to 9 change
    // the width.
    for (const std::string& raw : SplitFields(Attributes, ",")) {
        std::string a = LowerText(TrimText(raw));
        // Longer names are tested first because each dash name starts with the shorter ones,
        // "linedashdot" being a prefix of "linedashdotdot".
        if (a.rfind("linedashdotdot", 0) == 0)
            Canvas.SetPenStyle(TPenStyle::DashDotDot);
        else if (a.rfind("linedashdot", 0) == 0)
            Canvas.SetPenStyle(TPenStyle::DashDot);
        else if (a.rfind("linedash", 0) == 0)
            Canvas.SetPenStyle(TPenStyle::Dash);
        else if (a.rfind("linedot", 0) == 0)
            Canvas.SetPenStyle(TPenStyle::Dot);
        else if (a.rfind("color", 0) == 0) {
            // A colour sets the font too, so text drawn with the line takes the same colour.
            TFormulaColor c = ColorOf(a);
            Canvas.SetPenColor(c);
            Canvas.SetFontColor(c);
        } else if (a.rfind("linethick", 0) == 0 && a.size() > 9 && a[9] >= '1' && a[9] <= '9')
            Canvas.SetPenWidth(a[9] - '0');
    }
}

// ---- reset ------------------------------------------------------------------

void TGS::clearComputed(bool KeepPriceCopies)
{
    // Price copies move to kept. Each other series gives its buffer to m_spare while fewer than
    // kSpareStorage are held, and is destroyed when m_computed is replaced.
    std::vector<std::unique_ptr<Tbian>> kept;
    for (auto& s : m_computed)
        if (KeepPriceCopies && isPriceCopy(s->name))
            kept.push_back(std::move(s));
        else if (m_spare.size() < kSpareStorage)
            m_spare.push_back(s->takeStorage());
    m_computed = std::move(kept);
    // The index is rebuilt from the kept series only, so no entry outlives its series.
    m_computedIndex.clear();
    for (auto& s : m_computed)
        m_computedIndex[s->name] = s.get();
    // Pointers to the dropped series may sit in cached operands; the bump makes those operands
    // look again.
    bumpFormulaGeneration();
}

void TGS::clearCompiledTexts()
{
    m_outputs.clear();
    m_scalars.clear();
    m_scalarIndex.clear();
    m_source.clear();
    m_program.clear();
    m_lines.clear();
    m_fileName.clear();
    m_techName.clear();
    m_techTitle.clear();
    SymbolName.clear();
    SymbolLabel.clear();
    PeriodText.clear();
    // -1 until a drawk line sets 0 or 1 during Run.
    m_drawK = -1;
}

void TGS::ResetCompiled()
{
    // The q_ price copies survive, so a recompile does not adjust the prices twice.
    clearComputed(true);
    clearCompiledTexts();
}

void TGS::ResetAll()
{
    // A child empties the shared list too, so data loaded through it replace
    // the data of every window that shares them.
    m_shared->Inputs.clear();
    m_shared->Index.clear();
    // The price copies go as well, since the prices they copied are gone.
    clearComputed(false);
    clearCompiledTexts();
}

std::string TGS::SourceText() const
{
    std::string out;
    // Lines are joined by CRLF, with none after the last.
    for (size_t i = 0; i < m_source.size(); ++i) {
        if (i)
            out += "\r\n";
        out += m_source[i];
    }
    return out;
}

// ---- run --------------------------------------------------------------------

void TGS::prepare()
{
    m_lines.clear();
    // Rebuilt from scratch: each TLine starts freshly constructed before prepareLine fills it.
    m_lines.resize(m_program.size());
    for (size_t i = 0; i < m_program.size(); ++i)
        prepareLine(i);
}

namespace {

size_t findOutsideQuotes(std::string_view Text, char C)
{
    bool quoted = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        // A quote toggles the quoted state, so a character between a pair of quotes is never
        // matched.
        if (Text[i] == '\'')
            quoted = !quoted;
        else if (!quoted && Text[i] == C)
            return i;
    }
    return std::string::npos;
}

} // namespace

namespace {

// Field K (1 or 2) of Text cut at Sep, as FormulaField gives it.
std::string binaryOperand(std::string_view Text, std::string_view Sep, int K)
{
    // Quoted text goes through FormulaField so a separator inside quotes does not cut; other text
    // is cut directly with find.
    if (Text.find('\'') != std::string_view::npos)
        return FormulaField(Text, Sep, K);
    const size_t first = Text.find(Sep);
    // Worked: "a>=b" with ">=" gives "a" for K 1 and "b" for K 2. With no Sep at all, K 1 is the
    // whole text and K 2 is empty.
    if (K == 1)
        return std::string(Text.substr(0, first));
    if (first == std::string_view::npos)
        return {};
    const size_t from = first + Sep.size();
    const size_t second = Text.find(Sep, from);
    return std::string(Text.substr(from, second == std::string_view::npos ? second : second - from));
}

} // namespace

// Splits compiled line I into its name, operation and operands. The line is
// freshly constructed (see prepare).
void TGS::prepareLine(size_t I)
{
    TLine& L = m_lines[I];
    std::string& t = m_lineText;
    // Trimmed and lowered into a reused buffer, so names, function names and operands are all
    // compared in lower case.
    t.assign(TrimView(m_program[I]));
    LowerInPlace(t.data(), t.data() + t.size());
    // Comment and blank lines keep the fresh TLine's state.
    if (t.empty() || t[0] == '#' || t[0] == '*' || t[0] == '{')
        return;
    size_t len = 0;
    const size_t sep = FindSeparator(t, len);
    if (sep != std::string::npos) {
        L.name.assign(t, 0, sep);
        // Only a lone ':' marks an output line; ":=" and "=" assign without drawing.
        L.output = len == 1 && t[sep] == ':';
        L.data.assign(t, sep + len);
    } else {
        L.data = t;
    }
    // Worked: "ma5:ma(close,5),colorred" gives name "ma5" with output set, data "ma(close,5)" and
    // attrs "colorred".
    const size_t a = AttributeStart(L.data);
    if (a != std::string::npos) {
        L.attrs.assign(L.data, a + 1);
        L.data.resize(a);
    }
    const std::string_view name = L.name;
    // The three header keys keep their text in data for Run and take no operands.
    if (name == "techtitle") {
        L.kind = TLine::Title;
        return;
    }
    if (name == "drawk") {
        L.kind = TLine::DrawK;
        return;
    }
    if (name == "techname") {
        L.kind = TLine::TechName;
        return;
    }
    // The result is looked up under the line's own name.
    L.result.Text = L.name;
    const std::string_view data = L.data;
    const size_t open = findOutsideQuotes(data, '(');
    const size_t close = findOutsideQuotes(data, ')');
    // A call needs a '(' before a ')', both outside quotes; the function name is everything before
    // the '('.
    if (open != std::string::npos && close != std::string::npos && open < close) {
        L.kind = TLine::Call;
        L.call.Func.assign(data.substr(0, open));
        L.call.Name = L.name;
        L.call.Args.resize(MaxCallArgs + 1);
        const std::string_view inner = data.substr(open + 1, close - open - 1);
        // Without quotes the arguments are cut in place. The loop stops after MaxCallArgs fields
        // or at the first empty one, so "ma(close,,5)" gets one argument.
        if (inner.find('\'') == std::string_view::npos) {
            // Cut in place: up to MaxCallArgs fields, up to the first empty one.
            int n = 0;
            size_t start = 0;
            while (n < MaxCallArgs) {
                const size_t pos = inner.find(',', start);
                const std::string_view f
                    = inner.substr(start, pos == std::string_view::npos ? pos : pos - start);
                if (f.empty())
                    break;
                L.call.Args[static_cast<size_t>(n++)].Text.assign(f);
                if (pos == std::string_view::npos)
                    break;
                start = pos + 1;
            }
            L.call.ArgCount = n;
            return;
        }
        // Quoted arguments keep their commas through FormulaFields, which applies the same stop
        // rules.
        auto args = FormulaFields(inner, ",", MaxCallArgs);
        L.call.ArgCount = static_cast<int>(args.size());
        for (size_t k = 0; k < args.size(); ++k)
            L.call.Args[k].Text = std::move(args[k]);
        return;
    }
    // A lone or misplaced parenthesis makes the line do nothing.
    if (open != std::string::npos || close != std::string::npos) {
        L.kind = TLine::Nothing;
        return;
    }
    // The first operator of this table found anywhere in the data is used, not the leftmost one.
    // ">=" and "<=" come before '<', '>' and '=' so they are not split in two, and '-' comes last
    // so it is taken only when nothing else matched.
    static const std::pair<std::string_view, char> ops[]
        = { { ">=", 'g' }, { "<=", 'l' }, { "+", '+' }, { "*", '*' }, { "/", '/' }, { "<", '<' },
              { ">", '>' }, { "=", '=' }, { "|", '|' }, { "&", '&' }, { "^", '^' }, { "-", '-' } };
    for (const auto& [text, code] : ops)
        if (data.find(text) != std::string_view::npos) {
            L.kind = TLine::Binary;
            L.op = code;
            L.left.Text = binaryOperand(data, text, 1);
            L.right.Text = binaryOperand(data, text, 2);
            return;
        }
    // No parenthesis and no operator: the line is a name or a number.
    L.kind = TLine::Plain;
    L.plain.Text = L.data;
}

std::string TGS::defaultColorFor(std::string_view Attributes)
{
    // An attribute list that mentions a colour is kept as it is. Otherwise the next of the six
    // defaults goes in front: "linethick2" becomes "colorwhite,linethick2" on the first such line
    // of a run.
    if (Attributes.find("color") != std::string_view::npos)
        return std::string(Attributes);
    std::string out = kDefaultColors[m_colorIndex];
    m_colorIndex = (m_colorIndex + 1) % 6;
    out += ',';
    out += Attributes;
    return out;
}

std::string TGS::runErrorText(size_t I) const
{
    // Names the symbol and file, then gives the 1-based line number and the line as compiled.
    return SymbolName + ":" + m_fileName + "\r\n" + GbkText("第") + std::to_string(I + 1)
        + GbkText("行发现错误:") + m_program[I];
}

int TGS::Run()
{
    // -1 means nothing was run: no program or no bars.
    if (m_program.empty() || BarCount() == 0)
        return m_lastRun = -1;
    // Adjusting runs the program itself; it comes first so that this run's
    // output list is built once.
    if (m_adjustMode != 0 && DrawsKLines && !FindSeries("q_close"))
        SetAdjustment(m_adjustMode);
    // Outputs, scalars and parameters are rebuilt by every run.
    m_outputs.clear();
    m_scalars.clear();
    m_scalarIndex.clear();
    for (auto& p : m_params)
        p.Name.clear();
    // The default colour cycle restarts, so lines get the same default colours on every run.
    m_colorIndex = 0;
    // Lines are prepared again only when their count no longer matches the program.
    if (m_lines.size() != m_program.size())
        prepare();

    const int bars = BarCount();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        TLine& L = m_lines[i];
        switch (L.kind) {
        case TLine::Skip:
            continue;
        case TLine::Title:
            m_techTitle = L.data;
            continue;
        case TLine::DrawK:
            // Any text but "true" turns K-line drawing off.
            m_drawK = L.data == "true" ? 1 : 0;
            continue;
        case TLine::TechName:
            m_techName = L.data;
            continue;
        default:
            break;
        }
        // Output lines are listed as "syline=", the name, "::" and the attributes, in program
        // order.
        if (L.output)
            m_outputs.push_back("syline=" + L.name + "::" + defaultColorFor(L.attrs));
        if ((L.kind == TLine::Call || L.kind == TLine::Binary) && L.name.empty()) {
            // The unnamed statement gets a name for good, so later runs reuse its series.
            L.name = "@tt_" + std::to_string(i);
            L.call.Name = L.name;
            L.result = TOperand { L.name };
            // The program text is rewritten too, so the name survives a later prepare.
            m_program[i] = "@TT_" + std::to_string(i) + ":=" + m_program[i];
        }
        // Fault state is kept per line, so a message belongs to the line that raised it.
        m_fault.clear();
        m_faultBar = 0;
        if (L.kind == TLine::Call) {
            // The function is looked up again only when the name table's size changed since last
            // time. An unknown name, or a data name without a function, leaves func null and the
            // call fails.
            if (L.funcTableCount != m_funcs.Count()) {
                const TFunclist::TEntry* e = m_funcs.Find(L.call.Func);
                L.func = e ? e->Func : nullptr;
                L.funcTableCount = m_funcs.Count();
            }
            // A false ok stops the run; settle receives it so that only bars before m_faultBar
            // keep their values.
            const bool ok = L.func && L.func(*this, L.call);
            settle(L.call.Result, ok);
            if (!ok) {
                // A call that failed without a fault text stops the run silently; a failed binary
                // line always reports.
                if (!m_fault.empty()) {
                    m_errorText = runErrorText(i) + "\r\n" + m_fault;
                    showMessage(m_errorText);
                }
                return m_lastRun = static_cast<int>(i);
            }
        } else if (L.kind == TLine::Binary) {
            const bool ok = runBinary(L, bars);
            settle(L.result, ok);
            if (!ok) {
                m_errorText = runErrorText(i);
                if (!m_fault.empty())
                    m_errorText += "\r\n" + m_fault;
                showMessage(m_errorText);
                return m_lastRun = static_cast<int>(i);
            }
        } else if (L.kind == TLine::Plain) {
            double v;
            // An unnamed plain line that is a number is drawn, with its data text as the name.
            if (L.name.empty()) {
                if (NumberOf(L.plain, v))
                    m_outputs.push_back("syline=" + L.data + "::" + defaultColorFor(L.attrs));
            } else if (Tbian* src = SeriesOf(L.plain)) {
                const int n = src->count;
                Tbian* dst = resultSeries(L.name, n);
                dst->copyFrom(*src);
                dst->addressable(n);
                dst->count = n;
            } else if (scalarOf(L.plain.Text, nullptr, v)) {
                AddScalar(L.name, L.data);
            }
        }
    }
    // On success returns the line count, one past the last line index.
    return m_lastRun = static_cast<int>(m_lines.size());
}

namespace {

// Series and constant operands both read as A(i), so one loop body serves either.
struct TSeriesArg {
    const double* p;
    double operator()(int i) const { return p[i]; }
};
struct TNumberArg {
    double v;
    double operator()(int) const { return v; }
};

// Bars per stretch in runBinary's checked loop, and the size of its stack buffer.
constexpr int kChunk = 64;

// Whether every value is finite: v*0 is 0 for those, NaN for the others.
bool allFinite(const double* P, int N)
{
    // Four accumulators sum v*0 over eight values per pass; a NaN or infinity makes a sum NaN,
    // which fails the == 0 test. The tail left after the last full pass is checked one value at a
    // time.
    int i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    __m128d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (; i + 8 <= N; i += 8) {
        a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(P + i), zero));
        a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(P + i + 2), zero));
        a2 = _mm_add_pd(a2, _mm_mul_pd(_mm_loadu_pd(P + i + 4), zero));
        a3 = _mm_add_pd(a3, _mm_mul_pd(_mm_loadu_pd(P + i + 6), zero));
    }
    double a[2];
    _mm_storeu_pd(a, _mm_add_pd(_mm_add_pd(a0, a1), _mm_add_pd(a2, a3)));
    if (!(a[0] == 0 && a[1] == 0))
        return false;
#endif
    for (; i < N; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

void copyValues(const double* From, int N, double* To)
{
    int i = 0;
#if defined(__SSE2__)
    // Kept a loop of vector moves: as a string copy it is slower at this size.
    for (; i + 8 <= N; i += 8) {
        const __m128d a = _mm_loadu_pd(From + i), b = _mm_loadu_pd(From + i + 2);
        const __m128d c = _mm_loadu_pd(From + i + 4), d = _mm_loadu_pd(From + i + 6);
        _mm_storeu_pd(To + i, a);
        _mm_storeu_pd(To + i + 2, b);
        _mm_storeu_pd(To + i + 4, c);
        _mm_storeu_pd(To + i + 6, d);
        // The empty asm with a memory clobber keeps each pass as its own set of loads and stores.
        asm volatile("" ::: "memory");
    }
#endif
    for (; i < N; ++i)
        To[i] = From[i];
}

// Operand values of a binary operation as their kinds come: series or number.
template <typename Body> bool withOperands(const double* A, double Av, const double* B, double Bv, Body body)
{
    // Four kinds of call: series with series, series with number, number with series, number with
    // number.
    if (A && B)
        return body(TSeriesArg { A }, TSeriesArg { B });
    if (A)
        return body(TSeriesArg { A }, TNumberArg { Bv });
    if (B)
        return body(TNumberArg { Av }, TSeriesArg { B });
    return body(TNumberArg { Av }, TNumberArg { Bv });
}

#if defined(__SSE2__)
struct TSeriesVec {
    const double* p;
    double operator()(int i) const { return p[i]; }
    __m128d vec(int i) const { return _mm_loadu_pd(p + i); }
};
struct TNumberVec {
    double v;
    double operator()(int) const { return v; }
    __m128d vec(int) const { return _mm_set1_pd(v); }
};
template <typename Body> bool withVectors(const double* A, double Av, const double* B, double Bv, Body body)
{
    // No both-numbers case here: runBinary's vector lambda hands that case to checked first.
    if (A && B)
        return body(TSeriesVec { A }, TSeriesVec { B });
    if (A)
        return body(TSeriesVec { A }, TNumberVec { Bv });
    return body(TNumberVec { Av }, TSeriesVec { B });
}

struct TAddOp {
    double operator()(double x, double z) const { return x + z; }
    __m128d operator()(__m128d x, __m128d z) const { return _mm_add_pd(x, z); }
};
struct TSubOp {
    double operator()(double x, double z) const { return x - z; }
    __m128d operator()(__m128d x, __m128d z) const { return _mm_sub_pd(x, z); }
};
struct TMulOp {
    double operator()(double x, double z) const { return x * z; }
    __m128d operator()(__m128d x, __m128d z) const { return _mm_mul_pd(x, z); }
};
struct TDivOp {
    double operator()(double x, double z) const { return z != 0 ? x / z : 0.0; }
    __m128d operator()(__m128d x, __m128d z) const
    {
        // Lanes whose divisor is zero are masked to 0.0, matching the scalar form even though the
        // division produced infinity or NaN there.
        return _mm_and_pd(_mm_div_pd(x, z), _mm_cmpneq_pd(z, _mm_setzero_pd()));
    }
};

// Eight bars at a time in registers, written only when all eight are finite
// (v*0 is 0 for those); otherwise bar by bar up to the one that is not.
// Returns the first bar not written, Bars when all were.
template <typename Op, typename GA, typename GB> int vectorOp(double* y, int Bars, GA A, GB B, Op op)
{
    const __m128d zero = _mm_setzero_pd();
    int i = 0;
    for (; i + 8 <= Bars; i += 8) {
        const __m128d r0 = op(A.vec(i), B.vec(i)), r1 = op(A.vec(i + 2), B.vec(i + 2));
        const __m128d r2 = op(A.vec(i + 4), B.vec(i + 4)), r3 = op(A.vec(i + 6), B.vec(i + 6));
        // Each result times zero is 0 only when it is finite; summing the four lets one test cover
        // eight bars.
        const __m128d c = _mm_add_pd(_mm_add_pd(_mm_mul_pd(r0, zero), _mm_mul_pd(r1, zero)),
            _mm_add_pd(_mm_mul_pd(r2, zero), _mm_mul_pd(r3, zero)));
        // A failed block is left unwritten and redone by the scalar loop, which writes up to the
        // first bad bar.
        if (_mm_movemask_pd(_mm_cmpeq_pd(c, zero)) != 3) [[unlikely]]
            break;
        _mm_storeu_pd(y + i, r0);
        _mm_storeu_pd(y + i + 2, r1);
        _mm_storeu_pd(y + i + 4, r2);
        _mm_storeu_pd(y + i + 6, r3);
    }
    for (; i < Bars; ++i) {
        const double v = op(A(i), B(i));
        if (!std::isfinite(v))
            return i;
        y[i] = v;
    }
    return Bars;
}
#endif

} // namespace

// The slots a line's function left unwritten read as 0 again (see Tbian::writable).
void TGS::settle(TOperand& Result, bool Ok)
{
    // Skipped when the result cache is stale, since Series may then point to a series that is
    // gone.
    if (Result.Series && Result.Generation == formulaGeneration())
        Result.Series->settle(Ok ? TbianCapacity : m_faultBar);
}

bool TGS::runBinary(TLine& L, int Bars)
{
    // Each side is a series or, failing that, a number; a side that is neither fails the line
    // without a fault text.
    Tbian* ls = SeriesOf(L.left);
    Tbian* rs = SeriesOf(L.right);
    double lv = 0, rv = 0;
    if (!ls && !scalarOf(L.left.Text, nullptr, lv))
        return false;
    if (!rs && !scalarOf(L.right.Text, nullptr, rv))
        return false;
    TOperand& r = L.result;
    // The result series is looked up again only after the generation has moved; otherwise the
    // cached one is reused.
    if (r.Generation != formulaGeneration() || !r.Series) {
        r.Series = resultSeries(L.name, Bars);
        r.Generation = formulaGeneration();
    }
    Tbian* res = r.Series;
    res->count = Bars;
    // The result count is set before writing, and the operands are read over the same Bars slots.
    const double* a = ls ? ls->addressable(Bars) : nullptr;
    const double* b = rs ? rs->addressable(Bars) : nullptr;
    double* y = res->writable(Bars);
    // A stretch at a time into a buffer; a value that is not finite stops the
    // operation at its bar, the bars before it written.
    auto checked = [&](auto f) {
        // Two numbers: one value is checked once and filled into every bar; with no bars nothing
        // is checked.
        if (!a && !b) { // the same value on every bar
            const double v = f(lv, rv);
            if (!std::isfinite(v) && Bars > 0)
                return RaiseFault(
                    std::isnan(v) ? "Invalid floating point operation" : "Floating point overflow", 0);
            std::fill(y, y + Bars, v);
            return true;
        }
        return withOperands(a, lv, b, rv, [&](auto A, auto B) {
            double buf[kChunk];
            for (int t = 0; t < Bars; t += kChunk) {
                const int m = std::min(kChunk, Bars - t);
                for (int j = 0; j < m; ++j)
                    buf[j] = f(A(t + j), B(t + j));
                // The fast path copies the whole chunk. On a non-finite value the bars before it
                // are written and the fault names its bar: a NaN at position 5 of the chunk
                // starting at 64 reports bar 69.
                if (!allFinite(buf, m)) [[unlikely]] {
                    for (int j = 0; j < m; ++j) {
                        if (!std::isfinite(buf[j]))
                            return RaiseFault(std::isnan(buf[j]) ? "Invalid floating point operation"
                                                                 : "Floating point overflow",
                                t + j);
                        y[t + j] = buf[j];
                    }
                }
                copyValues(buf, m, y + t);
            }
            return true;
        });
    };
    // Comparisons give 1 or 0 and cannot overflow, so nothing is checked; a NaN compares false and
    // gives 0.
    auto plain = [&](auto f) {
        return withOperands(a, lv, b, rv, [&](auto A, auto B) {
            for (int i = 0; i < Bars; ++i)
                y[i] = f(A(i), B(i));
            return true;
        });
    };
    auto bits = [&](auto f) {
        for (int i = 0; i < Bars; ++i) {
            // Bit operations work on truncated values as int64, and the bound keeps the cast
            // inside int64's range. Worked: 3.7 | 4 gives 3 | 4 = 7.
            const double x = std::trunc(a ? a[i] : lv), z = std::trunc(b ? b[i] : rv);
            if (!(std::fabs(x) < 9.2e18 && std::fabs(z) < 9.2e18)) [[unlikely]]
                return RaiseFault("Invalid floating point operation", i);
            y[i] = static_cast<double>(f(static_cast<int64_t>(x), static_cast<int64_t>(z)));
        }
        return true;
    };
#if defined(__SSE2__)
    // Add, subtract, multiply and divide use the SSE2 blocks when built with SSE2; the fault text
    // comes from the value recomputed at the bar where writing stopped.
    auto vector = [&](auto op) {
        if (!a && !b)
            return checked(op);
        return withVectors(a, lv, b, rv, [&](auto A, auto B) {
            const int reached = vectorOp(y, Bars, A, B, op);
            if (reached == Bars)
                return true;
            const double v = op(A(reached), B(reached));
            return RaiseFault(
                std::isnan(v) ? "Invalid floating point operation" : "Floating point overflow", reached);
        });
    };
    switch (L.op) {
    case '+':
        return vector(TAddOp {});
    case '-':
        return vector(TSubOp {});
    case '*':
        return vector(TMulOp {});
    case '/':
        return vector(TDivOp {});
    default:
        break;
    }
#endif
    // Without SSE2 these four reach the scalar forms; '^', comparisons and bit operations always
    // do.
    switch (L.op) {
    case '+':
        return checked([](double x, double z) { return x + z; });
    case '-':
        return checked([](double x, double z) { return x - z; });
    case '*':
        return checked([](double x, double z) { return x * z; });
    case '/':
        return checked([](double x, double z) { return z != 0 ? x / z : 0.0; });
    case '^':
        return checked([](double x, double z) { return std::pow(x, z); });
    case '<':
        return plain([](double x, double z) { return x < z ? 1.0 : 0.0; });
    case 'l':
        return plain([](double x, double z) { return x <= z ? 1.0 : 0.0; });
    case 'g':
        return plain([](double x, double z) { return x >= z ? 1.0 : 0.0; });
    case '>':
        return plain([](double x, double z) { return x > z ? 1.0 : 0.0; });
    case '=':
        return plain([](double x, double z) { return x == z ? 1.0 : 0.0; });
    case '|':
        return bits([](int64_t x, int64_t z) { return x | z; });
    case '&':
        return bits([](int64_t x, int64_t z) { return x & z; });
    default:
        // An unknown op code fails without a fault text.
        return false;
    }
}

// ---- adjustment -------------------------------------------------------------

bool TGS::SetAdjustment(int Mode)
{
    // The mode is recorded even when adjustment cannot be done, so a later Run tries again while
    // no q_close exists.
    m_adjustMode = Mode;
    static const char* const prices[4] = { "high", "low", "close", "open" };
    Tbian* date = FindSeries("date");
    Tbian* series[4];
    for (int k = 0; k < 4; ++k)
        series[k] = FindSeries(prices[k]);
    // Needs adjustment records, a date series and all four price series.
    if (m_shared->Adjust.empty() || !date || !series[0] || !series[1] || !series[2] || !series[3])
        return false;
    // When copies exist, the prices are first restored from them, so every mode starts from the
    // unadjusted prices; otherwise the copies are made now.
    if (Tbian* q = FindSeries("q_high"); q) {
        (void)q;
        for (int k = 0; k < 4; ++k)
            if (Tbian* copy = FindSeries(std::string("q_") + prices[k])) {
                series[k]->copyFrom(*copy);
                series[k]->count = copy->count;
            }
    } else {
        for (int k = 0; k < 4; ++k) {
            Tbian* copy = newComputed(std::string("q_") + prices[k]);
            copy->copyFrom(*series[k]);
            copy->count = series[k]->count;
        }
    }
    // Mode 0 is only the restore followed by a run.
    if (Mode == 0) {
        Run();
        return true;
    }
    const int n = std::max(date->count, 0);
    // Binary search for an exact date, which expects dates in ascending order; -1 when the date is
    // not a bar.
    auto findBar = [&](int32_t Date) -> int {
        int lo = 0, hi = n - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            double v = date->at(mid);
            if (v == Date)
                return mid;
            if (v < Date)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return -1;
    };
    const auto& recs = m_shared->Adjust;
    // At most 41 records are read.
    const int slots = std::min<int>(static_cast<int>(recs.size()), 41);
    bool applied = false;
    auto adjust = [&](int From, int To, auto f) {
        for (int k = 0; k < 4; ++k) {
            double* p = series[k]->addressable(To + 1);
            // Prices pass through float, so adjusted values carry float precision.
            for (int j = From; j <= To; ++j)
                p[j] = static_cast<double>(f(static_cast<float>(p[j])));
        }
    };
    if (Mode == 2) {
        // Mode 2 walks the records from last to first, takes only those with Flag 1, and rescales
        // every bar before each record's date.
        for (int r = slots - 1; r >= 0; --r) {
            const TAdjustRecord& a = recs[static_cast<size_t>(r)];
            if (a.Flag != 1)
                continue;
            int j = findBar(a.Date);
            // A date that is missing, or on the first bar, has no earlier bars to change.
            if (j <= 0)
                continue;
            // Worked: Cash 10, Bonus 10 and no rights give c = -1 and d = 2, so a price of 21
            // before the date becomes (21 - 1) / 2 = 10.
            const float c = -(a.Cash / 10) + (a.RightsPrice * a.Rights / 10);
            const float d = a.Bonus / 10 + 1 + a.Rights / 10;
            adjust(0, j - 1, [&](float p) { return (p + c) / d; });
            applied = true;
        }
    } else if (Mode == 1) {
        // Mode 1 walks the records from first to last, up to the first with Flag 0, and rescales
        // every bar from each record's date on. The same record turns 10 into 10 * 2 + 1 = 21.
        for (int r = 0; r < slots && recs[static_cast<size_t>(r)].Flag != 0; ++r) {
            const TAdjustRecord& a = recs[static_cast<size_t>(r)];
            int k = findBar(a.Date);
            if (k <= 0)
                continue;
            const float c = -(a.Cash / 10) + (a.RightsPrice * a.Rights / 10);
            const float d = a.Bonus / 10 + 1 + a.Rights / 10;
            for (int s = 0; s < 4; ++s) {
                double* p = series[s]->addressable(series[s]->count);
                for (int j = k; j < series[s]->count; ++j)
                    p[j] = static_cast<double>(static_cast<float>(p[j]) * d - c);
            }
            applied = true;
        }
    }
    // The program runs again only if some record changed prices; Mode 1 or 2 with no matching
    // record returns false.
    if (applied)
        Run();
    return applied;
}

// ---- files ------------------------------------------------------------------

bool TGS::SaveData(const std::string& Path)
{
    if (m_shared->Inputs.empty())
        return false;
    // Layout: "KLINEDATA", then the source text and each input series, every length an int32 in
    // little-endian. Values are the raw 8 bytes of each double, and the previous close ends the
    // file.
    std::string out = "KLINEDATA";
    const std::string src = SourceText();
    appendInt32(out, static_cast<int32_t>(src.size()));
    out += src;
    appendInt32(out, static_cast<int32_t>(m_shared->Inputs.size()));
    for (const auto& s : m_shared->Inputs) {
        // Names are cut to 2000 bytes, the limit LoadDataBytes accepts.
        const std::string name = s->name.substr(0, 2000);
        appendInt32(out, static_cast<int32_t>(name.size()));
        out += name;
        const int n = std::max(s->count, 0);
        appendInt32(out, n);
        const double* d = s->addressable(n);
        for (int i = 0; i < n; ++i) {
            char buf[8];
            std::memcpy(buf, d + i, 8);
            out.append(buf, 8);
        }
    }
    char buf[8];
    std::memcpy(buf, &m_prevClose, 8);
    out.append(buf, 8);
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    // Written in one piece; the result tells whether the stream is still good afterwards.
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

bool TGS::LoadData(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    if (!f)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return LoadDataBytes(bytes);
}

bool TGS::LoadDataBytes(std::string_view Bytes)
{
    // Everything is read and checked before the instance changes: a wrong or
    // truncated file leaves it as it was.
    size_t pos = 0;
    // need compares what is left with n, and pos moves only after a check, so it never passes the
    // end.
    auto need = [&](size_t n) { return Bytes.size() - pos >= n; };
    auto readInt = [&](int32_t& v) {
        if (!need(4))
            return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(static_cast<unsigned char>(Bytes[pos + static_cast<size_t>(i)]))
                << (8 * i);
        v = static_cast<int32_t>(u);
        pos += 4;
        return true;
    };
    // The tag is compared without regard to case.
    if (!need(9) || LowerText(Bytes.substr(0, 9)) != "klinedata")
        return false;
    pos = 9;
    int32_t len = 0;
    if (!readInt(len) || len < 0 || !need(static_cast<size_t>(len)))
        return false;
    std::string source(Bytes.substr(pos, static_cast<size_t>(len)));
    pos += static_cast<size_t>(len);
    int32_t count = 0;
    if (!readInt(count) || count < 0)
        return false;
    std::vector<std::pair<std::string, std::vector<double>>> series;
    for (int32_t k = 0; k < count; ++k) {
        int32_t nameLen = 0, n = 0;
        if (!readInt(nameLen) || nameLen < 0 || nameLen > 2000 || !need(static_cast<size_t>(nameLen)))
            return false;
        std::string name(Bytes.substr(pos, static_cast<size_t>(nameLen)));
        pos += static_cast<size_t>(nameLen);
        // Each series must fit in TbianMaxInput values and in the bytes present.
        if (!readInt(n) || n < 0 || n > TbianMaxInput || !need(static_cast<size_t>(n) * 8))
            return false;
        std::vector<double> values(static_cast<size_t>(n));
        if (n > 0)
            std::memcpy(values.data(), Bytes.data() + pos, static_cast<size_t>(n) * 8);
        pos += static_cast<size_t>(n) * 8;
        series.emplace_back(std::move(name), std::move(values));
    }
    // Only now does the instance change: all series, shared and computed, are dropped first.
    ResetAll();
    for (auto& [name, values] : series) {
        std::string lower = LowerText(name);
        // A later series whose lowered name repeats an earlier one is skipped.
        if (FindSeries(lower))
            continue;
        auto owned = std::make_unique<Tbian>(lower);
        owned->assign(values.data(), static_cast<int>(values.size()));
        owned->count = static_cast<int32_t>(values.size());
        m_shared->Index.emplace(lower, owned.get());
        m_shared->Inputs.push_back(std::move(owned));
    }
    bumpFormulaGeneration();
    // The previous close is optional, so files without it still load.
    if (need(8)) {
        std::memcpy(&m_prevClose, Bytes.data() + pos, 8);
        pos += 8;
    }
    // The saved source is compiled against the loaded series.
    Compile(source);
    return true;
}

bool TGS::DumpTable(const std::string& Path)
{
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    std::vector<const Tbian*> all = InputSeries();
    for (const Tbian* s : ComputedSeries())
        all.push_back(s);
    char buf[64];
    std::string header;
    // The header has a bar-number column 6 wide, then each series name right-aligned to 20
    // characters, inputs before computed series.
    std::snprintf(buf, sizeof buf, "%-6s|", GbkText("序号").c_str());
    header += buf;
    for (const Tbian* s : all) {
        std::string cell(s->name);
        if (cell.size() < 20)
            cell.insert(0, 20 - cell.size(), ' ');
        header += cell + "|";
    }
    std::string out;
    for (const auto& line : m_program)
        out += line + "\r\n";
    // The program lines come first, then a dashed rule as wide as the header.
    out += std::string(header.size(), '-') + "\r\n";
    out += header + "\r\n";
    const int bars = BarCount();
    // One row per bar of the first input series, each value printed with six decimals in a cell 20
    // wide.
    for (int i = 0; i < bars; ++i) {
        std::snprintf(buf, sizeof buf, "%-6d|", i + 1);
        out += buf;
        for (const Tbian* s : all) {
            std::snprintf(buf, sizeof buf, "%20.6f|", s->at(i));
            out += buf;
        }
        out += "\r\n";
    }
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

} // namespace zeb
