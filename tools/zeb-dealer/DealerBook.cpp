/*
 * Simulates a dealer's trading back end over in-memory data: it builds one account per configured
 * entry, answers client requests by code, and sends unrequested updates through the push callback
 * given at construction. Handle decodes each request, checks that the caller is logged in, and
 * sends it to a query or order routine. Order routines change an account's positions, pending
 * orders, history and funds, then push receipts, changed bills and the recalculated customer
 * record. ApplyQuote moves the product prices, fills pending orders whose entry price was reached,
 * and closes positions whose stop or limit was hit. Logins and pushes are keyed by customer id;
 * account lookups ignore letter case.
 */
#include "DealerBook.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zeb::dealer {

namespace {

// Fails on a null buffer or a length of zero or less without calling the reader. The count of
// bytes read is discarded, so trailing bytes after the object are accepted.
template <class T> bool decodeItem(const uint8_t* P, int Len, T& Item)
{
    std::size_t used = 0;
    return P && Len > 0 && Item.ReadObjectFromBuf(P, static_cast<std::size_t>(Len), used);
}

// A text payload is the bytes of the text; trailing zero bytes are not part
// of it.
std::string textOf(const uint8_t* P, int Len)
{
    // A negative length gives an empty string. For example, the bytes "AB" followed by two zero
    // bytes give "AB".
    std::string s(reinterpret_cast<const char*>(P), static_cast<std::size_t>(std::max(Len, 0)));
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

std::string upper(std::string_view S)
{
    // Account map keys are stored upper-cased so that lookups by id ignore letter case.
    return UpperCase(S);
}

// [Start, End) of a query period; a date without a time of day as the end
// includes that whole day, and 0 leaves the side open.
bool inPeriod(double T, double Start, double End)
{
    // Times are day-based numbers, so a whole number is a date at midnight.
    if (Start != 0 && T < Start)
        return false;
    if (End != 0) {
        // Example: End 45000 becomes 45001, so T 45000.75, late on that day, is still inside. End
        // 45000.5 is used as it stands.
        const double end = End == std::floor(End) ? End + 1 : End;
        if (T >= end)
            return false;
    }
    return true;
}

double lotsOf(const TCustBillItem& Bill, const TProductItem& Product)
{
    // Example: Amount 10000 with DAmount 100000 gives 0.1 lots. A product with DAmount 0 gives 0
    // lots, so it is charged no commission.
    return Product.DAmount != 0 ? static_cast<double>(Bill.Amount) / Product.DAmount : 0.0;
}

} // namespace

// Returns the item's stream bytes as a string, so they can be appended to reply and push payloads.
std::string TDealerBook::EncodeItem(const TCollectionItemEx& Item)
{
    TMemoryStream s;
    Item.WriteToStream(s);
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

// Items are written back to back with no count or separator, so the reader must decode objects
// until the bytes run out.
std::string TDealerBook::EncodeList(const TCollectionEx& List)
{
    TMemoryStream s;
    for (int i = 0; i < List.Count(); ++i)
        List.Items(i)->WriteToStream(s);
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

// Builds the start prices first, so that every account's bills are recalculated against prices
// that are already set.
TDealerBook::TDealerBook(TDealerData& Data, TPushFn Push)
    : m_data(Data)
    , m_push(std::move(Push))
{
    // Start prices, applied twice so that the crosses see the prices of the
    // pairs they are converted through.
    for (int pass = 0; pass < 2; ++pass) {
        // Product i takes StartBid[i]; products beyond the end of that list start at a bid of 1.0.
        for (int i = 0; i < m_data.Products.Count(); ++i) {
            TProductItem* p = m_data.Products[i];
            TTickRec t;
            t.SetSymbol(p->Symbol);
            t.Bid = i < static_cast<int>(m_data.StartBid.size())
                ? m_data.StartBid[static_cast<std::size_t>(i)]
                : 1.0;
            // The ask is the bid plus the spread in price units. Example: Bid 1.1, Pips 2, dUnit
            // 0.0001 give Ask 1.1002.
            t.Ask = t.Bid + p->Pips * p->dUnit;
            m_data.Products.UpdateTick(t);
        }
    }
    // Accounts are added only after both passes, so any bills copied from the demo data are
    // recalculated against the final start prices.
    for (const TAccountEntry& entry : m_data.Accounts)
        addAccount(entry);
}

TDealerBook::~TDealerBook() = default;

TAccount* TDealerBook::FindAccount(std::string_view CustId)
{
    // Upper-cases the id to match the stored key, so "c100" finds the account entered as "C100".
    auto it = m_accounts.find(upper(CustId));
    return it == m_accounts.end() ? nullptr : it->second.get();
}

TProductItem* TDealerBook::FindProduct(std::string_view Symbol)
{
    return m_data.Products.ProductOf(Symbol);
}

// Builds an account from a configured entry. Its two bill lists are bound to the shared products
// and system parameters. A customer record in the data with the same id fills in the holder's
// details and bills. The finished account is stored under its upper-cased id, and a later entry
// with the same id replaces an earlier one.
TAccount& TDealerBook::addAccount(const TAccountEntry& Entry)
{
    auto a = std::make_unique<TAccount>();
    a->Digest = PasswordDigest(Entry.Password);
    a->Disabled = Entry.Disabled;
    a->Positions = std::make_unique<TCustBills>(TCustBills::kPositions);
    a->Pending = std::make_unique<TCustBills>(TCustBills::kPendingOrders);
    a->Positions->SetLists(&m_data.Products, &m_data.SysParams);
    a->Pending->SetLists(&m_data.Products, &m_data.SysParams);

    TCustomerItem& c = a->Customer;
    c.SetBills(a->Positions.get(), a->Pending.get());
    // Looks for a customer record in the loaded data with the same id. Only the first match is
    // used.
    const TCustomerItem* demo = nullptr;
    for (int i = 0; i < m_data.Customers.Count() && !demo; ++i)
        if (SameText(m_data.Customers[i]->CustId, Entry.CustId))
            demo = m_data.Customers[i];
    c.CustId = Entry.CustId;
    // An id that is not a number gives 0 here.
    c.iCustId = static_cast<int32_t>(StrToIntDef(Entry.CustId, 0));
    c.itype = Entry.itype;
    c.CompId = m_data.Company.CompId;
    c.FirstName = Utf8ToGbk(Entry.itype == kLive ? "真实账户" : "模拟账户");
    c.Currency = "USD";
    c.UnitSize = 10000; // one quantity step is 0.1 lot
    c.Leverage = 100;
    c.DefaultQty = 10;
    c.bCanTrade = 1;
    c.bCanFund = 1;
    c.State = Entry.Disabled ? 0 : 1;
    c.Sale = "demo";
    const double now = Now();
    // The account opens 30 days before today, at midnight.
    c.dtOpen = std::floor(now) - 30;

    // Some history of fund movements, ending at the configured balance.
    const double dividend = 12.5, interest = -3.2;
    // Must start at zero: each addFund moves the balance by its amount, so the three movements
    // below sum to exactly Entry.Balance.
    c.Balance = 0;
    // Example: Balance 10000 gives a deposit of 9990.7. Interest of -3.2 brings it to 9987.5, and
    // the dividend of 12.5 brings it to 10000.
    addFund(*a, "DP", Entry.Balance - dividend - interest, nullptr, 0, "deposit");
    // addFund stamps each record with the current time, so the time is overwritten afterwards to
    // spread the history over past days.
    a->Funds[a->Funds.Count() - 1]->DTLOG = c.dtOpen + 0.5;
    addFund(*a, "PF", interest, nullptr, 0, "interest");
    a->Funds[a->Funds.Count() - 1]->DTLOG = now - 2;
    addFund(*a, "DV", dividend, nullptr, 0, "dividend");
    a->Funds[a->Funds.Count() - 1]->DTLOG = now - 1;
    // The funds above were written before this block, so their CustName holds the default name,
    // not the demo record's name.
    if (demo) {
        // The demo record's holder, units and leverage, and its bills.
        c.FirstName = demo->FirstName;
        c.LastName = demo->LastName;
        c.Email = demo->Email;
        c.Mobile = demo->Mobile;
        c.Tel = demo->Tel;
        c.Address = demo->Address;
        c.Area = demo->Area;
        c.Sale = demo->Sale;
        // Each of these values is taken only when the demo record sets one; a zero or negative
        // value keeps the default given above.
        if (demo->dtOpen != 0)
            c.dtOpen = demo->dtOpen;
        if (demo->UnitSize > 0)
            c.UnitSize = demo->UnitSize;
        if (demo->Leverage > 0)
            c.Leverage = demo->Leverage;
        if (demo->DefaultQty > 0)
            c.DefaultQty = demo->DefaultQty;
        // Copies the demo record's bills for this customer into the matching list of the new
        // account.
        for (TCustBills* from : { &m_data.Positions, &m_data.Pending }) {
            TCustBills& to = from->Kind() == TCustBills::kPositions ? *a->Positions : *a->Pending;
            for (int i = 0; i < from->Count(); ++i) {
                if (!SameText((*from)[i]->CustId, Entry.CustId))
                    continue;
                TCustBillItem* b = to.Add();
                b->Assign(*(*from)[i]);
                // Each copy gets a fresh FId and the new account's ids. Only positions are
                // recalculated; pending orders are kept as they were copied.
                b->FId = nextFId();
                b->CustId = c.CustId;
                b->CompId = c.CompId;
                if (to.Kind() == TCustBills::kPositions)
                    to.RecalcBill(*b);
            }
        }
    }
    // Brings the account totals up to date with the funds and bills added above.
    c.RecalcAccount(false);

    // The reference stays valid after the move into the map, because the account lives on the heap
    // behind the unique pointer.
    TAccount& ref = *a;
    m_accounts[upper(Entry.CustId)] = std::move(a);
    return ref;
}

std::string TDealerBook::nextBillId()
{
    // Example: prefix "AB7" and a counter at 41 give "AB42". A prefix shorter than two characters
    // is used whole.
    return m_data.Company.OrderIdPrefix.substr(0, 2) + std::to_string(++m_billSeq);
}

// Appends one fund movement and applies it to the balance. BEFAMOUNT and LASTAMOUNT hold the
// balance before and after. A movement tied to a bill also records that bill's trade details and
// the close price.
void TDealerBook::addFund(TAccount& A, const char* Type, double Amount, const TCustBillItem* Bill,
    double ClosePrice, std::string_view Text)
{
    TCustomerItem& c = A.Customer;
    TCustFundItem* f = A.Funds.Add();
    f->FID = nextFId();
    f->ACTIVE = 1;
    f->AUTODO = Bill ? 1 : 0;
    f->FUNDTYPE = Type;
    f->AMOUNT = Amount;
    f->BEFAMOUNT = c.Balance;
    // The balance is rounded to cents after each movement. Example: 100 + 12.34 gives 112.34.
    c.Balance = RoundTo(c.Balance + Amount, -2);
    f->LASTAMOUNT = c.Balance;
    f->CUSTID = c.CustId;
    f->CustName = c.FirstName;
    f->CompId = c.CompId;
    f->DTLOG = Now();
    f->DES = std::string(Text);
    if (Bill) {
        f->BILLID = Bill->BillId;
        f->BILLTYPE = Bill->stype;
        f->SYMBOL = Bill->Symbol;
        f->ITYPE = Bill->itype;
        f->QTY = Bill->Qty;
        f->STYPE = Bill->stype;
        f->OPENPRICE = Bill->OpenPrice;
        f->DTOPEN = Bill->dtOpen;
        f->CLOSEPRICE = ClosePrice;
        f->DTCLOSE = f->DTLOG;
    }
}

// Returns 0 and sets CustId to the stored form of the id on success; otherwise it returns an error
// code and leaves CustId as it was. The request must name an existing account of the same itype
// that is not disabled.
int32_t TDealerBook::Login(const uint8_t* P, int Len, std::string& CustId)
{
    TCustomerItem req;
    if (!decodeItem(P, Len, req))
        return kErrSerialize;
    TAccount* a = FindAccount(req.CustId);
    if (!a || a->Customer.itype != req.itype)
        return kErrUnknownAccount;
    if (a->Disabled)
        return kErrDisabled;
    // The request's password field is compared with the digest stored for the account;
    // changePassword replaces that digest.
    if (!SameText(a->Digest, req.password))
        return kErrPassword;
    a->Customer.bOnline = 1;
    a->Customer.dtLogin = Now();
    a->Customer.IPLogin = "127.0.0.1";
    CustId = a->Customer.CustId;
    return 0;
}

// Reply is reset first. Echo and registration work without a login; every other code needs CustId
// to name a known account. Order codes leave Reply as reset and answer only through pushes.
void TDealerBook::Handle(const std::string& CustId, uint16_t Code, const uint8_t* P, int Len, TReply& Reply)
{
    Reply = TReply {};
    if (Code == tcEcho) {
        Reply.Code = tcEcho;
        // A length of zero or less gives an empty echo.
        Reply.Payload.assign(reinterpret_cast<const char*>(P), static_cast<std::size_t>(std::max(Len, 0)));
        return;
    }
    if (Code == tcRegisterCustomer) {
        registerCustomer(P, Len, Reply);
        return;
    }
    TAccount* a = CustId.empty() ? nullptr : FindAccount(CustId);
    if (!a) {
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrNotLoggedIn);
        return;
    }
    switch (Code) {
    case tcGetCustomer:
        getCustomer(*a, P, Len, Reply);
        break;
    case tcGetCompany: {
        // The payload is a company id. Only the root company and the dealer's own company are
        // known.
        const std::string id = textOf(P, Len);
        const TCompanyItem* c = SameText(id, m_data.Root.CompId) ? &m_data.Root
            : SameText(id, m_data.Company.CompId)                ? &m_data.Company
                                                                 : nullptr;
        if (c) {
            Reply.Code = tcGetCompany;
            Reply.Payload = EncodeItem(*c);
        } else {
            Reply.Code = tcError;
            Reply.Payload = ErrorPayload(kErrNoCompany);
        }
        break;
    }
    case tcGetProducts:
        Reply.Code = tcGetProducts;
        Reply.Payload = EncodeList(m_data.Products);
        break;
    case tcGetSysParams:
        Reply.Code = tcGetSysParams;
        Reply.Payload = EncodeList(m_data.SysParams);
        break;
    case tcGetCompParams: {
        const std::string id = textOf(P, Len);
        // Copies the matching parameters into a separate list, so only that company's entries are
        // encoded.
        TCompParams list;
        for (int i = 0; i < m_data.CompParams.Count(); ++i)
            if (SameText(m_data.CompParams[i]->CompId, id))
                list.Add()->Assign(*m_data.CompParams[i]);
        Reply.Code = tcGetCompParams;
        Reply.Payload = EncodeList(list);
        break;
    }
    case tcQueryBills:
        queryBills(*a, P, Len, Reply);
        break;
    case tcQueryHistory:
        queryHistory(*a, P, Len, Reply);
        break;
    case tcQueryFunds:
        queryFunds(*a, P, Len, Reply);
        break;
    case tcQueryFundSumms:
        queryFundSumms(*a, P, Len, Reply);
        break;
    case tcChangePassword:
        changePassword(*a, P, Len, Reply);
        break;
    case tcDeletePendingOrder:
        deletePending(*a, P, Len, Reply);
        break;
    case tcModifyOrder:
        modifyOrder(*a, P, Len, Reply);
        break;
    case tcNewOrder:
        newOrder(*a, P, Len);
        break;
    case tcCloseOrder:
        closeOrder(*a, P, Len);
        break;
    case tcCloseAll:
        closeAll(*a);
        break;
    case tcRefreshAccount:
        refresh(*a);
        break;
    // Needs no answer; Reply stays empty.
    case tcNotifyReady:
        break;
    default:
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrUnknown);
        break;
    }
}

// ---------------------------------------------------------------- pushes

void TDealerBook::pushCustomer(TAccount& A)
{
    // Totals are recalculated before encoding, so each push carries current equity and margin.
    A.Customer.RecalcAccount(false);
    m_push(A.Customer.CustId, tcGetCustomer, EncodeItem(A.Customer));
}

void TDealerBook::pushBill(TAccount& A, uint16_t Code, const TCustBillItem& Bill)
{
    m_push(A.Customer.CustId, Code, EncodeItem(Bill));
}

void TDealerBook::pushReceipt(TAccount& A, uint16_t Code, const TOrderReceipt& R)
{
    m_push(A.Customer.CustId, Code, R.Encode());
}

// Sends the whole customer record and full replacements of both bill lists. This lets a client
// that lost pushes resynchronise.
void TDealerBook::refresh(TAccount& A)
{
    pushCustomer(A);
    m_push(A.Customer.CustId, tcPositionsReplace, EncodeList(*A.Positions));
    m_push(A.Customer.CustId, tcPendingReplace, EncodeList(*A.Pending));
}

// Returns false for an unknown account. Otherwise the mail is stored on the account and pushed at
// once. It is valid for 30 days.
bool TDealerBook::SendMail(std::string_view CustId, std::string_view Subject, std::string_view Text)
{
    TAccount* a = FindAccount(CustId);
    if (!a)
        return false;
    TMailItem* m = a->Mails.Add();
    m->FId = nextFId();
    // The subject and text are taken as UTF-8 and stored as GBK, like the other text shown to
    // customers.
    m->subject = Utf8ToGbk(Subject);
    m->content = Utf8ToGbk(Text);
    m->dt = Now();
    m->dtStart = m->dt;
    m->dtEnd = m->dt + 30;
    m->mailfrom = m_data.Company.CompId;
    m->mailto = a->Customer.CustId;
    m->state = 1;
    m->sendok = 1;
    m_push(a->Customer.CustId, tcMails, EncodeItem(*m));
    return true;
}

// ---------------------------------------------------------------- orders

int32_t TDealerBook::checkTradable(TAccount& A, const TProductItem* Product)
{
    // A null product, meaning an unknown symbol, is a bad order rather than stopped trading. This
    // is also the check that keeps the later uses of the product in newOrder from seeing null.
    if (!Product)
        return kErrBadOrder;
    if (A.Customer.bCanTrade != 1 || Product->State != 1 || Product->CanTrade != 1
        || !m_data.CompParams.CompanyCanTrade(A.Customer.CompId, Product->Symbol))
        return kErrTradingStopped;
    return 0;
}

double TDealerBook::marginOf(const TCustBillItem& Bill, const TProductItem& Product)
{
    return MarginOf(static_cast<double>(Bill.Amount), Bill.Leverage, Product);
}

int32_t TDealerBook::checkMargin(TAccount& A, double Needed)
{
    // Recalculates first, so usable margin reflects the latest prices and bills. A need exactly
    // equal to the usable margin passes.
    A.Customer.RecalcAccount(false);
    return Needed > A.Customer.usblMrg ? kErrNoMargin : 0;
}

// Turns Bill into an open position at Price and stores a copy in the position list. Bill is then
// overwritten with the stored, recalculated copy, so the caller pushes the same values the list
// holds.
void TDealerBook::openPosition(TAccount& A, TCustBillItem& Bill, const TProductItem& Product, double Price)
{
    Bill.State = kBillOpen;
    Bill.OpenPrice = Price;
    Bill.dtOpen = Now();
    Bill.CloseQty = 0;
    Bill.CloseAmount = 0;
    // Commission per lot: the company's setting for the product, else the
    // product's own.
    TCompParamItem* cp = nullptr;
    const double perLot
        = m_data.CompParams.FindCompParam(A.Customer.CompId, Product.Symbol, cp) ? cp->Comm : Product.Comm;
    // Commission is kept as a negative amount, a charge. Example: 7 per lot at 0.1 lots gives Comm
    // -0.7.
    Bill.Comm = -RoundTo(perLot * lotsOf(Bill, Product), -2);
    Bill.Prms = 0;
    Bill.usedMrg = marginOf(Bill, Product);
    TCustBillItem* held = nullptr;
    // A position with the same BillId is overwritten rather than duplicated.
    if (!A.Positions->FindBill(Bill.BillId, held))
        held = A.Positions->Add();
    held->Assign(Bill);
    A.Positions->RecalcBill(*held);
    Bill.Assign(*held);
}

// Without a product, only the request is copied, and the bill keeps whatever account and price
// fields the client sent.
void TDealerBook::fillBill(
    const TAccount& A, const TCustBillItem& Req, const TProductItem* Product, TCustBillItem& Bill)
{
    const TCustomerItem& c = A.Customer;
    Bill.Assign(Req);
    if (Product) {
        Bill.CustId = c.CustId;
        Bill.CustName = c.FirstName;
        Bill.CompId = c.CompId;
        Bill.Symbol = Product->Symbol;
        Bill.dUnit = Product->dUnit;
        Bill.Leverage = c.Leverage;
        // The units per quantity step come from the customer's lot factor and the product's
        // contract size, cut to a whole number.
        Bill.UnitSize = static_cast<int32_t>(Trunc(c.LotFactor() * Product->DAmount));
        // The quantity is checked apart; an absurd one must not overflow here.
        Bill.Amount = Req.Qty > 0 && Req.Qty <= kMaxOrderQty ? Bill.Qty * Bill.UnitSize : 0;
        // A sell is priced at the bid and a buy at the ask.
        Bill.Price = Product->BidOrAsk(Req.itype == kSell);
        Bill.FId = 0;
        Bill.RefBillId.clear();
    }
}

// Returns 0 or kErrBadOrder. Market orders only have their optional stop and limit checked against
// the open bounds. Entry orders must have a positive entry price within the pending bounds, and
// their stop and limit must keep a minimum distance from that entry.
int32_t TDealerBook::checkOrderLevels(
    const TCustBillItem& Req, const TProductItem& Product, bool Market, bool StopEntry)
{
    if (Market) {
        if (Req.Stop != 0 && !OpenBound(Product, Req.itype, TBoundKind::Stop).Accepts(Req.Stop))
            return kErrBadOrder;
        if (Req.Limit != 0 && !OpenBound(Product, Req.itype, TBoundKind::Limit).Accepts(Req.Limit))
            return kErrBadOrder;
        return 0;
    }
    const TBoundKind kind = StopEntry ? TBoundKind::Stop : TBoundKind::Limit;
    // One point is one unit of the last quoted digit. Example: Digit 5 gives 0.00001.
    const double p = std::pow(10.0, -Product.Digit);
    const bool buy = Req.itype == kBuy;
    if (Req.OpenPrice <= 0 || !PendingBound(Product, Req.itype, kind).Accepts(Req.OpenPrice))
        return kErrBadOrder;
    // Example: a buy entry at 1.10000 with Digit 5 and StopPips 20 accepts only stops at 1.09980
    // or below. For a sell, the stop must be 20 points above the entry.
    if (Req.Stop != 0
        && (buy ? Req.Stop > RoundTo(Req.OpenPrice - p * Product.StopPips, -Product.Digit)
                : Req.Stop < RoundTo(Req.OpenPrice + p * Product.StopPips, -Product.Digit)))
        return kErrBadOrder;
    if (Req.Limit != 0
        && (buy ? Req.Limit < RoundTo(Req.OpenPrice + p * Product.LimitPips, -Product.Digit)
                : Req.Limit > RoundTo(Req.OpenPrice - p * Product.LimitPips, -Product.Digit)))
        return kErrBadOrder;
    return 0;
}

void TDealerBook::placePending(
    TAccount& A, TCustBillItem& Bill, const TProductItem& Product, double MarketPrice)
{
    // A pending order is charged nothing until it fills. Its margin is still worked out so that it
    // can be reported.
    Bill.State = kBillPending;
    Bill.dtOpen = Now();
    Bill.CloseQty = 0;
    Bill.CloseAmount = 0;
    Bill.Comm = 0;
    Bill.Prms = 0;
    Bill.MTMpl = 0;
    Bill.pips = 0;
    Bill.usedMrg = marginOf(Bill, Product);
    // ClosePrice holds the market price at placement time.
    Bill.ClosePrice = MarketPrice;
    A.Pending->Add()->Assign(Bill);
}

// Any outcome is reported by a pushed receipt. Entry orders use the pending receipt code and
// market orders the new order code. A request that cannot be decoded is always reported on the new
// order code, since its type is unknown.
void TDealerBook::newOrder(TAccount& A, const uint8_t* P, int Len)
{
    TCustBillItem req;
    TOrderReceipt r;
    r.Status = TOrderReceipt::kRejected;
    if (!decodeItem(P, Len, req)) {
        r.MessageId = static_cast<uint16_t>(kErrBadOrder);
        pushReceipt(A, tcNewOrderReceipt, r);
        return;
    }
    const bool market = SameText(req.stype, kStypeMarket);
    const bool stopEntry = SameText(req.stype, kStypeStopEntry);
    const bool pending = stopEntry || SameText(req.stype, kStypeLimitEntry);
    const uint16_t receiptCode = pending ? tcPendingOrderReceipt : tcNewOrderReceipt;
    TProductItem* product = FindProduct(req.Symbol);

    int32_t err = 0;
    // Only market and entry order types, and only buy or sell, are accepted.
    if ((!market && !pending) || (req.itype != kSell && req.itype != kBuy))
        err = kErrBadOrder;
    if (!err)
        err = checkTradable(A, product);
    // The quantity is checked after the product, so an unknown symbol is reported before a bad
    // quantity.
    if (!err && (req.Qty <= 0 || req.Qty > kMaxOrderQty))
        err = kErrBadQty;

    TCustBillItem bill;
    // Runs even when an error was found, so that a rejected receipt can still carry the market
    // price.
    fillBill(A, req, product, bill);
    const double market_price = product ? product->BidOrAsk(req.itype == kSell) : 0;
    r.Price = market_price;

    // Both checks need a product, and they run only when checkTradable has already passed, which
    // rules out a null product.
    if (!err)
        err = checkOrderLevels(req, *product, market, stopEntry);
    if (!err)
        err = checkMargin(A, marginOf(bill, *product));
    if (err) {
        r.MessageId = static_cast<uint16_t>(err);
        pushReceipt(A, receiptCode, r);
        return;
    }

    // Ids are drawn only for accepted orders, so rejections use up no numbers.
    bill.BillId = nextBillId();
    bill.FId = nextFId();
    if (market)
        openPosition(A, bill, *product, market_price);
    else
        placePending(A, bill, *product, market_price);
    r.BillId = bill.BillId;
    // For a market order this is the fill price. For an entry order it is the requested entry
    // price copied from the request.
    r.Price = bill.OpenPrice;
    r.Status = TOrderReceipt::kAccepted;
    pushReceipt(A, receiptCode, r);
    pushBill(A, market ? tcPositionsMerge : tcPendingMerge, bill);
    pushCustomer(A);
}

// Closes Qty of a position at the current price. It records a history entry and the fund
// movements, and appends the encoded history and bill to the two payloads, so a caller can close
// several positions and push once. The returned receipt carries a new close bill id.
TOrderReceipt TDealerBook::closePosition(
    TAccount& A, TCustBillItem& Position, int32_t Qty, std::string& HistoryPayload, std::string& BillPayload)
{
    TProductItem* product = FindProduct(Position.Symbol);
    const int32_t openQty = Position.Qty - Position.CloseQty;
    const int32_t openAmount = Position.Amount - Position.CloseAmount;
    // Asking for the open quantity or more closes the whole remainder, with its exact amount, so
    // no rounding is left over.
    const bool whole = Qty >= openQty;
    const int32_t amount = whole ? openAmount : Qty * Position.UnitSize;
    // Example: 10000 of 20000 still open gives a share of 0.5, applied below to commission,
    // interest and margin.
    const double share = openAmount > 0 ? static_cast<double>(amount) / openAmount : 1.0;

    // A buy closes at the price a sell would get, and a sell closes at the price a buy would pay.
    const double price = product->BidOrAsk(Position.itype == kBuy);
    const double diff = Position.itype != kSell ? price - Position.OpenPrice : Position.OpenPrice - price;
    // Example: a buy of 10000 opened at 1.1000 and closed at 1.1050 with Rate 1 gives a diff of
    // 0.005 and a profit of 50.
    const double profit = RoundTo(amount * product->Rate * diff, -2);
    const double comm = RoundTo(Position.Comm * share, -2);
    const double prms = RoundTo(Position.Prms * share, -2);

    TCustHistoryItem h;
    h.FID = nextFId();
    h.CLOSEBILLID = nextBillId();
    h.OPENBILLID = Position.BillId;
    h.CLOSEDT = Now();
    h.CLOSEPRICE = price;
    h.OPENDT = Position.dtOpen;
    h.OPENPRICE = Position.OpenPrice;
    h.ITYPE = Position.itype;
    h.AMOUNT = amount;
    h.QTY = whole ? openQty : Qty;
    h.UNITSIZE = Position.UnitSize;
    h.DUNIT = Position.dUnit;
    h.LEVERAGE = Position.Leverage;
    h.Stop = Position.Stop;
    h.Limit = Position.Limit;
    h.MTMPL = profit;
    h.Comm = comm;
    h.Prms = prms;
    h.Netpl = RoundTo(profit + comm + prms, -2);
    h.PIPS = Position.dUnit != 0 ? RoundInt32(diff / Position.dUnit) : 0;
    h.SYMBOL = Position.Symbol;
    h.CUSTID = Position.CustId;
    h.CustName = Position.CustName;
    h.CompId = Position.CompId;
    h.STATE = 1;
    A.History.Add()->Assign(h);
    HistoryPayload += EncodeItem(h);

    // A profit and loss movement is always written, even when it is zero. Commission and interest
    // movements are written only when they are nonzero.
    addFund(A, "PL", profit, &Position, price, "profit and loss");
    if (comm != 0)
        addFund(A, "CF", comm, &Position, price, "commission");
    if (prms != 0)
        addFund(A, "PF", prms, &Position, price, "interest");

    TOrderReceipt r;
    r.BillId = h.CLOSEBILLID;
    r.Price = price;
    r.Status = TOrderReceipt::kAccepted;

    if (whole) {
        Position.State = kBillClosed;
        Position.ClosePrice = price;
        Position.CloseQty = Position.Qty;
        Position.CloseAmount = Position.Amount;
        BillPayload += EncodeItem(Position);
        // Position refers to the removed item, so it must not be read after this line.
        A.Positions->RemoveBill(Position.BillId); // Position is gone from here on
    } else {
        Position.CloseQty += Qty;
        Position.CloseAmount += amount;
        // Takes away the commission and interest already realised, so that a later close charges
        // only the remainder.
        Position.Comm -= comm;
        Position.Prms -= prms;
        Position.usedMrg *= 1.0 - share;
        A.Positions->RecalcBill(Position);
        BillPayload += EncodeItem(Position);
    }
    return r;
}

// The request's RefBillId names the open position to close. Qty may be less than the open quantity
// for a partial close, but never more.
void TDealerBook::closeOrder(TAccount& A, const uint8_t* P, int Len)
{
    TCustBillItem req;
    TOrderReceipt r;
    r.Status = TOrderReceipt::kRejected;
    TCustBillItem* position = nullptr;
    int32_t err = 0;
    if (!decodeItem(P, Len, req) || !A.Positions->FindBill(req.RefBillId, position))
        err = kErrBadOrder;
    else if (!FindProduct(position->Symbol) || FindProduct(position->Symbol)->State != 1
        || A.Customer.bCanTrade != 1)
        err = kErrTradingStopped;
    else if (req.Qty <= 0 || req.Qty > position->Qty - position->CloseQty)
        err = kErrBadQty;
    if (err) {
        r.MessageId = static_cast<uint16_t>(err);
        // A rejection for an existing position still reports the current close price when the
        // product is known.
        if (position)
            r.Price = FindProduct(position->Symbol)
                ? FindProduct(position->Symbol)->BidOrAsk(position->itype == kBuy)
                : 0;
        pushReceipt(A, tcCloseOrderReceipt, r);
        return;
    }
    std::string history, bills;
    r = closePosition(A, *position, req.Qty, history, bills);
    pushReceipt(A, tcCloseOrderReceipt, r);
    // The bill push comes before the history push, and the customer record goes last, once the
    // balance holds the new funds.
    m_push(A.Customer.CustId, tcPositionsMerge, bills);
    m_push(A.Customer.CustId, tcHistoryAppend, history);
    pushCustomer(A);
}

// Closes every open position at the current prices. One receipt is pushed per position; the
// changed bills and history entries are sent as single batched pushes at the end.
void TDealerBook::closeAll(TAccount& A)
{
    if (A.Positions->Count() == 0)
        return;
    std::string history, bills;
    // Each pass removes the last entry, either by dropping it or through a whole close, so the
    // loop ends.
    while (A.Positions->Count() > 0) {
        TCustBillItem* p = A.Positions->Items(A.Positions->Count() - 1);
        if (!FindProduct(p->Symbol)) {
            // A position whose product is unknown cannot be priced, so it is dropped without a
            // history entry or a fund movement.
            A.Positions->Delete(A.Positions->Count() - 1);
            continue;
        }
        pushReceipt(A, tcCloseOrderReceipt2, closePosition(A, *p, p->Qty - p->CloseQty, history, bills));
    }
    m_push(A.Customer.CustId, tcPositionsMerge, bills);
    m_push(A.Customer.CustId, tcHistoryAppend, history);
    pushCustomer(A);
}

// The answer is a receipt in the reply with code tcOk, even when the order is rejected. Only an
// accepted deletion also pushes the cancelled order and the customer record.
void TDealerBook::deletePending(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TCustBillItem req;
    TCustBillItem* bill = nullptr;
    TOrderReceipt r;
    Reply.Code = tcOk;
    if (!decodeItem(P, Len, req) || !A.Pending->FindBill(req.BillId, bill)) {
        r.Status = TOrderReceipt::kRejected;
        r.MessageId = static_cast<uint16_t>(kErrBadOrder);
        r.BillId = req.BillId;
        Reply.Payload = r.Encode();
        return;
    }
    r.BillId = bill->BillId;
    r.Price = bill->OpenPrice;
    r.Status = TOrderReceipt::kAccepted;
    Reply.Payload = r.Encode();
    bill->State = kBillCancelled;
    // The bill is encoded before removal, because RemoveBill ends its life.
    const std::string payload = EncodeItem(*bill);
    A.Pending->RemoveBill(r.BillId);
    m_push(A.Customer.CustId, tcPendingMerge, payload);
    pushCustomer(A);
}

// Sets new stop and limit values on an open position, or new entry, stop and limit values on a
// pending order. The receipt is returned in the reply. A zero stop or limit in the request clears
// that level on the bill.
void TDealerBook::modifyOrder(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TCustBillItem req;
    TCustBillItem* bill = nullptr;
    TOrderReceipt r;
    Reply.Code = tcOk;
    r.Status = TOrderReceipt::kRejected;
    r.MessageId = static_cast<uint16_t>(kErrBadOrder);
    if (!decodeItem(P, Len, req)) {
        Reply.Payload = r.Encode();
        return;
    }
    r.BillId = req.BillId;
    const bool isPosition = A.Positions->FindBill(req.BillId, bill);
    if (!isPosition && !A.Pending->FindBill(req.BillId, bill)) {
        Reply.Payload = r.Encode();
        return;
    }
    TProductItem* product = FindProduct(bill->Symbol);
    if (!product) {
        Reply.Payload = r.Encode();
        return;
    }
    bool ok = true;
    if (isPosition) {
        // Only values that change are checked, so an existing level that the bounds would no
        // longer allow can be kept.
        if (req.Stop != 0 && req.Stop != bill->Stop)
            ok = CloseBound(*product, bill->itype, TBoundKind::Stop).Accepts(req.Stop);
        if (ok && req.Limit != 0 && req.Limit != bill->Limit)
            ok = CloseBound(*product, bill->itype, TBoundKind::Limit).Accepts(req.Limit);
    } else {
        // An entry price of 0 keeps the current one. The stop and limit are always measured from
        // the entry that will apply.
        const double entry = req.OpenPrice != 0 ? req.OpenPrice : bill->OpenPrice;
        const TBoundKind kind = SameText(bill->stype, kStypeStopEntry) ? TBoundKind::Stop : TBoundKind::Limit;
        if (entry != bill->OpenPrice)
            ok = PendingBound(*product, bill->itype, kind).Accepts(entry);
        const double p = std::pow(10.0, -product->Digit);
        const bool buy = bill->itype == kBuy;
        if (ok && req.Stop != 0)
            ok = buy ? req.Stop <= RoundTo(entry - p * product->StopPips, -product->Digit)
                     : req.Stop >= RoundTo(entry + p * product->StopPips, -product->Digit);
        if (ok && req.Limit != 0)
            ok = buy ? req.Limit >= RoundTo(entry + p * product->LimitPips, -product->Digit)
                     : req.Limit <= RoundTo(entry - p * product->LimitPips, -product->Digit);
        // The entry price is written only when every check passed, so a rejected request leaves
        // the bill unchanged.
        if (ok)
            bill->OpenPrice = entry;
    }
    if (!ok) {
        Reply.Payload = r.Encode();
        return;
    }
    bill->Stop = req.Stop;
    bill->Limit = req.Limit;
    r.Status = TOrderReceipt::kAccepted;
    r.MessageId = 0;
    r.Price = bill->OpenPrice;
    Reply.Payload = r.Encode();
    pushBill(A, isPosition ? tcPositionsMerge : tcPendingMerge, *bill);
    pushCustomer(A);
}

// Moves pending order Index into the positions at the current price, if the margin allows.
// Otherwise the order is dropped as cancelled. In both cases a final copy of the order is pushed
// with its end state.
void TDealerBook::fillPending(TAccount& A, int Index, const TProductItem& Product)
{
    TCustBillItem order;
    // Copied out before Delete, which ends the life of the item in the list.
    order.Assign(*A.Pending->Items(Index));
    A.Pending->Delete(Index);
    const double price = Product.BidOrAsk(order.itype == kSell);

    TCustBillItem gone;
    gone.Assign(order);
    // The margin check runs after the order has left the pending list.
    const int32_t err = checkMargin(A, marginOf(order, Product));
    gone.State = err ? kBillCancelled : kBillClosed;
    pushBill(A, tcPendingMerge, gone);
    if (!err) {
        // The new position keeps the order's BillId, so the client can match the two.
        openPosition(A, order, Product, price);
        pushBill(A, tcPositionsMerge, order);
    }
    pushCustomer(A);
}

// Ticks for unknown symbols are ignored. For each account, the bill lists take the new prices,
// entry orders that were reached are filled, and positions whose stop or limit was hit are closed.
void TDealerBook::ApplyQuote(const TTickRec& Tick)
{
    TProductItem* product = FindProduct(Tick.SymbolView());
    if (!product)
        return;
    m_data.Products.UpdateTick(Tick);
    const double bid = product->Bid, ask = product->Ask;
    for (auto& [key, a] : m_accounts) {
        TAccount& acc = *a;
        acc.Positions->UpdateTick(Tick);
        acc.Pending->UpdateTick(Tick);

        // Walks from the end, because fillPending deletes entry i and later indexes would move.
        for (int i = acc.Pending->Count() - 1; i >= 0; --i) {
            const TCustBillItem* o = acc.Pending->Items(i);
            if (!SameText(o->Symbol, product->Symbol))
                continue;
            const bool buy = o->itype == kBuy;
            const bool stopEntry = SameText(o->stype, kStypeStopEntry);
            const double px = buy ? ask : bid;
            // A stop entry waits for the market to reach it from the near
            // side, a limit entry for the market to come back to it.
            const bool crossed = buy == stopEntry ? px >= o->OpenPrice : px <= o->OpenPrice;
            if (crossed)
                fillPending(acc, i, *product);
        }

        std::string history, bills;
        bool closed = false;
        // Also from the end, since a whole close removes the entry. Positions opened by the fills
        // above are checked on the same tick.
        for (int i = acc.Positions->Count() - 1; i >= 0; --i) {
            TCustBillItem* p = acc.Positions->Items(i);
            if (!SameText(p->Symbol, product->Symbol))
                continue;
            const bool buy = p->itype == kBuy;
            // A buy stop is hit at or below its level, a buy limit at or above it, and the reverse
            // for sells.
            const double px = p->ClosePrice;
            const bool stopHit = p->Stop != 0 && (buy ? px <= p->Stop : px >= p->Stop);
            const bool limitHit = p->Limit != 0 && (buy ? px >= p->Limit : px <= p->Limit);
            if (stopHit || limitHit) {
                closePosition(acc, *p, p->Qty - p->CloseQty, history, bills);
                closed = true;
            }
        }
        // Nothing is pushed for an account whose positions were all untouched.
        if (closed) {
            m_push(acc.Customer.CustId, tcPositionsMerge, bills);
            m_push(acc.Customer.CustId, tcHistoryAppend, history);
            pushCustomer(acc);
        }
    }
}

// ---------------------------------------------------------------- queries

void TDealerBook::getCustomer(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    // The payload must name the logged-in account, in any letter case.
    if (!SameText(textOf(P, Len), A.Customer.CustId)) {
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrUnknownAccount);
        return;
    }
    A.Customer.RecalcAccount(false);
    Reply.Code = tcGetCustomer;
    Reply.Payload = EncodeItem(A.Customer);
}

