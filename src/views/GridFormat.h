#pragma once
// Cell texts and the column set-up shared by the order grids.

#include "views/QMColGrid.h"

#include <initializer_list>
#include <string>

namespace zeb {

// A record text (GBK) as a cell text.
QString CellText(const std::string& Gbk);
// Lots with 2 decimals below 0.1, else 1: as a price (no grouping) or, with
// AsAmount, as an amount (grouped).
QString LotsText(double Lots, bool AsAmount = false);
// "yyyy.mm.dd hh:nn"; empty for 0.
QString GridDateText(double T);
// Data columns with these widths; columns 0 and 1 left-aligned, the others
// right-aligned, titles aligned as their cells; bands on; scroll bars
// where the grid is smaller than its data. Returns the sum of the widths.
int SetupOrderColumns(TQMColGrid& Grid, std::initializer_list<int> Widths);
// Titles from the grid's scope with these defaults (UTF-8).
void SetGridTitles(TQMColGrid& Grid, std::initializer_list<const char*> Defaults);

} // namespace zeb
