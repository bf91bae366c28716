/*
 * Builds the dealer's reference data either from a built-in product and company set or from demo
 * data files, and reads account lists from text files. loadDealerData picks a directory and tries
 * its files; on any failure it falls back to loadBuiltinData. On success it still runs
 * loadBuiltinData first, so accounts and the terminal's system parameters exist, then overwrites
 * companies, products and bills with the file contents and adds only the parameters the files left
 * out. StartBid is rebuilt in product order either way, so it stays index-aligned with Products.
 */
#include "DealerData.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/DemoData.h"

#include <cstdlib>
#include <filesystem>

#include <fstream>
#include <sstream>

namespace zeb::dealer {

namespace {

// One row of the built-in product table. Its fields are copied one to one into TProductItem,
// except Bid, which goes to StartBid, and CanTrade, which goes to the demo company's parameter row
// instead of the product.
struct TProductSpec {
    const char* Symbol;
    const char* Name; // UTF-8
    int32_t itype;
    int32_t Digit;
    double dUnit;
    int32_t DAmount;
    int32_t Pips; // spread
    int32_t StopPips;
    int32_t LimitPips;
    int32_t HangPips;
    const char* Currency;
    const char* DesCurrency;
    const char* RefSymbol;
    const char* CurrRefSymbol;
    double Bid;
    bool CanTrade; // company parameter
};

// All four quote types: 1 (profit already in dollars), 2 (dollar base pairs),
// 3 (a cross converted through the two pairs it names), 4 (metals, index).
// USDCNY is refused to the demo company.
const TProductSpec kProducts[] = {
    { "XAUUSD", "伦敦金", 4, 2, 0.01, 100, 50, 300, 300, 300, "XAU", "USD", "", "", 1950.00, true },
    { "XAGUSD", "伦敦银", 4, 3, 0.001, 5000, 30, 100, 100, 100, "XAG", "USD", "", "", 23.500, true },
    { "EURUSD", "欧元美元", 1, 4, 0.0001, 100000, 3, 20, 20, 20, "EUR", "USD", "", "", 1.0850, true },
    { "USDJPY", "美元日元", 2, 2, 0.01, 100000, 3, 20, 20, 20, "USD", "JPY", "", "", 148.50, true },
    { "EURJPY", "欧元日元", 3, 2, 0.01, 100000, 4, 20, 20, 20, "EUR", "JPY", "USDJPY", "EURUSD", 161.10,
        true },
    { "USDX", "美元指数", 4, 2, 0.01, 1000, 5, 20, 20, 20, "USD", "USD", "", "", 104.20, true },
    { "USDCNY", "美元人民币", 2, 4, 0.0001, 100000, 20, 50, 50, 50, "USD", "CNY", "", "", 7.1800, false },
};

// The demo company, each product and each company parameter row all get this same commission.
constexpr double kCommissionPerLot = 5.0;

// Appends a parameter with State 1 and does not look for an existing Id, so callers that may
// repeat an Id go through ensureParam.
void addParam(TSYSParams& Params, const char* Id, const std::string& Value)
{
    TSYSParamItem* p = Params.Add();
    p->ParamId = Id;
    p->ParamValue = Value;
    p->State = 1;
}

} // namespace

std::vector<TAccountEntry> builtinAccounts()
{
    return {
        { "80001001", "123456", kPractice, 100000, false },
        { "80001002", "123456", kPractice, 50000, false },
        { "90001001", "888888", kLive, 20000, false },
    };
}

void loadBuiltinData(TDealerData& Data)
{
    // Only the system parameters are cleared here, and every one is appended again below, so
    // calling this twice leaves no duplicates.
    Data.SysParams.Clear();
    // The dealer stamps every time with its local clock, so its zone is the
    // local one.
    addParam(Data.SysParams, kParamServerTimeZone, std::to_string(LocalTimeZone()));
    addParam(Data.SysParams, kParamPendBillUseMrg, "0");
    addParam(Data.SysParams, kParamBatchCloseAll, "1");
    addParam(Data.SysParams, kParamDisablePendBill, "0");
    addParam(Data.SysParams, kParamAccountForceSell, "70");
    addParam(Data.SysParams, kParamSYSBalancePF, "0.0125");

    TCompanyItem& root = Data.Root;
    root.CompId = kRootCompany;
    root.CName = Utf8ToGbk("演示总公司");
    root.ShortName = Utf8ToGbk("总公司");
    root.Grade = 0;
    root.state = 1;
    root.Online = 1;
    root.OrderIdPrefix = "RT";
    root.HomePage = "http://127.0.0.1/";

    TCompanyItem& c = Data.Company;
    c.CompId = kDemoCompany;
    c.PCompID = kRootCompany;
    c.CName = Utf8ToGbk("演示交易商");
    c.ShortName = Utf8ToGbk("演示");
    c.Grade = 1;
    c.state = 1;
    c.Online = 1;
    c.CustIdPrefix = "8000";
    c.OrderIdPrefix = "DM";
    c.QtyList = "1;2;5;10;20;50;100";
    c.Comm = kCommissionPerLot;
    c.HomePage = "http://127.0.0.1/";

    // Products, company parameters and start prices are cleared together and refilled in one loop,
    // so StartBid[i] is the start bid of Products[i].
    Data.Products.Clear();
    Data.CompParams.Clear();
    Data.StartBid.clear();
    int seq = 0;
    for (const TProductSpec& s : kProducts) {
        TProductItem* p = Data.Products.Add();
        p->Symbol = s.Symbol;
        p->DSymbol = s.Symbol;
        p->sName = Utf8ToGbk(s.Name);
        p->itype = s.itype;
        p->Digit = s.Digit;
        p->dUnit = s.dUnit;
        p->DAmount = s.DAmount;
        p->Pips = s.Pips;
        p->StopPips = s.StopPips;
        p->LimitPips = s.LimitPips;
        p->HangPips = s.HangPips;
        p->Currency = s.Currency;
        p->DesCurency = s.DesCurrency;
        p->RefSymbol = s.RefSymbol;
        p->CurrRefSymbol = s.CurrRefSymbol;
        p->State = 1;
        // Every product is tradable at product level; the refusal for one company comes only
        // through the CompParams row below.
        p->CanTrade = 1;
        p->bCanOpen = 1;
        p->bCanClose = 1;
        p->FMrgCal = 0;
        p->FMrgRate = 100; // with leverage 100: one percent of the value
        p->Comm = kCommissionPerLot;
        p->Seq = ++seq;
        Data.StartBid.push_back(s.Bid);

        TCompParamItem* cp = Data.CompParams.Add();
        cp->CompId = kDemoCompany;
        cp->Symbol = s.Symbol;
        cp->CanTrade = s.CanTrade ? 1 : 0;
        cp->Comm = kCommissionPerLot;
    }
    // Products is given the address of Data.CompParams, so the two must stay together in the same
    // TDealerData.
    Data.Products.SetCompParams(&Data.CompParams);

    // Accounts set beforehand, for example from an accounts file, are kept; the built-in three are
    // used only when none were set.
    if (Data.Accounts.empty())
        Data.Accounts = builtinAccounts();
}

namespace {

// Search order: DemoDir as given, then a non-empty ZEB_DEMO_DIR, then resources/demo under ExeDir
// (or under the working directory when ExeDir is empty) and its ancestors. Filesystem errors go
// into ec and are not raised. An empty result means nothing was found.
std::string findDemoDir(const std::string& DemoDir, const std::string& ExeDir)
{
    namespace fs = std::filesystem;
    if (!DemoDir.empty())
        return DemoDir;
    if (const char* env = std::getenv("ZEB_DEMO_DIR"); env && *env)
        return env;
    std::error_code ec;
    fs::path dir = ExeDir.empty() ? fs::current_path(ec) : fs::path(ExeDir);
    // Six tries at most, the start directory and five ancestors; the loop also stops at the
    // filesystem root, whose parent is itself.
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
        const fs::path candidate = dir / "resources" / "demo";
        if (fs::is_directory(candidate, ec))
            return candidate.string();
        if (dir == dir.parent_path())
            break;
        dir = dir.parent_path();
    }
    return {};
}

// Adds Id only when FindParam does not find it, so values read from the files win over these
// defaults.
void ensureParam(TSYSParams& Params, const char* Id, const std::string& Value)
{
    TSYSParamItem* item = nullptr;
    if (!Params.FindParam(Id, item))
        addParam(Params, Id, Value);
}

} // namespace

