// A chart's full repaint beside QCustomPlot drawing the same scene into a
// QImage of the same size: 1,500 bars, 1280x800, four windows (candles with
// MA 5/10/20/60; MACD with its colour sticks; KDJ; RSI 6/12/24), no
// anti-aliasing. The argument is the bar pitch in pixels (7, the chart's
// default, and 2); the bars shown are those that fit, newest on the right with
// 50 px free. Goal: our repaint at most half of QCustomPlot's time. The ratios
// are printed at the end.

#include "Public/Utils.h"
#include "chart/ChartCanvas.h"
#include "chart/ChartData.h"
#include "chart/GP.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 1500;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kValueAxis = 55; // the right-hand value axis
constexpr int kFreeRight = 50; // space right of the newest bar

// Bars fitting the plot at a pitch, as the chart counts them.
int shownBars(int Pitch)
{
    return (kWidth - kValueAxis - kFreeRight) / Pitch;
}

// The scene's data: M30 bars of a deterministic walk and the indicators over
// them, computed once with plain loops (NaN where an indicator has no value).
struct TScene {
    std::vector<double> time, open, high, low, close; // time: seconds since 1970
    std::vector<double> ma5, ma10, ma20, ma60;
    std::vector<double> dif, dea, macd;
    std::vector<double> k, d, j;
    std::vector<double> rsi6, rsi12, rsi24;
};

std::vector<double> movingAverage(const std::vector<double>& V, int N)
{
    std::vector<double> out(V.size(), std::nan(""));
    double sum = 0;
    for (std::size_t i = 0; i < V.size(); ++i) {
        sum += V[i];
        if (i >= static_cast<std::size_t>(N))
            sum -= V[i - static_cast<std::size_t>(N)];
        if (i + 1 >= static_cast<std::size_t>(N))
            out[i] = sum / N;
    }
    return out;
}

std::vector<double> ema(const std::vector<double>& V, int N)
{
    std::vector<double> out(V.size());
    for (std::size_t i = 0; i < V.size(); ++i)
        out[i] = i == 0 ? V[0] : (2 * V[i] + (N - 1) * out[i - 1]) / (N + 1);
    return out;
}

// The weighted average of the stock-formula SMA(X, N, 1).
std::vector<double> smoothed(const std::vector<double>& V, int N)
{
    std::vector<double> out(V.size());
    for (std::size_t i = 0; i < V.size(); ++i)
        out[i] = i == 0 ? V[0] : (V[i] + (N - 1) * out[i - 1]) / N;
    return out;
}

std::vector<double> rsi(const std::vector<double>& Close, int N)
{
    std::vector<double> up(Close.size(), 0), all(Close.size(), 0);
    for (std::size_t i = 1; i < Close.size(); ++i) {
        const double change = Close[i] - Close[i - 1];
        up[i] = std::max(change, 0.0);
        all[i] = std::abs(change);
    }
    const std::vector<double> u = smoothed(up, N), a = smoothed(all, N);
    std::vector<double> out(Close.size(), std::nan(""));
    for (std::size_t i = 1; i < Close.size(); ++i)
        out[i] = a[i] > 0 ? u[i] / a[i] * 100 : 50;
    return out;
}

