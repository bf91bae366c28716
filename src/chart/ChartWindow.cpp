/*
 * Paints one window of a chart and keeps what the cross-hair and the drawing objects need.
 * DrawPicture works out the plot geometry, the visible bars and the value scale into m_plot,
 * m_entries and m_drawing, then draws the axes, the formula's output entries, the last price, the
 * time axis and the objects. DrawCursor reads that saved state to draw the title with per-output
 * values and the cross-hair, so it must follow a DrawPicture of the same window; DrawWindow runs
 * them in that order. Output entries are "kind=arguments" texts, split by ParseOutputEntry and
 * drawn by drawEntry. TPlot maps bar indices to x and values to y.
 */
#include "chart/ChartWindow.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace zeb {

namespace {

// Pixel width of each side axis panel; the plot starts this far in on the left and ends this far
// in on the right when those axes are shown.
constexpr int kAxisWidth = 55;
constexpr double kNoValue = FormulaMissingValue;
constexpr TFormulaColor kTitleFocus = FormulaRgb(64, 0, 128);
constexpr TFormulaColor kAmericanFall = FormulaRgb(0, 64, 128);
constexpr const char* kAxisFont = "Tahoma";

// A value counts only when it is neither the formula's missing marker nor NaN or infinite; every
// drawer and the range scan skip the rest.
bool usable(double V)
{
    return V != kNoValue && std::isfinite(V);
}

// Flips all 24 colour bits, so black 0x000000 becomes 0xFFFFFF; the title and the cross-hair use
// it to stand out against the window colour.
TFormulaColor inverse(TFormulaColor C)
{
    return ~C & 0xFFFFFFu;
}

// Adds By to each channel and caps it at 255, so a channel of 230 lightened by 60 gives 255.
TFormulaColor lighter(TFormulaColor C, int By)
{
    return FormulaRgb(
        std::min(255, ColorRed(C) + By), std::min(255, ColorGreen(C) + By), std::min(255, ColorBlue(C) + By));
}

// Only ASCII A to Z change, so bytes of multibyte GBK text pass through untouched.
std::string lower(std::string_view S)
{
    std::string out(S);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Names and texts from the formula are GBK and are converted before they reach Qt.
QString shown(const std::string& Gbk)
{
    return QString::fromStdString(GbkToUtf8(Gbk));
}

// Picks up pen and font colour as the formula's attributes set them.
class TPenProbe : public TLineCanvas {
public:
    // Every call other than SetPenColor is ignored, so applying a line's attributes to a probe
    // only records its pen colour, white when the attributes set none.
    void SetPenStyle(TPenStyle) override { }
    void SetPenColor(TFormulaColor C) override { Color = C; }
    void SetPenWidth(int) override { }
    void SetBrushClear() override { }
    void SetFontColor(TFormulaColor) override { }
    TFormulaColor Color = kChartWhite;
};

// The attribute words of a line that make it a stick chart rather than a
// polyline.
enum class TStickWord { None, Stick, ColorStick, VolStick };

// Splits the attributes at commas, trims and lowercases each word; the last matching word wins, so
// "stick,colorstick" gives ColorStick. An empty string is one empty word and gives None.
TStickWord stickWord(std::string_view Attributes)
{
    TStickWord w = TStickWord::None;
    std::size_t start = 0;
    while (start <= Attributes.size()) {
        std::size_t end = Attributes.find(',', start);
        if (end == std::string_view::npos)
            end = Attributes.size();
        const std::string a = lower(Trim(Attributes.substr(start, end - start)));
        if (a == "stick")
            w = TStickWord::Stick;
        else if (a == "colorstick")
            w = TStickWord::ColorStick;
        else if (a == "volstick")
            w = TStickWord::VolStick;
        // After the last word end is the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return w;
}

} // namespace

// ---- value labels -----------------------------------------------------------

TValueFormat TValueFormat::ForTop(double Top)
{
    // d is the length of Top printed without decimals, sign included, or 1 for a NaN or infinite
    // Top.
    TValueFormat f;
    char buf[64];
    const int d = std::isfinite(Top) ? std::snprintf(buf, sizeof buf, "%.0f", Top) : 1;
    const int w = 7;
    f.Unit = 1;
    // Each digit beyond seven multiplies the unit by 10, at most 18 times: a top of 123456789 has
    // 9 digits and gives Unit 100.
    for (int i = w; i < d && i < w + 18; ++i)
        f.Unit *= 10;
    // Short tops get decimals: 12.3 prints as "12", so d is 2, Width 2 and Decimals min(5, 2) = 2,
    // and labels read like "12.30". Six or more digits give width 7 and no decimals.
    if (d < w - 1) {
        f.Width = d;
        f.Decimals = std::min(w - d, 2);
    } else {
        f.Width = w;
        f.Decimals = 0;
    }
    return f;
}

QString TValueFormat::Format(double Value) const
{
    // The sign stays: a label of -0.25 reading 0.25 would be another value.
    char buf[64];
    // Each value is divided by Unit and padded on the left to Width, so labels of one axis line
    // up.
    std::snprintf(buf, sizeof buf, "%*.*f", Width, Decimals, Value / static_cast<double>(Unit));
    return QString::fromLatin1(buf);
}

QString TValueFormat::UnitText() const
{
    // No unit text at Unit 1; from 10000 on the unit is shown in 万 (ten thousand), so 100000 reads
    // "×10万", and smaller units read like "×100".
    if (Unit <= 1)
        return {};
    if (Unit > 9999)
        return QStringLiteral("×%1万").arg(Unit / 10000);
    return QStringLiteral("×%1").arg(Unit);
}

// ---- output entries ---------------------------------------------------------

TOutputEntry ParseOutputEntry(std::string_view Entry)
{
    // Without '=' the whole entry is the kind and Args stays empty, and callers skip entries with
    // no arguments.
    TOutputEntry e;
    const std::size_t eq = Entry.find('=');
    if (eq == std::string_view::npos) {
        e.Kind = lower(Trim(Entry));
        return e;
    }
    // Kinds are trimmed and lowercased, so "DrawKLine = ..." matches "drawkline".
    e.Kind = lower(Trim(Entry.substr(0, eq)));
    std::string_view rest = Entry.substr(eq + 1);
    // A syline has one argument, the text before "::" (all of it when there is none); what follows
    // "::" is kept untrimmed as the line's attributes.
    if (e.Kind == "syline") {
        const std::size_t sep = rest.find("::");
        e.Args.push_back(Trim(rest.substr(0, sep)));
        if (sep != std::string_view::npos)
            e.Attributes = std::string(rest.substr(sep + 2));
        return e;
    }
    // Arguments as compiled; a quoted text keeps its commas.
    std::string arg;
    bool quoted = false;
    for (char c : rest) {
        // Either quote character flips the same flag, so a comma between any two quote characters
        // stays inside the argument.
        if (c == '\'' || c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            e.Args.push_back(Trim(arg));
            arg.clear();
        } else {
            arg += c;
        }
    }
    // The last argument is pushed even when empty, so "k=" gives one empty argument.
    e.Args.push_back(Trim(arg));
    return e;
}

// ---- the window -------------------------------------------------------------

TChartWindow::TChartWindow(TChartWindow* Parent)
    : Gs(Parent ? &Parent->Gs : nullptr)
{
}

int TChartWindow::TPlot::X(int I) const
{
    // Left edge of bar I: Pitch 6.5 and I - B0 = 3 give trunc(19.5) = 19 pixels right of Left.
    return static_cast<int>(std::trunc(Pitch * (I - B0))) + Left;
}

int TChartWindow::TPlot::Centre(int I) const
{
    // Half the pitch, truncated, is added to the left edge; with pitch 1 or less the centre is the
    // left edge itself.
    return X(I) + static_cast<int>(Pitch / 2);
}

int TChartWindow::TPlot::Y(double V) const
{
    // Far outside the plot is as good as the edge, and stays an int.
    const double d = std::clamp((V - Min) * K, -1e6, 1e6);
    // Higher values give smaller y: with H 300, Bottom 18, Min 0 and K 2, a value of 10 lands at
    // 300 - 20 - 18 = 262.
    return H - static_cast<int>(std::trunc(d)) - Bottom;
}

double TChartWindow::valueAt(const std::string& Name, int Bar)
{
    // A missing series and a bar outside the series both give the missing marker rather than
    // failing.
    const Tbian* s = Gs.SeriesByName(Name);
    if (!s || Bar < 0 || Bar >= s->count)
        return kNoValue;
    return s->at(Bar);
}

void TChartWindow::DrawWindow(
    TChartCanvas& Canvas, int W, int H, int Top, int FirstBar, int CursorY, int CursorX, double Pitch)
{
    // The picture goes first because DrawCursor reads the plot, the entries and the drawing flag
    // that DrawPicture stores.
    DrawPicture(Canvas, W, H, Top, FirstBar, Pitch);
    DrawCursor(Canvas, CursorY, CursorX);
}

void TChartWindow::DrawPicture(TChartCanvas& Canvas, int W, int H, int Top, int FirstBar, double Pitch)
{
    TPlot& P = m_plot;
    // The plot is rebuilt from scratch on every paint, so no field outlives a change of size or
    // scroll.
    P = TPlot {};
    P.W = W;
    P.H = H;
    P.Back = Color;
    P.Bar3d = Bar3d;
    // A pitch of zero or less counts as 1, which keeps the bar count and the cursor mapping from
    // dividing by zero.
    P.Pitch = Pitch > 0 ? Pitch : 1;

    // 1. Margins.
    Canvas.SetFont(kAxisFont, 8);
    P.Th = Canvas.TextExtent(QStringLiteral("H")).height() + 2;
    P.Top = ShowTitle ? P.Th : P.Th / 2;
    P.Bottom = ShowTimeAxis ? 18 : P.Th / 2;
    P.Left = ShowLeftAxis ? kAxisWidth : 0;
    P.Right = ShowRightAxis ? kAxisWidth : 0;
    P.Wr = W - P.Right;
    // PlotRect is in the caller's coordinates, shifted down by Top, while all drawing below is
    // relative to the window; the +1 makes both corners inclusive.
    PlotRect = QRect(QPoint(P.Left, Top + P.Top), QPoint(P.Wr + 1, Top + H - P.Bottom + 1));

    // 2. Bars.
    const int count = Gs.BarCount();
    P.B0 = std::max(0, FirstBar);
    const int n = static_cast<int>(std::trunc((P.Wr - P.Left) / P.Pitch));
    // With 500 pixels of plot and pitch 6, 83 bars fit; B0 950 of 1000 bars gives E 1000. A B0
    // past the data gives E = B0 and no bars.
    P.E = std::max(P.B0, std::min(P.B0 + std::max(n, 0), count));
    m_end = P.E;
    const int pi = static_cast<int>(P.Pitch);
    // Bodies leave a 2-pixel gap above pitch 8 and 1 pixel above pitch 2, otherwise fill the pitch
    // with at least 1 pixel: pitch 10 gives 8, pitch 5 gives 4, pitch 0.5 gives 1.
    P.Body = P.Pitch > 8 ? pi - 2 : P.Pitch > 2 ? pi - 1 : std::max(pi, 1);

    const bool open = Gs.FindSeries("open") != nullptr;
    const bool high = Gs.FindSeries("high") != nullptr;
    const bool low = Gs.FindSeries("low") != nullptr;
    const Tbian* close = Gs.FindSeries("close");
    // The built-in K-line is drawn when DrawK() is 1, or when it is -1 and this is the main
    // window.
    const bool kLine = Gs.DrawK() == 1 || (Gs.DrawK() == -1 && IsMain);

    std::vector<TOutputEntry> entries;
    if (kLine && open && high && low && close)
        entries.push_back(ParseOutputEntry("drawkline=high,low,open,close"));
    for (const std::string& o : Gs.Outputs()) {
        TOutputEntry e = ParseOutputEntry(o);
        // A formula drawkline with the same four arguments as a sole entry already collected is
        // skipped, so the same K-line is not drawn twice.
        if (!entries.empty() && entries.size() == 1 && e.Kind == "drawkline" && e.Args == entries[0].Args)
            continue;
        entries.push_back(std::move(e));
    }

    // Drawing needs at least 5 pixels between the margins and at least one bar; the axis panels
    // are filled either way.
    const bool drawing = H >= P.Top + P.Bottom + 5 && count > 0;

    // 3. Value range over the drawn bars.
    double mx = -1e10;
    // The range starts inverted, so the first usable value replaces both ends and an empty scan
    // leaves mx below mn.
    double mn = 1e10;
    bool stick = false;
    auto take = [&](const Tbian* S) {
        if (!S)
            return;
        const int e = std::min(P.E, S->count);
        for (int i = P.B0; i < e; ++i) {
            const double v = S->at(i);
            if (usable(v)) {
                mx = std::max(mx, v);
                mn = std::min(mn, v);
            }
        }
    };
    if (drawing) {
        for (const TOutputEntry& e : entries) {
            if (e.Args.empty())
                continue;
            const std::string& k = e.Kind;
            // Only the series each kind actually plots count toward the range: all four K-line
            // series, both stick ends, the price argument of icons, texts and ployline, and the
            // first argument of the rest.
            if (k == "drawkline") {
                for (const std::string& a : e.Args)
                    take(Gs.SeriesByName(a));
            } else if (k == "stickline") {
                take(Gs.SeriesByName(e.Args[0]));
                if (e.Args.size() > 1)
                    take(Gs.SeriesByName(e.Args[1]));
            } else if (k == "drawicon" || k == "drawtext" || k == "ployline") {
                if (e.Args.size() < 2)
                    continue;
                const Tbian* s = Gs.SeriesByName(e.Args[1]);
                if (!s && k != "ployline") {
                    // Told once per name, not on every paint: a message box
                    // from inside a paint would come back with every repaint.
                    if (std::find(m_reported.begin(), m_reported.end(), e.Args[1]) == m_reported.end()) {
                        // m_reported lives as long as the window, so each undefined name is
                        // reported once at most.
                        m_reported.push_back(e.Args[1]);
                        if (Messages)
                            Messages->ShowMessage(
                                Utf8ToGbk("变量名: ") + e.Args[1] + Utf8ToGbk(" 没有定义!"));
                    }
                }
                take(s);
            } else {
                take(Gs.SeriesByName(e.Args[0]));
            }
            // Any stick output sets stick, which pulls the range down to zero below so that the
            // sticks have their base in view.
            if (e.Attributes.find("stick,") != std::string::npos || k == "volstick"
                || stickWord(e.Attributes) != TStickWord::None)
                stick = true;
        }
        // In the main window the price series always count, whatever the entries name.
        if (IsMain && kLine)
            for (const char* name : { "open", "close", "high", "low" })
                take(Gs.FindSeries(name));
    }
    if (mx < mn) {
        // Nothing to scale by: the range of an all-zero window.
        mx = 0;
        mn = 0;
    }
    // Sticks rise from zero, so an all-positive range is widened down to zero.
    if (stick && mn > 0)
        mn = 0;
    // Adds 0.5 % headroom at the top: a top of 200 becomes 201.
    mx *= 1.005;
    if (std::trunc(mx * 10000) == 0)
        mx = 0;
    // Values under 0.0001 in size count as zero; a bottom of zero becomes -0.001 so the zero line
    // stays inside the plot. An all-zero window ends as 0 to -0.001.
    if (std::trunc(mn * 10000) == 0)
        mn = -0.001;
    if (!(mx > mn)) {
        // A range of negative values shrinks under the factor above; keep
        // the axis the right way up.
        mx = mn + std::max(std::fabs(mn) * 0.01, 0.001);
    }
    P.Max = mx;
    P.Min = mn;
    TopValue = static_cast<float>(mx);
    BottomValue = static_cast<float>(mn);
    const int plotH = H - P.Top - P.Bottom;
    // Pixels per unit of value: 264 pixels over a range of 132 give K = 2.
    P.K = plotH / (mx - mn);

    // 4. Label format.
    m_format = TValueFormat::ForTop(mx);

    // 6. Axis panels.
    const TFormulaColor panel = lighter(Color, 60);
    if (ShowLeftAxis) {
        // The left panel spans pixels 0 to Left inclusive, so its frame shares the plot's left
        // edge.
        Canvas.FillRect(QRect(0, 0, P.Left + 1, H), panel);
        Canvas.FrameRect(QRect(0, 0, P.Left + 1, H), LineColor);
    }
    if (ShowRightAxis) {
        Canvas.FillRect(QRect(P.Wr, 0, kAxisWidth, H), panel);
        Canvas.FrameRect(QRect(P.Wr, 0, kAxisWidth, H), LineColor);
    }

    // The entries and the drawing flag are stored before the early return, so that DrawCursor
    // always sees this paint's entries.
    m_entries = std::move(entries);
    m_drawing = drawing;
    if (!drawing)
        return;

    // 7. Frame.
    Canvas.SetPenStyle(TPenStyle::Solid);
    Canvas.SetPenWidth(1);
    Canvas.SetPenColor(LineColor);
    Canvas.Line(0, 0, P.Wr, 0);
    Canvas.Line(P.Left, P.Top, P.Left, H);
    Canvas.Line(P.Wr - 1, P.Top, P.Wr - 1, H);

    // 8. Value axis.
    {
        // One division per 35 pixels; a plot lower than 35 gets divisions by text height, at most
        // 8. drawing ensures at least 5 pixels, so m is never 0: 264 pixels give 7 divisions of
        // about 37.7.
        int m = plotH / 35;
        if (m == 0)
            m = std::min(8, plotH / (P.Th + 6) + 1);
        const double s = static_cast<double>(plotH) / m;
        Canvas.SetFont(kAxisFont, 8);
        Canvas.SetFontColor(kChartBtnFace);
        Canvas.SetTextBackground(false, Color);
        Canvas.SetPenColor(LineColor);
        for (int j = 0; j <= m; ++j) {
            const int y = static_cast<int>(std::trunc(j * s)) + P.Top;
            if (ShowRightAxis) {
                Canvas.Line(P.Wr, y, P.Wr + 8, y);
                // The right axis gets an 8-pixel tick at each division and 4 ticks of 4 pixels
                // between it and the next.
                if (j < m)
                    for (int q = 1; q < 5; ++q) {
                        const int yq = static_cast<int>(std::trunc(j * s + q * s / 5)) + P.Top;
                        Canvas.Line(P.Wr, yq, P.Wr + 4, yq);
                    }
            }
            // The end labels take the exact top and bottom; the inner ones are worked back from
            // the scale.
            const double v = j == 0 ? mx : j == m ? mn : mx - j * s / P.K;
            const QString label = m_format.Format(v);
            // Labels sit 6 pixels above their tick, but never above the window.
            const int ly = std::max(0, y - 6);
            if (ShowLeftAxis)
                Canvas.Text(P.Left - 2 - Canvas.TextExtent(label).width(), ly, label);
            if (ShowRightAxis)
                Canvas.Text(P.Wr + 6, ly, label);
        }
        const QString unit = m_format.UnitText();
        // When the labels are scaled, a red box at the foot of each shown axis panel names the
        // unit, no wider than the panel.
        if (!unit.isEmpty()) {
            const QSize ext = Canvas.TextExtent(unit);
            Canvas.SetFontColor(kChartRed);
            for (int axis = 0; axis < 2; ++axis) {
                if ((axis == 0 && !ShowLeftAxis) || (axis == 1 && !ShowRightAxis))
                    continue;
                const int x0 = axis == 0 ? 1 : P.Wr + 1;
                const QRect box(
                    x0, H - ext.height() - 3, std::min(ext.width() + 4, kAxisWidth - 2), ext.height() + 2);
                Canvas.FrameRect(box, kChartRed);
                Canvas.Text(box.left() + 2, box.top() + 1, unit);
            }
        }
    }

    // 9. Close-only data: dots.
    if (IsMain && close && !(open && high && low) && P.Body > 1) {
        Canvas.SetBrushClear();
        for (int i = P.B0; i < P.E && i < close->count; ++i) {
            const double c = close->at(i);
            if (!usable(c))
                continue;
            const bool up = i > 0 && c > close->at(i - 1);
            Canvas.SetPenColor(up ? kChartRed : kChartCyan);
            Canvas.SetBrushColor(up ? kChartRed : kChartCyan);
            const int y = P.Y(c);
            Canvas.Ellipse(QRect(P.X(i), y - P.Body / 2, P.Body, P.Body));
        }
        Canvas.SetBrushClear();
    }

    // 11. Output entries (the K-line first).
    Canvas.SetAntialiasing(false);
    for (const TOutputEntry& e : m_entries)
        drawEntry(Canvas, P, e);
    Canvas.SetAntialiasing(false);
    Canvas.SetPenStyle(TPenStyle::Solid);
    Canvas.SetPenWidth(1);

    // 10. Last price.
    if (IsMain && close && P.E > P.B0 && P.E - 1 < close->count) {
        const double c = close->at(P.E - 1);
        // The last close is marked only when it lies inside the scaled range, so the line never
        // leaves the plot.
        if (usable(c) && c >= mn && c <= mx) {
            const int y = P.Y(c);
            Canvas.SetPenColor(kChartBlue);
            Canvas.Line(P.Left, y, P.Wr - 1, y);
            // The label stays inside the window, with at least 7 pixels above it.
            const int ly = std::clamp(y, P.Top + 7, std::max(P.Top + 7, H - P.Th + 4));
            const QString label = m_format.Format(c);
            Canvas.SetFont(kAxisFont, 8);
            Canvas.SetFontColor(kChartBlack);
            Canvas.SetTextBackground(true, kChartBtnFace);
            if (ShowLeftAxis) {
                Canvas.FillRect(QRect(QPoint(1, ly - 7), QPoint(P.Left - 1, ly + P.Th - 4)), kChartBtnFace);
                Canvas.Text(P.Left - 2 - Canvas.TextExtent(label).width(), ly - 6, label);
            }
            if (ShowRightAxis)
                Canvas.Text(P.Wr + 6, ly - 4, label);
            Canvas.SetTextBackground(false, Color);
        }
    }

    // 12. Time axis.
    const Tbian* date = Gs.FindSeries("date");
    const Tbian* time = Gs.FindSeries("time");
    if (ShowTimeAxis && date) {
        const int ya = H - P.Bottom;
        Canvas.SetPenColor(LineColor);
        Canvas.Line(P.Left, ya, P.Wr, ya);
        Canvas.SetFont(kAxisFont, 7);
        Canvas.SetFontColor(LineColor);
        Canvas.SetTextBackground(false, Color);
        // A label that would run into the one before it is left out; its
        // tick stays.
        int labelEnd = -1000;
        // Ticks go on every 4th bar index and longer ones with a label on every 8th; the index
        // counts from the first bar of the data, so ticks stay with their bars while scrolling.
        for (int i = P.B0; i < P.E; ++i) {
            if (i % 4 != 0)
                continue;
            const int cx = P.Centre(i);
            Canvas.Line(cx, ya, cx, ya + (i % 8 == 0 ? 5 : 3));
            if (i % 8 != 0)
                continue;
            const int d = static_cast<int>(date->at(i));
            const int t = time ? static_cast<int>(time->at(i)) : 0;
            char buf[64];
            // Periods 1440 and 10080 label as year.month.day, 43200 as year.month and any other
            // period as month/day hour:minute; a time of 930 prints as 09:30.
            if (Period == 1440 || Period == 10080)
                std::snprintf(buf, sizeof buf, "%d.%.2d.%.2d", d / 10000, d / 100 % 100, d % 100);
            else if (Period == 43200)
                std::snprintf(buf, sizeof buf, "%d.%.2d", d / 10000, d / 100 % 100);
            else
                std::snprintf(buf, sizeof buf, "%d/%d %.2d:%.2d", d / 100 % 100, d % 100, t / 100, t % 100);
            const QString label = QString::fromLatin1(buf);
            if (cx - 2 < labelEnd)
                continue;
            Canvas.Text(cx - 2, ya + 6, label);
            // labelEnd keeps a 4-pixel gap after each drawn label.
            labelEnd = cx - 2 + Canvas.TextExtent(label).width() + 4;
        }
    }

    // 14. Drawing objects.
    if (ShowObjects)
        drawObjects(Canvas, P);
}

void TChartWindow::DrawCursor(TChartCanvas& Canvas, int CursorY, int CursorX)
{
    // All of this comes from the last DrawPicture and is valid only if that paint was of this
    // window at this size.
    const TPlot& P = m_plot;
    const int H = P.H;
    const double mx = P.Max;
    const bool drawing = m_drawing;
    const std::vector<TOutputEntry>& entries = m_entries;
    const Tbian* close = Gs.FindSeries("close");
    const Tbian* date = Gs.FindSeries("date");
    const Tbian* time = Gs.FindSeries("time");

    // 13 (first half). The bar under the cross-hair, needed by the title.
    const bool cursorOn = ShowCursor || CursorY == -2;
    CursorBar = -1;
    CursorValue = kNoValue;
    if (cursorOn && P.E > P.B0) {
        // A pixel x maps to a bar by (x - Left) / Pitch + B0: x 100, Left 55 and pitch 6 give bar
        // B0 + 7.
        const int bar
            = CursorY == -2 ? CursorX : static_cast<int>(std::trunc((CursorX - P.Left) / P.Pitch)) + P.B0;
        // In pixel mode a negative x leaves no cursor bar; either way the bar is clamped to the
        // drawn ones.
        if (CursorY == -2 || CursorX >= 0)
            CursorBar = std::clamp(bar, P.B0, P.E - 1);
    }
    // Title values are those of the cursor bar, or of the last drawn bar when there is none; with
    // no bars this is -1 and every value shows "-".
    const int valueBar = CursorBar >= 0 ? CursorBar : P.E - 1;

    // 5. Title.
    if (ShowTitle) {
        // The symbol name falls back to its label; the period follows in parentheses and the
        // upper-cased tech name after a space.
        QString title = shown(Gs.SymbolName.empty() ? Gs.SymbolLabel : Gs.SymbolName);
        if (!Gs.PeriodText.empty())
            title += "(" + shown(Gs.PeriodText) + ")";
        if (!Gs.TechName().empty())
            title += " " + shown(UpperCase(Gs.TechName())) + " ";
        Canvas.SetFont(kAxisFont, 8);
        Canvas.SetFontColor(inverse(Color));
        // The symbol's background is highlighted only in the focused main window.
        Canvas.SetTextBackground(IsMain && Focused, kTitleFocus);
        int x = P.Left + 2;
        Canvas.Text(x, 2, title);
        x += Canvas.TextExtent(title).width() + 3;
        Canvas.SetTextBackground(false, Color);
        if (drawing) {
            for (const TOutputEntry& e : entries) {
                // Icons, texts and ployline are left out because their first argument is a flag
                // series, not a value.
                if (e.Args.empty() || e.Kind == "drawicon" || e.Kind == "drawtext" || e.Kind == "ployline")
                    continue;
                const Tbian* s = Gs.SeriesByName(e.Args[0]);
                if (!s)
                    continue;
                TPenProbe pen;
                Gs.ApplyLineAttributes(pen, e.Attributes);
                const double v = valueBar >= 0 && valueBar < s->count ? s->at(valueBar) : kNoValue;
                const QString text = QString::fromStdString(UpperCase(e.Args[0])) + ":"
                    + (usable(v) ? m_format.Format(v).trimmed() : QStringLiteral("-"));
                Canvas.SetFontColor(pen.Color);
                Canvas.Text(x, 2, text);
                x += Canvas.TextExtent(text).width() + 3;
            }
        }
    }

    // Without a drawn plot there is no scale, so no cross-hair.
    if (!drawing)
        return;

    // 13. Cross-hair.
    if (cursorOn && CursorBar >= 0) {
        int y = CursorY;
        int x = CursorX;
        // In bar-index mode the cross-hair sits on the bar's centre and, in the main window, on
        // its close; elsewhere y is -1 and no horizontal line is drawn.
        if (CursorY == -2) {
            x = P.Centre(CursorBar);
            y = IsMain && close && CursorBar < close->count ? P.Y(close->at(CursorBar)) : -1;
        }
        Canvas.SetPenColor(inverse(Color));
        Canvas.SetPenStyle(TPenStyle::Solid);
        // The horizontal line and its value appear only strictly inside the plot. The value
        // inverts Y: mx - (y - Top) / K, so y at Top gives mx.
        if (y > P.Top && y < H - P.Bottom) {
            Canvas.Line(P.Left, y, P.Wr - 1, y);
            CursorValue = mx - (y - P.Top) / P.K;
            const QString label = m_format.Format(CursorValue);
            const int ly = std::clamp(y, 7, std::max(7, H - P.Th + 3));
            Canvas.SetFont(kAxisFont, 8);
            Canvas.SetFontColor(kChartBlack);
            Canvas.SetTextBackground(false, Color);
            if (ShowLeftAxis) {
                const QRect box(QPoint(1, ly - 7), QPoint(P.Left, ly + P.Th - 4));
                Canvas.FillRect(box, kChartWhite);
                Canvas.Text(2, ly - 6, label);
            }
            if (ShowRightAxis) {
                const QRect box(QPoint(P.Wr, ly - 4), QPoint(P.Wr + kAxisWidth - 12, ly + P.Th - 6));
                Canvas.FillRect(box, kChartWhite);
                Canvas.Text(P.Wr + 2, ly - 4, label);
            }
        }
        // The vertical line is drawn only when x falls between the plot's left and right edges.
        if (x >= P.Left && x < P.Wr)
            Canvas.Line(x, P.Top, x, H);
        if (ShowTimeAxis && date && CursorBar < date->count) {
            char buf[64];
            const int t = time && CursorBar < time->count ? static_cast<int>(time->at(CursorBar)) : 0;
            // The date prints zero-padded to 8 digits, and the time as HH:MM; the text is centred
            // on the line but kept within the plot's width.
            std::snprintf(
                buf, sizeof buf, "%08d %.02d:%.02d", static_cast<int>(date->at(CursorBar)), t / 100, t % 100);
            const QString text = QString::fromLatin1(buf);
            const int w = Canvas.TextExtent(text).width();
            const int tx = std::clamp(x - w / 2, P.Left, std::max(P.Left, P.Wr - w));
            Canvas.SetFontColor(kChartBlack);
            Canvas.SetTextBackground(true, kChartWhite);
            // Under the axis line, but never cut by the window's bottom edge.
            const int ty = std::min(H - P.Bottom + 8, H - Canvas.TextExtent(text).height());
            Canvas.Text(tx, ty, text);
            Canvas.SetTextBackground(false, Color);
        }
    }
}

TObjectPlot TChartWindow::ObjectPlot() const
{
    // The geometry of the last DrawPicture: Right is the last pixel column inside the frame, and
    // TextHeight drops the 2 pixels of padding added to Th.
    TObjectPlot o;
    o.Left = m_plot.Left;
    o.Top = m_plot.Top;
    o.Right = m_plot.Wr - 1;
    o.Bottom = m_plot.H - m_plot.Bottom;
    o.TopValue = m_plot.Max;
    o.BottomValue = m_plot.Min;
    o.Pitch = m_plot.Pitch;
    o.TextHeight = m_plot.Th - 2;
    return o;
}

void TChartWindow::drawObjects(TChartCanvas& Canvas, const TPlot& P)
{
    if (Objects.empty())
        return;
    const TObjectPlot plot = ObjectPlot();
    for (const XXLine& o : Objects) {
        std::array<QPoint, 3> pts;
        for (std::size_t k = 0; k < 3; ++k)
            pts[k] = QPoint(static_cast<int>(std::trunc(P.Pitch * (o.Bar[k] - P.B0) + P.Body / 2.0)) + P.Left,
                P.Y(o.Price[k]));
        DrawObject(Canvas, o, pts, plot);
    }
}

void TChartWindow::drawSeriesLine(TChartCanvas& Canvas, const TPlot& P, const Tbian& S)
{
    // Missing values break the line instead of dropping it to the marker.
    std::vector<QPoint> pts;
    // E - B0 is never negative, as DrawPicture keeps E at or above B0.
    pts.reserve(static_cast<std::size_t>(P.E - P.B0));
    const int e = std::min(P.E, S.count);
    for (int i = P.B0; i < e; ++i) {
        const double v = S.at(i);
        if (!usable(v)) {
            // Each missing value flushes the points gathered so far as one polyline, so the line
            // resumes at the next usable value.
            Canvas.Polyline(pts.data(), static_cast<int>(pts.size()));
            pts.clear();
            continue;
        }
        pts.emplace_back(P.Centre(i), P.Y(v));
    }
    Canvas.Polyline(pts.data(), static_cast<int>(pts.size()));
}

void TChartWindow::drawSticks(TChartCanvas& Canvas, const TPlot& P, const Tbian& S, TFormulaColor Up,
    TFormulaColor Down, bool FromBottom)
{
    // Sticks grow from the plot's bottom edge (volume style) or from the y of value 0.
    const int y0 = FromBottom ? P.PlotBottom() : P.Y(0);
    const int e = std::min(P.E, S.count);
    for (int i = P.B0; i < e; ++i) {
        const double v = S.at(i);
        if (!usable(v))
            continue;
        // Positive values take Up; zero and negative ones take Down.
        const TFormulaColor c = v > 0 ? Up : Down;
        const int y = P.Y(v);
        // In 3D with bodies of 2 pixels or more a stick becomes a gradient bar, or one row when it
        // ends on the baseline; otherwise it is a vertical line at the bar's centre.
        if (P.Bar3d && P.Body >= 2) {
            if (y == y0) {
                Canvas.SetPenColor(c);
                Canvas.Line(P.X(i), y, P.X(i) + P.Body - 1, y);
            } else {
                Canvas.GradientRect(
                    QRect(QPoint(P.X(i), std::min(y, y0)), QPoint(P.X(i) + P.Body - 1, std::max(y, y0))), c,
                    kChartBlack);
            }
            continue;
        }
        Canvas.SetPenColor(c);
        Canvas.Line(P.Centre(i), y0, P.Centre(i), y);
    }
}

void TChartWindow::drawBlock(TChartCanvas& Canvas, const TPlot& P, int Bar, double A, double B,
    TFormulaColor Color, bool UpperEdgeLine)
{
    // Rows from the upper y down to, not including, the lower one; equal y
    // give the one row above.
    const int ya = P.Y(A);
    // With ya and yb both 100 the block is the single row 99.
    const int yb = P.Y(B);
    int y1 = std::min(ya, yb);
    const int y2 = std::max(ya, yb);
    if (y1 == y2)
        --y1;
    const QRect r(P.X(Bar), y1, P.Body, y2 - y1);
    if (P.Bar3d && P.Body > 1) {
        Canvas.GradientRect(r, Color, kChartBlack);
        Canvas.SetPenColor(Color);
        // The edge line marks the upper edge, or B's own y when UpperEdgeLine is false.
        const int yl = UpperEdgeLine ? y1 : yb;
        Canvas.Line(P.X(Bar), yl, P.X(Bar) + P.Body - 1, yl);
    } else {
        Canvas.FillRect(r, Color);
    }
}

void TChartWindow::drawKLine(TChartCanvas& Canvas, const TPlot& P, const TOutputEntry& E)
{
    if (E.Args.size() < 4)
        return;
    // The arguments are taken in the order high, low, open, close.
    const Tbian* hs = Gs.SeriesByName(E.Args[0]);
    const Tbian* ls = Gs.SeriesByName(E.Args[1]);
    const Tbian* os = Gs.SeriesByName(E.Args[2]);
    const Tbian* cs = Gs.SeriesByName(E.Args[3]);
    if (!hs || !ls || !os || !cs)
        return;
    const int e = std::min({ P.E, hs->count, ls->count, os->count, cs->count });
    // hiBar and loBar are tracked over both passes; falling bars come second, so on equal values
    // the lower index is still preferred and the first of equal highs or lows is the one marked.
    int hiBar = -1;
    int loBar = -1;
    Canvas.SetPenStyle(TPenStyle::Solid);
    Canvas.SetPenWidth(1);
    // Rising and falling bars are drawn in two passes, so that each pass
    // keeps its pen and brush.
    for (int pass = 0; pass < 2; ++pass) {
        const bool risingPass = pass == 0;
        const bool american = KStyle == TKStyle::American;
        // Rising and falling bars are red and green, or in the American style blue and a dark
        // blue.
        const TFormulaColor line
            = american ? (risingPass ? kChartBlue : kAmericanFall) : (risingPass ? kChartRed : kChartGreen);
        Canvas.SetPenColor(line);
        // Rising bodies are filled with the background colour, falling ones with green.
        if (risingPass)
            Canvas.SetBrushColor(P.Back);
        else
            Canvas.SetBrushColor(kChartGreen);
        for (int i = P.B0; i < e; ++i) {
            const double h = hs->at(i), l = ls->at(i), o = os->at(i), c = cs->at(i);
            if (!usable(h) || !usable(l) || !usable(o) || !usable(c))
                continue;
            // A bar with close equal to open counts as falling and is drawn in the second pass.
            const bool rising = c > o;
            if (rising != risingPass)
                continue;
            if (hiBar < 0 || h > hs->at(hiBar) || (h == hs->at(hiBar) && i < hiBar))
                hiBar = i;
            if (loBar < 0 || l < ls->at(loBar) || (l == ls->at(loBar) && i < loBar))
                loBar = i;
            const int cx = P.Centre(i);
            const int x = P.X(i);
            Canvas.Line(cx, P.Y(h), cx, P.Y(l));
            if (american) {
                Canvas.Line(x, P.Y(c), cx, P.Y(c));
                Canvas.Line(cx, P.Y(o), x + P.Body, P.Y(o));
                continue;
            }
            int yt = P.Y(std::max(o, c));
            int yb = P.Y(std::min(o, c));
            if (yb <= yt)
                yb = yt + 1; // open = close: one pixel tall
            const QRect body(x, yt, P.Body, yb - yt);
            // 3D bodies are red or cyan gradients fading to black, whatever the pass colour.
            if (P.Bar3d && P.Body >= 2) {
                Canvas.GradientRect(body, rising ? kChartRed : kChartCyan, kChartBlack);
            } else if (body.width() <= 2) {
                // Too narrow for an outline and a body: one filled column.
                Canvas.FillRect(body, line);
            } else {
                Canvas.Rectangle(body);
            }
        }
    }
    Canvas.SetBrushClear();
    // The highest high and the lowest low of the drawn bars.
    Canvas.SetFont(kAxisFont, 8);
    Canvas.SetTextBackground(false, P.Back);
    Canvas.SetFontColor(kChartCyan);
    Canvas.SetPenColor(kChartCyan);
    if (hiBar >= 0) {
        const int cx = P.Centre(hiBar);
        const int y = P.Y(hs->at(hiBar));
        // The highest high gets an elbow line down to the right with its price beside it; the
        // lowest low gets a line to the right with its price above.
        const QPoint pts[] = { { cx, y }, { cx + 15, y + 20 }, { cx + 60, y + 20 } };
        Canvas.Polyline(pts, 3);
        Canvas.Text(cx + 17, y + 5, QString::fromStdString(GeneralNumber(hs->at(hiBar))));
    }
    if (loBar >= 0) {
        const int cx = P.Centre(loBar);
        const int y = P.Y(ls->at(loBar));
        Canvas.Line(cx, y, cx + 60, y);
        Canvas.Text(cx + 2, y - 15, QString::fromStdString(GeneralNumber(ls->at(loBar))));
    }
}

void TChartWindow::drawEntry(TChartCanvas& Canvas, const TPlot& P, const TOutputEntry& E)
{
    if (E.Args.empty())
        return;
    const std::string& k = E.Kind;
    auto colorArg = [&](std::size_t I, TFormulaColor Default) {
        // An optional colour argument, or Default when the entry has fewer arguments.
        return I < E.Args.size() ? Gs.ColorOf(E.Args[I]) : Default;
    };
    Canvas.SetAntialiasing(false);
    if (k == "syline") {
        // The line's attributes go straight onto the canvas and stay there for the stroke of every
        // syline branch.
        Gs.ApplyLineAttributes(Canvas, E.Attributes);
        if (const Tbian* s = Gs.SeriesByName(E.Args[0])) {
            switch (stickWord(E.Attributes)) {
            // colorstick draws red above zero and cyan at or below it; stick and volstick take
            // both colours from the attributes, volstick from the plot's bottom.
            case TStickWord::ColorStick:
                drawSticks(Canvas, P, *s, kChartRed, kChartCyan, false);
                return;
            case TStickWord::Stick: {
                TPenProbe pen;
                Gs.ApplyLineAttributes(pen, E.Attributes);
                drawSticks(Canvas, P, *s, pen.Color, pen.Color, false);
                return;
            }
            case TStickWord::VolStick: {
                TPenProbe pen;
                Gs.ApplyLineAttributes(pen, E.Attributes);
                drawSticks(Canvas, P, *s, pen.Color, pen.Color, true);
                return;
            }
            case TStickWord::None:
                break;
            }
            // Antialiasing, when High is set, only for the polyline, and off again afterwards.
            Canvas.SetAntialiasing(High);
            drawSeriesLine(Canvas, P, *s);
            Canvas.SetAntialiasing(false);
            return;
        }
        double v = 0;
        // A name that is not a series may be a number, drawn as a horizontal line across the plot
        // when finite.
        if (Gs.ScalarByName(E.Args[0], v) && std::isfinite(v)) {
            const int y = P.Y(v);
            Canvas.Line(P.Left, y, P.Wr - 1, y);
        }
        return;
    }
    // Pen and brush are reset here because a syline's attributes may have changed them.
    Canvas.SetPenStyle(TPenStyle::Solid);
    Canvas.SetPenWidth(1);
    Canvas.SetBrushClear();
    if (k == "drawkline") {
        drawKLine(Canvas, P, E);
        return;
    }
    const Tbian* s0 = Gs.SeriesByName(E.Args[0]);
    if (k == "stickline") {
        const Tbian* s1 = E.Args.size() > 1 ? Gs.SeriesByName(E.Args[1]) : nullptr;
        if (!s0 || !s1)
            return;
        const TFormulaColor up = colorArg(2, kChartRed), down = colorArg(3, kChartCyan);
        const int e = std::min({ P.E, s0->count, s1->count });
        for (int i = P.B0; i < e; ++i) {
            const double a = s0->at(i), b = s1->at(i);
            if (!usable(a) || !usable(b))
                continue;
            // One vertical line per bar from the first series to the second, in the up colour when
            // the first is greater.
            Canvas.SetPenColor(a > b ? up : down);
            Canvas.Line(P.Centre(i), P.Y(a), P.Centre(i), P.Y(b));
        }
    } else if (k == "colorstick") {
        if (!s0)
            return;
        Canvas.SetPenColor(kChartWhite);
        // A white zero line first, then sticks up or down from it.
        Canvas.Line(P.Left, P.Y(0), P.Wr - 1, P.Y(0));
        drawSticks(Canvas, P, *s0, colorArg(1, kChartRed), colorArg(2, kChartCyan), false);
    } else if (k == "volstick") {
        const Tbian* a = E.Args.size() > 1 ? Gs.SeriesByName(E.Args[1]) : nullptr;
        const Tbian* b = E.Args.size() > 2 ? Gs.SeriesByName(E.Args[2]) : nullptr;
        if (!s0)
            return;
        const TFormulaColor up = colorArg(3, kChartRed), down = colorArg(4, kChartCyan);
        const int e = std::min(P.E, s0->count);
        for (int i = P.B0; i < e; ++i) {
            const double v = s0->at(i);
            if (!usable(v))
                continue;
            // A bar is rising when the third argument's value is above the second's; when either
            // series is missing every bar takes the down colour.
            const bool rising = a && b && b->at(i) > a->at(i);
            const TFormulaColor c = rising ? up : down;
            const int y = P.Y(v);
            // Below a pitch of 1 each bar is a single line from the plot's bottom.
            if (P.Pitch < 1) {
                Canvas.SetPenColor(c);
                Canvas.Line(P.Centre(i), P.PlotBottom(), P.Centre(i), y);
                continue;
            }
            const QRect r(
                QPoint(P.X(i), std::min(y, P.PlotBottom())), QPoint(P.X(i) + P.Body - 1, P.PlotBottom()));
            if (P.Bar3d && P.Body >= 2) {
                Canvas.GradientRect(r, c, kChartBlack);
            } else if (rising) {
                Canvas.SetPenColor(c);
                Canvas.SetBrushColor(P.Back);
                Canvas.Rectangle(r);
            } else {
                Canvas.FillRect(r, c);
            }
        }
        Canvas.SetBrushClear();
    } else if (k == "partline") {
        if (!s0)
            return;
        const TFormulaColor up = colorArg(1, kChartRed), down = colorArg(2, kChartCyan);
        const int e = std::min(P.E, s0->count);
        // Starting at bar 1 keeps i - 1 inside the series; each segment is coloured by whether it
        // rises.
        for (int i = std::max(P.B0, 1); i < e; ++i) {
            const double v = s0->at(i), prev = s0->at(i - 1);
            if (!usable(v) || !usable(prev) || i - 1 < P.B0)
                continue;
            Canvas.SetPenColor(v > prev ? up : down);
            Canvas.Line(P.Centre(i - 1), P.Y(prev), P.Centre(i), P.Y(v));
        }
    } else if (k == "drawicon" || k == "drawtext") {
        const Tbian* price = E.Args.size() > 1 ? Gs.SeriesByName(E.Args[1]) : nullptr;
        if (!s0 || !price || E.Args.size() < 3)
            return;
        QImage icon;
        QString text;
        if (k == "drawicon") {
            double n = 0;
            if (!Gs.ScalarByName(E.Args[2], n))
                return;
            // The third argument is a number naming the icon, truncated to an integer, e.g. 3
            // gives ":/icons/IC3"; an icon that cannot be loaded draws nothing.
            icon = QImage(QStringLiteral(":/icons/IC%1").arg(static_cast<int>(n)));
            if (icon.isNull())
                return;
        } else {
            std::string t = E.Args[2];
            // One pair of matching outer quotes is stripped from the text.
            if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front())
                t = t.substr(1, t.size() - 2);
            text = shown(t);
            TPenProbe pen;
            Gs.ApplyLineAttributes(pen, E.Attributes);
            Canvas.SetFont(kAxisFont, 8);
            Canvas.SetFontColor(pen.Color);
            Canvas.SetTextBackground(false, P.Back);
        }
        const int e = std::min({ P.E, s0->count, price->count });
        for (int i = P.B0; i < e; ++i) {
            // A mark is drawn at every bar whose flag is exactly 1 and whose price is usable.
            if (s0->at(i) != 1 || !usable(price->at(i)))
                continue;
            if (k == "drawicon")
                Canvas.Image(P.X(i), P.Y(price->at(i)), icon);
            else
                Canvas.Text(P.X(i), P.Y(price->at(i)), text);
        }
    } else if (k == "ployline") {
        const Tbian* s = E.Args.size() > 1 ? Gs.SeriesByName(E.Args[1]) : nullptr;
        if (!s0 || !s)
            return;
        const int e = std::min({ P.E, s0->count, s->count });
        int start = P.B0;
        // The line starts at the last flagged bar at or before B0, so it enters from off-screen
        // instead of starting at the first visible flag.
        for (int i = std::min(P.B0, e - 1); i >= 0; --i)
            if (s0->at(i) != 0) {
                start = i;
                break;
            }
        std::vector<QPoint> pts;
        // Points only at flagged bars with a usable value, joined in white.
        for (int i = start; i < e; ++i)
            if (s0->at(i) != 0 && usable(s->at(i)))
                pts.emplace_back(P.Centre(i), P.Y(s->at(i)));
        Canvas.SetPenColor(kChartWhite);
        Canvas.Polyline(pts.data(), static_cast<int>(pts.size()));
    } else if (k == "twr") {
        if (!s0)
            return;
        const int e = std::min(P.E, s0->count);
        const TFormulaColor red = FormulaRgb(255, 0, 0), green = FormulaRgb(0, 255, 0);
        for (int i = P.B0; i < e; ++i) {
            // The first visible bar has no predecessor on screen and gets no block.
            if (i <= P.B0)
                continue;
            const double v = s0->at(i), v1 = s0->at(i - 1);
            // Each bar gets a block from the previous value to its own, red when it is not lower,
            // green when lower.
            drawBlock(Canvas, P, i, v1, v, v >= v1 ? red : green, false);
            // From the fourth visible bar on, a turn adds a block from the previous value to the
            // larger of now and two back: red when a rise turns down, green when a fall turns up.
            if (i - P.B0 > 2) {
                const double v2 = s0->at(i - 2);
                const double j = std::max(v, v2);
                if (v1 >= v2 && v < v1)
                    drawBlock(Canvas, P, i, v1, j, red, false);
                else if (v1 < v2 && v >= v1)
                    drawBlock(Canvas, P, i, v1, j, green, false);
            }
        }
    } else if (k == "btx") {
        if (!s0)
            return;
        const int e = std::min(P.E, s0->count);
        // Starting at bar 4 keeps i - 4 inside the series. M and m are the highest and lowest of
        // the newest four values.
        for (int i = std::max(P.B0, 4); i < e; ++i) {
            const double a0 = s0->at(i), a1 = s0->at(i - 1), a2 = s0->at(i - 2), a3 = s0->at(i - 3),
                         a4 = s0->at(i - 4);
            const double M = std::max({ a0, a1, a2, a3 });
            const double m = std::min({ a0, a1, a2, a3 });
            // Each of the six tests that holds draws its own coloured block with an edge line at
            // its top, and several may hold for one bar; later blocks are drawn over earlier ones.
            if ((a0 == M && (a1 >= a2 || a1 >= a3)) || (a1 == M && (a2 == m || a3 == m) && a0 >= a2)
                || (a2 == M && a3 == m && a0 >= a1) || (a3 == M && a0 >= a1 && a0 >= a2))
                drawBlock(Canvas, P, i, a1, a0, FormulaRgb(247, 33, 2), true);
            if (a1 == M && a0 == m)
                drawBlock(Canvas, P, i, a2, a0, FormulaRgb(0, 153, 0), true);
            if (a0 == M && a1 == m)
                drawBlock(Canvas, P, i, a2, a0, FormulaRgb(238, 0, 238), true);
            if ((a0 == m && (a1 < a2 || a1 < a3)) || (a1 == m && (a2 == m || a3 == m) && a0 < a2)
                || (a2 == m && a3 == m && a0 < a1) || (a3 == m && a0 < a1 && a0 < a2))
                drawBlock(Canvas, P, i, a1, a0, FormulaRgb(99, 241, 3), true);
            if ((a1 == m && a0 >= a2)
                || (((a2 == m && a1 <= a3) || (a3 == m && a1 <= a2)) && a2 < a4 && a0 >= a1))
                drawBlock(Canvas, P, i, a1, a2, FormulaRgb(252, 252, 252), true);
            if ((a1 == M && a0 < a2)
                || (((a2 == M && a1 > a3) || (a3 == M && a1 > a2)) && a2 >= a4 && a0 < a1))
                drawBlock(Canvas, P, i, a1, a2, FormulaRgb(255, 255, 0), true);
        }
    }
}

} // namespace zeb
