// zeb-cli report: the customer or activity report of a date range, from the
// same datasets and layouts as the terminal's preview, written as PDF (and
// HTML) without a display. Prints the datasets it was made from.

#include "CliCommand.h"
#include "CliSession.h"

#include "app/AccountReports.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

namespace zeb::cli {
namespace {

const char* typeName(TFieldType T)
{
    // A String field and any value outside the listed cases both give "text".
    switch (T) {
    case TFieldType::Integer:
        return "integer";
    case TFieldType::Boolean:
        return "boolean";
    case TFieldType::Float:
        return "float";
    case TFieldType::DateTime:
        return "datetime";
    case TFieldType::String:
        break;
    }
    return "text";
}

QJsonObject dataSetJson(TMemDataSet& Ds)
{
    QJsonArray columns, rows;
    for (int i = 0; i < Ds.FieldCount(); ++i) {
        TField& f = Ds.Fields(i);
        QJsonObject c { { "name", QString::fromStdString(f.FieldName()) },
            { "type", typeName(f.DataType()) } };
        // "size" is added only for a positive size, so fields without a length carry no key.
        if (f.Size() > 0)
            c["size"] = f.Size();
        columns.append(c);
    }
    for (int r = 0; r < Ds.RecordCount(); ++r) {
        QJsonObject row;
        for (int i = 0; i < Ds.FieldCount(); ++i) {
            TField& f = Ds.Fields(i);
            const QString name = QString::fromStdString(f.FieldName());
            const TFieldValue& v = Ds.Value(r, i);
            // Each row key is set from whichever kind the value holds. A value of none of these
            // kinds leaves its key out of the row.
            if (auto p = std::get_if<int64_t>(&v))
                row[name] = static_cast<qint64>(*p);
            else if (auto p = std::get_if<bool>(&v))
                row[name] = *p;
            else if (auto p = std::get_if<double>(&v))
                row[name] = f.DataType() == TFieldType::DateTime
                    ? QJsonValue(QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss", *p)))
                    : QJsonValue(*p);
            else if (auto p = std::get_if<std::string>(&v))
                row[name] = jsonText(*p);
        }
        rows.append(row);
    }
    return { { "columns", columns }, { "rows", rows } };
}

int runReport(TCliArgs& A)
{
    // All usage checks run before any connection is made, so bad input exits 2 without touching
    // the network.
    const std::vector<std::string> words = A.Positional();
    if (words.size() != 1 || (words[0] != "customer" && words[0] != "activity"))
        return usageError(A.Command, "name the report: customer or activity");
    const TReportKind kind = words[0] == "customer" ? TReportKind::Customer : TReportKind::Activity;
    double from = 0, to = 0;
    // An absent option gives an empty text, which fails the regex, so --from and --to are both
    // required.
    if (!parseDate(A.Get("from"), from) || !parseDate(A.Get("to"), to))
        return usageError(A.Command, "--from and --to take dates YYYY-MM-DD");
    if (to < from)
        return usageError(A.Command, "the range ends before it starts");
    if (A.Get("pdf").empty())
        return usageError(A.Command, "--pdf FILE is required");
    // Days are whole units here. From 2024-01-01 to 2024-01-31, the end becomes 23:59:59 on the
    // 31st. The "enddt" printed below still reads 2024-01-31.
    to += 1 - 1.0 / 86400; // the end of the last day

    // The session is created only now. Configure() has to run before LoginAndLoad(), because it is
    // what creates Session.
    TCliSession s(A);
    if (const int rc = s.Configure(); rc != kExitOk)
        return rc;
    if (const int rc = s.LoginAndLoad(); rc != kExitOk)
        return rc;
    TAppSession& a = *s.Session;

    // The report's customer without the password digest: the datasets are
    // printed, and a layout file may name any column.
    TCustomerItem customer;
    customer.Assign(a.Customer);
    customer.password.clear();
    // The report draws on the session's live lists, but its customer is the copy without the
    // digest.
    TAccountReport report(kind, from, to);
    report.Build({ a.Trading.get(), &a.RootCompany, &customer, &a.Products, &a.Positions, &a.PendingOrders });
    bool fromFile = false;
    // fromFile tells whether LoadLayout() found a template file; the output reports it as
    // "layout".
    const QString html = RenderReport(report, LoadLayout(kind, &fromFile));

    const QString pdf = QString::fromStdString(A.Get("pdf"));
    // The PDF is written before the HTML. So if the HTML then fails, the PDF file remains, no JSON
    // is printed, and the exit status is 1.
    if (!WriteReportPdf(html, kind, pdf))
        return s.Fail(Utf8ToGbk("cannot write " + A.Get("pdf")));
    QJsonObject out { { "report", QString::fromStdString(ReportName(kind)) },
        { "layout", fromFile ? "file" : "built-in" },
        { "startdt", QString::fromStdString(FormatDateTime("yyyy-mm-dd", from)) },
        { "enddt", QString::fromStdString(FormatDateTime("yyyy-mm-dd", to)) }, { "pdf", pdf } };
    if (A.Has("html")) {
        if (!WriteReportHtml(html, QString::fromStdString(A.Get("html"))))
            return s.Fail(Utf8ToGbk("cannot write " + A.Get("html")));
        out["html"] = QString::fromStdString(A.Get("html"));
    }
    QJsonObject sets;
    // Each dataset is keyed by its name; two datasets with the same name leave only the later one.
    for (const auto& ds : report.DataSets)
        sets[QString::fromStdString(ds->Name())] = dataSetJson(*ds);
    out["datasets"] = sets;
    printJson(out);
    return kExitOk;
}

TCliCommand reportCommand()
{
    TCliCommand c("report",
        "Writes the customer or activity report of a date range as PDF (and HTML); a template file in the "
        "program folder (zeb_RptCustSingle_cs.dat, zeb_RptCustTrade_cs.dat) replaces the built-in layout.",
        { { "from", "First day, YYYY-MM-DD.", "DATE" }, { "to", "Last day, YYYY-MM-DD.", "DATE" },
            { "pdf", "The PDF file to write.", "FILE" }, { "html", "Also the HTML, to this file.", "FILE" } },
        true, { { "report", "customer or activity.", "customer|activity" } });
    // Widgets is not a constructor parameter, so it is set after construction.
    c.Widgets = true;
    return c;
}

// The command registers during static initialisation, before main() runs.
const TCliRegistration registration(reportCommand(), &runReport);

} // namespace
} // namespace zeb::cli
