/*
 * Keeps the technical indicators: records described by property tables, their conversion to and
 * from formula text, and their XML file. A TIndicator holds its header fields, a parameter list
 * and a series list. ToFullText and FromFormulaText turn one indicator into editable text and
 * parse it back, while ToFormulaText gives the text a chart compiles. TIndicators writes itself
 * out through fixed field lists and reads elements back by name into the property tables.
 * TChartIndicatorList keeps one chart's upper-cased indicator names, looks each up in the shared
 * set and compiles the matching formulas into the chart's interpreters. FillIndicatorMenus lists
 * the set as menu entries, sorted into common and group submenus.
 */
#include "chart/Indicators.h"

#include "chart/GP.h"
#include "chart/IndicatorDialogs.h"

#include "Public/Codec.h"
#include "formula/FormulaText.h"

#include <QByteArray>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace zeb {

using formula::TrimText;
using formula::UpperText;

namespace {

// Every piece of text built here ends its lines with CR LF, including the templates.
constexpr const char* kLineBreak = "\r\n";

// The file holds the published properties in declaration order, which the
// property tables (kept in binary layout order) do not give.
constexpr std::array<const char*, 6> kIndicatorFields
    = { "GroupName", "SName", "STitle", "MainWin", "SProgram", "Remark" };
// Here VDefault comes after Value, while an INPUT line lists the default before the value.
constexpr std::array<const char*, 7> kParaFields
    = { "SName", "STitle", "VRangeS", "VRangeE", "Value", "VDefault", "Remark" };
constexpr std::array<const char*, 4> kSerieFields = { "SName", "STitle", "SProgram", "Remark" };

// The size comparison is a shortcut; the real test compares the upper-cased forms.
bool equalsNoCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && UpperText(A) == UpperText(B);
}

// Upper must already be upper-cased and Word written in capitals, as every caller does; the search
// itself is case-sensitive.
bool containsNoCase(const std::string& Upper, std::string_view Word)
{
    return Upper.find(Word) != std::string::npos;
}

