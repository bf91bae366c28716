// zeb-cli's trading commands: account, quotes, order, close, modify, cancel,
// closeall, refresh, history, funds, summary, passwd, register and bars.
// Each logs in and loads the account first (register only connects).

#include "CliCommand.h"
#include "CliSession.h"

#include "net/IPClientBase.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zeb::cli {
namespace {

constexpr int kReceiptWaitMs = 10000;

void printLine(const std::string& Json)
{
    std::fputs(Json.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "general number format": the shortest text that reads back as the value.
std::string generalNumber(double V)
{
    std::string s = jsonNumber(V);
    return s == "null" ? "0" : s;
}

// Sets up the session from the connection options and the command's own.
// Returns -1 when ready, else the exit status.
int begin(TCliSession& S, TCliOptions& O, const std::vector<std::string>& Args, const std::string& Command,
    const std::set<std::string>& Valued, const std::set<std::string>& Flags = {}, bool Login = true)
{
    std::string error;
    if (!O.Parse(Args, Valued, Flags, error))
        return usageError(Command, error);
    if (const int rc = S.Configure(O, Command); rc != kExitOk)
        return rc;
    if (Login)
        if (const int rc = S.LoginAndLoad(O); rc != kExitOk)
            return rc;
    return -1;
}

std::string accountFigures(TCustomerItem& C)
{
    return "{\"Balance\": " + jsonNumber(C.Balance) + ", \"Equity\": " + jsonNumber(C.Equity)
        + ", \"MTMpl\": " + jsonNumber(C.MTMpl) + ", \"usedMrg\": " + jsonNumber(C.usedMrg)
        + ", \"usblMrg\": " + jsonNumber(C.usblMrg) + ", \"RiskRate\": " + jsonNumber(C.RiskRate()) + "}";
}

std::string listsJson(TAppSession& A)
{
    return "\"positions\": " + listJson(A.Positions) + ", \"pending\": " + listJson(A.PendingOrders);
}

// Counts the list-change events of the service.
struct TChangeCounter {
    int Positions = 0;
    int Pending = 0;
    int Customer = 0;
    explicit TChangeCounter(TClientTrading& T)
    {
        T.OnPositionsChanged = [this](TClientTrading*) { ++Positions; };
        T.OnPendingChanged = [this](TClientTrading*) { ++Pending; };
        T.OnCustomerChanged = [this](TClientTrading*) { ++Customer; };
    }
    int Lists() const { return Positions + Pending; }
};

// Stands in for the open order dialog.
class TReceiptCatcher : public TOrderReceiptTarget {
public:
    bool Got = false;
    TOrderReceipt Receipt;
    void DoOrderReceipt(const TOrderReceipt& R) override
    {
        if (Got)
            return;
        Got = true;
        Receipt = R;
    }
};

std::string receiptJson(const TOrderReceipt& R)
{
    return "{\"BillId\": " + jsonString(GbkToUtf8(R.BillId)) + ", \"Price\": " + jsonNumber(R.Price)
        + ", \"Status\": " + std::to_string(R.Status) + ", \"MessageId\": " + std::to_string(R.MessageId)
        + "}";
}

// The result of an order operation: the receipt, the text shown for it and
// the lists after it.
void printReceipt(TAppSession& A, const TOrderReceipt& R, const std::string& TextGbk)
{
    printLine("{\"receipt\": " + receiptJson(R) + ", \"text\": " + jsonString(GbkToUtf8(TextGbk)) + ", "
        + listsJson(A) + "}");
}

// A request the dialog's checks refuse: the field that would turn red.
int invalidField(const std::string& Field)
{
    std::fprintf(stderr, "invalid %s\n", Field.c_str());
    return kExitError;
}

// Waits for the pushes that follow an accepted order: any list change after
// Before, within what is left of the wait.
void awaitFollowingPush(const TChangeCounter& Changes, int Before, const QElapsedTimer& Clock)
{
    waitFor(
        [&] { return Changes.Lists() > Before; }, std::max<int>(0, kReceiptWaitMs - int(Clock.elapsed())));
    // The account record usually trails the lists by a frame.
    waitFor([] { return false; }, 50);
}

std::string lotsText(TAppSession& A, const std::string& Symbol, int32_t Amount)
{
    return FormatAmount(2, true, "", A.Products.AmountToLots(Symbol, Amount));
}

// Sends a one-way order and waits for its receipt and the push after it;
// prints the result. Text builds the done text from the receipt.
int runOneWayOrder(TCliSession& S, TCustBillItem& Request, bool Close,
    const std::function<std::string(const TOrderReceipt&)>& DoneText)
{
    TAppSession& a = *S.Session;
    TClientTrading& t = *a.Trading;
    TChangeCounter changes(t);
    TReceiptCatcher catcher;
    t.OrderDialog = &catcher;
    std::string err;
    QElapsedTimer clock;
    clock.start();
    const int before = changes.Lists();
    const bool sent = Close ? t.SendCloseOrder(Request, err) : t.SendNewOrder(Request, err);
    if (!sent) {
        t.OrderDialog = nullptr;
        return fail(err);
    }
    waitFor([&] { return catcher.Got; }, kReceiptWaitMs);
    t.OrderDialog = nullptr;
    if (!catcher.Got)
        return fail(t.ErrorText(kErrNetwork));
    const TOrderReceipt& r = catcher.Receipt;
    std::string text;
    if (r.Accepted()) {
        awaitFollowingPush(changes, before, clock);
        text = DoneText(r);
    } else {
        text = t.ErrorText(r.MessageId, TradeFailedText());
    }
    printReceipt(a, r, text);
    return r.Accepted() ? kExitOk : fail(text);
}

// Waits for the first quote of Symbol so that the order is priced at the
// market, as the dialog is; the product's own prices serve otherwise.
void awaitQuote(TAppSession& A, const std::string& Symbol, int Ms)
{
    A.RegisterQuoteListeners();
    A.ConnectQuotes(true);
    A.Trading->NotifyReady();
    TTickRec last;
    waitFor([&] { return A.TickContainer->GetLastTick(Symbol, last) && last.Bid != 0; }, Ms);
}

TCustBillItem* findBill(TCustBills& Bills, const std::string& BillId)
{
    TCustBillItem* b = nullptr;
    return Bills.FindBill(BillId, b) ? b : nullptr;
}

// ---- account ----

int runAccount(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "account", {}); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    printLine("{\"customer\": " + recordJson(a.Customer) + ", \"company\": " + recordJson(a.Company)
        + ", \"rootCompany\": " + recordJson(a.RootCompany) + ", \"sysParams\": " + listJson(a.SysParams)
        + ", \"products\": " + listJson(a.Products) + ", \"compParams\": " + listJson(a.CompParams) + ", "
        + listsJson(a) + "}");
    return kExitOk;
}

// ---- quotes ----

int runQuotes(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "quotes", { "count", "seconds" }); rc >= 0)
        return rc;
    int count = 0;
    double seconds = 30;
    if (!parseInt(o.Get("count"), count) || count <= 0)
        return usageError("quotes", "--count takes a positive number");
    if (o.Has("seconds") && (!parseDouble(o.Get("seconds"), seconds) || seconds <= 0))
        return usageError("quotes", "--seconds takes a positive number");

    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    bool ended = false;
    t.OnPostMessage = [&](TClientTrading*, int Msg) {
        if (Msg == kMsgSessionEnd) {
            ended = true;
            printLine("{\"event\": \"sessionEnd\"}");
        }
    };
    t.OnRelogin = [](TClientTrading*, bool Ok) {
        printLine(std::string("{\"event\": \"relogin\", \"ok\": ") + (Ok ? "true" : "false") + "}");
    };
    int seen = 0;
    TTickUpdateObserver observer;
    observer.OnUpdateTick = [&](TTickUpdateObserver*, const TTickRec& Tick) {
        if (seen >= count)
            return;
        ++seen;
        a.Customer.RecalcAccount(false);
        printLine("{\"tick\": {\"Symbol\": " + jsonString(GbkToUtf8(Tick.SymbolView()))
            + ", \"Bid\": " + jsonNumber(Tick.Bid) + ", \"Ask\": " + jsonNumber(Tick.Ask)
            + ", \"High\": " + jsonNumber(Tick.High) + ", \"Low\": " + jsonNumber(Tick.Low) + ", \"Time\": "
            + std::to_string(Tick.Time) + ", \"Direction\": " + std::to_string(Tick.Direction)
            + "}, \"account\": " + accountFigures(a.Customer) + "}");
    };
    a.RegisterQuoteListeners();
    a.TickContainer->AddListener(&observer);
    a.ConnectQuotes(true);
    t.NotifyReady();
    waitFor([&] { return seen >= count || ended; }, static_cast<int>(seconds * 1000));
    a.TickContainer->RemoveListener(&observer);
    a.ConnectQuotes(false);
    if (seen < count && !ended)
        return fail(t.ErrorText(kErrNetwork));
    return kExitOk;
}

