/*
 * Formatting helpers for the order grids: record texts from GBK, lot counts, dates, and one call
 * that lays out the columns and another that fills the titles. SetupOrderColumns's returned width
 * sum is fit to use as the grid's preferred width.
 */
#include "views/GridFormat.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

namespace zeb {

QString CellText(const std::string& Gbk)
{
    return QString::fromStdString(GbkToUtf8(Gbk));
}

QString LotsText(double Lots, bool AsAmount)
{
    // Lots below 0.1 keep two decimals so they do not show as zero: 0.05 uses 2, while 0.5 and 3
    // use 1.
    const int decimals = Lots < 0.1 ? 2 : 1;
    return QString::fromStdString(
        AsAmount ? FormatAmount(decimals, false, "", Lots) : FormatPrice(decimals, false, "", Lots));
}

QString GridDateText(double T)
{
    return QString::fromStdString(FormatDateTimeEx("yyyy/mm/dd hh:nn", '.', T));
}

int SetupOrderColumns(TQMColGrid& Grid, std::initializer_list<int> Widths)
{
    Grid.SetDataColCount(static_cast<int>(Widths.size()));
    int col = 0;
    int sum = 0;
    for (int w : Widths) {
        // Columns 0 and 1 are aligned left and the rest right. The last argument gives each title
        // the same alignment as its cells.
        Grid.SetColumnLayout(col, w, col < 2 ? Qt::AlignLeft : Qt::AlignRight, true);
        sum += w;
        ++col;
    }
    Grid.Bands = true;
    Grid.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return sum;
}

void SetGridTitles(TQMColGrid& Grid, std::initializer_list<const char*> Defaults)
{
    int col = 0;
    for (const char* d : Defaults) {
        // Each title is looked up under the grid's own key for that column. The default is used
        // when no resource text is found.
        Grid.SetColumnTitle(col, Grid.GridTitleText(Grid.TitleKey(col), d));
        ++col;
    }
}

} // namespace zeb