// The value of a header line: from its separator (":=", or a hand-written
// ":" or "=") to the following ";".
std::string headerValue(const std::string& Line)
{
    // For example, "TECHNAME:=MACD;" gives "MACD". Without a ';' the value runs to the end of the
    // line, and a line without a separator gives an empty value.
    size_t len = 0;
    const size_t sep = formula::FindSeparator(Line, len);
    if (sep == std::string::npos)
        return {};
    const size_t start = sep + len;
    const size_t end = Line.find(';', start);
    return TrimText(
        std::string_view(Line).substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// StrToIntDef(Text, 0): the whole trimmed text or nothing.
int intOrZero(const std::string& Text)
{
    // The whole text must be a number: "12" gives 12, but "12x", "+1" and "" give 0. from_chars
    // does not skip blanks, so callers pass trimmed text.
    int v = 0;
    const char* b = Text.data();
    const char* e = b + Text.size();
    const auto [p, ec] = std::from_chars(b, e, v);
    return (ec == std::errc() && p == e) ? v : 0;
}

// Fields are written in the order given. Every name must be in the object's property table, since
// the lookup result is used unchecked. Enum properties become True or False. Empty strings are
// left out, so reading the file back leaves those properties at their defaults.
void writeFields(QXmlStreamWriter& W, const TPersistentEx& Obj, std::span<const char* const> Fields)
{
    for (const char* name : Fields) {
        const TPropInfo* p = Obj.Props().Find(name);
        if (p->Kind == TPropKind::Enum) {
            W.writeTextElement(
                QLatin1String(name), GetOrdProp(Obj, *p) ? QStringLiteral("True") : QStringLiteral("False"));
            continue;
        }
        const std::string v = GetStrProp(Obj, *p);
        if (!v.empty())
            W.writeTextElement(QLatin1String(name), QString::fromStdString(GbkToUtf8(v)));
    }
}

// Writes the list element, then the text "(ClassName)" ahead of the items, then one ItemElement
// per entry; the reader skips that text.
template <class TList>
void writeList(QXmlStreamWriter& W, const char* Element, const TList& List, const char* ItemElement,
    std::span<const char* const> Fields)
{
    W.writeStartElement(QLatin1String(Element));
    W.writeCharacters(QStringLiteral("(%1)").arg(QLatin1String(List.ClassName())));
    for (int i = 0; i < List.Count(); ++i) {
        W.writeStartElement(QLatin1String(ItemElement));
        writeFields(W, *List.Items(i), Fields);
        W.writeEndElement();
    }
    W.writeEndElement();
}

// XML reading turns CR LF and a lone CR into LF; the texts keep CR LF line
// ends, so every line end read becomes CR LF.
std::string crlf(const QString& Text)
{
    // For example, "a\r\nb\nc\r" becomes "a\r\nb\r\nc\r\n". A CR followed by LF yields only one
    // line end.
    const std::string s = Utf8ToGbk(Text.toStdString());
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Declared ahead because readFields and readItems call each other for the nested lists.
void readItems(QXmlStreamReader& R, TCollectionEx& List, QLatin1String ItemElement);

// The children of the current element, set by element name; unknown elements
// are skipped.
void readFields(QXmlStreamReader& R, TPersistentEx& Obj)
{
    // Only an indicator has nested lists; in parameters and series those elements fall through to
    // the property lookup and are skipped.
    auto* indicator = dynamic_cast<TIndicator*>(&Obj);
    while (R.readNextStartElement()) {
        const QStringView name = R.name();
        if (indicator && name == QLatin1String("Parameters")) {
            readItems(R, indicator->Parameters, QLatin1String("TIndPara"));
            continue;
        }
        if (indicator && name == QLatin1String("Serieses")) {
            readItems(R, indicator->Serieses, QLatin1String("TIndSerie"));
            continue;
        }
        const TPropInfo* p = Obj.Props().Find(name.toString().toStdString());
        // Unknown names, and properties that are neither Enum nor String, are skipped along with
        // their whole subtree.
        if (!p || (p->Kind != TPropKind::Enum && p->Kind != TPropKind::String)) {
            R.skipCurrentElement();
            continue;
        }
        const QString text = R.readElementText(QXmlStreamReader::SkipChildElements);
        // Only "True", ignoring case and surrounding blanks, sets 1; any other text sets 0.
        if (p->Kind == TPropKind::Enum)
            SetOrdProp(
                Obj, *p, text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? 1 : 0);
        else
            SetStrProp(Obj, *p, crlf(text));
    }
}

// Each element named ItemElement adds a new item and fills it. Other elements are skipped, and the
// loop ends at the parent's end tag.
void readItems(QXmlStreamReader& R, TCollectionEx& List, QLatin1String ItemElement)
{
    while (R.readNextStartElement()) {
        if (R.name() == ItemElement)
            readFields(R, *List.Add());
        else
            R.skipCurrentElement();
    }
}

template <class TList> void dropUnnamed(TList& List)
{
    // Deleting from the end keeps the indexes still to be visited valid.
    for (int i = List.Count() - 1; i >= 0; --i)
        if (List.Items(i)->SName.empty())
            List.Delete(i);
}

void addParameterLine(std::string& Out, const TIndPara& P)
{
    // For example, SName N with range 1 to 100, default 12 and value 26 gives
    // "N:=INPUT(1,100,12,26);". FromFormulaText reads the four fields back in this order.
    Out += P.SName + ":=INPUT(" + P.VRangeS + "," + P.VRangeE + "," + P.VDefault + "," + P.Value + ");"
        + kLineBreak;
}

} // namespace

// ---- records ----------------------------------------------------------------

const TPropTable& TIndPara::ClassProps()
{
    // Built once, on first use, and chained to the base item's table.
    static const TPropTable table(
        {
            ZEB_PROP(TIndPara, SName),
            ZEB_PROP(TIndPara, STitle),
            ZEB_PROP(TIndPara, VRangeS),
            ZEB_PROP(TIndPara, VRangeE),
            ZEB_PROP(TIndPara, Value),
            ZEB_PROP(TIndPara, VDefault),
            ZEB_PROP(TIndPara, Remark),
        },
        &TCollectionItemEx::ClassProps());
    return table;
}

const TPropTable& TIndSerie::ClassProps()
{
    static const TPropTable table(
        {
            ZEB_PROP(TIndSerie, SName),
            ZEB_PROP(TIndSerie, STitle),
            ZEB_PROP(TIndSerie, SProgram),
            ZEB_PROP(TIndSerie, Remark),
        },
        &TCollectionItemEx::ClassProps());
    return table;
}

// Parameters and Serieses are class-typed: not in the table, written to the
// file by name.
const TPropTable& TIndicator::ClassProps()
{
    static const TPropTable table(
        {
            ZEB_PROP(TIndicator, GroupName),
            ZEB_PROP(TIndicator, SName),
            ZEB_PROP(TIndicator, STitle),
            ZEB_PROP(TIndicator, MainWin),
            ZEB_PROP(TIndicator, SProgram),
            ZEB_PROP(TIndicator, Remark),
        },
        &TCollectionItemEx::ClassProps());
    return table;
}

void TIndicator::AssignTo(TPersistentEx& Dest) const
{
    // The base copies the table properties; the two nested lists are not in the table, so they are
    // copied here. Assigning an indicator to itself skips the list copies.
    TCollectionItemEx::AssignTo(Dest);
    if (auto* d = dynamic_cast<TIndicator*>(&Dest); d && d != this) {
        d->Parameters.Assign(Parameters);
        d->Serieses.Assign(Serieses);
    }
}

std::string TIndicator::ToFormulaText() const
{
    // The compiled form has only the name, the title, the INPUT lines and the program; the group,
    // the window and the remark are left out.
    std::string out = "TECHNAME:=" + SName + ";" + kLineBreak;
    out += "TECHTITLE:=" + STitle + ";" + kLineBreak;
    for (int i = 0; i < Parameters.Count(); ++i)
        addParameterLine(out, *Parameters.Items(i));
    out += SProgram;
    return out;
}

std::string TIndicator::ToFullText() const
{
    std::string out = "TECHNAME:=" + SName + ";" + kLineBreak;
    out += "TECHTITLE:=" + STitle + ";" + kLineBreak;
    out += "TECHGROUP:=" + GroupName + ";" + kLineBreak;
    // MainWin is written as 0, and a separate window as 1; FromFormulaText reverses this.
    out += std::string("TECHWIN:=") + (MainWin ? "0" : "1") + ";" + kLineBreak;
    for (int i = 0; i < Parameters.Count(); ++i)
        addParameterLine(out, *Parameters.Items(i));
    out += SProgram;
    // The remark follows the program. Only remark lines starting with '*' come back as remark
    // after a round trip; other lines return as program.
    out += Remark;
    return out;
}

// Clears the lists, the program and the remark. GroupName, SName, STitle and MainWin keep their
// values unless a header line sets them. Each non-empty line is trimmed, then classed by the first
// matching test.
void TIndicator::FromFormulaText(std::string_view Text)
{
    Parameters.Clear();
    Serieses.Clear();
    Remark.clear();
    SProgram.clear();
    size_t pos = 0;
    // The <= also handles a last line with no LF. After the final LF, pos becomes size + 1 and the
    // loop ends.
    while (pos <= Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos)
            end = Text.size();
        const std::string line = TrimText(Text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty())
            continue;
        // Substring tests, as the header words may stand anywhere on the line.
        const std::string upper = UpperText(line);
        // Header words are matched anywhere in the line and tested in this order, so any line
        // containing one of them counts as that header, whatever else it holds.
        if (containsNoCase(upper, "TECHGROUP")) {
            GroupName = headerValue(line);
        } else if (containsNoCase(upper, "TECHNAME")) {
            SName = headerValue(line);
        } else if (containsNoCase(upper, "TECHTITLE")) {
            STitle = headerValue(line);
        } else if (containsNoCase(upper, "TECHWIN")) {
            // "TECHWIN:=1;" gives a separate window. 0, or anything that is not a whole number,
            // gives the main window.
            MainWin = intOrZero(headerValue(line)) == 0;
        } else if (line[0] == '*') {
            Remark += line + kLineBreak;
        } else if (!containsNoCase(upper, "INPUT")) {
            SProgram += line + kLineBreak;
        } else {
            TIndPara* p = Parameters.Add();
            size_t len = 0;
            const size_t sep = formula::FindSeparator(line, len);
            // The name is the text before the separator; with no separator it is empty, and
            // LoadFromXml's dropUnnamed later removes such records.
            p->SName = TrimText(std::string_view(line).substr(0, sep == std::string::npos ? 0 : sep));
            p->STitle = p->SName;
            const size_t open = line.find('(');
            if (open == std::string::npos)
                continue;
            const size_t close = line.find(')', open + 1);
            const std::string_view args = std::string_view(line).substr(
                open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            std::array<std::string*, 4> fields = { &p->VRangeS, &p->VRangeE, &p->VDefault, &p->Value };
            size_t from = 0;
            // Fills VRangeS, VRangeE, VDefault and Value in turn. "N:=INPUT(5)" sets only VRangeS
            // to 5: the next pass finds from at 2, past the one-character argument text, and
            // stops, leaving the other fields empty.
            for (std::string* f : fields) {
                if (from > args.size())
                    break;
                size_t comma = args.find(',', from);
                if (comma == std::string_view::npos)
                    comma = args.size();
                *f = TrimText(args.substr(from, comma - from));
                from = comma + 1;
            }
        }
    }
}

// ---- the set ----------------------------------------------------------------

TIndicator* TIndicators::AddFromText(std::string_view Name, std::string_view Text)
{
    TIndicator* ind = Add();
    // A TECHNAME line in Text overrides this name.
    ind->SName = std::string(Name);
    ind->FromFormulaText(Text);
    return ind;
}

// Gives the first case-insensitive match, or -1.
int TIndicators::IndexOf(std::string_view Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (equalsNoCase(Items(i)->SName, Name))
            return i;
    return -1;
}

TIndicator* TIndicators::FindByName(std::string_view Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : Items(i);
}

// Returns UTF-8 bytes. writeEndDocument closes the open StyleSheets and ChartIndicators elements.
std::string TIndicators::ToXml() const
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("StyleSheets"));
    w.writeStartElement(QStringLiteral("ChartIndicators"));
    for (int i = 0; i < Count(); ++i) {
        const TIndicator& ind = *Items(i);
        w.writeStartElement(QLatin1String(ind.ClassName()));
        writeFields(w, ind, kIndicatorFields);
        writeList(w, "Parameters", ind.Parameters, "TIndPara", kParaFields);
        writeList(w, "Serieses", ind.Serieses, "TIndSerie", kSerieFields);
        w.writeEndElement();
    }
    w.writeEndDocument();
    return bytes.toStdString();
}

