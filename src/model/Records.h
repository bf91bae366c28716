#pragma once
// The business records exchanged with the trading server and their plain
// lists. Field names are the server's, whatever their case; each record's
// property table gives the binary layout (names ordered as in Props.h), and
// the order comment above each table lists the resulting positions.
//
// Text fields hold the raw GBK bytes as they came.

#include "Public/Collection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class TCustBills;

// Fund type codes ("DP", "WH", ...) and the names the terminal holds for
// them (GBK); an unknown code gives the empty text.
std::string FundTypeName(std::string_view Code);

// Bill, order and account codes.
enum : int32_t {
    kSell = 0,
    kBuy = 1,
    kBillOpen = 1, // bill State: open position
    kBillPending = 2, // bill State: pending order
    kPractice = 0, // account itype
    kLive = 1,
};
inline constexpr const char* kStypeMarket = "MO";
inline constexpr const char* kStypeStopEntry = "ES";
inline constexpr const char* kStypeLimitEntry = "EL";
inline constexpr const char* kStypeClose = "CT";

class TSYSParamItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TSYSParamItem)
public:
    std::string ParamId;
    std::string ParamValue;
    int32_t State = 0;
};

// The wire order is the property table's, not this one.
class TProductItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TProductItem)
public:
    int32_t itype = 0;
    int32_t Digit = 0;
    double dUnit = 0;
    double Bid = 0;
    double Ask = 0;
    double Rate = 0;
    double MRate = 0;
    std::string Symbol;
    std::string RefSymbol;
    std::string CurrRefSymbol;
    // The rest, by name.
    int32_t bCanClose = 0;
    int32_t bCanOpen = 0;
    int32_t CanTrade = 0;
    double Comm = 0;
    double COMMCLOSE = 0;
    std::string Currency;
    int32_t CurrImgIdx = 0;
    int32_t DAmount = 0;
    std::string DesCurency;
    int32_t DesImgIdx = 0;
    std::string DSymbol;
    int32_t FCOMMCAL = 0;
    double FMarginInit = 0;
    int32_t FMrgCal = 0;
    double FMrgRate = 0;
    double FPipValue = 0;
    int32_t FProfitCal = 0;
    int32_t HangPips = 0;
    int32_t LimitPips = 0;
    int32_t Pips = 0;
    double PrmBuy = 0;
    int32_t PRMCAL = 0;
    double PrmSell = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    int32_t Seq = 0;
    std::string sName;
    int32_t State = 0;
    int32_t StopPips = 0;

    // Bid when UseBid, else Ask. A bill closes at BidOrAsk(itype == kBuy) and
    // opens at BidOrAsk(itype == kSell).
    double BidOrAsk(bool UseBid) const { return UseBid ? Bid : Ask; }
};

class TCompParamItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCompParamItem)
public:
    int32_t CanTrade = 0;
    double Comm = 0;
    double COMMCLOSE = 0;
    std::string CompId;
    int32_t FCOMMCAL = 0;
    double PrmBuy = 0;
    int32_t PRMCAL = 0;
    double PrmSell = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    std::string Symbol;
};

class TCustomerItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustomerItem)
public:
    std::string Address;
    int32_t Amount = 0;
    std::string Area;
    double Balance = 0;
    std::string BankCode;
    std::string BankName;
    int32_t bCanFund = 0;
    int32_t bCanTrade = 0;
    int32_t bOnline = 0;
    std::string Checksum;
    double Comm = 0;
    double CommScale = 0;
    std::string CompId;
    std::string Currency;
    std::string CustId;
    int32_t DefaultQty = 0;
    double dtLogin = 0;
    double dtLogout = 0;
    double dtOpen = 0;
    std::string Email;
    double Equity = 0;
    std::string Fax;
    std::string FirstName;
    int32_t iCustId = 0;
    std::string IDCard;
    std::string IPLogin;
    int32_t itype = 0;
    std::string LastName;
    int32_t Leverage = 0;
    double MC = 0;
    double MinMC = 0;
    double Mnmt = 0;
    double MnmtScale = 0;
    std::string Mobile;
    double MTMpl = 0;
    double Netpl = 0;
    int32_t OpenTrades = 0;
    std::string password;
    double Prms = 0;
    int32_t Qty = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    std::string Sale;
    int32_t State = 0;
    std::string Tel;
    int32_t UnitSize = 0;
    double usblMrg = 0;
    double usblMrgScale = 0;
    double usedMrg = 0;
    double usedMrgScale = 0;

    // Not published: set after login when "PendBillUseMrg" is 1.
    bool IncludePendingMargin = false;

    // Lots per quantity step.
    double LotFactor() const { return UnitSize / 100000.0; }

    // The bill lists the account figures are computed from (not owned).
    void SetBills(TCustBills* Positions, TCustBills* PendingOrders)
    {
        m_positions = Positions;
        m_pending = PendingOrders;
    }
    TCustBills* Positions() const { return m_positions; }
    TCustBills* PendingOrders() const { return m_pending; }

    // Recomputes the totals from the open positions (and the pending orders'
    // margin when IncludePending or IncludePendingMargin). Takes one bill
    // list's lock at a time, never both.
    void RecalcAccount(bool IncludePending);
    // RecalcAccount(false) when either bill list has its Changed flag set.
    void RecalcIfChanged();
    // Percent: RoundTo(RoundTo(Equity, -2) / usedMrg x 100, -2), 0 without margin.
    double RiskRate() const;

