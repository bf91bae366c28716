#pragma once
// The order dialogs against the real zeb-dealer: its random walk stopped, a
// logged-in session with its quote connection.

#include "support/SessionTest.h"

#include <cstdint>
#include <string>

namespace zeb::test {

class OrdersTest : public SessionTest {
protected:
    // Rate 0: no random walk, prices move only when a test forces them.
    QStringList DealerArgs() const override { return { "--rate", "0" }; }
    void SetUp() override;

    // Forces a quote and waits until the product shows it.
    void SetPrice(const std::string& Symbol, double Bid, double Ask);
    TProductItem* Product(const std::string& Symbol);
    // Sends an order without a dialog and waits for the bill to be listed;
    // its bill number, or empty.
    std::string PlaceOrder(const std::string& Symbol, int Side, int32_t Qty, const char* Stype,
        double OpenPrice = 0, double Stop = 0, double Limit = 0);
    TCustBillItem* Position(const std::string& BillId);
    TCustBillItem* Pending(const std::string& BillId);
};

} // namespace zeb::test