bool TIndicators::LoadFromXml(std::string_view Utf8)
{
    // The set is emptied first, so every failure below leaves it empty rather than half-loaded.
    Clear();
    QXmlStreamReader r(QByteArray(Utf8.data(), static_cast<qsizetype>(Utf8.size())));
    if (!r.readNextStartElement() || r.name() != QLatin1String("StyleSheets"))
        return false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("ChartIndicators"))
            readItems(r, *this, QLatin1String("TIndicator"));
        else
            r.skipCurrentElement();
    }
    // A parse error can stop the loops early; anything read up to then is discarded.
    if (r.hasError()) {
        Clear();
        return false;
    }
    for (int i = 0; i < Count(); ++i) {
        dropUnnamed(Items(i)->Parameters);
        dropUnnamed(Items(i)->Serieses);
    }
    return true;
}

bool TIndicators::LoadFromFile(const std::string& Path)
{
    // A non-empty Path also becomes the remembered FileName.
    if (!Path.empty())
        FileName = Path;
    QFile f(QString::fromStdString(FileName));
    // No file name, or no file, counts as success with an empty set; only a file that exists but
    // cannot be opened returns false.
    if (FileName.empty() || !f.exists()) {
        Clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    return LoadFromXml(f.readAll().toStdString());
}

bool TIndicators::SaveToFile(const std::string& Path)
{
    // A given Path is used for this save only; FileName is not changed.
    const std::string& path = Path.empty() ? FileName : Path;
    if (path.empty())
        return false;
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::string xml = ToXml();
    // On a short write the temporary file is dropped and the existing file stays intact; only
    // commit() replaces it.
    if (f.write(xml.data(), static_cast<qint64>(xml.size())) != static_cast<qint64>(xml.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// ---- one chart --------------------------------------------------------------

void TChartIndicatorList::SetIndicatorSet(TIndicators* Set)
{
    // Only the first non-null set is kept; later calls are ignored.
    if (!m_set)
        m_set = Set;
}

bool TChartIndicatorList::addName(std::string_view Name)
{
    // Names are stored upper-cased, so duplicates are detected regardless of case.
    std::string upper = UpperText(Name);
    if (std::find(IndicatorNames.begin(), IndicatorNames.end(), upper) != IndicatorNames.end())
        return false;
    IndicatorNames.push_back(std::move(upper));
    return true;
}

bool TChartIndicatorList::AddIndicator(TGP& Chart, std::string_view Name, bool Apply)
{
    // Refuses when the chart already has at least 4 technical windows, or when the name is already
    // listed; in both cases the list is unchanged.
    if (Chart.TechWindows() >= 4 || !addName(Name))
        return false;
    if (Apply)
        ApplyIndicators(Chart);
    return true;
}

void TChartIndicatorList::ApplyIndicators(TGP& Chart)
{
    std::vector<const TIndicator*> listed;
    int windows = 1;
    // Names not found in the set, and every name when there is no set, are skipped. The count
    // starts at 1 for the main window, so MA in the main window plus MACD and KDJ in their own
    // windows gives 3.
    for (const std::string& name : IndicatorNames)
        if (const TIndicator* ind = m_set ? m_set->FindByName(name) : nullptr) {
            listed.push_back(ind);
            if (!ind->MainWin)
                ++windows;
        }
    Chart.SetTechWindows(std::min(windows, TGP::kWindows));

    std::string mainText;
    int window = 1;
    // Main-window formulas are joined into one text. Each of the others takes the next interpreter
    // from 1 upwards, and those that reach kWindows are not compiled.
    for (const TIndicator* ind : listed) {
        if (ind->MainWin) {
            mainText += ind->ToFormulaText();
            continue;
        }
        if (window < TGP::kWindows) {
            // A formula that fails to compile leaves its window empty rather
            // than showing what was there before.
            Chart.Gs(window).ResetCompiled();
            Chart.Gs(window).Compile(ind->ToFormulaText());
        }
        ++window;
    }
    // Reset even when nothing goes to the main window, so removed main indicators disappear.
    Chart.Gs(0).ResetCompiled();
    if (!mainText.empty())
        Chart.Gs(0).Compile(mainText);
    if (Chart.isVisible())
        Chart.Redraw();
}

void TChartIndicatorList::LoadTemplate(const std::string& Path)
{
    QFile f(QString::fromStdString(Path));
    std::string text;
    if (f.open(QIODevice::ReadOnly))
        text = f.readAll().toStdString();
    // A template that cannot be read, or is empty, adds just "MA".
    if (text.empty()) {
        addName("MA");
        return;
    }
    // Names are appended to the current list. Every line, blank ones included, goes through
    // addName, which drops duplicates.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = std::string_view(text).substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        addName(line);
        pos = end + 1;
    }
}

bool TChartIndicatorList::SaveTemplate(const std::string& Path) const
{
    QSaveFile f(QString::fromStdString(Path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::string text;
    // One upper-case name per CR LF line, the format LoadTemplate reads.
    for (const std::string& name : IndicatorNames)
        text += UpperText(name) + kLineBreak;
    if (f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool TChartIndicatorList::ShowIndicatorList(TGP& Chart, TSYSResources* Resources, QWidget* Parent)
{
    TfrmChartObjs dlg(IndicatorNames, m_set, Resources, Parent ? Parent : &Chart);
    // Cancelling, or keeping every box checked, leaves the chart untouched and returns false.
    if (dlg.exec() != QDialog::Accepted || !dlg.RemoveUnchecked(IndicatorNames))
        return false;
    ApplyIndicators(Chart);
    return true;
}

// ---- menus ------------------------------------------------------------------

const std::vector<std::string>& CommonIndicatorNames()
{
    // Fixes the order of the common submenu; names missing from the set are left out.
    static const std::vector<std::string> names
        = { "BOLL", "DMI", "KDJ", "W&R", "BIAS", "MACD", "CCI", "CR", "MA", "RSI", "ROC", "PSY" };
    return names;
}

const std::vector<std::string>& IndicatorGroupCaptions()
{
    // UTF-8 literals; FillIndicatorMenus converts them to GBK before comparing them with
    // GroupName.
    static const std::vector<std::string> captions
        = { "趋向类指标", "反趋向类指标", "能量类指标", "压力支撑指标", "其他指标" };
    return captions;
}

void FillIndicatorMenus(
    QMenu* Parent, const TIndicators& Set, const std::function<void(const std::string& Name)>& OnChoose)
{
    auto addItem = [&](QMenu* Menu, int Index) {
        // The action's data is the set index plus 8000. The slot captures a copy of SName.
        const TIndicator& ind = *Set.Items(Index);
        // "&" would mark a shortcut letter ("W&R").
        QString caption = QString::fromStdString(GbkToUtf8(ind.SName + " " + ind.STitle));
        // For example, "W&R" becomes "W&&R", which the menu shows as "W&R".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = Menu->addAction(caption);
        a->setData(8000 + Index);
        QObject::connect(a, &QAction::triggered, Menu, [OnChoose, name = ind.SName] {
            if (OnChoose)
                OnChoose(name);
        });
    };
    // The popup menu of a chart has the submenus already (empty): they are
    // filled in place; any other menu gets them appended.
    auto submenu = [Parent](const QString& Caption) {
        // The existing submenu must match the caption exactly.
        for (QAction* a : Parent->actions())
            if (a->menu() && a->text() == Caption)
                return a->menu();
        return Parent->addMenu(Caption);
    };
    QMenu* common = submenu(QStringLiteral("常用指标"));
    for (const std::string& name : CommonIndicatorNames())
        if (const int i = Set.IndexOf(name); i >= 0)
            addItem(common, i);

    const std::vector<std::string>& captions = IndicatorGroupCaptions();
    std::vector<QMenu*> groups;
    std::vector<std::string> groupsGbk;
    for (const std::string& c : captions) {
        groups.push_back(submenu(QString::fromStdString(c)));
        groupsGbk.push_back(Utf8ToGbk(c));
    }
    // Every indicator goes into exactly one group submenu, so those listed as common appear twice.
    for (int i = 0; i < Set.Count(); ++i) {
        // A group that names none of the submenus goes to the last, "其他指标".
        size_t g = groups.size() - 1;
        for (size_t k = 0; k < groupsGbk.size(); ++k)
            if (equalsNoCase(groupsGbk[k], Set.Items(i)->GroupName)) {
                g = k;
                break;
            }
        addItem(groups[g], i);
    }
}

} // namespace zeb
