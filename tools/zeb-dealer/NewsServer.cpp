/*
 * Builds a fixed RSS 2.0 feed from a table of stories and serves it from a minimal HTTP responder.
 * newsFeedXml dates the items back from the moment it is called. TNewsServer gives each accepted
 * socket a handler that waits for the end of the headers, answers once with that feed and closes
 * the connection.
 */
#include "NewsServer.h"

#include <QDateTime>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>

namespace zeb::dealer {

namespace {

// Title and text are UTF-8 literals, escaped for XML when the feed is built.
struct TStory {
    const char* Title;
    const char* Text;
};

// Alternating Chinese and English; some titles carry the news agency's "DJ".
const TStory kStories[] = {
    { "DJ 黄金价格小幅走高，市场关注美联储议息会议",
        "现货黄金在亚洲时段小幅上涨，投资者等待美联储公布利率决议。" },
    { "DJ Gold edges higher ahead of the Fed decision",
        "Spot gold rose in Asian trade as investors awaited the rate decision." },
    { "白银跟随黄金上涨，工业需求预期改善", "白银价格随黄金走强，市场对工业需求前景的看法有所改善。" },
    { "Silver follows gold as industrial demand outlook improves",
        "Silver gained alongside gold on a better industrial demand outlook." },
    { "美元指数回落，非美货币普遍走强", "美元指数自高位回落，欧元、英镑和日元均有上涨。" },
    { "Dollar index slips; euro, sterling and yen firm",
        "The dollar index eased from its highs while major currencies gained." },
    { "原油库存意外下降，油价反弹", "美国原油库存意外下降，国际油价在连续下跌后反弹。" },
    { "Oil rebounds after a surprise draw in crude stocks",
        "Crude prices recovered after inventories fell unexpectedly." },
    { "央行公开市场操作维持流动性合理充裕", "央行今日开展逆回购操作，维持银行体系流动性合理充裕。" },
    { "Central bank keeps liquidity ample with open-market operations",
        "Reverse repos kept the banking system's liquidity ample." },
    { "DJ 欧元区通胀数据低于预期", "欧元区最新通胀数据低于市场预期，欧元短线承压。" },
    { "DJ Euro-zone inflation undershoots forecasts",
        "Consumer prices rose less than expected, weighing on the euro." },
    { "铂金与钯金走势分化", "铂金价格持稳，钯金则因汽车行业需求疲弱而下跌。" },
    { "Platinum steady while palladium slides on weak auto demand",
        "The two metals diverged on the outlook for carmakers." },
    { "人民币中间价上调，汇率保持基本稳定", "人民币兑美元中间价上调，汇率在合理均衡水平上保持基本稳定。" },
    { "Yuan midpoint fixed stronger; exchange rate broadly stable",
        "The central parity was set higher against the dollar." },
    { "全球股市涨跌互现，避险情绪有所升温", "全球主要股指涨跌互现，部分资金流向黄金等避险资产。" },
    { "Global stocks mixed as safe-haven demand picks up", "Some money moved into gold and other havens." },
    { "美国非农就业人数高于预期", "美国上月非农就业人数增幅高于预期，失业率保持稳定。" },
    { "US payrolls beat expectations; jobless rate steady",
        "Employers added more jobs than forecast last month." },
    { "黄金ETF持仓连续三日增加", "全球最大黄金ETF持仓量连续第三个交易日增加。" },
    { "Gold ETF holdings rise for a third day", "The largest gold-backed fund added to its holdings again." },
    { "英国央行维持利率不变", "英国央行宣布维持基准利率不变，英镑小幅波动。" },
    { "Bank of England holds rates; sterling little changed", "Policy makers left the bank rate unchanged." },
    { "日元走弱，日本央行维持宽松政策", "日本央行维持超宽松货币政策，日元兑美元走弱。" },
    { "Yen weakens as the Bank of Japan keeps policy loose",
        "The central bank left its easing programme in place." },
    { "铜价创三个月新高", "受供应紧张影响，伦铜价格升至三个月高位。" },
    { "Copper hits a three-month high on tight supply",
        "Supply disruptions lifted prices on the metals exchange." },
    { "市场展望：下周关注多国央行议息", "下周多国央行将公布利率决议，贵金属或迎来较大波动。" },
    { "Week ahead: central bank decisions in focus",
        "Several rate decisions next week could move precious metals." },
};

// RFC 822 in English whatever the machine's locale.
QString rfc822(int64_t UnixUtc)
{
    // QLocale::c() keeps the day and month names in English under any system locale; for example 0
    // gives "Thu, 01 Jan 1970 00:00:00 GMT".
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(UnixUtc, Qt::UTC), "ddd, dd MMM yyyy hh:mm:ss")
        + " GMT";
}

QByteArray escaped(const char* Text)
{
    // Goes through QString so that <, >, & and " become entities, and the result is UTF-8 again.
    return QString::fromUtf8(Text).toHtmlEscaped().toUtf8();
}

} // namespace

