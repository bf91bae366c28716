#pragma once
// Records from text: the demo data of the dealer and the tests is kept as
// CSV files in UTF-8 (resources/demo), one file per list.
//
// Format: lines starting with '#' and blank lines are skipped; the first
// remaining line names the columns (property names, any case); every further
// line is one record. Fields are separated by ',' and may be quoted with '"'
// ("" inside quotes is one quote). An empty field leaves the property at its
// default. Integers and numbers are plain decimal text; date-times are
// "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss", or a plain
// number of days; texts are converted from UTF-8 to GBK.
//
// Malformed input (an unknown column, a value that is not a number, more
// fields than columns, an open quote) stops the load with false and a reason
// naming the line; the records read before it stay.

#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/SysParams.h"

#include <string>
#include <string_view>

namespace zeb {

bool LoadRecordsCsv(TCollectionEx& List, std::string_view Text, std::string* Error = nullptr);
bool LoadRecordsCsvFile(TCollectionEx& List, const std::string& FileName, std::string* Error = nullptr);

// Everything the dealer serves for a demo account.
struct TDemoData {
    TSYSParams SysParams;
    TCompanyList Companies; // the root company first, then the account's
    TCompParams CompParams;
    TProducts Products;
    TCustomerList Customers;
    TCustBills Positions { TCustBills::kPositions };
    TCustBills PendingOrders { TCustBills::kPendingOrders };

    TDemoData();
};

// Reads sysparams.csv, companies.csv, compparams.csv, products.csv and
// customers.csv from Folder (all required), positions.csv and pending.csv
// when present.
bool LoadDemoData(const std::string& Folder, TDemoData& Data, std::string* Error = nullptr);

} // namespace zeb
