// What zeb-cli does with the password: where it takes it from, and that
// neither it nor its digest (which logs in as well) reaches the output.

#include "CliSupport.h"

#include "Public/Utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace zeb::clitest {
namespace {

QJsonObject json(const std::string& Line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object();
}

class CliSecrets : public ::testing::Test {
protected:
    TDealer Dealer;
    const TAccount* Practice = nullptr;

    void SetUp() override
    {
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
        GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
        std::string error;
        ASSERT_TRUE(Dealer.Start({}, error)) << error;
        Practice = Dealer.First("practice");
        ASSERT_NE(Practice, nullptr);
    }
    QStringList ports() const
    {
        return { "--trade-port", QString::number(Dealer.TradePort), "--tick-port",
            QString::number(Dealer.TickPort), "--data-port", QString::number(Dealer.DataPort) };
    }
};

TEST_F(CliSecrets, NoCommandPrintsThePasswordDigest)
{
    const std::string digest = PasswordDigest(Practice->Password);
    const QTemporaryDir dir;
    const QString pdf = dir.filePath("r.pdf");
    using TCustomerOf = std::function<QJsonObject(const QJsonObject&)>;
    const TCustomerOf top = [](const QJsonObject& O) { return O["customer"].toObject(); };
    const struct {
        const char* Name;
        QStringList Args;
        bool Login;
        TCustomerOf Customer;
    } rows[] = {
        { "account", { "account" }, true, top },
        { "refresh", { "refresh" }, true, top },
        { "closeall", { "closeall" }, true, top },
        { "report", { "report", "customer", "--from", "2000-01-01", "--to", "2100-01-01", "--pdf", pdf },
            true,
            [](const QJsonObject& O) {
                return O["datasets"].toObject()["DBCustomer"].toObject()["rows"].toArray().at(0).toObject();
            } },
        { "register", { "register", "--name", "someone" }, false, top },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        QStringList args = r.Args + ports();
        if (r.Login)
            args << "--user" << QString::fromStdString(Practice->Id) << "--password"
                 << QString::fromStdString(Practice->Password);
        const TCliResult out = runCli(args);
        ASSERT_EQ(out.Exit, 0) << out.Err;
        const QJsonObject customer = r.Customer(json(out.Lines().at(0)));
        ASSERT_TRUE(customer.contains("password")) << out.Out; // the key stays
        EXPECT_EQ(customer["password"], QJsonValue(QString()));
        // A new account's password is its number.
        const std::string id = customer["CustId"].toString().toStdString();
        for (const std::string& d : { digest, PasswordDigest(id) }) {
            EXPECT_EQ(out.Out.find(d), std::string::npos) << d;
            EXPECT_EQ(out.Err.find(d), std::string::npos) << d;
        }
    }
}

} // namespace
} // namespace zeb::clitest
