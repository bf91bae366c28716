// Layout order of every record: the server reads the fields by position.
#include "model/Records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zeb {
namespace {

// One expected layout: the name shown in failure traces, a factory for a fresh instance of the
// record class, and the property names in the exact order Props() must yield them.
struct LayoutRow {
    const char* Name;
    // A plain function pointer, so each row can name an instantiation of make<T> without capturing
    // anything.
    std::unique_ptr<TPersistentEx> (*Make)();
    std::vector<std::string> Fields;
};

// Returns the concrete record through its TPersistentEx base, so rows for different record classes
// fit in one vector type.
template <class T> std::unique_ptr<TPersistentEx> make()
{
    return std::make_unique<T>();
}

// The table is a function-local static: it is built on the first call and shared by every later
// call.
const std::vector<LayoutRow>& layouts()
{
    // Each list is in case-insensitive alphabetical order, not declaration order. In TProductItem,
    // for example, "bCanClose" sits between "Ask" and "Bid". Adding or renaming a property
    // therefore moves every name that sorts after it, and the list here has to move with it.
    static const std::vector<LayoutRow> rows = {
        { "TSYSParamItem", &make<TSYSParamItem>, { "ParamId", "ParamValue", "State" } },
        { "TProductItem", &make<TProductItem>,
            { "Ask", "bCanClose", "bCanOpen", "Bid", "CanTrade", "Comm", "COMMCLOSE", "Currency",
                "CurrImgIdx", "CurrRefSymbol", "DAmount", "DesCurency", "DesImgIdx", "Digit", "DSymbol",
                "dUnit", "FCOMMCAL", "FMarginInit", "FMrgCal", "FMrgRate", "FPipValue", "FProfitCal",
                "HangPips", "itype", "LimitPips", "MRate", "Pips", "PrmBuy", "PRMCAL", "PrmSell", "Rate",
                "RefSymbol", "reserved_1", "reserved_2", "reserved_3", "reserved_4", "reserved_5",
                "reserved_6", "Seq", "sName", "State", "StopPips", "Symbol" } },
        { "TCompParamItem", &make<TCompParamItem>,
            { "CanTrade", "Comm", "COMMCLOSE", "CompId", "FCOMMCAL", "PrmBuy", "PRMCAL", "PrmSell",
                "reserved_1", "reserved_2", "reserved_3", "reserved_4", "reserved_5", "reserved_6",
                "Symbol" } },
        { "TCustomerItem", &make<TCustomerItem>,
            { "Address", "Amount", "Area", "Balance", "BankCode", "BankName", "bCanFund", "bCanTrade",
                "bOnline", "Checksum", "Comm", "CommScale", "CompId", "Currency", "CustId", "DefaultQty",
                "dtLogin", "dtLogout", "dtOpen", "Email", "Equity", "Fax", "FirstName", "iCustId", "IDCard",
                "IPLogin", "itype", "LastName", "Leverage", "MC", "MinMC", "Mnmt", "MnmtScale", "Mobile",
                "MTMpl", "Netpl", "OpenTrades", "password", "Prms", "Qty", "reserved_1", "reserved_2",
                "reserved_3", "reserved_4", "reserved_5", "reserved_6", "Sale", "State", "Tel", "UnitSize",
                "usblMrg", "usblMrgScale", "usedMrg", "usedMrgScale" } },
        { "TCompanyItem", &make<TCompanyItem>,
            { "AccountId", "Address", "CheckSum", "CName", "Comm", "COMMRATE", "CompId", "CType",
                "CustIdPrefix", "dtLogin", "dtLogout", "dtOpen", "Email", "Fax", "Grade", "HomePage",
                "IPLogin", "Linker", "Mnmt", "Mobile", "MrgLimit", "MrgLimitRate", "MRGRATE", "MTMPLRATE",
                "Online", "OrderIdPrefix", "Password", "PCompID", "PCustIdPrefix", "POrderIdPrefix",
                "PostCode", "QtyList", "reserved_1", "reserved_2", "reserved_3", "reserved_4", "reserved_5",
                "reserved_6", "ShortName", "state", "TAXRATE", "Tel" } },
        { "TCustBillItem", &make<TCustBillItem>,
            { "AlertAlias", "AlertEmail", "Amount", "BillId", "Checksum", "CloseAmount", "ClosePrice",
                "CloseQty", "Comm", "CompId", "CustId", "CustName", "dtOpen", "dUnit", "FId", "itype",
                "Leverage", "Limit", "MTMpl", "OpenPrice", "pips", "Price", "Prms", "Qty", "RefBillId",
                "ReOpenDt", "reserved_1", "reserved_2", "reserved_3", "reserved_4", "reserved_5",
                "reserved_6", "State", "Stop", "StopMPips", "stype", "Symbol", "UnitSize", "usedMrg",
                "validDt" } },
        { "TCustBill_Query", &make<TCustBill_Query>,
            { "BillState", "CompId", "CustId", "CustiType", "dtEnd", "dtStart", "subCust", "Symbol" } },
        { "TCustTradeLogItem", &make<TCustTradeLogItem>,
            { "AMOUNT", "BILLID", "CompId", "CUSTID", "CustName", "DTOPEN", "FID", "ITYPE", "MESSAGE",
                "PRICE", "reserved_1", "reserved_2", "reserved_3", "reserved_4", "reserved_5", "reserved_6",
                "STYPE", "SYMBOL" } },
        { "TCustHistoryItem", &make<TCustHistoryItem>,
            { "AMOUNT", "Checksum", "CLOSEBILLID", "CLOSEDT", "CLOSEPRICE", "Comm", "CommSett", "CompId",
                "CUSTID", "CustName", "DUNIT", "FID", "ITYPE", "LEVERAGE", "Limit", "MTMPL", "Netpl",
                "OPENBILLID", "OPENDT", "OPENPRICE", "PIPS", "Prms", "QTY", "reserved_1", "reserved_2",
                "reserved_3", "reserved_4", "reserved_5", "reserved_6", "STATE", "Stop", "SYMBOL",
                "UNITSIZE" } },
        { "TCustFund_Query", &make<TCustFund_Query>,
            { "CompId", "CustId", "CustiType", "dtEnd", "dtStart", "ProState", "stype", "SubCust" } },
        { "TCustFundItem", &make<TCustFundItem>,
            { "ACTIVE", "AMOUNT", "AUTODO", "BEFAMOUNT", "BILLID", "BILLTYPE", "CLOSEPRICE", "CompId",
                "CUSTID", "CustName", "DES", "DTCLOSE", "DTLOG", "DTOPEN", "FID", "FUNDTYPE", "ITYPE",
                "LASTAMOUNT", "OPENPRICE", "QTY", "STYPE", "SYMBOL" } },
        { "TCustFundSummItem", &make<TCustFundSummItem>,
            { "Amount_AD", "Amount_CF", "Amount_DP", "Amount_DV", "Amount_FC", "Amount_PF", "Amount_PL",
                "Amount_WH", "Balance", "Balance_End", "Balance_Start", "compid", "CompName", "CustId",
                "custname", "dtEnd", "dtStart", "Equity", "HBillAmount", "HBillNum", "HBillQty", "iCustId",
                "MTMpl", "Sale", "usedMrg" } },
        { "TMailItem", &make<TMailItem>,
            { "content", "cType", "dt", "dtEnd", "dtStart", "FId", "itype", "mailfrom", "mailto", "remark",
                "sendok", "state", "subject" } },
        { "TResItem", &make<TResItem>, { "ClassId", "ResID", "Resource" } },
    };
    return rows;
}

TEST(RecordLayout, FieldsInWireOrder)
{
    // One loop covers every record. SCOPED_TRACE tags any failure with the record's name, so a
    // mismatch still says which class broke.
    for (const LayoutRow& row : layouts()) {
        SCOPED_TRACE(row.Name);
        // Names are collected in the order Props() yields them. The whole list is then compared at
        // once, so a missing, extra or moved field fails in the same way and the report shows both
        // lists in full.
        std::vector<std::string> names;
        for (const TPropInfo& p : row.Make()->Props())
            names.emplace_back(p.Name);
        EXPECT_EQ(names, row.Fields);
    }
}

// Checks only the property kind. For each listed field, Kind must be TPropKind::DateTime, the kind
// the test name says is sent as a double.
TEST(RecordLayout, DateTimeFieldsTravelAsDoubles)
{
    const struct {
        std::unique_ptr<TPersistentEx> Obj;
        const char* Field;
    } rows[] = {
        { make<TCustBillItem>(), "dtOpen" },
        { make<TCustBillItem>(), "ReOpenDt" },
        { make<TCustBillItem>(), "validDt" },
        { make<TCustomerItem>(), "dtLogin" },
        { make<TMailItem>(), "dt" },
        { make<TCustFundItem>(), "DTLOG" },
        { make<TCustHistoryItem>(), "CLOSEDT" },
        { make<TCustFund_Query>(), "dtStart" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Field);
        // ASSERT_NE ends this test when the field name is not found, before p->Kind would be read
        // through a null pointer.
        const TPropInfo* p = row.Obj->Props().Find(row.Field);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind, TPropKind::DateTime);
    }
}

