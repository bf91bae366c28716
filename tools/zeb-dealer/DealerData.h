#pragma once
// The dealer's reference data: system parameters, the root and the demo
// company, company trading parameters, products and accounts.

#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/SysParams.h"

#include <string>
#include <vector>

namespace zeb::dealer {

inline constexpr const char* kRootCompany = "root";
inline constexpr const char* kDemoCompany = "demo";

struct TAccountEntry {
    std::string CustId;
    std::string Password; // clear text; only its digest travels
    int32_t itype = kPractice;
    double Balance = 100000;
    bool Disabled = false;
};

struct TDealerData {
    TSYSParams SysParams;
    TProducts Products;
    TCompParams CompParams;
    TCompanyItem Root;
    TCompanyItem Company;
    std::vector<TAccountEntry> Accounts;
    // Account records, open positions and pending orders of the demo data: an
    // account of the same number starts from them.
    TCustomerList Customers;
    TCustBills Positions { TCustBills::kPositions };
    TCustBills Pending { TCustBills::kPendingOrders };
    // Price of each product at start-up, in product order (bid; the ask is
    // the bid plus the product's spread).
    std::vector<double> StartBid;
};

// Fills Data with the built-in demo set (texts converted to GBK).
void loadBuiltinData(TDealerData& Data);

// The built-in accounts: two practice accounts and one live account.
std::vector<TAccountEntry> builtinAccounts();

// The demo data files of DemoDir, else of $ZEB_DEMO_DIR, else of the first
// "resources/demo" found in ExeDir or above it; the built-in set when there
// are none or they do not load (Note says why). Missing system parameters
// that the terminal reads are added; accounts already in Data stay.
void loadDealerData(
    TDealerData& Data, const std::string& DemoDir, const std::string& ExeDir, std::string& Note);

// Reads an accounts file: one account a line,
//   ID PASSWORD practice|live [BALANCE] [disabled]
// blank lines and lines starting with "#" are skipped. False with Error set
// on the first line that does not parse.
bool loadAccountsFile(const std::string& FileName, std::vector<TAccountEntry>& Accounts, std::string& Error);

} // namespace zeb::dealer
