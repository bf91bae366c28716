// zeb-cli's trading commands: account, quotes, order, close, modify, cancel,
// closeall, refresh, history, funds, summary, passwd, register and bars.
// Each logs in and loads the account first (register only connects).

#include "CliBars.h"
#include "CliCommand.h"
#include "CliSession.h"

#include "net/IPClientBase.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zeb::cli {
namespace {

// Milliseconds shared by the receipt wait, the push wait after an order, closeall, refresh and the
// chart load. awaitFollowingPush subtracts the time already spent, so one order operation stays
// within this single budget.
constexpr int kReceiptWaitMs = 10000;

// "general number format": the shortest text that reads back as the value.
std::string generalNumber(double V)
{
    char buf[64];
    // Without a format or precision, std::to_chars writes the shortest text that reads back as the
    // same double. For example, 1.2345 prints as "1.2345", not "1.234500".
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, V);
    // NaN and the infinities print as "0" rather than as to_chars' own spelling, and so does a
    // buffer too small for the text.
    return std::isfinite(V) && ec == std::errc() ? std::string(buf, p) : "0";
}

// Sets up the session from the connection options. Returns -1 when ready,
// else the exit status.
int begin(TCliSession& S, bool Login = true)
{
    // Configure runs even for register, which skips the login. Any status other than kExitOk is
    // returned unchanged for the caller to exit with.
    if (const int rc = S.Configure(); rc != kExitOk)
        return rc;
    if (Login)
        if (const int rc = S.LoginAndLoad(); rc != kExitOk)
            return rc;
    // No exit status is negative, so every caller treats rc >= 0 as "exit with rc" and goes on
    // only on -1.
    return -1;
}

QJsonObject accountFigures(TCustomerItem& C)
{
    // RiskRate is read through a call and the other five are fields. The figures are whatever the
    // customer item holds now, so quotes recalculates the account just before printing them.
    return { { "Balance", C.Balance }, { "Equity", C.Equity }, { "MTMpl", C.MTMpl }, { "usedMrg", C.usedMrg },
        { "usblMrg", C.usblMrg }, { "RiskRate", C.RiskRate() } };
}

// The two bill lists under their keys, added to Object.
QJsonObject withLists(TAppSession& A, QJsonObject Object)
{
    // Object is taken by value so callers can pass a braced literal. QJsonObject::insert replaces
    // a key of the same name, so these two lists win over any "positions" or "pending" already in
    // it.
    Object.insert("positions", listJson(A.Positions));
    Object.insert("pending", listJson(A.PendingOrders));
    return Object;
}

// Counts the list-change events of the service.
struct TChangeCounter {
    int Positions = 0;
    int Pending = 0;
    int Customer = 0;
    // The constructor overwrites the service's three change handlers with counting lambdas that
    // capture this. Counts start at zero, so a caller takes Lists() before sending and compares
    // later.
    explicit TChangeCounter(TClientTrading& T)
    {
        T.OnPositionsChanged = [this](TClientTrading*) { ++Positions; };
        T.OnPendingChanged = [this](TClientTrading*) { ++Pending; };
        T.OnCustomerChanged = [this](TClientTrading*) { ++Customer; };
    }
    // Customer changes are left out, so only a bill-list push counts as the follow-up to an order.
    int Lists() const { return Positions + Pending; }
};

// Stands in for the open order dialog.
class TReceiptCatcher : public TOrderReceiptTarget {
public:
    bool Got = false;
    TOrderReceipt Receipt;
    void DoOrderReceipt(const TOrderReceipt& R) override
    {
        // Only the first receipt is kept. A later one arriving during the same wait cannot replace
        // the receipt that ended the wait.
        if (Got)
            return;
        Got = true;
        Receipt = R;
    }
};

QJsonObject receiptJson(const TOrderReceipt& R)
{
    // BillId goes through jsonText as text does elsewhere in this file. Price, Status and
    // MessageId go in as plain JSON numbers.
    return { { "BillId", jsonText(R.BillId) }, { "Price", R.Price }, { "Status", R.Status },
        { "MessageId", R.MessageId } };
}

// The result of an order operation: the receipt, the text shown for it and
// the lists after it.
void printReceipt(TAppSession& A, const TOrderReceipt& R, const std::string& TextGbk)
{
    // The printed shape is {"receipt":{...},"text":"...","positions":[...],"pending":[...]}, with
    // the lists as they stand after the wait.
    printJson(withLists(A, { { "receipt", receiptJson(R) }, { "text", jsonText(TextGbk) } }));
}