const TScene& scene()
{
    static const TScene s = [] {
        TScene r;
        double price = 1950;
        uint32_t seed = 11;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
        };
        for (int i = 0; i < kBars; ++i) {
            const double open = price;
            price = std::max(1.0, price + next() * 2.5);
            r.time.push_back(1704153600.0 + i * 1800.0); // 2024-01-02, M30
            r.open.push_back(open);
            r.close.push_back(price);
            r.high.push_back(std::max(open, price) + std::fabs(next()));
            r.low.push_back(std::min(open, price) - std::fabs(next()));
        }
        r.ma5 = movingAverage(r.close, 5);
        r.ma10 = movingAverage(r.close, 10);
        r.ma20 = movingAverage(r.close, 20);
        r.ma60 = movingAverage(r.close, 60);
        const std::vector<double> fast = ema(r.close, 12), slow = ema(r.close, 26);
        for (int i = 0; i < kBars; ++i)
            r.dif.push_back(fast[static_cast<std::size_t>(i)] - slow[static_cast<std::size_t>(i)]);
        r.dea = ema(r.dif, 9);
        for (int i = 0; i < kBars; ++i)
            r.macd.push_back(2 * (r.dif[static_cast<std::size_t>(i)] - r.dea[static_cast<std::size_t>(i)]));
        // KDJ(9, 3, 3)
        std::vector<double> rsv(kBars);
        for (int i = 0; i < kBars; ++i) {
            const auto from = static_cast<std::size_t>(std::max(0, i - 8));
            const auto to = static_cast<std::size_t>(i) + 1;
            const double hh = *std::max_element(r.high.begin() + static_cast<std::ptrdiff_t>(from),
                r.high.begin() + static_cast<std::ptrdiff_t>(to));
            const double ll = *std::min_element(r.low.begin() + static_cast<std::ptrdiff_t>(from),
                r.low.begin() + static_cast<std::ptrdiff_t>(to));
            rsv[static_cast<std::size_t>(i)]
                = hh > ll ? (r.close[static_cast<std::size_t>(i)] - ll) / (hh - ll) * 100 : 50;
        }
        r.k = smoothed(rsv, 3);
        r.d = smoothed(r.k, 3);
        for (int i = 0; i < kBars; ++i)
            r.j.push_back(3 * r.k[static_cast<std::size_t>(i)] - 2 * r.d[static_cast<std::size_t>(i)]);
        r.rsi6 = rsi(r.close, 6);
        r.rsi12 = rsi(r.close, 12);
        r.rsi24 = rsi(r.close, 24);
        return r;
    }();
    return s;
}

QVector<double> keys()
{
    QVector<double> out(kBars);
    for (int i = 0; i < kBars; ++i)
        out[i] = i; // bar index, as the chart places bars
    return out;
}

QVector<double> qvec(const std::vector<double>& V)
{
    return QVector<double>(V.begin(), V.end());
}

// ---------------------------------------------------------------- QCustomPlot

