// The demo data files and the CSV record loader behind them.
#include "ModelTestUtil.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/DemoData.h"

#include <gtest/gtest.h>

#include <set>

namespace zeb {
namespace {

// The demo files are read from the source tree's resources folder at run time, not copied into the
// build.
const std::string kDemoDir = std::string(ZEB_SOURCE_DIR) + "/resources/demo";

// Loads the demo folder and checks that its records refer to one another: the customer belongs to
// the second company, whose parent is the first, and each type 3 product's references exist with
// the quote types the rate code accepts.
TEST(DemoData, LoadsAndHangsTogether)
{
    TDemoData demo;
    std::string error;
    ASSERT_TRUE(LoadDemoData(kDemoDir, demo, &error)) << error;
    ASSERT_EQ(demo.Companies.Count(), 2);
    EXPECT_EQ(demo.Companies[0]->CompId, "root");
    EXPECT_EQ(demo.Companies[1]->PCompID, "root");
    ASSERT_EQ(demo.Customers.Count(), 1);
    const TCustomerItem& cust = *demo.Customers[0];
    // The demo password is held as its digest, not as the plain text.
    EXPECT_EQ(cust.password, PasswordDigest("123456"));
    EXPECT_EQ(cust.CompId, demo.Companies[1]->CompId);
    EXPECT_EQ(cust.dtOpen, EncodeDateTime(2021, 3, 15, 9, 30));

    std::set<int32_t> types;
    for (int i = 0; i < demo.Products.Count(); ++i) {
        const TProductItem& p = *demo.Products[i];
        SCOPED_TRACE(p.Symbol);
        types.insert(p.itype);
        // Each product's Digit must agree with the digit count DigitsOfUnit derives from its pip
        // size.
        EXPECT_EQ(DigitsOfUnit(p.dUnit), p.Digit);
        EXPECT_GT(p.DAmount, 0);
        EXPECT_GT(p.Bid, 0);
        // Names are held in GBK; each must convert to a non-empty UTF-8 string.
        EXPECT_FALSE(GbkToUtf8(p.sName).empty());
        if (p.itype == 3) {
            const TProductItem* ref = demo.Products.ProductOf(p.RefSymbol);
            const TProductItem* curr = demo.Products.ProductOf(p.CurrRefSymbol);
            ASSERT_NE(ref, nullptr);
            ASSERT_NE(curr, nullptr);
            EXPECT_TRUE(ref->itype == 1 || ref->itype == 2);
            EXPECT_EQ(curr->itype, 1);
        }
    }
    // The demo products must cover quote types 1 to 4 exactly, with no other type.
    EXPECT_EQ(types, (std::set<int32_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(GbkToUtf8(demo.Products.ProductName("XAUUSD")), "伦敦金");
    EXPECT_NE(demo.Products.ProductOf("USDX"), nullptr);

    EXPECT_EQ(demo.Positions.Count(), 2);
    EXPECT_EQ(demo.PendingOrders.Count(), 1);
    EXPECT_EQ(demo.PendingOrders[0]->State, kBillPending);
    // With a default of true, a missing parameter would fail this check, so the demo must carry
    // DisablePendBill set to false.
    EXPECT_FALSE(demo.SysParams.GetParamBool("DisablePendBill", true));

    // The company filter keeps all but USDCNY for the demo company.
    const int before = demo.Products.Count();
    // The filter removes products from the list itself, so Count drops by one and USDCNY no longer
    // resolves.
    demo.Products.ApplyCompanyFilter(cust.CompId);
    EXPECT_EQ(demo.Products.Count(), before - 1);
    EXPECT_EQ(demo.Products.ProductOf("USDCNY"), nullptr);
}

TEST(DemoData, MissingFolder)
{
    TDemoData demo;
    std::string error;
    EXPECT_FALSE(LoadDemoData(kDemoDir + "/nothing-here", demo, &error));
    EXPECT_NE(error.find("sysparams.csv"), std::string::npos);
}

// Each row checks the result, the records kept and that the error holds the given text; an empty
// Error matches any message, including none. The "bad integer" row shows that records loaded
// before a failing line stay in the list.
TEST(RecordsCsv, Cases)
{
    const struct {
        const char* Name;
        const char* Text;
        bool Ok;
        int Count; // records kept
        const char* Error; // part of the reason
    } rows[] = {
        { "plain", "BillId,Qty,OpenPrice\nA,1,1.5\nB,2,2.5\n", true, 2, "" },
        { "comments and blanks", "# c\n\nBillId\r\n\r\nA\r\n# x\n", true, 1, "" },
        { "byte order mark",
            "\xEF\xBB\xBF"
            "BillId\nA\n",
            true, 1, "" },
        { "quoted comma and quote", "BillId,CustName\n\"A,1\",\"say \"\"hi\"\"\"\n", true, 1, "" },
        { "quoted line break", "BillId,CustName\nA,\"two\nlines\"\nB,x\n", true, 2, "" },
        { "fewer fields", "BillId,Qty\nA\n", true, 1, "" },
        { "empty number keeps default", "BillId,Qty\nA,\n", true, 1, "" },
        { "header only", "BillId,Qty\n", true, 0, "" },
        { "empty text", "", true, 0, "" },
        { "unknown column", "BillId,Nope\nA,1\n", false, 0, "unknown column \"Nope\"" },
        { "bad integer", "BillId,Qty\nA,1\nB,x\n", false, 1, "line 3: bad value for Qty" },
        { "integer with fraction", "Qty\n1.5\n", false, 0, "bad value for Qty" },
        { "bad number", "OpenPrice\n1.2.3\n", false, 0, "bad value for OpenPrice" },
        { "infinite number", "OpenPrice\ninf\n", false, 0, "OpenPrice" },
        { "too many fields", "BillId\nA,B\n", false, 0, "more fields than columns" },
        { "open quote", "BillId\n\"A\n", false, 0, "unterminated quote" },
        { "bad date", "dtOpen\n2024-13-01\n", false, 0, "dtOpen" },
        { "date with junk", "dtOpen\n2024-01-01x\n", false, 0, "dtOpen" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TCustBills bills;
        std::string error;
        EXPECT_EQ(LoadRecordsCsv(bills, row.Text, &error), row.Ok);
        EXPECT_EQ(bills.Count(), row.Count);
        EXPECT_NE(error.find(row.Error), std::string::npos) << error;
    }
}

// Header names match regardless of case and surrounding spaces ("billid", " QTY "). Dates may
// carry a time or not, a leading + is accepted, and empty fields keep their defaults, so B's Qty
// stays 0.
TEST(RecordsCsv, Values)
{
    TCustBills bills;
    std::string error;
    ASSERT_TRUE(LoadRecordsCsv(bills,
        "billid, QTY ,OpenPrice,dtOpen,CustName,validDt,Amount\n"
        "\"A,1\", 7 ,-1.25,2024-02-29 23:59:58,\"王 \"\"x\"\"\",45000.25,+3\n"
        "B,,,2024-03-01,,,-2147483648\n",
        &error))
        << error;
    const TCustBillItem& a = *bills[0];
    EXPECT_EQ(a.BillId, "A,1");
    EXPECT_EQ(a.Qty, 7);
    EXPECT_EQ(a.OpenPrice, -1.25);
    EXPECT_DOUBLE_EQ(a.dtOpen, EncodeDateTime(2024, 2, 29, 23, 59, 58));
    // Text fields arrive as UTF-8 and are stored converted to GBK, with doubled quotes undone.
    EXPECT_EQ(a.CustName, Utf8ToGbk("王 \"x\""));
    EXPECT_EQ(a.validDt, 45000.25);
    EXPECT_EQ(a.Amount, 3);
    const TCustBillItem& b = *bills[1];
    EXPECT_EQ(b.Qty, 0);
    EXPECT_EQ(b.dtOpen, EncodeDateTime(2024, 3, 1));
    // The lowest int32 is written as -2147483647 - 1 because 2147483648 is not an int literal; it
    // must load without overflow.
    EXPECT_EQ(b.Amount, -2147483647 - 1);
}

} // namespace
} // namespace zeb