// A request the dialog's checks refuse: named by the option that gave the
// refused value.
int invalidOption(const TCliSession& S, const std::string& Option)
{
    // substr(2) drops the leading "--", so "--stop" looks up "stop". With --stop 1.2 the message
    // reads "invalid --stop 1.2". When the option was not given, it reads just "invalid --lots",
    // as close does when its whole-position default is refused.
    const std::string value = S.Args.Get(QString::fromStdString(Option.substr(2)));
    usageError(S.Args.Command, "invalid " + Option + (value.empty() ? "" : " " + value));
    return kExitError;
}

// Waits for the pushes that follow an accepted order: any list change after
// Before, within what is left of the wait.
void awaitFollowingPush(const TChangeCounter& Changes, int Before, const QElapsedTimer& Clock)
{
    // The wait gets only what is left of kReceiptWaitMs. If the receipt took 3000 ms, at most 7000
    // ms more are spent. The clamp at 0 keeps a late receipt from passing a negative wait.
    waitFor(
        [&] { return Changes.Lists() > Before; }, std::max<int>(0, kReceiptWaitMs - int(Clock.elapsed())));
    // The account record usually trails the lists by a frame.
    waitFor([] { return false; }, 50);
}

std::string lotsText(TAppSession& A, const std::string& Symbol, int32_t Amount)
{
    // Converts an amount of Symbol into lots through the product list and formats it with
    // FormatAmount for the done texts.
    return FormatAmount(2, true, "", A.Products.AmountToLots(Symbol, Amount));
}

// Sends a one-way order and waits for its receipt and the push after it;
// prints the result. Text builds the done text from the receipt.
int runOneWayOrder(TCliSession& S, TCustBillItem& Request, bool Close,
    const std::function<std::string(const TOrderReceipt&)>& DoneText)
{
    TAppSession& a = *S.Session;
    TClientTrading& t = *a.Trading;
    // The counter and the catcher are both in place before the send, so a receipt or push that
    // arrives during the send itself is still seen.
    TChangeCounter changes(t);
    TReceiptCatcher catcher;
    // The catcher sits in the dialog's slot to receive the receipt. Every path resets OrderDialog
    // before returning, because the catcher lives in this stack frame.
    t.OrderDialog = &catcher;
    std::string err;
    QElapsedTimer clock;
    clock.start();
    // This is the list-change count before sending; awaitFollowingPush waits for it to grow past
    // this.
    const int before = changes.Lists();
    // Close selects SendCloseOrder. Either call reports a refusal through err, and that ends the
    // command before any wait.
    const bool sent = Close ? t.SendCloseOrder(Request, err) : t.SendNewOrder(Request, err);
    if (!sent) {
        t.OrderDialog = nullptr;
        return S.Fail(err);
    }
    // The wait returns as soon as the receipt arrives, or gives up after kReceiptWaitMs.
    waitFor([&] { return catcher.Got; }, kReceiptWaitMs);
    t.OrderDialog = nullptr;
    // No receipt within the wait is reported with the network error text, and nothing is printed
    // on stdout.
    if (!catcher.Got)
        return S.Fail(t.ErrorText(kErrNetwork));
    const TOrderReceipt& r = catcher.Receipt;
    std::string text;
    // When the order is accepted, the wait lets the lists include the new or closed bill before
    // printing. When it is refused, the text is the error for the receipt's MessageId.
    if (r.Accepted()) {
        awaitFollowingPush(changes, before, clock);
        text = DoneText(r);
    } else {
        text = t.ErrorText(r.MessageId, TradeFailedText());
    }
    printReceipt(a, r, text);
    // A refused receipt is still printed as JSON before the failure status, so both outcomes
    // produce the same output shape.
    return r.Accepted() ? kExitOk : S.Fail(text);
}

// Waits for the first quote of Symbol so that the order is priced at the
// market, as the dialog is; the product's own prices serve otherwise.
void awaitQuote(TAppSession& A, const std::string& Symbol, int Ms)
{
    // This sets up the listeners and the quote link, which stays connected after return. The
    // predicate treats a zero Bid as no quote yet, so a placeholder tick does not end the wait
    // early.
    A.RegisterQuoteListeners();
    A.ConnectQuotes(true);
    A.Trading->NotifyReady();
    TTickRec last;
    waitFor([&] { return A.TickContainer->GetLastTick(Symbol, last) && last.Bid != 0; }, Ms);
}

TCustBillItem* findBill(TCustBills& Bills, const std::string& BillId)
{
    // FindBill reports success by its return value and fills b; a missing bill yields nullptr.
    TCustBillItem* b = nullptr;
    return Bills.FindBill(BillId, b) ? b : nullptr;
}

