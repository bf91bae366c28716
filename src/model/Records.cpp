/*
 * Supplies display names for fund type codes and builds the property table for each record class
 * declared in Records.h. Each ClassProps builds its table once, in a function-local static, on the
 * first call and returns that same object afterwards; C++ makes the first construction
 * thread-safe. Every table names the TCollectionItemEx table as its parent, so the base properties
 * come from that table and each list here holds only the class's own members. Entries are kept in
 * case-insensitive name order rather than in member declaration order. Members that hold a date as
 * a double are tagged with the DateTime kind.
 */
#include "model/Records.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

namespace zeb {

// Scans the codes in table order and returns the first name that SameText accepts, converted to
// GBK on every call. For example, Code "PL" stops at the third entry and returns that name's GBK
// bytes. An empty or unknown code falls through the whole loop.
std::string FundTypeName(std::string_view Code)
{
    // Static and const, so the array of literals exists once for the program. Names stay UTF-8 in
    // the source, and only a matched name is converted.
    static const struct {
        const char* Code;
        const char* Name; // UTF-8 here, GBK to the caller
    } names[] = {
        { "DP", "存款" },
        { "WH", "取款" },
        { "PL", "盈亏" },
        { "PF", "仓息" },
        { "CF", "加工费" },
        { "FC", "财务费用" },
        { "AD", "调整" },
        { "DV", "红利" },
    };
    for (const auto& n : names)
        if (SameText(Code, n.Code))
            return Utf8ToGbk(n.Name);
    // Nothing matched, so the empty string is returned without calling Utf8ToGbk; callers can test
    // empty() for an unknown code.
    return {};
}

// Lists all three members of TSYSParamItem, each passed to ZEB_PROP by its member name.
const TPropTable& TSYSParamItem::ClassProps()
{
    // The initializer runs only on the first call, so every caller gets a reference to one
    // long-lived table and may keep it.
    static const TPropTable table(
        {
            ZEB_PROP(TSYSParamItem, ParamId),
            ZEB_PROP(TSYSParamItem, ParamValue),
            ZEB_PROP(TSYSParamItem, State),
        },
        &TCollectionItemEx::ClassProps());
    return table;
}

// The entries follow the names, not the declaration order in Records.h, where itype, Digit, dUnit,
// Bid, Ask, Rate, MRate and the three symbols come first. BidOrAsk is a method and has no entry.
const TPropTable& TProductItem::ClassProps()
{
    // Names sort with case ignored, so bCanClose and bCanOpen fall between Ask and Bid, and
    // COMMCLOSE comes right after Comm. A new member belongs at its sorted place in this list.
    static const TPropTable table(
        {
            ZEB_PROP(TProductItem, Ask),
            ZEB_PROP(TProductItem, bCanClose),
            ZEB_PROP(TProductItem, bCanOpen),
            ZEB_PROP(TProductItem, Bid),
            ZEB_PROP(TProductItem, CanTrade),
            ZEB_PROP(TProductItem, Comm),
            ZEB_PROP(TProductItem, COMMCLOSE),
            ZEB_PROP(TProductItem, Currency),
            ZEB_PROP(TProductItem, CurrImgIdx),
            ZEB_PROP(TProductItem, CurrRefSymbol),
            ZEB_PROP(TProductItem, DAmount),
            ZEB_PROP(TProductItem, DesCurency),
            ZEB_PROP(TProductItem, DesImgIdx),
            ZEB_PROP(TProductItem, Digit),
            ZEB_PROP(TProductItem, DSymbol),
            ZEB_PROP(TProductItem, dUnit),
            ZEB_PROP(TProductItem, FCOMMCAL),
            ZEB_PROP(TProductItem, FMarginInit),
            ZEB_PROP(TProductItem, FMrgCal),
            ZEB_PROP(TProductItem, FMrgRate),
            ZEB_PROP(TProductItem, FPipValue),
            ZEB_PROP(TProductItem, FProfitCal),
            ZEB_PROP(TProductItem, HangPips),
            ZEB_PROP(TProductItem, itype),
            ZEB_PROP(TProductItem, LimitPips),
            ZEB_PROP(TProductItem, MRate),
            ZEB_PROP(TProductItem, Pips),
            ZEB_PROP(TProductItem, PrmBuy),
            ZEB_PROP(TProductItem, PRMCAL),
            ZEB_PROP(TProductItem, PrmSell),
            ZEB_PROP(TProductItem, Rate),
            ZEB_PROP(TProductItem, RefSymbol),
            ZEB_PROP(TProductItem, reserved_1),
            ZEB_PROP(TProductItem, reserved_2),
            ZEB_PROP(TProductItem, reserved_3),
            ZEB_PROP(TProductItem, reserved_4),
            ZEB_PROP(TProductItem, reserved_5),
            ZEB_PROP(TProductItem, reserved_6),
            ZEB_PROP(TProductItem, Seq),
            ZEB_PROP(TProductItem, sName),
            ZEB_PROP(TProductItem, State),
            ZEB_PROP(TProductItem, StopPips),
            ZEB_PROP(TProductItem, Symbol),
        },
        &TCollectionItemEx::ClassProps());
    // The same table on every call after the first.
    return table;
}

// Uses the same commission, premium and CanTrade names as TProductItem, plus CompId and Symbol, so
// one record pairs a company with a product.
const TPropTable& TCompParamItem::ClassProps()
{
    // The reserved_1 to reserved_6 names keep the same int, int, string, string, double, double
    // types as in the other records.
    static const TPropTable table(
        {
            ZEB_PROP(TCompParamItem, CanTrade),
            ZEB_PROP(TCompParamItem, Comm),
            ZEB_PROP(TCompParamItem, COMMCLOSE),
            ZEB_PROP(TCompParamItem, CompId),
            ZEB_PROP(TCompParamItem, FCOMMCAL),
            ZEB_PROP(TCompParamItem, PrmBuy),
            ZEB_PROP(TCompParamItem, PRMCAL),
            ZEB_PROP(TCompParamItem, PrmSell),
            ZEB_PROP(TCompParamItem, reserved_1),
            ZEB_PROP(TCompParamItem, reserved_2),
            ZEB_PROP(TCompParamItem, reserved_3),
            ZEB_PROP(TCompParamItem, reserved_4),
            ZEB_PROP(TCompParamItem, reserved_5),
            ZEB_PROP(TCompParamItem, reserved_6),
            ZEB_PROP(TCompParamItem, Symbol),
        },
        &TCollectionItemEx::ClassProps());
    return table;
}

// Only the published members are listed. IncludePendingMargin and the two bill list pointers set
// through SetBills have no entry here.
const TPropTable& TCustomerItem::ClassProps()
{
    // dtLogin, dtLogout and dtOpen are declared double. ZEB_PROP_KIND with DateTime marks them as
    // date-times rather than plain numbers, and every other entry uses plain ZEB_PROP.
    static const TPropTable table(
        {
            ZEB_PROP(TCustomerItem, Address),
            ZEB_PROP(TCustomerItem, Amount),
            ZEB_PROP(TCustomerItem, Area),
            ZEB_PROP(TCustomerItem, Balance),
            ZEB_PROP(TCustomerItem, BankCode),
            ZEB_PROP(TCustomerItem, BankName),
            ZEB_PROP(TCustomerItem, bCanFund),
            ZEB_PROP(TCustomerItem, bCanTrade),
            ZEB_PROP(TCustomerItem, bOnline),
            ZEB_PROP(TCustomerItem, Checksum),
            ZEB_PROP(TCustomerItem, Comm),
            ZEB_PROP(TCustomerItem, CommScale),
            ZEB_PROP(TCustomerItem, CompId),
            ZEB_PROP(TCustomerItem, Currency),
            ZEB_PROP(TCustomerItem, CustId),
            ZEB_PROP(TCustomerItem, DefaultQty),
            ZEB_PROP_KIND(TCustomerItem, dtLogin, DateTime),
            ZEB_PROP_KIND(TCustomerItem, dtLogout, DateTime),
            ZEB_PROP_KIND(TCustomerItem, dtOpen, DateTime),
            ZEB_PROP(TCustomerItem, Email),
            ZEB_PROP(TCustomerItem, Equity),
            ZEB_PROP(TCustomerItem, Fax),
            ZEB_PROP(TCustomerItem, FirstName),
            ZEB_PROP(TCustomerItem, iCustId),
            ZEB_PROP(TCustomerItem, IDCard),
            ZEB_PROP(TCustomerItem, IPLogin),
            ZEB_PROP(TCustomerItem, itype),
            ZEB_PROP(TCustomerItem, LastName),
            ZEB_PROP(TCustomerItem, Leverage),
            ZEB_PROP(TCustomerItem, MC),
            ZEB_PROP(TCustomerItem, MinMC),
            ZEB_PROP(TCustomerItem, Mnmt),
            ZEB_PROP(TCustomerItem, MnmtScale),
            ZEB_PROP(TCustomerItem, Mobile),
            ZEB_PROP(TCustomerItem, MTMpl),
            ZEB_PROP(TCustomerItem, Netpl),
            ZEB_PROP(TCustomerItem, OpenTrades),
            ZEB_PROP(TCustomerItem, password),
            ZEB_PROP(TCustomerItem, Prms),
            ZEB_PROP(TCustomerItem, Qty),
            ZEB_PROP(TCustomerItem, reserved_1),
            ZEB_PROP(TCustomerItem, reserved_2),
            ZEB_PROP(TCustomerItem, reserved_3),
            ZEB_PROP(TCustomerItem, reserved_4),
            ZEB_PROP(TCustomerItem, reserved_5),
            ZEB_PROP(TCustomerItem, reserved_6),
            ZEB_PROP(TCustomerItem, Sale),
            ZEB_PROP(TCustomerItem, State),
            ZEB_PROP(TCustomerItem, Tel),
            ZEB_PROP(TCustomerItem, UnitSize),
            ZEB_PROP(TCustomerItem, usblMrg),
            ZEB_PROP(TCustomerItem, usblMrgScale),
            ZEB_PROP(TCustomerItem, usedMrg),
            ZEB_PROP(TCustomerItem, usedMrgScale),
        },
        &TCollectionItemEx::ClassProps());
    // Built once and shared, like the other tables.
    return table;
}

// This record spells its members CheckSum and state, unlike Checksum and State elsewhere. The
// entries use each spelling exactly as declared, so the two cannot be swapped between records.
const TPropTable& TCompanyItem::ClassProps()
{
    // The three date members again take the DateTime kind. Sorted with case ignored, CName falls
    // after CheckSum, and COMMRATE falls after Comm.
    static const TPropTable table(
        {
            ZEB_PROP(TCompanyItem, AccountId),
            ZEB_PROP(TCompanyItem, Address),
            ZEB_PROP(TCompanyItem, CheckSum),
            ZEB_PROP(TCompanyItem, CName),
            ZEB_PROP(TCompanyItem, Comm),
            ZEB_PROP(TCompanyItem, COMMRATE),
            ZEB_PROP(TCompanyItem, CompId),
            ZEB_PROP(TCompanyItem, CType),
            ZEB_PROP(TCompanyItem, CustIdPrefix),
            ZEB_PROP_KIND(TCompanyItem, dtLogin, DateTime),
            ZEB_PROP_KIND(TCompanyItem, dtLogout, DateTime),
            ZEB_PROP_KIND(TCompanyItem, dtOpen, DateTime),
            ZEB_PROP(TCompanyItem, Email),
            ZEB_PROP(TCompanyItem, Fax),
            ZEB_PROP(TCompanyItem, Grade),
            ZEB_PROP(TCompanyItem, HomePage),
            ZEB_PROP(TCompanyItem, IPLogin),
            ZEB_PROP(TCompanyItem, Linker),
            ZEB_PROP(TCompanyItem, Mnmt),
            ZEB_PROP(TCompanyItem, Mobile),
            ZEB_PROP(TCompanyItem, MrgLimit),
            ZEB_PROP(TCompanyItem, MrgLimitRate),
            ZEB_PROP(TCompanyItem, MRGRATE),
            ZEB_PROP(TCompanyItem, MTMPLRATE),
            ZEB_PROP(TCompanyItem, Online),
            ZEB_PROP(TCompanyItem, OrderIdPrefix),
            ZEB_PROP(TCompanyItem, Password),
            ZEB_PROP(TCompanyItem, PCompID),
            ZEB_PROP(TCompanyItem, PCustIdPrefix),
            ZEB_PROP(TCompanyItem, POrderIdPrefix),
            ZEB_PROP(TCompanyItem, PostCode),
            ZEB_PROP(TCompanyItem, QtyList),
            ZEB_PROP(TCompanyItem, reserved_1),
            ZEB_PROP(TCompanyItem, reserved_2),
            ZEB_PROP(TCompanyItem, reserved_3),
            ZEB_PROP(TCompanyItem, reserved_4),
            ZEB_PROP(TCompanyItem, reserved_5),
            ZEB_PROP(TCompanyItem, reserved_6),
            ZEB_PROP(TCompanyItem, ShortName),
            ZEB_PROP(TCompanyItem, state),
            ZEB_PROP(TCompanyItem, TAXRATE),
            ZEB_PROP(TCompanyItem, Tel),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached company table.
    return table;
}

// One table serves every bill record: open positions, pending orders and order requests. Besides
// dtOpen, the members ReOpenDt and validDt are also date-times.
const TPropTable& TCustBillItem::ClassProps()
{
    // The lower-case pips sorts between OpenPrice and Price, and stype sorts after StopMPips, so
    // mixed-case names sit among the others by letter.
    static const TPropTable table(
        {
            ZEB_PROP(TCustBillItem, AlertAlias),
            ZEB_PROP(TCustBillItem, AlertEmail),
            ZEB_PROP(TCustBillItem, Amount),
            ZEB_PROP(TCustBillItem, BillId),
            ZEB_PROP(TCustBillItem, Checksum),
            ZEB_PROP(TCustBillItem, CloseAmount),
            ZEB_PROP(TCustBillItem, ClosePrice),
            ZEB_PROP(TCustBillItem, CloseQty),
            ZEB_PROP(TCustBillItem, Comm),
            ZEB_PROP(TCustBillItem, CompId),
            ZEB_PROP(TCustBillItem, CustId),
            ZEB_PROP(TCustBillItem, CustName),
            ZEB_PROP_KIND(TCustBillItem, dtOpen, DateTime),
            ZEB_PROP(TCustBillItem, dUnit),
            ZEB_PROP(TCustBillItem, FId),
            ZEB_PROP(TCustBillItem, itype),
            ZEB_PROP(TCustBillItem, Leverage),
            ZEB_PROP(TCustBillItem, Limit),
            ZEB_PROP(TCustBillItem, MTMpl),
            ZEB_PROP(TCustBillItem, OpenPrice),
            ZEB_PROP(TCustBillItem, pips),
            ZEB_PROP(TCustBillItem, Price),
            ZEB_PROP(TCustBillItem, Prms),
            ZEB_PROP(TCustBillItem, Qty),
            ZEB_PROP(TCustBillItem, RefBillId),
            ZEB_PROP_KIND(TCustBillItem, ReOpenDt, DateTime),
            ZEB_PROP(TCustBillItem, reserved_1),
            ZEB_PROP(TCustBillItem, reserved_2),
            ZEB_PROP(TCustBillItem, reserved_3),
            ZEB_PROP(TCustBillItem, reserved_4),
            ZEB_PROP(TCustBillItem, reserved_5),
            ZEB_PROP(TCustBillItem, reserved_6),
            ZEB_PROP(TCustBillItem, State),
            ZEB_PROP(TCustBillItem, Stop),
            ZEB_PROP(TCustBillItem, StopMPips),
            ZEB_PROP(TCustBillItem, stype),
            ZEB_PROP(TCustBillItem, Symbol),
            ZEB_PROP(TCustBillItem, UnitSize),
            ZEB_PROP(TCustBillItem, usedMrg),
            ZEB_PROP_KIND(TCustBillItem, validDt, DateTime),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached bill table.
    return table;
}

// A filter record: bill state, company, customer, account type, date range, symbol and subCust.
const TPropTable& TCustBill_Query::ClassProps()
{
    // By name dtEnd sorts before dtStart, so the end date comes first in this table.
    static const TPropTable table(
        {
            ZEB_PROP(TCustBill_Query, BillState),
            ZEB_PROP(TCustBill_Query, CompId),
            ZEB_PROP(TCustBill_Query, CustId),
            ZEB_PROP(TCustBill_Query, CustiType),
            ZEB_PROP_KIND(TCustBill_Query, dtEnd, DateTime),
            ZEB_PROP_KIND(TCustBill_Query, dtStart, DateTime),
            ZEB_PROP(TCustBill_Query, subCust),
            ZEB_PROP(TCustBill_Query, Symbol),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached query table.
    return table;
}

// Mostly upper-case server names mixed with CompId and CustName. DTOPEN is its only DateTime
// member.
const TPropTable& TCustTradeLogItem::ClassProps()
{
    // reserved_1 to reserved_6 sort between PRICE and STYPE because case is ignored.
    static const TPropTable table(
        {
            ZEB_PROP(TCustTradeLogItem, AMOUNT),
            ZEB_PROP(TCustTradeLogItem, BILLID),
            ZEB_PROP(TCustTradeLogItem, CompId),
            ZEB_PROP(TCustTradeLogItem, CUSTID),
            ZEB_PROP(TCustTradeLogItem, CustName),
            ZEB_PROP_KIND(TCustTradeLogItem, DTOPEN, DateTime),
            ZEB_PROP(TCustTradeLogItem, FID),
            ZEB_PROP(TCustTradeLogItem, ITYPE),
            ZEB_PROP(TCustTradeLogItem, MESSAGE),
            ZEB_PROP(TCustTradeLogItem, PRICE),
            ZEB_PROP(TCustTradeLogItem, reserved_1),
            ZEB_PROP(TCustTradeLogItem, reserved_2),
            ZEB_PROP(TCustTradeLogItem, reserved_3),
            ZEB_PROP(TCustTradeLogItem, reserved_4),
            ZEB_PROP(TCustTradeLogItem, reserved_5),
            ZEB_PROP(TCustTradeLogItem, reserved_6),
            ZEB_PROP(TCustTradeLogItem, STYPE),
            ZEB_PROP(TCustTradeLogItem, SYMBOL),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached trade log table.
    return table;
}

// CLOSEDT and OPENDT are the date-time members. Mixed-case names such as Checksum, Comm and
// CommSett sit among the upper-case ones by letter.
const TPropTable& TCustHistoryItem::ClassProps()
{
    // CLOSEBILLID sorts after Checksum and before CLOSEDT, because letters are compared with case
    // ignored.
    static const TPropTable table(
        {
            ZEB_PROP(TCustHistoryItem, AMOUNT),
            ZEB_PROP(TCustHistoryItem, Checksum),
            ZEB_PROP(TCustHistoryItem, CLOSEBILLID),
            ZEB_PROP_KIND(TCustHistoryItem, CLOSEDT, DateTime),
            ZEB_PROP(TCustHistoryItem, CLOSEPRICE),
            ZEB_PROP(TCustHistoryItem, Comm),
            ZEB_PROP(TCustHistoryItem, CommSett),
            ZEB_PROP(TCustHistoryItem, CompId),
            ZEB_PROP(TCustHistoryItem, CUSTID),
            ZEB_PROP(TCustHistoryItem, CustName),
            ZEB_PROP(TCustHistoryItem, DUNIT),
            ZEB_PROP(TCustHistoryItem, FID),
            ZEB_PROP(TCustHistoryItem, ITYPE),
            ZEB_PROP(TCustHistoryItem, LEVERAGE),
            ZEB_PROP(TCustHistoryItem, Limit),
            ZEB_PROP(TCustHistoryItem, MTMPL),
            ZEB_PROP(TCustHistoryItem, Netpl),
            ZEB_PROP(TCustHistoryItem, OPENBILLID),
            ZEB_PROP_KIND(TCustHistoryItem, OPENDT, DateTime),
            ZEB_PROP(TCustHistoryItem, OPENPRICE),
            ZEB_PROP(TCustHistoryItem, PIPS),
            ZEB_PROP(TCustHistoryItem, Prms),
            ZEB_PROP(TCustHistoryItem, QTY),
            ZEB_PROP(TCustHistoryItem, reserved_1),
            ZEB_PROP(TCustHistoryItem, reserved_2),
            ZEB_PROP(TCustHistoryItem, reserved_3),
            ZEB_PROP(TCustHistoryItem, reserved_4),
            ZEB_PROP(TCustHistoryItem, reserved_5),
            ZEB_PROP(TCustHistoryItem, reserved_6),
            ZEB_PROP(TCustHistoryItem, STATE),
            ZEB_PROP(TCustHistoryItem, Stop),
            ZEB_PROP(TCustHistoryItem, SYMBOL),
            ZEB_PROP(TCustHistoryItem, UNITSIZE),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached history table.
    return table;
}

// Has the same shape as TCustBill_Query but for fund lines. It spells its flag SubCust and has
// ProState and stype in place of BillState and Symbol.
const TPropTable& TCustFund_Query::ClassProps()
{
    // Here too dtEnd precedes dtStart by name.
    static const TPropTable table(
        {
            ZEB_PROP(TCustFund_Query, CompId),
            ZEB_PROP(TCustFund_Query, CustId),
            ZEB_PROP(TCustFund_Query, CustiType),
            ZEB_PROP_KIND(TCustFund_Query, dtEnd, DateTime),
            ZEB_PROP_KIND(TCustFund_Query, dtStart, DateTime),
            ZEB_PROP(TCustFund_Query, ProState),
            ZEB_PROP(TCustFund_Query, stype),
            ZEB_PROP(TCustFund_Query, SubCust),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached fund query table.
    return table;
}

// FUNDTYPE is a string member, the form of code that FundTypeName accepts. DTCLOSE, DTLOG and
// DTOPEN are the date-time members.
const TPropTable& TCustFundItem::ClassProps()
{
    // AMOUNT, BEFAMOUNT and LASTAMOUNT are declared double here, while the bill and trade log
    // records declare AMOUNT as int32_t.
    static const TPropTable table(
        {
            ZEB_PROP(TCustFundItem, ACTIVE),
            ZEB_PROP(TCustFundItem, AMOUNT),
            ZEB_PROP(TCustFundItem, AUTODO),
            ZEB_PROP(TCustFundItem, BEFAMOUNT),
            ZEB_PROP(TCustFundItem, BILLID),
            ZEB_PROP(TCustFundItem, BILLTYPE),
            ZEB_PROP(TCustFundItem, CLOSEPRICE),
            ZEB_PROP(TCustFundItem, CompId),
            ZEB_PROP(TCustFundItem, CUSTID),
            ZEB_PROP(TCustFundItem, CustName),
            ZEB_PROP(TCustFundItem, DES),
            ZEB_PROP_KIND(TCustFundItem, DTCLOSE, DateTime),
            ZEB_PROP_KIND(TCustFundItem, DTLOG, DateTime),
            ZEB_PROP_KIND(TCustFundItem, DTOPEN, DateTime),
            ZEB_PROP(TCustFundItem, FID),
            ZEB_PROP(TCustFundItem, FUNDTYPE),
            ZEB_PROP(TCustFundItem, ITYPE),
            ZEB_PROP(TCustFundItem, LASTAMOUNT),
            ZEB_PROP(TCustFundItem, OPENPRICE),
            ZEB_PROP(TCustFundItem, QTY),
            ZEB_PROP(TCustFundItem, STYPE),
            ZEB_PROP(TCustFundItem, SYMBOL),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached fund table.
    return table;
}

// Has one Amount_ member for each of the eight codes in FundTypeName (AD, CF, DP, DV, FC, PF, PL,
// WH), next to the starting, ending and current balances.
const TPropTable& TCustFundSummItem::ClassProps()
{
    // compid and custname are lower case while CompName and CustId are not. Each entry keeps its
    // member's spelling, and with case ignored compid still sorts before CompName.
    static const TPropTable table(
        {
            ZEB_PROP(TCustFundSummItem, Amount_AD),
            ZEB_PROP(TCustFundSummItem, Amount_CF),
            ZEB_PROP(TCustFundSummItem, Amount_DP),
            ZEB_PROP(TCustFundSummItem, Amount_DV),
            ZEB_PROP(TCustFundSummItem, Amount_FC),
            ZEB_PROP(TCustFundSummItem, Amount_PF),
            ZEB_PROP(TCustFundSummItem, Amount_PL),
            ZEB_PROP(TCustFundSummItem, Amount_WH),
            ZEB_PROP(TCustFundSummItem, Balance),
            ZEB_PROP(TCustFundSummItem, Balance_End),
            ZEB_PROP(TCustFundSummItem, Balance_Start),
            ZEB_PROP(TCustFundSummItem, compid),
            ZEB_PROP(TCustFundSummItem, CompName),
            ZEB_PROP(TCustFundSummItem, CustId),
            ZEB_PROP(TCustFundSummItem, custname),
            ZEB_PROP_KIND(TCustFundSummItem, dtEnd, DateTime),
            ZEB_PROP_KIND(TCustFundSummItem, dtStart, DateTime),
            ZEB_PROP(TCustFundSummItem, Equity),
            ZEB_PROP(TCustFundSummItem, HBillAmount),
            ZEB_PROP(TCustFundSummItem, HBillNum),
            ZEB_PROP(TCustFundSummItem, HBillQty),
            ZEB_PROP(TCustFundSummItem, iCustId),
            ZEB_PROP(TCustFundSummItem, MTMpl),
            ZEB_PROP(TCustFundSummItem, Sale),
            ZEB_PROP(TCustFundSummItem, usedMrg),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached summary table.
    return table;
}

// dt, dtEnd and dtStart are the three date-time members of a mail record.
const TPropTable& TMailItem::ClassProps()
{
    // cType sorts after content, and mailfrom after itype, because case is ignored.
    static const TPropTable table(
        {
            ZEB_PROP(TMailItem, content),
            ZEB_PROP(TMailItem, cType),
            ZEB_PROP_KIND(TMailItem, dt, DateTime),
            ZEB_PROP_KIND(TMailItem, dtEnd, DateTime),
            ZEB_PROP_KIND(TMailItem, dtStart, DateTime),
            ZEB_PROP(TMailItem, FId),
            ZEB_PROP(TMailItem, itype),
            ZEB_PROP(TMailItem, mailfrom),
            ZEB_PROP(TMailItem, mailto),
            ZEB_PROP(TMailItem, remark),
            ZEB_PROP(TMailItem, sendok),
            ZEB_PROP(TMailItem, state),
            ZEB_PROP(TMailItem, subject),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached mail table.
    return table;
}

// Three string members, listed under the names ClassId, ResID and Resource.
const TPropTable& TResItem::ClassProps()
{
    static const TPropTable table(
        {
            ZEB_PROP(TResItem, ClassId),
            ZEB_PROP(TResItem, ResID),
            ZEB_PROP(TResItem, Resource),
        },
        &TCollectionItemEx::ClassProps());
    // Returns the cached resource table.
    return table;
}

} // namespace zeb