// Returns the open positions or the pending orders, optionally for one symbol. Any other bill
// state gives an empty list, not an error.
void TDealerBook::queryBills(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TCustBill_Query q;
    if (!decodeItem(P, Len, q)) {
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrSerialize);
        return;
    }
    Reply.Code = tcQueryBills;
    if (!q.CustId.empty() && !SameText(q.CustId, A.Customer.CustId))
        return; // another account's bills: an empty list
    // A pending state selects the pending list; the check on the next line rejects every other
    // state except open.
    TCustBills& list = q.BillState == kBillPending ? *A.Pending : *A.Positions;
    if (q.BillState != kBillOpen && q.BillState != kBillPending)
        return;
    for (int i = 0; i < list.Count(); ++i) {
        if (!q.Symbol.empty() && !SameText(q.Symbol, list[i]->Symbol))
            continue;
        Reply.Payload += EncodeItem(*list[i]);
    }
}

// Filters history by close time with inPeriod, and optionally by symbol.
void TDealerBook::queryHistory(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TCustBill_Query q;
    if (!decodeItem(P, Len, q)) {
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrSerialize);
        return;
    }
    Reply.Code = tcQueryHistory;
    if (!q.CustId.empty() && !SameText(q.CustId, A.Customer.CustId))
        return;
    for (int i = 0; i < A.History.Count(); ++i) {
        const TCustHistoryItem* h = A.History[i];
        if (!inPeriod(h->CLOSEDT, q.dtStart, q.dtEnd)
            || (!q.Symbol.empty() && !SameText(q.Symbol, h->SYMBOL)))
            continue;
        Reply.Payload += EncodeItem(*h);
    }
}