QByteArray newsFeedXml(int64_t UnixUtc)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>\n"
                     "<title>zeb-dealer market news</title><link>http://127.0.0.1/</link>"
                     "<description>Demo market news</description>\n";
    // Newest first, one item every 20 minutes back from the full minute.
    const int64_t newest = UnixUtc - UnixUtc % 60;
    // Position in the table: it sets each item's age and, plus one, its guid.
    int i = 0;
    for (const TStory& s : kStories) {
        // The text is wrapped in <p> and then escaped as a whole, so the description carries HTML
        // as escaped text. For UnixUtc 3725, newest is 3720 and the item with i 3 is dated 3720 -
        // 3600 = 120.
        xml += "<item><title>" + escaped(s.Title) + "</title><description>"
            + QString("<p>%1</p>").arg(QString::fromUtf8(s.Text)).toHtmlEscaped().toUtf8()
            + "</description><pubDate>" + rfc822(newest - int64_t(i) * 20 * 60).toUtf8() + "</pubDate><guid>"
            + QByteArray::number(i + 1) + "</guid></item>\n";
        ++i;
    }
    xml += "</channel></rss>\n";
    return xml;
}

TNewsServer::TNewsServer(QObject* Parent)
    : QObject(Parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TNewsServer::onConnection);
}

bool TNewsServer::Listen(const QHostAddress& Host, int Port, QString& Error)
{
    // Port 0 lets the system choose; Port() then reports the port actually bound.
    if (m_server->listen(Host, static_cast<quint16>(Port)))
        return true;
    Error = m_server->errorString();
    return false;
}

int TNewsServer::Port() const
{
    // QTcpServer reports 0 when it is not listening.
    return m_server->serverPort();
}

void TNewsServer::onConnection()
{
    // Drains every pending connection, because one newConnection signal can stand for several.
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        // The socket deletes itself once the peer is gone, and because the lambda's context is s,
        // the lambda goes with it.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [s] {
            // The request line and headers only; a request body is not read.
            if (s->property("answered").toBool() || !s->peek(16384).contains("\r\n\r\n")) {
                // Headers that do not end within 16384 bytes, or more than 16384 bytes arriving
                // after the answer, drop the connection.
                if (s->bytesAvailable() > 16384)
                    s->abort();
                return;
            }
            s->setProperty("answered", true);
            const QByteArray request = s->readAll();
            // HEAD gets the same status and Content-Length as GET but no body.
            const bool get = request.startsWith("GET ") || request.startsWith("HEAD ");
            // Any other method gets 405 with an empty body and Content-Length 0.
            const QByteArray body = get ? newsFeedXml(QDateTime::currentSecsSinceEpoch()) : "";
            QByteArray head = get ? "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml; charset=utf-8\r\n"
                                  : "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\n";
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
            s->write(head);
            if (!request.startsWith("HEAD "))
                s->write(body);
            // This is a graceful close: the socket still sends whatever is queued before it
            // disconnects.
            s->disconnectFromHost();
        });
    }
}

} // namespace zeb::dealer