// ---- account ----

int runAccount(TCliArgs& A)
{
    TCliSession s(A);
    // rc >= 0 means configuring or logging in ended the command with that status; -1 means logged
    // in and loaded.
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    // One JSON object holds the customer, company, root company, system and company parameters and
    // products, plus the two bill lists.
    printJson(withLists(a,
        { { "customer", customerJson(a.Customer) }, { "company", recordJson(a.Company) },
            { "rootCompany", recordJson(a.RootCompany) }, { "sysParams", listJson(a.SysParams) },
            { "products", listJson(a.Products) }, { "compParams", listJson(a.CompParams) } }));
    return kExitOk;
}

// ---- quotes ----

int runQuotes(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    // count starts at 0, so the count <= 0 test refuses an absent or unparsable --count. A
    // positive number is therefore required.
    int count = 0;
    // The 30-second default applies only when --seconds is absent; the option text is checked like
    // --count, before connecting.
    double seconds = 30;
    if (!parseInt(o.Get("count"), count) || count <= 0)
        return s.Usage("--count takes a positive number");
    if (o.Has("seconds") && (!parseDouble(o.Get("seconds"), seconds) || seconds <= 0))
        return s.Usage("--seconds takes a positive number");
    if (const int rc = begin(s); rc >= 0)
        return rc;

    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    bool ended = false;
    // This replaces the service's message handler. Only kMsgSessionEnd matters: it prints an event
    // line and sets ended, which stops the wait early.
    t.OnPostMessage = [&](TClientTrading*, int Msg) {
        if (Msg == kMsgSessionEnd) {
            ended = true;
            printJson({ { "event", "sessionEnd" } });
        }
    };
    // Relogin results print as event lines between ticks but do not end the wait.
    t.OnRelogin = [](TClientTrading*, bool Ok) { printJson({ { "event", "relogin" }, { "ok", Ok } }); };
    int seen = 0;
    TTickUpdateObserver observer;
    // The observer stays registered until RemoveListener, so ticks beyond count are dropped here.
    // Each printed tick first recalculates the account, so the figures match that tick's prices.
    observer.OnUpdateTick = [&](TTickUpdateObserver*, const TTickRec& Tick) {
        if (seen >= count)
            return;
        ++seen;
        a.Customer.RecalcAccount(false);
        const QJsonObject tick { { "Symbol", jsonText(Tick.SymbolView()) }, { "Bid", Tick.Bid },
            { "Ask", Tick.Ask }, { "High", Tick.High }, { "Low", Tick.Low }, { "Time", qint64(Tick.Time) },
            { "Direction", qint64(Tick.Direction) } };
        printJson({ { "tick", tick }, { "account", accountFigures(a.Customer) } });
    };
    // The observer is added before ConnectQuotes, so the first tick the link delivers is already
    // counted.
    a.RegisterQuoteListeners();
    a.TickContainer->AddListener(&observer);
    a.ConnectQuotes(true);
    t.NotifyReady();
    // seconds is converted to milliseconds, so 2.5 becomes 2500.
    waitFor([&] { return seen >= count || ended; }, static_cast<int>(seconds * 1000));
    // The link state is read before ConnectQuotes(false), so it reflects the link as it was during
    // the wait.
    const TTickLink* link = a.TickContainer->Link();
    const bool linked = link && link->IsOpen();
    a.TickContainer->RemoveListener(&observer);
    a.ConnectQuotes(false);
    // Too few quotes over an open link is reported through usageError, but the status stays
    // kExitOk. For example, --count 5 with 3 ticks prints "only 3 of 5 quotes came within 30 s"
    // and exits 0.
    if (seen < count && !ended) {
        // Only a quote link that is down is a failure; a quiet market is not.
        if (!linked)
            return s.Fail(t.ErrorText(kErrNetwork));
        usageError(A.Command,
            "only " + std::to_string(seen) + " of " + std::to_string(count) + " quotes came within "
                + o.Get("seconds", "30") + " s");
    }
    return kExitOk;
}

// ---- order ----

