#pragma once
// The grid base of every list view: a table with one fixed title row (the
// header), no fixed column, and data rows below it. Data row i is model row i;
// with no data the grid still shows one empty row, as the column grid did.
//
// Cell texts are UTF-8 QStrings; texts that come from records (GBK) are
// converted by the callers. Colours are computed per cell on demand
// (GetCellColor), so a quote repaints only the cells that RepaintCell names.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zeb {

class TSYSResources;
class TQMColGrid;

// Font style set of the columns.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Window colours the grids use where the desktop's system colours stood.
inline const QColor kInactiveCaptionColor { 0xBF, 0xCD, 0xDB }; // inactive title bar
inline const QColor kWindowColor { Qt::white };
inline const QColor kWindowTextColor { Qt::black };

// A font of the grids: Family first; where the desktop lacks it, narrow
// stand-ins for its Latin glyphs so that prices fit the columns made for it.
QFont GridFont(const QString& Family, int PointSize, bool Bold = false);

struct TQMGridColumn {
    int Width = 64;
    int MinWidth = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    Qt::Alignment TitleAlignment = Qt::AlignCenter;
    QFont Font;
    QString Title;
    uint8_t Flicker = 0; // 1: a price column, coloured by the row's direction
};

// The table model behind a TQMColGrid; it asks the grid for colours and
// keeps the texts.
class TQMGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQMGridModel(TQMColGrid* Grid);
    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    friend class TQMColGrid;
    void cellChanged(int Row, int Col);
    TQMColGrid* m_grid;
};

class TQMColGrid : public QTableView {
    Q_OBJECT
public:
    // ClassName is the scope of the grid's titles in the text resources.
    TQMColGrid(std::string ClassName, QWidget* Parent = nullptr);
    ~TQMColGrid() override;

    const std::string& ClassName() const { return m_className; }
    // Sets the text resources and retitles the columns.
    void SetSYSResources(TSYSResources* Resources);
    TSYSResources* SYSResources() const { return m_resources; }

    bool ReadOnly = true;

    int DataRowCount() const { return m_dataRows; }
    void SetDataRowCount(int N);
    int DataColCount() const { return m_dataCols; }
    void SetDataColCount(int N);

    bool FlickerActive() const { return m_flickerActive; }
    void SetFlickerActive(bool On);
    QColor FlickerUpColor;
    QColor FlickerDownColor;

    int FontSize() const { return m_fontSize; }
    void SetFontSize(int Size);
    TFontStyles FontStyles() const { return m_fontStyles; }
    void SetFontStyles(TFontStyles Styles);

    // Alternating row colours of the data rows.
    bool Bands = false;
    QColor BandColor1 = kWindowColor;
    QColor BandColor2 { 0xEE, 0xF2, 0xF5 };

    // Data cells (column, row), as the column grid addressed them.
    QString Cells(int Col, int Row) const;
    void SetCells(int Col, int Row, const QString& Text);
    void SetColumnTitle(int Col, const QString& Title);
    QString ColumnTitle(int Col) const;
    void SetPriceColumn(int Col, bool On = true);
    TQMGridColumn& Column(int Col);
    const TQMGridColumn& Column(int Col) const;
    // Width and alignment of a column (and of its title when Title is set).
    void SetColumnLayout(int Col, int Width, Qt::Alignment Align, bool AlsoTitle = false);
    // Sum of the data columns' widths.
    int ColumnsWidth() const;
    // The column width that shows Text whole in column Col's font, and the
    // one that shows the column's title whole in the header's font.
    int CellTextWidth(int Col, const QString& Text) const;
    int TitleTextWidth(int Col) const;
    void SetTitleHeight(int H);
    void SetRowHeight(int H);
    void SetSelectionColor(const QColor& C);

    // Repaints one cell or one row (only those rectangles).
    void RepaintCell(int Col, int Row);
    void RepaintRow(int Row);

    // Shared text (empty scope), or Default without resources. UTF-8.
    QString GridText(const std::string& Key, const std::string& Default) const;
    // The same in the scope of the grid's class name.
    QString GridTitleText(const std::string& Key, const std::string& Default) const;
    // Format("%s_GridTitle(%d)", class name, Col)
    std::string TitleKey(int Col) const;

    // Virtual operations.
    virtual int16_t RowDirection(int Row) const;
    virtual void CellDblClick(int Row, int Col);
    virtual void RowSelected(int Row);
    virtual void ClearData();
    virtual void ApplyStyle();
    virtual void SetTitles();
    // The colours of one data cell; an invalid colour leaves the default.
    virtual void GetCellColor(int Row, int Col, QColor& Background, QColor& Text) const;
    // True where the cell's own colours show even in the selected row.
    virtual bool KeepCellColors(int Row, int Col) const;
    // A picture shown before the cell's text (QImage), or none.
    virtual QVariant CellDecoration(int Row, int Col) const;
    // Extra drawing over a data cell after its text.
    virtual void DrawCell(QPainter& Painter, const QRect& Rect, int Row, int Col) const;

    // The width layouts give the grid: its columns plus a margin; 0 leaves
    // the table's own size hint.
    int PreferredWidth = 0;
    QSize sizeHint() const override;

    TQMGridModel* GridModel() const { return m_model; }
    std::recursive_mutex& GridLock() const { return m_lock; }

protected:
    // Reports row Row as selected: the view's current row moves there without
    // raising the row-update path, then RowSelected(Row).
    void selectDataRow(int Row);

    mutable std::recursive_mutex m_lock;

private:
    void onDoubleClicked(const QModelIndex& Index);
    void onCurrentRowChanged(const QModelIndex& Current, const QModelIndex& Previous);
    void applyColumnWidths();

    friend class TQMGridModel;
    std::string m_className;
    TSYSResources* m_resources = nullptr;
    TQMGridModel* m_model;
    int m_dataRows = 0;
    int m_dataCols = 0;
    bool m_flickerActive = false;
    int m_fontSize = 8;
    TFontStyles m_fontStyles = 0;
    std::vector<TQMGridColumn> m_columns;
    std::vector<std::vector<QString>> m_cells; // [row][col], max(rows, 1) rows
    bool m_reporting = false;
};

// Paints each cell the standard way, then lets the grid draw over it.
class TQMGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TQMGridDelegate(TQMColGrid* Grid);
    void paint(
        QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TQMColGrid* m_grid;
};

} // namespace zeb