// A nonempty stype filters by fund type, such as "DP" or "PL".
void TDealerBook::queryFunds(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TCustFund_Query q;
    if (!decodeItem(P, Len, q)) {
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrSerialize);
        return;
    }
    Reply.Code = tcQueryFunds;
    if (!q.CustId.empty() && !SameText(q.CustId, A.Customer.CustId))
        return;
    for (int i = 0; i < A.Funds.Count(); ++i) {
        const TCustFundItem* f = A.Funds[i];
        if (!inPeriod(f->DTLOG, q.dtStart, q.dtEnd) || (!q.stype.empty() && !SameText(q.stype, f->FUNDTYPE)))
            continue;
        Reply.Payload += EncodeItem(*f);
    }
}

// Works out the balances at the edges of the period from the current balance and the logged
// movements, and gives subtotals by fund type.
void TDealerBook::queryFundSumms(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TCustFund_Query q;
    if (!decodeItem(P, Len, q)) {
        Reply.Code = tcError;
        Reply.Payload = ErrorPayload(kErrSerialize);
        return;
    }
    Reply.Code = tcQueryFundSumms;
    if (!q.CustId.empty() && !SameText(q.CustId, A.Customer.CustId))
        return;
    TCustomerItem& c = A.Customer;
    c.RecalcAccount(false);
    TCustFundSummItem s;
    s.CustId = c.CustId;
    s.custname = c.FirstName;
    s.compid = c.CompId;
    s.CompName = m_data.Company.CName;
    s.iCustId = c.iCustId;
    s.Sale = c.Sale;
    s.dtStart = q.dtStart;
    s.dtEnd = q.dtEnd;
    s.Balance = c.Balance;
    s.Equity = c.Equity;
    s.MTMpl = c.MTMpl;
    s.usedMrg = c.usedMrg;
    s.HBillNum = c.OpenTrades;
    s.HBillQty = c.Qty;
    s.HBillAmount = c.Amount;
    double after = 0, inside = 0; // movements after the period's start, and within it
    for (int i = 0; i < A.Funds.Count(); ++i) {
        const TCustFundItem* f = A.Funds[i];
        // A zero start counts every movement, so the start balance becomes the balance before any
        // movement.
        if (q.dtStart == 0 || f->DTLOG >= q.dtStart)
            after += f->AMOUNT;
        if (!inPeriod(f->DTLOG, q.dtStart, q.dtEnd))
            continue;
        inside += f->AMOUNT;
        double* slot = nullptr;
        const std::string& t = f->FUNDTYPE;
        if (t == "AD")
            slot = &s.Amount_AD;
        else if (t == "CF")
            slot = &s.Amount_CF;
        else if (t == "DP")
            slot = &s.Amount_DP;
        else if (t == "DV")
            slot = &s.Amount_DV;
        else if (t == "FC")
            slot = &s.Amount_FC;
        else if (t == "PF")
            slot = &s.Amount_PF;
        else if (t == "PL")
            slot = &s.Amount_PL;
        else if (t == "WH")
            slot = &s.Amount_WH;
        // Types other than the eight listed still count in the totals, but have no subtotal.
        if (slot)
            *slot = RoundTo(*slot + f->AMOUNT, -2);
    }
    // Example: a balance of 1000 with 200 of movements since the start, 150 of them inside the
    // period, gives a start of 800 and an end of 950.
    s.Balance_Start = RoundTo(c.Balance - after, -2);
    s.Balance_End = RoundTo(s.Balance_Start + inside, -2);
    Reply.Payload = EncodeItem(s);
}

