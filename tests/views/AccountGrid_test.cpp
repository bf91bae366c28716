// The account summary grid.
#include "ViewsTestUtil.h"

#include "model/SYSResources.h"
#include "views/QMAccountInfoGrid.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

using namespace zeb::test;

// app() is called before any grid is built, so each test has an application to host its widgets.
class AccountGridTest : public WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        account.CustId = "8001234";
        // The name is stored in GBK, and the grid must show it back as the UTF-8 text "张三".
        account.FirstName = Utf8ToGbk("张三");
    }
    TCustomerItem account;
};

TEST_F(AccountGridTest, ShowsTheAccountFigures)
{
    struct Row {
        const char* Name;
        double Balance, Equity, MC, MTMpl, usedMrg, usblMrg;
        const char* Values[8];
    };
    // The last value is equity over used margin: 9775 / 2000 = 4.8875 gives "488.75%", -250.5 /
    // 1000 gives "-25.05%", and zero used margin gives "0.00%" instead of a division by zero.
    const Row rows[] = {
        { "no_margin", 10000, 10000, 0, 0, 0, 10000,
            { "张三", "10,000.00", "10,000.00", "0.00", "0.00", "0.00", "10,000.00", "0.00%" } },
        { "with_margin", 10000, 9775, 500, 275, 2000, 7775,
            { "张三", "10,000.00", "9,775.00", "500.00", "275.00", "2,000.00", "7,775.00", "488.75%" } },
        { "loss", 1000, -250.5, 0, -1250.5, 1000, -1250.5,
            { "张三", "1,000.00", "-250.50", "0.00", "-1,250.50", "1,000.00", "-1,250.50", "-25.05%" } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        account.Balance = r.Balance;
        account.Equity = r.Equity;
        account.MC = r.MC;
        account.MTMpl = r.MTMpl;
        account.usedMrg = r.usedMrg;
        account.usblMrg = r.usblMrg;
        // A new grid on every pass, so nothing from the previous row's values can carry over.
        TQMAccountInfoGrid grid;
        grid.SetAccount(&account);
        EXPECT_EQ(grid.TitleText(), "基本信息资料");
        EXPECT_EQ(grid.DataRowCount(), 8);
        // Column 0 of row 0 holds the customer id; column 1 holds the values, one per row.
        EXPECT_EQ(grid.Cells(0, 0), "8001234");
        for (int row = 0; row < 8; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(grid.Cells(1, row), QString::fromUtf8(r.Values[row]));
        }
        grid.ApplyStyle();
        grid.resize(grid.PreferredWidth, 200);
        screenshot(grid, (std::string("account_grid_") + r.Name).c_str());
    }
}

TEST_F(AccountGridTest, RowTitles)
{
    TQMAccountInfoGrid grid;
    // Row 0 is skipped because its title cell is not checked here.
    const char* titles[8] = { "", "余额", "净值", "冻结", "盈亏", "已用保证金", "可用保证金", "风险率" };
    for (int row = 1; row < 8; ++row)
        EXPECT_EQ(grid.Cells(0, row), QString::fromUtf8(titles[row]));
    TSYSResources res;
    // The key has the TitleKey form "<class>_GridTitle(n)"; it replaces row 7's title alone, so
    // row 1 keeps its built-in text.
    res.SetRes("TQMAccountInfoGrid", "TQMAccountInfoGrid_GridTitle(7)", true, "Risk");
    grid.SetSYSResources(&res);
    EXPECT_EQ(grid.Cells(0, 7), "Risk");
    EXPECT_EQ(grid.Cells(0, 1), "余额");
}

TEST_F(AccountGridTest, RefreshValuesRewritesTheValues)
{
    TQMAccountInfoGrid grid;
    // Without an account, RefreshValues does nothing and the value cells stay empty.
    grid.RefreshValues(); // no account: nothing to do
    grid.SetAccount(nullptr);
    EXPECT_EQ(grid.Cells(1, 1), "");
    grid.SetAccount(&account);
    // Changes made after SetAccount appear only after RefreshValues: 12345.678 is then shown
    // rounded as "12,345.68".
    account.Equity = 12345.678;
    account.FirstName = Utf8ToGbk("李四");
    EXPECT_EQ(grid.Cells(1, 2), "0.00");
    grid.RefreshValues();
    EXPECT_EQ(grid.Cells(1, 2), "12,345.68");
    EXPECT_EQ(grid.Cells(1, 0), "李四");
}

} // namespace
} // namespace zeb