void loadDealerData(
    TDealerData& Data, const std::string& DemoDir, const std::string& ExeDir, std::string& Note)
{
    const std::string dir = findDemoDir(DemoDir, ExeDir);
    TDemoData demo;
    std::string error;
    // The files are used only when they load and bring at least two companies, the root and the
    // dealer, and at least one product.
    if (dir.empty() || !LoadDemoData(dir, demo, &error) || demo.Companies.Count() < 2
        || demo.Products.Count() == 0) {
        // Note stays empty when no directory was found, so the built-in set is then used silently;
        // with a directory, Note carries the loader's error text.
        Note = dir.empty() ? std::string()
                           : "demo data in " + dir + " not used (" + error + "); built-in set instead";
        loadBuiltinData(Data);
        return;
    }
    loadBuiltinData(Data); // accounts and the parameters the files may lack
    Data.SysParams.Assign(demo.SysParams);
    ensureParam(Data.SysParams, kParamServerTimeZone, std::to_string(LocalTimeZone()));
    ensureParam(Data.SysParams, kParamPendBillUseMrg, "0");
    ensureParam(Data.SysParams, kParamBatchCloseAll, "1");
    ensureParam(Data.SysParams, kParamDisablePendBill, "0");
    ensureParam(Data.SysParams, kParamAccountForceSell, "70");
    ensureParam(Data.SysParams, kParamSYSBalancePF, "0.0125");
    // Companies[0] becomes the root and Companies[1] the dealer company; any further companies are
    // ignored.
    Data.Root.Assign(*demo.Companies[0]);
    Data.Company.Assign(*demo.Companies[1]);
    // A blank prefix falls back to the built-in one, so bill and account numbers still get a
    // prefix.
    if (Data.Company.OrderIdPrefix.empty())
        Data.Company.OrderIdPrefix = "DM";
    if (Data.Company.CustIdPrefix.empty())
        Data.Company.CustIdPrefix = "8000";
    Data.CompParams.Assign(demo.CompParams);
    Data.Products.Assign(demo.Products);
    Data.Products.SetCompParams(&Data.CompParams);
    Data.Customers.Assign(demo.Customers);
    Data.Positions.Assign(demo.Positions);
    Data.Pending.Assign(demo.PendingOrders);
    Data.StartBid.clear();
    for (int i = 0; i < Data.Products.Count(); ++i) {
        const TProductItem* p = Data.Products[i];
        // A product without a positive bid in the files starts at 1.0.
        Data.StartBid.push_back(p->Bid > 0 ? p->Bid : 1.0);
    }
}