// The checks of the new-order dialog; the option of the refused value, or
// empty when the request may go.
std::string checkNewOrder(const TCustBillItem& B, const TProductItem& P, bool Pending)
{
    // Qty counts LotFactor units, so lots below one factor truncate to 0 and are refused here.
    // With LotFactor 0.1, --lots 0.05 gives Qty 0.
    if (B.Qty <= 0)
        return "--lots";
    if (!Pending) {
        // For a market order, a non-zero stop or limit must fall within the product's open bounds;
        // 0 means none and is not checked.
        if (B.Stop != 0 && !OpenBound(P, B.itype, TBoundKind::Stop).Accepts(B.Stop))
            return "--stop";
        if (B.Limit != 0 && !OpenBound(P, B.itype, TBoundKind::Limit).Accepts(B.Limit))
            return "--limit";
        return {};
    }
    // The entry kind comes from the stype runOrder chose. An entry of 0 or one outside the pending
    // bound is refused.
    const TBoundKind entry = B.stype == kStypeStopEntry ? TBoundKind::Stop : TBoundKind::Limit;
    if (B.OpenPrice == 0 || !PendingBound(P, B.itype, entry).Accepts(B.OpenPrice))
        return "--entry";
    // pip is one unit of the last quoted digit; Digit 4 gives 0.0001.
    const double pip = std::pow(10.0, -P.Digit);
    const bool buy = B.itype == kBuy;
    if (B.Stop != 0) {
        // A buy's stop must lie at least StopPips below the entry. With entry 1.2000, StopPips 20
        // and Digit 4, the bound is 1.1980, so 1.1990 is refused. A sell mirrors this above the
        // entry.
        const double bound = buy ? RoundToDecimals(B.OpenPrice - pip * P.StopPips, P.Digit)
                                 : RoundToDecimals(B.OpenPrice + pip * P.StopPips, P.Digit);
        if (buy ? B.Stop > bound : B.Stop < bound)
            return "--stop";
    }
    if (B.Limit != 0) {
        // A buy's limit must lie at least LimitPips above the entry. With entry 1.2000 and
        // LimitPips 30 the bound is 1.2030, so 1.2020 is refused. A sell mirrors this below.
        const double bound = buy ? RoundToDecimals(B.OpenPrice + pip * P.LimitPips, P.Digit)
                                 : RoundToDecimals(B.OpenPrice - pip * P.LimitPips, P.Digit);
        if (buy ? B.Limit < bound : B.Limit > bound)
            return "--limit";
    }
    return {};
}

