#pragma once
// The requests and notifications the quote views and account grids raise
// for the main window. An event that is not assigned is not raised.

#include <QObject>

#include <functional>
#include <string>

namespace zeb {

enum TTradeType { ttSell, ttBuy, ttAll };
enum TTradePendType { tpStop, tpLimit };

using TOnSymbolTradeEvent
    = std::function<void(QObject* Sender, const std::string& Symbol, TTradeType TradeType)>;
using TOnSymbolEvent = std::function<void(QObject* Sender, const std::string& Symbol)>;
using TOnBillEvent = std::function<void(QObject* Sender, const std::string& BillId)>;
using TOnBillStopLimit
    = std::function<void(QObject* Sender, const std::string& BillId, TTradePendType Atptype)>;
using TOnBillSelectedEvent
    = std::function<void(QObject* Sender, const std::string& BillId, const std::string& sType)>;

// The two symbols that are indices rather than tradable charts.
bool IsChartlessSymbol(const std::string& Symbol);

} // namespace zeb