// Accounts is cleared only once the file opens, and a later parse error returns false with the
// lines read so far still in it. Example: "90001002 secret live 5000 disabled" gives a live,
// disabled account with balance 5000. The words after the type may come in any order, and a later
// balance replaces an earlier one.
bool loadAccountsFile(const std::string& FileName, std::vector<TAccountEntry>& Accounts, std::string& Error)
{
    std::ifstream in(FileName);
    if (!in) {
        Error = "cannot read " + FileName;
        return false;
    }
    Accounts.clear();
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string id;
        // A line with no word is skipped, as is a line whose first word starts with '#'. A word
        // read by >> is never empty, so id[0] exists.
        if (!(words >> id) || id[0] == '#')
            continue;
        TAccountEntry a;
        a.CustId = id;
        std::string type;
        // A missing password or type, an unknown type, or an account number over 19 characters
        // fails the whole file.
        if (!(words >> a.Password >> type) || (type != "practice" && type != "live")
            || a.CustId.size() > 19) {
            Error = FileName + ":" + std::to_string(lineNo)
                + ": expected ID PASSWORD practice|live [BALANCE] [disabled]";
            return false;
        }
        a.itype = type == "live" ? kLive : kPractice;
        std::string word;
        while (words >> word) {
            if (word == "disabled") {
                a.Disabled = true;
            } else {
                // Text that does not parse yields -1, so it fails the same way as a negative
                // balance.
                double balance = StrToFloatDef(word, -1);
                if (balance < 0) {
                    Error = FileName + ":" + std::to_string(lineNo) + ": bad balance " + word;
                    return false;
                }
                a.Balance = balance;
            }
        }
        Accounts.push_back(a);
    }
    return true;
}

} // namespace zeb::dealer