// The same scene as a QCustomPlot: four stacked axis rects sharing the time
// axis (heights 2:1:1:1 as the chart lays out four windows), values on the
// right, the time axis under the last one, a black background, no grid.
class TQcpScene {
public:
    explicit TQcpScene(int Pitch)
    {
        const TScene& s = scene();
        m_plot.resize(kWidth, kHeight);
        m_plot.setViewport(QRect(0, 0, kWidth, kHeight)); // never shown, so no resize event sets it
        m_plot.setBackground(QBrush(Qt::black));
        // No anti-aliasing anywhere; label caching and fast polylines are
        // QCustomPlot's own speed options, so it is measured at its best.
        m_plot.setAntialiasedElements(QCP::aeNone);
        m_plot.setNotAntialiasedElements(QCP::aeAll);
        m_plot.setPlottingHints(QCP::phCacheLabels | QCP::phFastPolylines);
        m_plot.plotLayout()->clear();
        m_plot.plotLayout()->setRowSpacing(0);

        const QVector<double> key = keys();
        const int shown = shownBars(Pitch);
        // Newest bar at the right with 50 px free: the plot spans the bars
        // that fit the whole plot width, the newest shown one shown last.
        const double first = kBars - shown;
        const double span = static_cast<double>(kWidth - kValueAxis) / Pitch;
        const QCPRange range(first - 0.5, first - 0.5 + span);

        const int stretch[4] = { 2, 1, 1, 1 };
        for (int w = 0; w < 4; ++w) {
            auto* rect = new QCPAxisRect(&m_plot, false);
            rect->addAxes(QCPAxis::atBottom | QCPAxis::atRight);
            m_plot.plotLayout()->addElement(w, 0, rect);
            m_plot.plotLayout()->setRowStretchFactor(w, stretch[w]);
            rect->setAutoMargins(QCP::msNone);
            rect->setMargins(QMargins(0, 16, kValueAxis, w == 3 ? 18 : 0));
            QCPAxis* x = rect->axis(QCPAxis::atBottom);
            QCPAxis* y = rect->axis(QCPAxis::atRight);
            for (QCPAxis* a : { x, y }) {
                a->grid()->setVisible(false);
                a->setBasePen(QPen(QColor(128, 128, 128)));
                a->setTickPen(QPen(QColor(128, 128, 128)));
                a->setSubTickPen(QPen(QColor(128, 128, 128)));
                a->setTickLabelColor(QColor(212, 208, 200));
                a->setTickLabelFont(QFont("Tahoma", 8));
            }
            x->setRange(range);
            if (w > 0)
                QObject::connect(m_x[0], qOverload<const QCPRange&>(&QCPAxis::rangeChanged), x,
                    qOverload<const QCPRange&>(&QCPAxis::setRange));
            x->setTickLabels(w == 3);
            x->setTicks(w == 3);
            m_x.push_back(x);
            m_y.push_back(y);
            m_rects.push_back(rect);
        }
        // Time labels every eighth bar, as the chart writes them for M30.
        auto ticker = QSharedPointer<QCPAxisTickerText>::create();
        for (int i = 0; i < kBars; i += 8) {
            const QDateTime t = QDateTime::fromSecsSinceEpoch(
                static_cast<qint64>(s.time[static_cast<std::size_t>(i)]), Qt::UTC);
            ticker->addTick(i, t.toString("M/d hh:mm"));
        }
        ticker->setSubTickCount(1);
        m_x[3]->setTicker(ticker);

        // Window 0: candles, hollow rising red, filled falling green; the
        // body 6 px of a 7 px pitch, as the chart draws it.
        auto* candles = new QCPFinancial(m_x[0], m_y[0]);
        candles->setChartStyle(QCPFinancial::csCandlestick);
        candles->setData(key, qvec(s.open), qvec(s.high), qvec(s.low), qvec(s.close), true);
        candles->setWidthType(QCPFinancial::wtPlotCoords);
        const int body = Pitch > 8 ? Pitch - 2 : Pitch > 2 ? Pitch - 1 : Pitch;
        candles->setWidth(static_cast<double>(body) / Pitch);
        candles->setTwoColored(true);
        candles->setPenPositive(QPen(Qt::red));
        candles->setBrushPositive(QBrush(Qt::black));
        candles->setPenNegative(QPen(QColor(0, 201, 0)));
        candles->setBrushNegative(QBrush(QColor(0, 201, 0)));
        m_plottables[0].push_back(candles);
        addLines(0,
            { { &s.ma5, Qt::white }, { &s.ma10, Qt::yellow }, { &s.ma20, Qt::magenta },
                { &s.ma60, Qt::green } });
        auto* last = new QCPItemStraightLine(&m_plot);
        last->setClipAxisRect(m_rects[0]);
        last->point1->setAxes(m_x[0], m_y[0]);
        last->point2->setAxes(m_x[0], m_y[0]);
        last->point1->setCoords(0, s.close.back());
        last->point2->setCoords(1, s.close.back());
        last->setPen(QPen(Qt::blue));

        // Window 1: MACD, its sticks red above zero and cyan below, 1 px.
        QVector<double> up(kBars), down(kBars);
        for (int i = 0; i < kBars; ++i) {
            const double v = s.macd[static_cast<std::size_t>(i)];
            up[i] = v > 0 ? v : 0;
            down[i] = v > 0 ? 0 : v;
        }
        for (auto [values, colour] :
            { std::pair { &up, QColor(Qt::red) }, std::pair { &down, QColor(Qt::cyan) } }) {
            auto* bars = new QCPBars(m_x[1], m_y[1]);
            bars->setWidthType(QCPBars::wtAbsolute);
            bars->setWidth(1);
            bars->setPen(QPen(colour));
            bars->setBrush(Qt::NoBrush);
            bars->setData(key, *values, true);
            m_plottables[1].push_back(bars);
        }
        addLines(1, { { &s.dif, Qt::white }, { &s.dea, Qt::yellow } });
        addLines(2, { { &s.k, Qt::white }, { &s.d, Qt::yellow }, { &s.j, Qt::magenta } });
        addLines(3, { { &s.rsi6, Qt::white }, { &s.rsi12, Qt::yellow }, { &s.rsi24, Qt::magenta } });

        // Lay the rects out once: the titles sit above them.
        m_plot.replot();
        // Title lines: the window's name, then each line's name and newest
        // value in its colour, as the chart writes them above each window.
        const std::vector<std::vector<std::pair<QString, QColor>>> titles = {
            { { "XAUUSD(30分钟) MA", Qt::white }, { title("MA5", s.ma5), Qt::white },
                { title("MA10", s.ma10), Qt::yellow }, { title("MA20", s.ma20), Qt::magenta },
                { title("MA60", s.ma60), Qt::green } },
            { { "MACD", Qt::white }, { title("DIF", s.dif), Qt::white }, { title("DEA", s.dea), Qt::yellow },
                { title("MACD", s.macd), Qt::red } },
            { { "KDJ", Qt::white }, { title("K", s.k), Qt::white }, { title("D", s.d), Qt::yellow },
                { title("J", s.j), Qt::magenta } },
            { { "RSI", Qt::white }, { title("RSI6", s.rsi6), Qt::white },
                { title("RSI12", s.rsi12), Qt::yellow }, { title("RSI24", s.rsi24), Qt::magenta } },
        };
        for (int w = 0; w < 4; ++w) {
            double x = 2;
            for (const auto& [text, colour] : titles[static_cast<std::size_t>(w)]) {
                auto* item = new QCPItemText(&m_plot);
                item->setClipToAxisRect(false);
                item->position->setType(QCPItemPosition::ptAbsolute);
                item->position->setCoords(x, m_rects[static_cast<std::size_t>(w)]->top() - 14);
                item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
                item->setColor(colour);
                item->setFont(QFont("Tahoma", 8));
                item->setText(text);
                x += 12 + QFontMetrics(item->font()).horizontalAdvance(text);
            }
        }
    }