private:
    struct TSums {
        int64_t Count = 0, Amount = 0, Qty = 0;
        double MTMpl = 0, Prms = 0, Comm = 0, Margin = 0;
    };
    void applySums(const TSums& S);

    TCustBills* m_positions = nullptr;
    TCustBills* m_pending = nullptr;
};

class TCompanyItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCompanyItem)
public:
    std::string AccountId;
    std::string Address;
    std::string CheckSum;
    std::string CName;
    double Comm = 0;
    double COMMRATE = 0;
    std::string CompId;
    int32_t CType = 0;
    std::string CustIdPrefix;
    double dtLogin = 0;
    double dtLogout = 0;
    double dtOpen = 0;
    std::string Email;
    std::string Fax;
    int32_t Grade = 0;
    std::string HomePage;
    std::string IPLogin;
    std::string Linker;
    double Mnmt = 0;
    std::string Mobile;
    double MrgLimit = 0;
    double MrgLimitRate = 0;
    double MRGRATE = 0;
    double MTMPLRATE = 0;
    int32_t Online = 0;
    std::string OrderIdPrefix;
    std::string Password;
    std::string PCompID;
    std::string PCustIdPrefix;
    std::string POrderIdPrefix;
    std::string PostCode;
    std::string QtyList;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    std::string ShortName;
    int32_t state = 0;
    double TAXRATE = 0;
    std::string Tel;
};

// Open positions, pending orders and order requests.
//
// The wire order comes from the property table, not from this order.
class TCustBillItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustBillItem)
public:
    int32_t itype = 0;
    int32_t Amount = 0;
    int32_t CloseAmount = 0;
    int32_t pips = 0;
    double OpenPrice = 0;
    double ClosePrice = 0;
    double dUnit = 0;
    double MTMpl = 0;
    std::string Symbol;
    std::string CustId;
    int32_t Qty = 0;
    int32_t CloseQty = 0;
    double Prms = 0;
    double Comm = 0;
    double usedMrg = 0;
    // The rest, by name.
    std::string AlertAlias;
    std::string AlertEmail;
    std::string BillId;
    std::string Checksum;
    std::string CompId;
    std::string CustName;
    double dtOpen = 0;
    int32_t FId = 0;
    int32_t Leverage = 0;
    double Limit = 0;
    double Price = 0;
    std::string RefBillId;
    double ReOpenDt = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    int32_t State = 0;
    double Stop = 0;
    int32_t StopMPips = 0;
    std::string stype;
    int32_t UnitSize = 0;
    double validDt = 0;
};

class TCustBill_Query : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustBill_Query)
public:
    int32_t BillState = 0;
    std::string CompId;
    std::string CustId;
    int32_t CustiType = 0;
    double dtEnd = 0;
    double dtStart = 0;
    int32_t subCust = 0;
    std::string Symbol;
};

class TCustTradeLogItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustTradeLogItem)
public:
    int32_t AMOUNT = 0;
    std::string BILLID;
    std::string CompId;
    std::string CUSTID;
    std::string CustName;
    double DTOPEN = 0;
    int32_t FID = 0;
    int32_t ITYPE = 0;
    std::string MESSAGE;
    double PRICE = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    std::string STYPE;
    std::string SYMBOL;
};

class TCustHistoryItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustHistoryItem)
public:
    int32_t AMOUNT = 0;
    std::string Checksum;
    std::string CLOSEBILLID;
    double CLOSEDT = 0;
    double CLOSEPRICE = 0;
    double Comm = 0;
    int32_t CommSett = 0;
    std::string CompId;
    std::string CUSTID;
    std::string CustName;
    double DUNIT = 0;
    int32_t FID = 0;
    int32_t ITYPE = 0;
    int32_t LEVERAGE = 0;
    double Limit = 0;
    double MTMPL = 0;
    double Netpl = 0;
    std::string OPENBILLID;
    double OPENDT = 0;
    double OPENPRICE = 0;
    int32_t PIPS = 0;
    double Prms = 0;
    int32_t QTY = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    std::string reserved_3;
    std::string reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    int32_t STATE = 0;
    double Stop = 0;
    std::string SYMBOL;
    int32_t UNITSIZE = 0;
};

class TCustFund_Query : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustFund_Query)
public:
    std::string CompId;
    std::string CustId;
    int32_t CustiType = 0;
    double dtEnd = 0;
    double dtStart = 0;
    int32_t ProState = 0;
    std::string stype;
    int32_t SubCust = 0;
};

class TCustFundItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustFundItem)
public:
    int32_t ACTIVE = 0;
    double AMOUNT = 0;
    int32_t AUTODO = 0;
    double BEFAMOUNT = 0;
    std::string BILLID;
    std::string BILLTYPE;
    double CLOSEPRICE = 0;
    std::string CompId;
    std::string CUSTID;
    std::string CustName;
    std::string DES;
    double DTCLOSE = 0;
    double DTLOG = 0;
    double DTOPEN = 0;
    int32_t FID = 0;
    std::string FUNDTYPE;
    int32_t ITYPE = 0;
    double LASTAMOUNT = 0;
    double OPENPRICE = 0;
    int32_t QTY = 0;
    std::string STYPE;
    std::string SYMBOL;
};

class TCustFundSummItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TCustFundSummItem)
public:
    double Amount_AD = 0;
    double Amount_CF = 0;
    double Amount_DP = 0;
    double Amount_DV = 0;
    double Amount_FC = 0;
    double Amount_PF = 0;
    double Amount_PL = 0;
    double Amount_WH = 0;
    double Balance = 0;
    double Balance_End = 0;
    double Balance_Start = 0;
    std::string compid;
    std::string CompName;
    std::string CustId;
    std::string custname;
    double dtEnd = 0;
    double dtStart = 0;
    double Equity = 0;
    int32_t HBillAmount = 0;
    double HBillNum = 0;
    int32_t HBillQty = 0;
    int32_t iCustId = 0;
    double MTMpl = 0;
    std::string Sale;
    double usedMrg = 0;
};

class TMailItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TMailItem)
public:
    std::string content;
    int32_t cType = 0;
    double dt = 0;
    double dtEnd = 0;
    double dtStart = 0;
    int32_t FId = 0;
    int32_t itype = 0;
    std::string mailfrom;
    std::string mailto;
    std::string remark;
    int32_t sendok = 0;
    int32_t state = 0;
    std::string subject;
};

// One text of the text resources (see SYSResources.h).
class TResItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TResItem)
public:
    std::string ClassId;
    std::string ResID;
    std::string Resource;
};

// Lists with indexed access only.
#define ZEB_SIMPLE_LIST(List, Item)                                                                          \
    class List : public TCollectionOf<Item, TCollectionDBEx> {                                               \
    public:                                                                                                  \
        const char* ClassName() const override { return #List; }                                             \
    }

ZEB_SIMPLE_LIST(TCustTradeLogs, TCustTradeLogItem);
ZEB_SIMPLE_LIST(TCustHistorys, TCustHistoryItem);
ZEB_SIMPLE_LIST(TCustFunds, TCustFundItem);
ZEB_SIMPLE_LIST(TCustFundSumms, TCustFundSummItem);
ZEB_SIMPLE_LIST(TMails, TMailItem);
// Not lists of the server, but handy for loading and tests.
ZEB_SIMPLE_LIST(TCompanyList, TCompanyItem);
ZEB_SIMPLE_LIST(TCustomerList, TCustomerItem);

#undef ZEB_SIMPLE_LIST

} // namespace zeb
