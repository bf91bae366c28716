/*
 * Puts each orders test on a logged-in session with quotes flowing and EURUSD at a known price. It
 * then gives tests helpers to force quotes, send orders straight through the trading connection,
 * and look up products and bills. SetPrice and PlaceOrder both send something and then pump events
 * until the session's own lists show the result, so a test sees the state the dialogs will read.
 * SetUp runs the base SetUp and the login first, then registers the quote listeners before
 * connecting quotes, and sets the first price last.
 */
#include "OrdersFixture.h"

#include "net/ClientTrading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zeb::test {

void OrdersTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(SessionTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(LoginDirect());
    m_state->RegisterQuoteListeners();
    m_state->ConnectQuotes(true);
    // EURUSD at 1.2048 / 1.2050 is the quote the pending-order tests check against, for example in
    // the tick caption " 1.2048 / 1.2050".
    SetPrice("EURUSD", 1.2048, 1.2050);
}

void OrdersTest::SetPrice(const std::string& Symbol, double Bid, double Ask)
{
    char line[128];
    std::snprintf(line, sizeof line, "price %s %.6f %.6f", Symbol.c_str(), Bid, Ask);
    // The dealer answers "ok price SYMBOL"; any other answer fails the test before any waiting
    // starts.
    ASSERT_EQ(DealerCommand(line), "ok price " + Symbol);
    // Prices are compared within 1e-9 because they travel as text with six decimals and are parsed
    // back.
    ASSERT_TRUE(pumpUntil([&] {
        TProductItem* p = Product(Symbol);
        return p && std::fabs(p->Bid - Bid) < 1e-9 && std::fabs(p->Ask - Ask) < 1e-9;
    })) << "quote of "
        << Symbol << " did not arrive";
}

TProductItem* OrdersTest::Product(const std::string& Symbol)
{
    TProductItem* p = nullptr;
    m_session->Products.FindProduct(Symbol, p);
    return p;
}

std::string OrdersTest::PlaceOrder(const std::string& Symbol, int Side, int32_t Qty, const char* Stype,
    double OpenPrice, double Stop, double Limit)
{
    TProductItem* p = Product(Symbol);
    if (!p)
        return {};
    // Market orders are looked for among the positions and every other type among the pending
    // orders; the new bill's id is sought in that same list.
    TCustBills& list = std::string(Stype) == kStypeMarket ? m_session->Positions : m_session->PendingOrders;
    // The ids already listed are recorded, so the new bill is the first id that is not among them.
    std::vector<std::string> before;
    for (int i = 0; i < list.Count(); ++i)
        before.push_back(list.Items(i)->BillId);
    TCustBillItem b;
    b.Symbol = Symbol;
    b.CustId = m_session->Customer.CustId;
    b.itype = Side;
    b.stype = Stype;
    b.Qty = Qty;
    // Units per step are the customer's lot factor times the product's DAmount, truncated to int;
    // Amount is Qty of these units.
    b.UnitSize = static_cast<int32_t>(m_session->Customer.LotFactor() * p->DAmount);
    b.Amount = Qty * b.UnitSize;
    // An OpenPrice of 0 takes the product's current price for the order's side from BidOrAsk.
    b.OpenPrice = OpenPrice != 0 ? OpenPrice : p->BidOrAsk(Side == kSell);
    b.Stop = Stop;
    b.Limit = Limit;
    b.dUnit = p->dUnit;
    b.Leverage = m_session->Customer.Leverage;
    b.State = std::string(Stype) == kStypeMarket ? kBillOpen : kBillPending;
    std::string err;
    if (!m_session->Trading->SendNewOrder(b, err))
        return {};
    std::string found;
    // The pump's result is ignored: on a timeout found stays empty, and that empty string is the
    // failure callers check.
    pumpUntil([&] {
        for (int i = 0; i < list.Count(); ++i) {
            const std::string& id = list.Items(i)->BillId;
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                found = id;
                return true;
            }
        }
        return false;
    });
    return found;
}

TCustBillItem* OrdersTest::Position(const std::string& BillId)
{
    TCustBillItem* b = nullptr;
    m_session->Positions.FindBill(BillId, b);
    return b;
}

TCustBillItem* OrdersTest::Pending(const std::string& BillId)
{
    TCustBillItem* b = nullptr;
    m_session->PendingOrders.FindBill(BillId, b);
    return b;
}

} // namespace zeb::test