    // One full repaint. The value axes are fitted to the values of the shown
    // bars every time, as the chart finds its value range on every paint.
    void Repaint(QImage& Image)
    {
        for (const auto& window : m_plottables) {
            bool first = true;
            for (QCPAbstractPlottable* p : window) {
                p->rescaleValueAxis(!first, true);
                first = false;
            }
        }
        // toPainter() lays the plot out and draws every layer straight into
        // the image: the fastest of QCustomPlot's ways measured here (CPU
        // time at pitch 7: ~1.3 ms, against ~1.6 ms for toPixmap() and a
        // copy, and ~2.4 ms for replot() into its own layer buffers and
        // render() of the widget).
        QCPPainter painter(&Image);
        m_plot.toPainter(&painter, kWidth, kHeight);
    }

private:
    struct TLine {
        const std::vector<double>* Values;
        QColor Colour;
    };
    void addLines(int Window, std::initializer_list<TLine> Lines)
    {
        const QVector<double> key = keys();
        for (const TLine& l : Lines) {
            QCPGraph* g = m_plot.addGraph(
                m_x[static_cast<std::size_t>(Window)], m_y[static_cast<std::size_t>(Window)]);
            g->setPen(QPen(l.Colour));
            g->setData(key, qvec(*l.Values), true);
            m_plottables[static_cast<std::size_t>(Window)].push_back(g);
        }
    }
    static QString title(const char* Name, const std::vector<double>& V)
    {
        return QString("%1:%2").arg(Name).arg(V.back(), 0, 'f', 2);
    }

    QCustomPlot m_plot;
    std::vector<QCPAxis*> m_x, m_y;
    std::vector<QCPAxisRect*> m_rects;
    std::vector<QCPAbstractPlottable*> m_plottables[4];
};

