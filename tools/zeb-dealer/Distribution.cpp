/*
 * Fills a TSoftDistribution from Data's company fields and fixed product texts, converted from
 * UTF-8 to GBK, points both servers at Host and the given ports, and returns the result of saving
 * it to FileName.
 */
#include "Distribution.h"

#include "Public/Codec.h"
#include "model/SoftDistribution.h"

namespace zeb::dealer {

bool writeDistribution(const std::string& FileName, const std::string& Host, int TradePort, int TickPort,
    int DataPort, const TDealerData& Data)
{
    TSoftDistribution d;
    d.SoftName = Utf8ToGbk("zeb 演示交易终端");
    d.CompanyName = Data.Company.CName;
    d.CompShortName = Data.Company.ShortName;
    d.CompHomepage = Data.Company.HomePage;
    d.SoftStatement
        = Utf8ToGbk("<p><b>zeb</b> 演示交易终端</p><p>&lt;CompShortName&gt; 演示交易商 zeb-dealer, "
                    "本机运行, 所有交易均为模拟.</p>");
    d.TradeHostName = Utf8ToGbk("演示服务器 (模拟)");
    d.TradeHostName2 = Utf8ToGbk("演示服务器 (真实)");
    // Both servers and both lines of each (the plain and the B fields) get the same Host, so
    // either server choice reaches this dealer.
    d.TradeHost = d.TradeHostB = Host;
    d.TradeHost2 = d.TradeHost2B = Host;
    d.TradePort = d.TradePort2 = TradePort;
    d.TickPort = d.TickPort2 = TickPort;
    d.DataHost = d.DataHost2 = Host;
    d.DataPort = DataPort;
    d.UserRegType = 0;
    d.ImgSoftTitleClassName = "TBitmap";
    d.ImgCompTitleClassName = "TBitmap";
    return d.SaveDistribution(FileName);
}

} // namespace zeb::dealer
