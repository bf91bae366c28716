#pragma once
// The quote tiles: a scrolling panel of TQMTickControl tiles, one per
// product, each showing Bid and Ask in big digits over a rise or fall
// background. Clicks on a tile become the same requests as in the quote list.

#include "views/ViewEvents.h"

#include "model/TickRec.h"

#include <QColor>
#include <QScrollArea>
#include <QWidget>

#include <string>
#include <vector>

namespace zeb {

class TProducts;
class TProductItem;
class TSYSResources;
class TQMRatePanel;

class TQMTickControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 198;
    static constexpr int kHeight = 112;

    TQMTickControl(TQMRatePanel* Panel, QWidget* Parent);

    // Name, labels, digits and a first quote from the product.
    void SetProduct(const TProductItem& Product);
    // Copies the whole record and repaints.
    void ShowTick(const TTickRec& Tick);

    const std::string& Symbol() const { return m_symbol; }
    bool Active() const { return m_active; }
    const TTickRec& Tick() const { return m_tick; }
    int Digit() const { return m_digit; }

    QColor BackColor { Qt::black };
    QColor BorderColor { 0xFF, 0x00, 0xFF };
    QColor TextColor { Qt::white };
    int BaseFontSize = 8;
    int LastDigitFontSize = 7;

    // The areas a click or the pointer is tested against.
    QRect ChartCorner() const;
    QRect TitleBand() const;
    bool OverPrices(const QPoint& P) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;

private:
    void drawPrice(QPainter& P, const QRect& Area, double Price) const;

    TQMRatePanel* m_panel;
    std::string m_symbol;
    std::string m_name; // UTF-8
    TTickRec m_tick;
    int m_digit = 0;
    bool m_active = false;
    QString m_bidLabel, m_askLabel, m_lowLabel, m_highLabel;
};

class TQMRatePanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TQMRatePanel(QWidget* Parent = nullptr);
    ~TQMRatePanel() override;

    const std::string& ClassName() const { return m_className; }
    void SetSYSResources(TSYSResources* Resources) { m_resources = Resources; }
    TSYSResources* SYSResources() const { return m_resources; }

    // Remembers the list (not owned) and rebuilds the tiles.
    void SetProducts(TProducts* Products);
    void ShowTick(const TTickRec& Tick);
    // The tile of Symbol (compared without regard to case) or null.
    TQMTickControl* FindTile(const std::string& Symbol) const;
    int TileCount() const { return static_cast<int>(m_tiles.size()); }
    TQMTickControl* Tile(int Index) const { return m_tiles[Index]; }
    const std::string& SelectedSymbol() const { return m_selectedSymbol; }
    void SetSelectedSymbol(const std::string& Symbol) { m_selectedSymbol = Symbol; }

    // Places the tiles for the current width.
    void LayoutTiles();
    // A label in the panel's scope, or Default without resources. UTF-8.
    QString LabelText(const std::string& Key, const std::string& Default) const;

    bool GroupByState = true;
    bool FlickerActive = true;
    QColor FlickerUpColor { 0xFF, 0x00, 0x00 };
    QColor FlickerDownColor { 0x00, 0x80, 0x00 };

    TOnSymbolTradeEvent OnSymbolTrade;
    TOnSymbolEvent OnSymbolSelected;
    TOnSymbolEvent OnSymbolNewChart;

protected:
    void resizeEvent(QResizeEvent* E) override;

private:
    void rebuild();

    std::string m_className = "TQMRatePanel";
    TSYSResources* m_resources = nullptr;
    TProducts* m_products = nullptr;
    QWidget* m_content;
    std::vector<TQMTickControl*> m_tiles;
    std::string m_selectedSymbol;
    bool m_layingOut = false;
};

} // namespace zeb