void BM_QCustomPlotRepaint(benchmark::State& State)
{
    TQcpScene plot(static_cast<int>(State.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : State) {
        plot.Repaint(image);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    State.counters["bars"] = shownBars(static_cast<int>(State.range(0)));
    // Keep one picture of the scene to look at (not compared with anything).
    if (const char* dir = std::getenv("ZEB_BENCH_PNG_DIR"))
        image.save(QString("%1/qcustomplot_pitch%2.png").arg(dir).arg(State.range(0)));
}
BENCHMARK(BM_QCustomPlotRepaint)->Arg(7)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the chart

// The same scene in the chart control: the bars as its input series, the
// shipped MA, MACD, KDJ and RSI formulas in its four windows, gradients off.
class TGPScene {
public:
    explicit TGPScene(int Pitch)
    {
        const TScene& s = scene();
        m_gp.resize(kWidth, kHeight);
        m_gp.SetShowBar3d(false);
        m_gp.SetScale(Pitch);
        m_gp.SetZhouQi(zeb::TWeekStyle::wsMin30);
        m_gp.StkName = "XAUUSD";
        std::vector<double> date, time;
        for (double t : s.time) {
            int y, m, d, h, n, sec, ms;
            zeb::DecodeDateTime(zeb::UnixToDateTime(static_cast<int64_t>(t)), y, m, d, h, n, sec, ms);
            date.push_back(y * 10000 + m * 100 + d);
            time.push_back(h * 100 + n);
        }
        const std::pair<const char*, const std::vector<double>*> series[]
            = { { "date", &date }, { "time", &time }, { "open", &s.open }, { "high", &s.high },
                  { "low", &s.low }, { "close", &s.close } };
        for (const auto& [name, values] : series)
            m_gp.SetData(name, values->data(), static_cast<int>(values->size()), false);
        m_gp.SetTechWindows(4);
        const char* formulas[] = { "MA", "MACD", "KDJ", "RSI" };
        for (int w = 0; w < 4; ++w) {
            const std::string path
                = std::string(ZEB_SOURCE_DIR "/resources/formulas/") + formulas[w] + ".WFC";
            if (!m_gp.Gs(w).CompileFile(path))
                std::fprintf(stderr, "cannot compile %s\n", path.c_str());
        }
        m_gp.SetDataValue("close", false, s.close.back(), true);

        // The live path: the chart data holds the same bars.
        m_data.Symbol = "XAUUSD";
        zeb::TChartRequest r;
        r.SetDataSymbol("XAUUSD");
        r.SetPeriod(zeb::kPeriodM30);
        m_data.SetRequest(r);
        m_data.LocalNow = [] { return zeb::UnixToDateTime(1704153600 + kBars * 1800); };
        std::string reply(reinterpret_cast<const char*>(r.Bytes.data()), r.Bytes.size());
        for (int i = 0; i < kBars; ++i) {
            char bar[zeb::kHistoryBarSize] = {};
            const auto t = static_cast<uint32_t>(s.time[static_cast<std::size_t>(i)]);
            std::memcpy(bar, &t, 4);
            const double v[] = { s.open[static_cast<std::size_t>(i)], s.low[static_cast<std::size_t>(i)],
                s.high[static_cast<std::size_t>(i)], s.close[static_cast<std::size_t>(i)] };
            std::memcpy(bar + 4, v, sizeof v);
            reply.append(bar, sizeof bar);
        }
        m_data.DoHistoryReply(static_cast<int>(reply.size()), reinterpret_cast<const uint8_t*>(reply.data()));
        m_data.OnBarChanged
            = [this](zeb::TChartDataContainer*, const zeb::TTickRec&, bool, zeb::TChartData& Bar) {
                  m_gp.SetDataValue("high", false, Bar.High, false);
                  m_gp.SetDataValue("low", false, Bar.Low, false);
                  m_gp.SetDataValue("close", false, Bar.Close, true);
              };
    }

    // The whole picture and the layer over it, as the widget paints them
    // (less the copy to the screen, which QCustomPlot's side leaves out too).
    const QImage& Repaint()
    {
        QPainter p(&m_screen);
        zeb::TPainterCanvas canvas(p, &m_screen);
        m_gp.PaintPicture(canvas);
        m_gp.PaintCursor(canvas);
        return m_screen;
    }

    // A mouse move with the cross-hair on: the kept picture, the title lines
    // and the cross-hair over it.
    const QImage& MoveCursor(int X)
    {
        if (m_picture.isNull()) {
            m_picture = QImage(kWidth, kHeight, QImage::Format_RGB32);
            QPainter p(&m_picture);
            zeb::TPainterCanvas canvas(p, &m_picture);
            m_gp.SetShowCursor(true);
            m_gp.PaintPicture(canvas);
        }
        // As the widget does: the kept picture where the layer was and will
        // be, then the layer.
        m_gp.SetCursor(QPoint(X, 200));
        const QRegion now = m_gp.CursorRegion();
        QPainter p(&m_screen);
        for (const QRect& r : m_cursorRegion | now)
            p.drawImage(r.topLeft(), m_picture, r);
        m_cursorRegion = now;
        zeb::TPainterCanvas canvas(p, &m_screen);
        m_gp.PaintCursor(canvas);
        return m_screen;
    }

    // A drag of 30 px scrolls 30 bars: the picture is drawn afresh.
    const QImage& Scroll(int By)
    {
        m_gp.SetLeftBar(m_gp.LeftBar() + By);
        return Repaint();
    }

    // One quote on the newest bar, through to the picture.
    const QImage& Quote(double Bid)
    {
        zeb::TTickRec t;
        t.SetSymbol("XAUUSD");
        t.Bid = Bid;
        t.Ask = Bid + 0.5;
        t.Time = m_data.LastBar()->Time + 60;
        m_data.ApplyTick(t);
        return m_gp.RenderImage();
    }
    double LastClose() { return m_data.LastBar()->Close; }

private:
    zeb::TGP m_gp;
    zeb::TChartDataContainer m_data;
    QImage m_screen { kWidth, kHeight, QImage::Format_RGB32 };
    QImage m_picture;
    QRegion m_cursorRegion;
};

void BM_GPRepaint(benchmark::State& State)
{
    TGPScene chart(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        const QImage& image = chart.Repaint();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    State.counters["bars"] = shownBars(static_cast<int>(State.range(0)));
    if (const char* dir = std::getenv("ZEB_BENCH_PNG_DIR"))
        chart.Repaint().save(QString("%1/chart_pitch%2.png").arg(dir).arg(State.range(0)));
}
BENCHMARK(BM_GPRepaint)->Arg(7)->Arg(2)->Unit(benchmark::kMillisecond);

// One live quote end to end: the bar updated, the four windows' formulas run
// over all 1,500 bars, the picture repainted.
void BM_GPQuote(benchmark::State& State)
{
    TGPScene chart(static_cast<int>(State.range(0)));
    const double base = chart.LastClose();
    int i = 0;
    for (auto _ : State) {
        const QImage& image = chart.Quote(base + (i++ % 7) * 0.1);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GPQuote)->Arg(7)->Unit(benchmark::kMillisecond);

// Goal: a cross-hair move at most a quarter of a full repaint.
void BM_GPCrossHairMove(benchmark::State& State)
{
    TGPScene chart(static_cast<int>(State.range(0)));
    int x = 100;
    for (auto _ : State) {
        const QImage& image = chart.MoveCursor(x);
        x = x >= 1000 ? 100 : x + 7;
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GPCrossHairMove)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_GPDrag30(benchmark::State& State)
{
    TGPScene chart(static_cast<int>(State.range(0)));
    chart.Repaint();
    int by = -30;
    for (auto _ : State) {
        const QImage& image = chart.Scroll(by);
        by = -by;
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GPDrag30)->Arg(7)->Unit(benchmark::kMillisecond);

// Collects the time per iteration of every run (the median when runs are
// repeated), so that main can print ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const auto& r : Runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type == Run::RT_Iteration && !Medians.count(r.run_name.str()))
                Times[r.run_name.str()] = r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                Times[r.run_name.str()] = r.GetAdjustedCPUTime();
                Medians.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(Runs);
    }
    std::set<std::string> Medians;
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nchart repaint CPU time / QCustomPlot CPU time (goal: <= 0.50)\n");
    for (const char* pitch : { "7", "2" }) {
        auto g = reporter.Times.find(std::string("BM_GPRepaint/") + pitch);
        auto q = reporter.Times.find(std::string("BM_QCustomPlotRepaint/") + pitch);
        if (g != reporter.Times.end() && q != reporter.Times.end() && q->second > 0)
            std::printf("  pitch %s  %6.2f\n", pitch, g->second / q->second);
    }
    auto quote = reporter.Times.find("BM_GPQuote/7");
    auto repaint = reporter.Times.find("BM_GPRepaint/7");
    if (quote != reporter.Times.end() && repaint != reporter.Times.end() && repaint->second > 0)
        std::printf(
            "one live quote end to end / repaint alone, pitch 7: %6.2f\n", quote->second / repaint->second);
    auto move = reporter.Times.find("BM_GPCrossHairMove/7");
    auto drag = reporter.Times.find("BM_GPDrag30/7");
    if (move != reporter.Times.end() && repaint != reporter.Times.end() && repaint->second > 0)
        std::printf(
            "cross-hair move / repaint, pitch 7 (goal: <= 0.25): %6.2f\n", move->second / repaint->second);
    if (drag != reporter.Times.end() && repaint != reporter.Times.end() && repaint->second > 0)
        std::printf("30-bar drag / repaint, pitch 7: %6.2f\n", drag->second / repaint->second);
    return 0;
}