// ---- order ----

// The checks of the new-order dialog; the name of the offending field or
// empty when the request may go.
std::string checkNewOrder(const TCustBillItem& B, const TProductItem& P, bool Pending)
{
    if (B.Qty <= 0)
        return "lots (cmbQty)";
    if (!Pending) {
        if (B.Stop != 0 && !OpenBound(P, B.itype, TBoundKind::Stop).Accepts(B.Stop))
            return "stop (edtStop)";
        if (B.Limit != 0 && !OpenBound(P, B.itype, TBoundKind::Limit).Accepts(B.Limit))
            return "limit (edtLimit)";
        return {};
    }
    const TBoundKind entry = B.stype == kStypeStopEntry ? TBoundKind::Stop : TBoundKind::Limit;
    if (B.OpenPrice == 0 || !PendingBound(P, B.itype, entry).Accepts(B.OpenPrice))
        return "entry (edtStopLimit)";
    const double pip = std::pow(10.0, -P.Digit);
    const bool buy = B.itype == kBuy;
    if (B.Stop != 0) {
        const double bound = buy ? RoundToDecimals(B.OpenPrice - pip * P.StopPips, P.Digit)
                                 : RoundToDecimals(B.OpenPrice + pip * P.StopPips, P.Digit);
        if (buy ? B.Stop > bound : B.Stop < bound)
            return "stop (edtStop2)";
    }
    if (B.Limit != 0) {
        const double bound = buy ? RoundToDecimals(B.OpenPrice + pip * P.LimitPips, P.Digit)
                                 : RoundToDecimals(B.OpenPrice - pip * P.LimitPips, P.Digit);
        if (buy ? B.Limit < bound : B.Limit > bound)
            return "limit (edtLimit2)";
    }
    return {};
}

