#pragma once
// The order dialogs against the real zeb-dealer: a dealer on ports the system
// picks with its random walk stopped, a logged-in session with its quote
// connection, and message boxes that record what they were asked.

#include "app/AppLogin.h"
#include "app/AppState.h"

#include "Public/ClientConfig.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace zeb::test {

bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs = 10000);
void Screenshot(QWidget* W, const std::string& Name);

class TRecordingBoxes : public IMessageBoxes {
public:
    void ShowInfo(void*, std::string_view Text) override { Infos.emplace_back(Text); }
    bool AskYesNo(void*, std::string_view Text) override
    {
        Questions.emplace_back(Text);
        return Answer;
    }
    std::vector<std::string> Infos; // GBK
    std::vector<std::string> Questions;
    bool Answer = false;
};

class OrdersTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "DEMO1";
    static constexpr const char* kPassword = "pass1";

    void SetUp() override;
    void TearDown() override;

    std::string DealerCommand(const std::string& Line);
    // Forces a quote and waits until the product shows it.
    void SetPrice(const std::string& Symbol, double Bid, double Ask);
    TProductItem* Product(const std::string& Symbol);
    // Sends an order without a dialog and waits for the bill to be listed;
    // its bill number, or empty.
    std::string PlaceOrder(const std::string& Symbol, int Side, int32_t Qty, const char* Stype,
        double OpenPrice = 0, double Stop = 0, double Limit = 0);
    TCustBillItem* Position(const std::string& BillId);
    TCustBillItem* Pending(const std::string& BillId);
    std::string Home(const std::string& File) const;

    QTemporaryDir m_home;
    QProcess m_dealer;
    int m_tradePort = 0;
    int m_tickPort = 0;
    TRecordingBoxes m_boxes;
    std::unique_ptr<TClientConfig> m_config;
    std::unique_ptr<TSoftDistribution> m_dist;
    std::unique_ptr<TSYSResources> m_res;
    std::unique_ptr<TAppSession> m_session;
    std::unique_ptr<TSessionState> m_state;
};

} // namespace zeb::test
