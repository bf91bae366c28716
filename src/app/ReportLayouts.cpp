// The built-in layouts of the account reports: HTML of the subset that
// QTextDocument reads, with Mustache sections over the report's datasets.
// Tables keep their rows whole across pages and repeat their heading row.

#include "app/AccountReports.h"

namespace zeb {

namespace {

// Holds the part shared by both layouts: the page style, the company heading, the customer block,
// the date range and the DBFundSummary table. Each {{#X}}…{{/X}} section repeats its row once per
// record of dataset X, and {{^X}}…{{/X}} shows its single row only when X has no records. The text
// deliberately stops without closing body and html, because each body string that follows closes
// them. Cells with class "n" are right-aligned.
const char* const kHead = R"(<html><head><meta charset="utf-8"><style>
body { font-size: 8.5pt; }
h1 { font-size: 15pt; margin: 0; }
h2 { font-size: 10.5pt; margin-top: 10px; margin-bottom: 3px; }
table.grid { border-collapse: collapse; }
table.grid th { background-color: #e4e4e4; font-weight: bold; }
td.n, th.n { text-align: right; }
</style></head><body>
<table width="100%" border="1" cellspacing="0" cellpadding="6" style="border-collapse: collapse;"><tr><td align="center">
<h1>{{#DBCompany}}{{CName}}{{/DBCompany}}</h1>
<p><b>{{title}}</b></p>
</td></tr></table>
<table width="100%" cellspacing="0" cellpadding="3">
{{#DBCustomer}}
<tr><td width="50%">客户名称：{{FirstName}}{{LastName}}</td><td>账号：{{CustId}}</td></tr>
<tr><td>地址：{{Address}}</td><td>电子邮件：{{Email}}</td></tr>
<tr><td>电话：{{Tel}}</td><td></td></tr>
{{/DBCustomer}}
<tr><td colspan="2">日期：{{startdt}} 至 {{enddt}}</td></tr>
</table>
<h2>资金汇总</h2>
<table class="grid" width="100%" border="1" cellspacing="0" cellpadding="3">
<thead><tr><th class="n">期初余额</th><th class="n">出入金</th><th class="n">平仓盈亏</th><th class="n">手续费</th>
<th class="n">隔夜利息</th><th class="n">期末余额</th><th class="n">浮动盈亏</th><th class="n">净值</th><th class="n">已用保证金</th></tr></thead>
{{#DBFundSummary}}<tr><td class="n">{{Balance_Start}}</td><td class="n">{{Amount_Fund}}</td><td class="n">{{Amount_PL}}</td>
<td class="n">{{Amount_CF}}</td><td class="n">{{Amount_PF}}</td><td class="n">{{Balance_End}}</td><td class="n">{{MTMpl}}</td>
<td class="n">{{Equity}}</td><td class="n">{{usedMrg}}</td></tr>{{/DBFundSummary}}
{{^DBFundSummary}}<tr><td colspan="9">无记录</td></tr>{{/DBFundSummary}}
</table>
)";

// Holds the body of the customer report, which has three tables over DBHistoryList, DBCustBills
// and DBCustPendBills. In every table, the colspan of the no-record row equals the number of
// heading cells: 13, 12 and 9 here. A column added to or removed from a table must change its
// colspan too, or the empty row no longer spans the table.
const char* const kCustomerBody = R"(
<h2>平仓记录</h2>
<table class="grid" width="100%" border="1" cellspacing="0" cellpadding="3">
<thead><tr><th>平仓单号</th><th>开仓单号</th><th>商品</th><th>买卖</th><th class="n">手数</th><th class="n">开仓价</th><th>开仓时间</th>
<th class="n">平仓价</th><th>平仓时间</th><th class="n">手续费</th><th class="n">隔夜费</th><th class="n">盈亏</th><th class="n">净盈亏</th></tr></thead>
{{#DBHistoryList}}<tr><td>{{CLOSEBILLID}}</td><td>{{OPENBILLID}}</td><td>{{Symbol}}</td><td>{{Side}}</td><td class="n">{{TradeNum}}</td>
<td class="n">{{OpenPrice}}</td><td>{{OPENDT}}</td><td class="n">{{CLOSEPRICE}}</td><td>{{CLOSEDT}}</td><td class="n">{{Comm}}</td>
<td class="n">{{Prms}}</td><td class="n">{{MTMpl}}</td><td class="n">{{Netpl}}</td></tr>{{/DBHistoryList}}
{{^DBHistoryList}}<tr><td colspan="13">无记录</td></tr>{{/DBHistoryList}}
</table>
<h2>持仓</h2>
<table class="grid" width="100%" border="1" cellspacing="0" cellpadding="3">
<thead><tr><th>单号</th><th>商品</th><th>买卖</th><th class="n">手数</th><th class="n">开仓价</th><th>开仓时间</th><th class="n">止损</th>
<th class="n">市价</th><th class="n">手续费</th><th class="n">隔夜费</th><th class="n">浮动盈亏</th><th class="n">保证金</th></tr></thead>
{{#DBCustBills}}<tr><td>{{BillId}}</td><td>{{Symbol}}</td><td>{{Side}}</td><td class="n">{{TradeNum}}</td><td class="n">{{OpenPrice}}</td>
<td>{{dtOpen}}</td><td class="n">{{Stop}}</td><td class="n">{{ClosePrice}}</td><td class="n">{{Comm}}</td><td class="n">{{Prms}}</td>
<td class="n">{{MTMpl}}</td><td class="n">{{usedMrg}}</td></tr>{{/DBCustBills}}
{{^DBCustBills}}<tr><td colspan="12">无记录</td></tr>{{/DBCustBills}}
</table>
<h2>挂单</h2>
<table class="grid" width="100%" border="1" cellspacing="0" cellpadding="3">
<thead><tr><th>单号</th><th>商品</th><th>买卖</th><th>类型</th><th class="n">手数</th><th class="n">挂单价</th><th class="n">止损</th>
<th>下单时间</th><th>有效期</th></tr></thead>
{{#DBCustPendBills}}<tr><td>{{BillId}}</td><td>{{Symbol}}</td><td>{{Side}}</td><td>{{stype}}</td><td class="n">{{TradeNum}}</td>
<td class="n">{{OpenPrice}}</td><td class="n">{{Stop}}</td><td>{{dtOpen}}</td><td>{{validDt}}</td></tr>{{/DBCustPendBills}}
{{^DBCustPendBills}}<tr><td colspan="9">无记录</td></tr>{{/DBCustPendBills}}
</table>
</body></html>
)";

// Holds the body of the activity report: one table over DBFundList, with 8 heading cells and a
// no-record row of colspan 8. It closes body and html, which kHead leaves open.
const char* const kActivityBody = R"(
<h2>资金明细</h2>
<table class="grid" width="100%" border="1" cellspacing="0" cellpadding="3">
<thead><tr><th>#</th><th>日期</th><th>类型</th><th>单号</th><th>说明</th><th class="n">变动前</th><th class="n">金额</th><th class="n">变动后</th></tr></thead>
{{#DBFundList}}<tr><td>{{RowNo}}</td><td>{{dtLog}}</td><td>{{FundTypeText}}</td><td>{{BillId}}</td><td>{{des}}</td>
<td class="n">{{BefAmount}}</td><td class="n">{{Amount}}</td><td class="n">{{LastAmount}}</td></tr>{{/DBFundList}}
{{^DBFundList}}<tr><td colspan="8">无记录</td></tr>{{/DBFundList}}
</table>
</body></html>
)";

} // namespace

// Returns a reference to a string that lives for the rest of the program, so callers may keep it.
// Any kind other than TReportKind::Customer gets the activity layout.
const std::string& BuiltInLayout(TReportKind Kind)
{
    // Function-local statics are built once, on the first call; C++ makes that initialisation
    // thread-safe. Later calls concatenate nothing.
    static const std::string customer = std::string(kHead) + kCustomerBody;
    static const std::string activity = std::string(kHead) + kActivityBody;
    return Kind == TReportKind::Customer ? customer : activity;
}

} // namespace zeb