int runOrder(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    std::string error;
    if (!o.Parse(Args, { "symbol", "side", "lots", "stop", "limit", "entry" }, {}, error))
        return usageError("order", error);
    const std::string symbol = o.Get("symbol");
    const std::string sideText = o.Get("side");
    double lots = 0, stop = 0, limit = 0, entry = 0;
    if (symbol.empty())
        return usageError("order", "--symbol is required");
    if (sideText != "buy" && sideText != "sell")
        return usageError("order", "--side takes buy or sell");
    if (!parseDouble(o.Get("lots"), lots) || lots <= 0)
        return usageError("order", "--lots takes a positive number");
    if ((o.Has("stop") && !parseDouble(o.Get("stop"), stop))
        || (o.Has("limit") && !parseDouble(o.Get("limit"), limit))
        || (o.Has("entry") && !parseDouble(o.Get("entry"), entry)))
        return usageError("order", "--stop, --limit and --entry take prices");
    if (const int rc = begin(s, o, Args, "order", { "symbol", "side", "lots", "stop", "limit", "entry" });
        rc >= 0)
        return rc;

    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    const std::string gbkSymbol = Utf8ToGbk(symbol);
    if (!a.Products.ProductOf(gbkSymbol))
        return fail(t.ErrorText(30005, TradeFailedText()));
    awaitQuote(a, gbkSymbol, 3000);
    const TProductItem& p = *a.Products.ProductOf(gbkSymbol);
    const TCustomerItem& c = a.Customer;
    const bool pending = o.Has("entry");
    const int32_t side = sideText == "buy" ? kBuy : kSell;

    // The request as the new-order dialog builds it.
    TCustBillItem req;
    req.Symbol = p.Symbol;
    req.CustId = c.CustId;
    req.itype = side;
    if (pending) {
        req.OpenPrice = entry;
        req.Price = p.BidOrAsk(side == kSell);
        if (side == kBuy)
            req.stype = req.OpenPrice > req.Price ? kStypeStopEntry : kStypeLimitEntry;
        else
            req.stype = req.OpenPrice > req.Price ? kStypeLimitEntry : kStypeStopEntry;
    } else {
        req.stype = kStypeMarket;
        req.OpenPrice = p.BidOrAsk(side == kSell);
        req.ClosePrice = p.BidOrAsk(side == kBuy);
    }
    req.dUnit = p.dUnit;
    req.UnitSize = static_cast<int32_t>(Trunc(c.LotFactor() * p.DAmount));
    req.Leverage = c.Leverage;
    req.Qty = c.LotFactor() > 0 ? static_cast<int32_t>(Trunc(lots / c.LotFactor())) : 0;
    req.Amount = req.Qty * req.UnitSize;
    req.Stop = stop;
    req.Limit = limit;
    req.usedMrg = req.Leverage != 0 ? double(req.Amount) / req.Leverage * p.MRate : 0;
    req.State = pending ? kBillPending : kBillOpen;

    if (const std::string field = checkNewOrder(req, p, pending); !field.empty())
        return invalidField(field);
    const std::string name = p.sName.empty() ? p.Symbol : p.sName;
    return runOneWayOrder(s, req, false, [&](const TOrderReceipt& R) {
        const bool market = req.stype == kStypeMarket;
        const char* key = market           ? (side == kSell ? "Sell" : "Buy")
            : req.stype == kStypeStopEntry ? (side == kSell ? "SellES" : "BuyES")
                                           : (side == kSell ? "SellEL" : "BuyEL");
        const std::string kind = Utf8ToGbk(market ? "市价订单" : "委托订单");
        return kind + " #" + R.BillId + " \n" + s.Resources.GetRes("", key, "") + " "
            + lotsText(a, req.Symbol, req.Amount) + " " + name + " \n" + Utf8ToGbk("于价位: ")
            + generalNumber(R.Price) + Utf8ToGbk(" 成功");
    });
}