int runOrder(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    const std::string symbol = o.Get("symbol");
    const std::string sideText = o.Get("side");
    double lots = 0, stop = 0, limit = 0, entry = 0;
    // Every option is checked before begin, so a usage error never opens a connection.
    if (symbol.empty())
        return s.Usage("--symbol is required");
    if (sideText != "buy" && sideText != "sell")
        return s.Usage("--side takes buy or sell");
    if (!parseDouble(o.Get("lots"), lots) || lots <= 0)
        return s.Usage("--lots takes a positive number");
    if ((o.Has("stop") && !parseDouble(o.Get("stop"), stop))
        || (o.Has("limit") && !parseDouble(o.Get("limit"), limit))
        || (o.Has("entry") && !parseDouble(o.Get("entry"), entry)))
        return s.Usage("--stop, --limit and --entry take prices");
    if (const int rc = begin(s); rc >= 0)
        return rc;

    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    // The product lookups use the symbol converted by Utf8ToGbk, and the request's own Symbol is
    // taken from the product.
    const std::string gbkSymbol = Utf8ToGbk(symbol);
    // An unknown symbol fails with error 30005's text before any quote wait.
    if (!a.Products.ProductOf(gbkSymbol))
        return s.Fail(t.ErrorText(30005, TradeFailedText()));
    // Waits up to 3000 ms for a first tick; the product is looked up again afterwards.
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
        // Price is the side's current price. For a buy, an entry above it is a stop entry and
        // anything else a limit entry. A sell is the reverse: with price 1.2000, a sell entry at
        // 1.2050 is a limit entry.
        req.Price = p.BidOrAsk(side == kSell);
        if (side == kBuy)
            req.stype = req.OpenPrice > req.Price ? kStypeStopEntry : kStypeLimitEntry;
        else
            req.stype = req.OpenPrice > req.Price ? kStypeLimitEntry : kStypeStopEntry;
    } else {
        req.stype = kStypeMarket;
        // A market order opens at the side's own price and records the opposite price as
        // ClosePrice.
        req.OpenPrice = p.BidOrAsk(side == kSell);
        req.ClosePrice = p.BidOrAsk(side == kBuy);
    }
    req.dUnit = p.dUnit;
    // UnitSize is LotFactor times DAmount, truncated. Qty is lots divided by LotFactor, truncated:
    // LotFactor 0.1 and --lots 0.25 give Qty 2. A non-positive LotFactor leaves Qty 0, which
    // checkNewOrder refuses.
    req.UnitSize = static_cast<int32_t>(Trunc(c.LotFactor() * p.DAmount));
    req.Leverage = c.Leverage;
    req.Qty = c.LotFactor() > 0 ? static_cast<int32_t>(Trunc(lots / c.LotFactor())) : 0;
    req.Amount = req.Qty * req.UnitSize;
    req.Stop = stop;
    req.Limit = limit;
    // Margin is Amount divided by Leverage, times MRate, in double so no integer division occurs.
    // For example, 20000 / 100 × 1 gives 200. Zero leverage gives 0 instead of dividing.
    req.usedMrg = req.Leverage != 0 ? double(req.Amount) / req.Leverage * p.MRate : 0;
    req.State = pending ? kBillPending : kBillOpen;

    // A refused value ends the command naming its option, before anything is sent.
    if (const std::string field = checkNewOrder(req, p, pending); !field.empty())
        return invalidOption(s, field);
    // The display name falls back to the symbol when the product has no sName.
    const std::string name = p.sName.empty() ? p.Symbol : p.sName;
    return runOneWayOrder(s, req, false, [&](const TOrderReceipt& R) {
        const bool market = req.stype == kStypeMarket;
        // The resource key follows stype and side: "Buy"/"Sell" for market, "BuyES"/"SellES" for
        // stop entry, and "BuyEL"/"SellEL" for the other pending kind. The text is assembled in
        // GBK with the bill number, lots, name and receipt price.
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

int runClose(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    double givenLots = 0;
    if (!o.Has("bill"))
        return s.Usage("--bill is required");
    if (o.Has("lots") && (!parseDouble(o.Get("lots"), givenLots) || givenLots <= 0))
        return s.Usage("--lots takes a positive number");
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    // Only open positions are searched, so a pending order's id fails here with error 30010's
    // text.
    const TCustBillItem* pos = findBill(a.Positions, Utf8ToGbk(o.Get("bill")));
    if (!pos)
        return s.Fail(a.Trading->ErrorText(30010, TradeFailedText()));
    const double factor = a.Customer.LotFactor();
    // openQty is what earlier partial closes left. Without --lots, it is turned into lots here and
    // back into a Qty on the request.
    const int32_t openQty = pos->Qty - pos->CloseQty;
    const double lots = o.Has("lots") ? givenLots : openQty * factor;

    TCustBillItem req;
    // The request starts as a copy of the position. FId and BillId are cleared so it goes as a new
    // bill on the opposite side, tied to the position through RefBillId.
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
    // Lots below one factor or above what is open are refused before sending. For example, three
    // units open and --lots worth four gives "invalid --lots".
    if (req.Qty <= 0 || req.Qty > openQty)
        return invalidOption(s, "--lots");
    // The side label, position lots and name describe the position as opened and are computed
    // before the send. The done text then adds the closed lots at the receipt's price.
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
    // The operation answers within the call itself, so no catcher or OrderDialog is involved,
    // unlike the one-way orders.
    TClientTrading& t = *S.Session->Trading;
    TChangeCounter changes(t);
    QElapsedTimer clock;
    clock.start();
    const int before = changes.Lists();
    std::string err;
    TOrderReceipt r;
    // The call is made through a member pointer, so modify and cancel share this path; it fills
    // err and the receipt r.
    const bool ok = (t.*Operation)(Request, err, &r);
    // A failure whose receipt Status is still 0 prints nothing and fails with err. A failure
    // carrying a receipt is printed with err as its text, then fails.
    if (!ok && r.Status == 0)
        return S.Fail(err);
    // Only a success waits for the list pushes, within what is left of kReceiptWaitMs.
    if (ok)
        awaitFollowingPush(changes, before, clock);
    printReceipt(*S.Session, r, ok ? DoneText : err);
    return ok ? kExitOk : S.Fail(err);
}

int runModify(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    double givenStop = 0, givenLimit = 0;
    if (!o.Has("bill"))
        return s.Usage("--bill is required");
    if ((o.Has("stop") && !parseDouble(o.Get("stop"), givenStop))
        || (o.Has("limit") && !parseDouble(o.Get("limit"), givenLimit)))
        return s.Usage("--stop and --limit take prices");
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    // Positions are searched first; an id found only among pending orders sets pending.
    const std::string billId = Utf8ToGbk(o.Get("bill"));
    TCustBillItem* bill = findBill(a.Positions, billId);
    const bool pending = !bill;
    if (!bill)
        bill = findBill(a.PendingOrders, billId);
    if (!bill)
        return s.Fail(t.ErrorText(30009, TradeFailedText()));
    // An option not given keeps the bill's current value, so --stop alone leaves the limit as it
    // is.
    const double stop = o.Has("stop") ? givenStop : bill->Stop;
    const double limit = o.Has("limit") ? givenLimit : bill->Limit;
    // With nothing changed, the command prints a null receipt and empty text and exits 0 without
    // sending.
    if (stop == bill->Stop && limit == bill->Limit) {
        printJson(withLists(a, { { "receipt", QJsonValue() }, { "text", "" } }));
        return kExitOk;
    }
    // Without a product for the bill, the bound checks are skipped and the request is sent as
    // built.
    const TProductItem* p = a.Products.ProductOf(bill->Symbol);
    if (p) {
        if (!pending) {
            // A position's changed, non-zero values must fall within the close bounds from current
            // prices; 0 clears the value and is not checked.
            awaitQuote(a, bill->Symbol, 3000);
            if (stop != bill->Stop && stop != 0
                && !CloseBound(*p, bill->itype, TBoundKind::Stop).Accepts(stop))
                return invalidOption(s, "--stop");
            if (limit != bill->Limit && limit != 0
                && !CloseBound(*p, bill->itype, TBoundKind::Limit).Accepts(limit))
                return invalidOption(s, "--limit");
        } else {
            TCustBillItem probe;
            probe.Assign(*bill);
            probe.Stop = stop;
            probe.Limit = limit;
            // The probe borrows checkNewOrder's pending rules. Qty is raised to at least 1 so the
            // --lots check cannot fire, and an --entry result is dropped since the entry is not
            // being changed.
            probe.Qty = std::max(probe.Qty, 1);
            // Only the stop and limit rules of a pending order apply here.
            std::string field = checkNewOrder(probe, *p, true);
            if (field == "--entry")
                field.clear();
            if (!field.empty())
                return invalidOption(s, field);
        }
    }
    TCustBillItem req;
    req.Assign(*bill);
    req.Stop = stop;
    req.Limit = limit;
    // The request is the bill with only Stop and Limit replaced. The fixed GBK text is printed on
    // success.
    return runAnswered(s, &TClientTrading::ModifyOrder, req, Utf8ToGbk("订单修改"));
}

int runCancel(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    if (!o.Has("bill"))
        return s.Usage("--bill is required");
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TClientTrading& t = *a.Trading;
    // Only pending orders can be cancelled; a position id fails with error 30011's text.
    const TCustBillItem* bill = findBill(a.PendingOrders, Utf8ToGbk(o.Get("bill")));
    if (!bill)
        return s.Fail(t.ErrorText(30011, TradeFailedText()));
    TCustBillItem req;
    req.Assign(*bill);
    // With no done text, a successful cancel prints an empty "text".
    return runAnswered(s, &TClientTrading::DeletePendingOrder, req, std::string());
}

// ---- closeall and refresh ----

int runCloseAll(TCliArgs& A)
{
    TCliSession s(A);
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    // One request covers every position. Success is judged by the local position list emptying
    // within kReceiptWaitMs.
    if (!a.Trading->CloseAll(a.Customer.CustId))
        return s.Fail(a.Trading->ErrorText(kErrNetwork));
    waitFor([&] { return a.Positions.Count() == 0; }, kReceiptWaitMs);
    // A further 100 ms lets later pushes, such as the account record, arrive before printing.
    waitFor([] { return false; }, 100);
    printJson(withLists(a, { { "customer", customerJson(a.Customer) } }));
    // Positions still open after the waits count as a network failure, though the JSON has already
    // been printed.
    return a.Positions.Count() == 0 ? kExitOk : s.Fail(a.Trading->ErrorText(kErrNetwork));
}

int runRefresh(TCliArgs& A)
{
    TCliSession s(A);
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    // The counter is installed before RefreshAccount, so no push is missed.
    TChangeCounter changes(*a.Trading);
    a.RefreshAccount();
    const bool all
        = waitFor([&] { return changes.Positions && changes.Pending && changes.Customer; }, kReceiptWaitMs);
    printJson(withLists(a, { { "customer", customerJson(a.Customer) } }));
    return all ? kExitOk : s.Fail(a.Trading->ErrorText(kErrNetwork));
}

// ---- reports ----

// The date range is checked before anything connects.
int beginReport(TCliSession& S, double& From, double& To)
{
    if (!parseDate(S.Args.Get("from"), From) || !parseDate(S.Args.Get("to"), To))
        return S.Usage("--from and --to take dates YYYY-MM-DD");
    // One day is 1.0 here, so this adds a day minus one second. --to d becomes d + 0.99998843, the
    // last second of that day.
    To += 1 - 1.0 / 86400; // the end of the last day
    // The connection is opened only after both dates have parsed.
    return begin(S);
}

int runHistory(TCliArgs& A)
{
    TCliSession s(A);
    double from = 0, to = 0;
    if (const int rc = beginReport(s, from, to); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    // The result lands in a.History, which is then printed as the whole report.
    if (!a.Trading->QueryHistoryRange(a.Customer.CustId, 0, a.History, from, to))
        return s.Fail(a.Trading->ErrorText(kErrNetwork));
    printJson({ { "history", listJson(a.History) } });
    return kExitOk;
}

// funds and summary: one fund query of the account over the range, printed
// under the command's name.
template <class TList>
int runFundReport(TCliArgs& A, bool (TClientTrading::*Query)(const TCustFund_Query&, TList&))
{
    TCliSession s(A);
    const TCliArgs& o = A;
    double from = 0, to = 0;
    if (const int rc = beginReport(s, from, to); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    TCustFund_Query q;
    q.CustId = a.Customer.CustId;
    q.SubCust = 1;
    q.CustiType = a.Customer.itype;
    // Only funds sends --type. summary leaves stype as the query's default.
    if (A.Command == "funds")
        q.stype = Utf8ToGbk(o.Get("type")); // empty without --type
    q.dtStart = from;
    q.dtEnd = to;
    TList list;
    if (!((*a.Trading).*Query)(q, list))
        return s.Fail(a.Trading->ErrorText(kErrNetwork));
    // The list is printed under the command's name, "funds" or "summary".
    printJson({ { QString::fromStdString(A.Command), listJson(list) } });
    return kExitOk;
}

int runFunds(TCliArgs& A)
{
    return runFundReport<TCustFunds>(A, &TClientTrading::QueryFunds);
}

int runSummary(TCliArgs& A)
{
    return runFundReport<TCustFundSumms>(A, &TClientTrading::QueryFundSumms);
}

// ---- account maintenance ----

int runPasswd(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    // A value of only spaces is refused. Otherwise the text is converted and digested exactly as
    // given, spaces included.
    if (Trim(o.Get("new")).empty())
        return s.Usage("--new is required");
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    std::string err;
    if (!a.Trading->ChangePassword(a.Customer.CustId, 0, PasswordDigest(Utf8ToGbk(o.Get("new"))), err))
        return s.Fail(err);
    // s.Res supplies the fallback text when the resource has no "ChangePasswordSucc".
    printJson({ { "ok", true }, { "text", jsonText(s.Res("ChangePasswordSucc", "修改密码成功。")) } });
    return kExitOk;
}

int runRegister(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    if (Trim(o.Get("name")).empty())
        return s.Usage("--name is required");
    // begin with Login false only configures, since a new account has no login yet.
    if (const int rc = begin(s, false); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    std::string err;
    // PrepareRegistration must succeed before the customer is sent.
    if (!a.PrepareRegistration(err))
        return s.Fail(err);
    TCustomerItem c;
    c.FirstName = Utf8ToGbk(o.Get("name"));
    // Every account registered here is a practice account with fund and trade permissions set.
    c.itype = kPractice;
    c.IDCard = Utf8ToGbk(o.Get("idcard"));
    c.Area = Utf8ToGbk(o.Get("area"));
    c.Address = Utf8ToGbk(o.Get("address"));
    c.Tel = Utf8ToGbk(o.Get("tel"));
    c.Mobile = Utf8ToGbk(o.Get("mobile"));
    c.Email = Utf8ToGbk(o.Get("email"));
    c.bCanFund = 1;
    c.bCanTrade = 1;
    if (!a.Trading->RegisterCustomer(c, err))
        return s.Fail(s.Res("RegistCustFailed", "注册账户失败,请稍后再试.") + " " + err);
    // "RegistCustSuccess" names the new account twice: login and password.
    std::string text = s.Res("RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s");
    // The first two "%s" are replaced with c.CustId in turn. A resource text with fewer
    // placeholders just replaces fewer.
    for (int i = 0; i < 2; ++i)
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, c.CustId);
    printJson({ { "customer", customerJson(c) }, { "text", jsonText(text) } });
    return kExitOk;
}

// ---- bars ----

// The product's history from the chart-data port, through the chart's own
// container: every whole bar of the reply, oldest first.
int runBars(TCliArgs& A)
{
    TCliSession s(A);
    const TCliArgs& o = A;
    int period = 0;
    if (!o.Has("symbol"))
        return s.Usage("--symbol is required");
    // --period is required and must be a positive number of minutes.
    if (!parseInt(o.Get("period"), period) || period <= 0)
        return s.Usage("--period takes minutes");
    if (const int rc = begin(s); rc >= 0)
        return rc;
    TAppSession& a = *s.Session;
    // The symbol is converted by Utf8ToGbk before lookup, as in order. An unknown symbol fails
    // with error 30005's text.
    const TProductItem* p = a.Products.ProductOf(Utf8ToGbk(o.Get("symbol")));
    if (!p)
        return s.Fail(a.Trading->ErrorText(30005, TradeFailedText()));
    std::vector<TChartData> bars;
    // The load uses the server's time zone from the system parameters and kReceiptWaitMs. Any
    // failure reports the network error text.
    if (!loadChartHistory(s.Config, *p, period, a.SysParams.ServerTimeZone(), kReceiptWaitMs, bars))
        return s.Fail(a.Trading->ErrorText(kErrNetwork));
    // One JSON line is printed per bar, in the vector's order.
    for (const TChartData& b : bars)
        printJson({ { "Time", qint64(b.Time) }, { "Open", b.Open }, { "Low", b.Low }, { "High", b.High },
            { "Close", b.Close } });
    return kExitOk;
}

using TPositional = TCliCommand::TPositional;

// These option objects are shared by several commands' option lists.
const QCommandLineOption kFrom { "from", "The first day.", "YYYY-MM-DD" };
const QCommandLineOption kTo { "to", "The last day.", "YYYY-MM-DD" };
const QCommandLineOption kBill { "bill", "The bill number.", "B" };

// Each registration's constructor appends its command to Commands() during static initialisation.
// Within this file they are added in declaration order, which is the order the global help lists
// them.
TCliRegistration regAccount({ "account",
                                "Prints the account: the customer with figures from the current prices, "
                                "its company, the system parameters, products and bills." },
    &runAccount);
TCliRegistration regQuotes({ "quotes",
                               "Prints quotes as they come, each with the account figures it gives; "
                               "fewer within --seconds is no failure.",
                               { { "count", "How many quotes to print.", "N" },
                                   { "seconds", "How long to wait for them (30).", "S" } } },
    &runQuotes);
TCliRegistration regOrder(
    { "order", "Sends a market order, or a pending one with --entry.",
        { { "symbol", "The product.", "S" }, { "side", "buy or sell.", "SIDE" },
            { "lots", "How many lots.", "L" }, { "stop", "Stop-loss price.", "P" },
            { "limit", "Take-profit price.", "P" }, { "entry", "Entry price of a pending order.", "P" } } },
    &runOrder);
TCliRegistration regClose({ "close", "Closes an open position, or --lots of it.",
                              { kBill, { "lots", "How many lots (all of them).", "L" } } },
    &runClose);
TCliRegistration regModify({ "modify", "Changes the stop-loss or take-profit of a position or pending order.",
                               { kBill, { "stop", "Stop-loss price (0: none).", "P" },
                                   { "limit", "Take-profit price (0: none).", "P" } } },
    &runModify);
TCliRegistration regCancel({ "cancel", "Deletes a pending order.", { kBill } }, &runCancel);
TCliRegistration regCloseAll({ "closeall", "Closes every open position." }, &runCloseAll);
TCliRegistration regRefresh(
    { "refresh", "Asks the server for the account and its bills again." }, &runRefresh);
TCliRegistration regHistory(
    { "history", "Prints the closed trades of a date range.", { kFrom, kTo } }, &runHistory);
TCliRegistration regFunds({ "funds", "Prints the account's fund movements of a date range.",
                              { kFrom, kTo, { "type", "Only movements of this type code.", "CODE" } } },
    &runFunds);
TCliRegistration regSummary(
    { "summary", "Prints the account's fund summary of a date range.", { kFrom, kTo } }, &runSummary);
TCliRegistration regPasswd(
    { "passwd", "Changes the account's password.", { { "new", "The new password.", "P" } } }, &runPasswd);
TCliRegistration regRegister({ "register", "Registers a practice account (no --user or --password needed).",
                                 { { "name", "The customer's name.", "N" }, { "area", "Area.", "A" },
                                     { "idcard", "Identity card number.", "I" }, { "email", "E-mail.", "E" },
                                     { "address", "Address.", "A" }, { "tel", "Telephone.", "T" },
                                     { "mobile", "Mobile telephone.", "M" } } },
    &runRegister);
TCliRegistration regBars(
    { "bars", "Prints the chart bars of a product from the chart-data port.",
        { { "symbol", "The product.", "S" }, { "period", "Bar period in minutes.", "MINUTES" } } },
    &runBars);

} // namespace
} // namespace zeb::cli