// Replaces the stored password digest with the one sent. The request must name this account, and
// the digest must be exactly 16 hexadecimal characters. The new digest is stored as sent.
void TDealerBook::changePassword(TAccount& A, const uint8_t* P, int Len, TReply& Reply)
{
    TPasswordChange req;
    Reply.Code = tcError;
    if (!TPasswordChange::Decode(P, static_cast<std::size_t>(std::max(Len, 0)), req)) {
        Reply.Payload = ErrorPayload(kErrSerialize);
        return;
    }
    if (!SameText(req.CustId, A.Customer.CustId)) {
        Reply.Payload = ErrorPayload(kErrUnknownAccount);
        return;
    }
    const std::string& digest = req.Digest;
    if (digest.size() != 16 || !std::all_of(digest.begin(), digest.end(), [](char ch) {
            return std::isxdigit(static_cast<unsigned char>(ch));
        })) {
        Reply.Payload = ErrorPayload(kErrBadPassword);
        return;
    }
    A.Digest = digest;
    Reply.Code = tcOk;
}

// Creates a practice account with a balance of 10000 under the next free id. Only the holder
// details are taken from the request, and the new customer record is returned.
void TDealerBook::registerCustomer(const uint8_t* P, int Len, TReply& Reply)
{
    TCustomerItem req;
    Reply.Code = tcError;
    if (!decodeItem(P, Len, req)) {
        Reply.Payload = ErrorPayload(kErrSerialize);
        return;
    }
    // A name made only of blanks is refused.
    if (Trim(req.FirstName).empty()) {
        Reply.Payload = ErrorPayload(kErrUnknown);
        return;
    }
    std::string id;
    // Ids that are already taken, in any letter case, are skipped, so registration never replaces
    // an account.
    do
        id = m_data.Company.CustIdPrefix + std::to_string(m_nextRegistered++);
    while (FindAccount(id));
    // The new account's password is its number, as the registration form
    // tells the customer.
    TAccountEntry entry { id, id, kPractice, 10000, false };
    TAccount& a = addAccount(entry);
    TCustomerItem& c = a.Customer;
    // These values are set after addAccount, so the opening fund records carry the default name.
    c.FirstName = req.FirstName;
    c.IDCard = req.IDCard;
    c.Area = req.Area;
    c.Address = req.Address;
    c.Tel = req.Tel;
    c.Mobile = req.Mobile;
    c.Email = req.Email;
    Reply.Code = tcOk;
    Reply.Payload = EncodeItem(c);
}

} // namespace zeb::dealer