// ---- close ----

int runClose(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "close", { "bill", "lots" }); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    const TCustBillItem* pos = findBill(a.Positions, Utf8ToGbk(o.Get("bill")));
    if (!pos)
        return fail(a.Trading->ErrorText(30010, TradeFailedText()));
    const double factor = a.Customer.LotFactor();
    const int32_t openQty = pos->Qty - pos->CloseQty;
    double lots = openQty * factor;
    if (o.Has("lots") && (!parseDouble(o.Get("lots"), lots) || lots <= 0))
        return usageError("close", "--lots takes a positive number");

    TCustBillItem req;
    req.Assign(*pos);
    req.FId = 0;
    req.BillId.clear();
    req.stype = kStypeClose;
    req.itype = pos->itype == kBuy ? kSell : kBuy;
    req.Qty = factor > 0 ? static_cast<int32_t>(Trunc(lots / factor)) : 0;
    req.CloseQty = 0;
    req.Amount = req.Qty * req.UnitSize;
    req.CloseAmount = 0;
    req.RefBillId = pos->BillId;
    if (req.Qty <= 0 || req.Qty > openQty)
        return invalidField("lots (cmbQty)");
    const std::string side = s.Resources.GetRes("", pos->itype == kSell ? "Sell" : "Buy", "");
    const std::string posLots = lotsText(a, pos->Symbol, pos->Amount);
    const std::string name = a.Products.ProductName(pos->Symbol);
    const double openPrice = pos->OpenPrice;
    return runOneWayOrder(s, req, true, [&](const TOrderReceipt& R) {
        return Utf8ToGbk("市价订单") + " #" + R.BillId + " \n" + side + " " + posLots + " " + name + " "
            + Utf8ToGbk("于价位: ") + generalNumber(openPrice) + Utf8ToGbk(" 成功\n平仓 ")
            + lotsText(a, req.Symbol, req.Amount) + Utf8ToGbk(" 于价位 ") + generalNumber(R.Price);
    });
}