// Writes one bill into a fixed 1024-byte buffer and reads it back into a fresh instance. Covers a
// string, an enum-like type, integer and double amounts, a date value and a reserved slot.
TEST(RecordLayout, BillSurvivesTheWire)
{
    TCustBillItem a;
    a.BillId = "B1001";
    a.Symbol = "EURUSD";
    a.itype = kBuy;
    a.Amount = 100000;
    a.OpenPrice = 1.2;
    a.dtOpen = 45000.5;
    // A reserved slot is filled to show that reserved fields are written and read like any other
    // field.
    a.reserved_4 = "x";
    a.State = kBillOpen;
    uint8_t buf[1024];
    std::size_t len = 0;
    // len receives the number of bytes written. Exactly that many are then handed to the reader.
    ASSERT_TRUE(a.WriteToBuf(buf, sizeof(buf), len));
    TCustBillItem b;
    std::size_t used = 0;
    ASSERT_TRUE(b.ReadObjectFromBuf(buf, len, used));
    // The reader must report consuming every written byte, so no trailing field was left unread.
    EXPECT_EQ(used, len);
    EXPECT_EQ(b.BillId, "B1001");
    EXPECT_EQ(b.Symbol, "EURUSD");
    EXPECT_EQ(b.itype, kBuy);
    EXPECT_EQ(b.Amount, 100000);
    // Exact equality is asked of the doubles: the test requires 1.2 and the date value to come
    // back unchanged, not merely close.
    EXPECT_EQ(b.OpenPrice, 1.2);
    EXPECT_EQ(b.dtOpen, 45000.5);
    EXPECT_EQ(b.reserved_4, "x");
}

// FundTypeName maps a code to its name as GBK bytes, ignoring case. An unknown code gives an empty
// string, not an error.
TEST(RecordLayout, FundTypeNames)
{
    // The expected value is written as raw bytes because the function returns GBK text, not UTF-8.
    EXPECT_EQ(FundTypeName("DP"), "\xB4\xE6\xBF\xEE"); // GBK
    EXPECT_EQ(FundTypeName("dp"), FundTypeName("DP"));
    EXPECT_EQ(FundTypeName("XX"), "");
}

} // namespace
} // namespace zeb