// ---- modify and cancel: answered at once with a receipt ----

using TAnsweredOperation = bool (TClientTrading::*)(const TCustBillItem&, std::string&, TOrderReceipt*);

// Sends Request with Operation and prints the receipt of the reply; a reply
// without one is a plain failure.
int runAnswered(
    TCliSession& S, TAnsweredOperation Operation, const TCustBillItem& Request, const std::string& DoneText)
{
    TClientTrading& t = *S.Session->Trading;
    TChangeCounter changes(t);
    QElapsedTimer clock;
    clock.start();
    const int before = changes.Lists();
    std::string err;
    TOrderReceipt r;
    const bool ok = (t.*Operation)(Request, err, &r);
    if (!ok && r.Status == 0)
        return fail(err);
    if (ok)
        awaitFollowingPush(changes, before, clock);
    printReceipt(*S.Session, r, ok ? DoneText : err);
    return ok ? kExitOk : fail(err);
}

int runModify(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "modify", { "bill", "stop", "limit" }); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    const std::string billId = Utf8ToGbk(o.Get("bill"));
    TCustBillItem* bill = findBill(a.Positions, billId);
    const bool pending = !bill;
    if (!bill)
        bill = findBill(a.PendingOrders, billId);
    if (!bill)
        return fail(t.ErrorText(30009, TradeFailedText()));
    double stop = bill->Stop, limit = bill->Limit;
    if ((o.Has("stop") && !parseDouble(o.Get("stop"), stop))
        || (o.Has("limit") && !parseDouble(o.Get("limit"), limit)))
        return usageError("modify", "--stop and --limit take prices");
    if (stop == bill->Stop && limit == bill->Limit) {
        printLine("{\"receipt\": null, \"text\": \"\", " + listsJson(a) + "}");
        return kExitOk;
    }
    const TProductItem* p = a.Products.ProductOf(bill->Symbol);
    if (p) {
        if (!pending) {
            awaitQuote(a, bill->Symbol, 3000);
            if (stop != bill->Stop && stop != 0
                && !CloseBound(*p, bill->itype, TBoundKind::Stop).Accepts(stop))
                return invalidField("stop (edtStop)");
            if (limit != bill->Limit && limit != 0
                && !CloseBound(*p, bill->itype, TBoundKind::Limit).Accepts(limit))
                return invalidField("limit (edtLimit)");
        } else {
            TCustBillItem probe;
            probe.Assign(*bill);
            probe.Stop = stop;
            probe.Limit = limit;
            probe.Qty = std::max(probe.Qty, 1);
            // Only the stop and limit rules of a pending order apply here.
            std::string field = checkNewOrder(probe, *p, true);
            if (field.rfind("entry", 0) == 0)
                field.clear();
            if (!field.empty())
                return invalidField(field);
        }
    }
    TCustBillItem req;
    req.Assign(*bill);
    req.Stop = stop;
    req.Limit = limit;
    return runAnswered(s, &TClientTrading::ModifyOrder, req, Utf8ToGbk("订单修改"));
}

int runCancel(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "cancel", { "bill" }); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    const TCustBillItem* bill = findBill(a.PendingOrders, Utf8ToGbk(o.Get("bill")));
    if (!bill)
        return fail(t.ErrorText(30011, TradeFailedText()));
    TCustBillItem req;
    req.Assign(*bill);
    return runAnswered(s, &TClientTrading::DeletePendingOrder, req, std::string());
}

// ---- closeall and refresh ----

int runCloseAll(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "closeall", {}); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    if (!a.Trading->CloseAll(a.Customer.CustId))
        return fail(a.Trading->ErrorText(kErrNetwork));
    waitFor([&] { return a.Positions.Count() == 0; }, kReceiptWaitMs);
    waitFor([] { return false; }, 100);
    printLine("{\"customer\": " + recordJson(a.Customer) + ", " + listsJson(a) + "}");
    return a.Positions.Count() == 0 ? kExitOk : fail(a.Trading->ErrorText(kErrNetwork));
}

int runRefresh(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "refresh", {}); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TChangeCounter changes(*a.Trading);
    a.RefreshAccount();
    const bool all
        = waitFor([&] { return changes.Positions && changes.Pending && changes.Customer; }, kReceiptWaitMs);
    printLine("{\"customer\": " + recordJson(a.Customer) + ", " + listsJson(a) + "}");
    return all ? kExitOk : fail(a.Trading->ErrorText(kErrNetwork));
}

// ---- reports ----

// The date range is checked before anything connects.
int beginReport(TCliSession& S, TCliOptions& O, const std::vector<std::string>& Args,
    const std::string& Command, const std::set<std::string>& Valued, double& From, double& To)
{
    std::string error;
    if (!O.Parse(Args, Valued, {}, error))
        return usageError(Command, error);
    if (!parseDate(O.Get("from"), From) || !parseDate(O.Get("to"), To))
        return usageError(Command, "--from and --to take dates YYYY-MM-DD");
    To += 1 - 1.0 / 86400; // the end of the last day
    return begin(S, O, Args, Command, Valued);
}

int runHistory(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    double from = 0, to = 0;
    if (const int rc = beginReport(s, o, Args, "history", { "from", "to" }, from, to); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    if (!a.Trading->QueryHistoryRange(a.Customer.CustId, 0, a.History, from, to))
        return fail(a.Trading->ErrorText(kErrNetwork));
    printLine("{\"history\": " + listJson(a.History) + "}");
    return kExitOk;
}

// funds and summary: one fund query of the account over the range, printed
// under the command's name.
template <class TList>
int runFundReport(const std::vector<std::string>& Args, const std::string& Command,
    const std::set<std::string>& Valued, bool (TClientTrading::*Query)(const TCustFund_Query&, TList&))
{
    TCliSession s;
    TCliOptions o;
    double from = 0, to = 0;
    if (const int rc = beginReport(s, o, Args, Command, Valued, from, to); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TCustFund_Query q;
    q.CustId = a.Customer.CustId;
    q.SubCust = 1;
    q.CustiType = a.Customer.itype;
    q.stype = Utf8ToGbk(o.Get("type")); // empty without --type
    q.dtStart = from;
    q.dtEnd = to;
    TList list;
    if (!((*a.Trading).*Query)(q, list))
        return fail(a.Trading->ErrorText(kErrNetwork));
    printLine("{\"" + Command + "\": " + listJson(list) + "}");
    return kExitOk;
}

int runFunds(const std::vector<std::string>& Args)
{
    return runFundReport<TCustFunds>(Args, "funds", { "from", "to", "type" }, &TClientTrading::QueryFunds);
}

int runSummary(const std::vector<std::string>& Args)
{
    return runFundReport<TCustFundSumms>(Args, "summary", { "from", "to" }, &TClientTrading::QueryFundSumms);
}

// ---- account maintenance ----

int runPasswd(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "passwd", { "new" }); rc >= 0)
        return rc;
    if (Trim(o.Get("new")).empty())
        return usageError("passwd", "--new is required");
    TAppSession& a = *s.Session;
    std::string err;
    if (!a.Trading->ChangePassword(a.Customer.CustId, 0, PasswordDigest(Utf8ToGbk(o.Get("new"))), err))
        return fail(err);
    printLine("{\"ok\": true, \"text\": "
        + jsonString(GbkToUtf8(s.Res("ChangePasswordSucc", "修改密码成功。"))) + "}");
    return kExitOk;
}

int runRegister(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    const std::set<std::string> fields { "name", "area", "idcard", "email", "address", "tel", "mobile" };
    if (const int rc = begin(s, o, Args, "register", fields, {}, false); rc >= 0)
        return rc;
    if (Trim(o.Get("name")).empty())
        return usageError("register", "--name is required");
    TAppSession& a = *s.Session;
    std::string err;
    if (!a.PrepareRegistration(err))
        return fail(err);
    TCustomerItem c;
    c.FirstName = Utf8ToGbk(o.Get("name"));
    c.itype = kPractice;
    c.IDCard = Utf8ToGbk(o.Get("idcard"));
    c.Area = Utf8ToGbk(o.Get("area"));
    c.Address = Utf8ToGbk(o.Get("address"));
    c.Tel = Utf8ToGbk(o.Get("tel"));
    c.Mobile = Utf8ToGbk(o.Get("mobile"));
    c.Email = Utf8ToGbk(o.Get("email"));
    c.bCanFund = 1;
    c.bCanTrade = 1;
    if (!a.Trading->RegisterCustomer(c, err)) {
        std::fprintf(
            stderr, "%s\n", GbkToUtf8(s.Res("RegistCustFailed", "注册账户失败,请稍后再试.")).c_str());
        return fail(err);
    }
    // "RegistCustSuccess" names the new account twice: login and password.
    std::string text = s.Res("RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s");
    for (int i = 0; i < 2; ++i)
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, c.CustId);
    printLine("{\"customer\": " + recordJson(c) + ", \"text\": " + jsonString(GbkToUtf8(text)) + "}");
    return kExitOk;
}

// ---- bars ----

// The chart-history request: int32 100, then the 148-byte header with the
// data symbol at 68 (12 bytes), period at 80, digits at 84, time zone at 88.
// The reply: the header back, then 44-byte bars (time, open, low, high,
// close, extra), at most 65,535 bytes of them.
int runBars(const std::vector<std::string>& Args)
{
    TCliSession s;
    TCliOptions o;
    if (const int rc = begin(s, o, Args, "bars", { "symbol", "period" }); rc >= 0)
        return rc;
    int period = 0;
    if (!parseInt(o.Get("period"), period) || period <= 0)
        return usageError("bars", "--period takes minutes");
    TAppSession& a = *s.Session;
    const TProductItem* p = a.Products.ProductOf(Utf8ToGbk(o.Get("symbol")));
    if (!p)
        return fail(a.Trading->ErrorText(30005, TradeFailedText()));
    constexpr int kHeader = 148, kBar = 44;
    std::string dsym = (p->DSymbol.empty() ? p->Symbol : p->DSymbol).substr(0, 11);
    QByteArray body(4 + kHeader, '\0');
    auto put32 = [&](int Off, int32_t V) {
        for (int i = 0; i < 4; ++i)
            body[Off + i] = static_cast<char>((static_cast<uint32_t>(V) >> (8 * i)) & 0xFF);
    };
    put32(0, 100);
    std::memcpy(body.data() + 4 + 68, dsym.data(), dsym.size());
    put32(4 + 80, period);
    put32(4 + 84, p->Digit);
    put32(4 + 88, a.SysParams.ServerTimeZone());

    struct TBar {
        uint32_t Time;
        double Open, Low, High, Close;
    };
    std::vector<TBar> bars;
    bool loaded = false;
    TIPClientBase link;
    link.Compress = true;
    link.AutoReconnect = true;
    link.RemoteHost = s.Config.TickCenter_Host;
    link.RemotePort = s.Config.TickCenter_Port;
    link.FirewallType = static_cast<uint8_t>(s.Config.ProxyIs);
    link.FirewallHost = s.Config.ProxyHost;
    link.FirewallPort = s.Config.ProxyPort;
    link.FirewallUser = s.Config.ProxyUser;
    link.FirewallPassword = s.Config.ProxyPassword;
    const double oldest = DateTimeToUnix(Now()) - 5 * 365.25 * 86400;
    link.OnRevData = [&](TIPClientBase*, const std::string&, int Size, const uint8_t* Data, int) {
        if (Size < kHeader)
            return;
        const std::string gotSym(
            reinterpret_cast<const char*>(Data + 68), strnlen(reinterpret_cast<const char*>(Data + 68), 12));
        const int32_t gotPeriod = static_cast<int32_t>(readLe32(Data + 80));
        if (!SameText(gotSym, dsym) || gotPeriod != period)
            return;
        bars.clear();
        const uint16_t rest = static_cast<uint16_t>(std::min(Size - kHeader, 65535));
        for (int off = kHeader; off + kBar <= kHeader + rest; off += kBar) {
            auto dbl = [&](int At) {
                uint64_t v = 0;
                for (int i = 7; i >= 0; --i)
                    v = v << 8 | Data[At + i];
                return std::bit_cast<double>(v);
            };
            TBar b { readLe32(Data + off), dbl(off + 4), dbl(off + 12), dbl(off + 20), dbl(off + 28) };
            if (b.Time < oldest || b.Open == 0 || b.Low == 0 || b.High == 0 || b.Close == 0)
                continue;
            bars.push_back(b);
        }
        std::stable_sort(
            bars.begin(), bars.end(), [](const TBar& x, const TBar& y) { return x.Time < y.Time; });
        loaded = true;
    };
    for (int i = 0; i < 4 && !link.Connected(); ++i)
        link.SetConnected(true);
    if (!link.Connected() || !link.SendRaw(body.constData(), static_cast<int>(body.size())))
        return fail(a.Trading->ErrorText(kErrNetwork));
    if (!waitFor([&] { return loaded; }, kReceiptWaitMs))
        return fail(a.Trading->ErrorText(kErrNetwork));
    for (const TBar& b : bars)
        printLine("{\"Time\": " + std::to_string(b.Time) + ", \"Open\": " + jsonNumber(b.Open)
            + ", \"Low\": " + jsonNumber(b.Low) + ", \"High\": " + jsonNumber(b.High)
            + ", \"Close\": " + jsonNumber(b.Close) + "}");
    return kExitOk;
}

const char* const kConn
    = "[--host H] [--trade-port P] [--tick-port P] [--data-host H] [--data-port P] "
      "[--proxy TYPE://[USER[:PASS]@]HOST:PORT] [--dir DIR] --user ID --password PW [--live]";

std::string usageOf(const char* Head)
{
    return std::string(Head) + " " + kConn;
}

TCliRegistration regAccount("account", usageOf("account"), &runAccount);
TCliRegistration regQuotes("quotes", usageOf("quotes --count N [--seconds S]"), &runQuotes);
TCliRegistration regOrder("order",
    usageOf("order --symbol S --side buy|sell --lots L [--stop P] [--limit P] [--entry P]"), &runOrder);
TCliRegistration regClose("close", usageOf("close --bill B [--lots L]"), &runClose);
TCliRegistration regModify("modify", usageOf("modify --bill B [--stop P] [--limit P]"), &runModify);
TCliRegistration regCancel("cancel", usageOf("cancel --bill B"), &runCancel);
TCliRegistration regCloseAll("closeall", usageOf("closeall"), &runCloseAll);
TCliRegistration regRefresh("refresh", usageOf("refresh"), &runRefresh);
TCliRegistration regHistory("history", usageOf("history --from YYYY-MM-DD --to YYYY-MM-DD"), &runHistory);
TCliRegistration regFunds(
    "funds", usageOf("funds --from YYYY-MM-DD --to YYYY-MM-DD [--type CODE]"), &runFunds);
TCliRegistration regSummary("summary", usageOf("summary --from YYYY-MM-DD --to YYYY-MM-DD"), &runSummary);
TCliRegistration regPasswd("passwd", usageOf("passwd --new P"), &runPasswd);
TCliRegistration regRegister("register",
    "register --name N [--area A] [--idcard I] [--email E] [--address A] [--tel T] "
    "[--mobile M] [--host H] [--trade-port P] [--dir DIR]",
    &runRegister);
TCliRegistration regBars("bars", usageOf("bars --symbol S --period MINUTES"), &runBars);

} // namespace
} // namespace zeb::cli
