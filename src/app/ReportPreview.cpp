/*
 * Shows a built account report in one of two ways. The first is a print preview whose toolbar
 * gains PDF and HTML export. The second is a designer in which the template text is edited beside
 * its rendered output. ShowAccountReport builds the report, loads its layout and picks the
 * designer when ReportDesign is set. The designer keeps only a reference to the report, so the
 * report must outlive the dialog; ShowAccountReport ensures this by keeping it on the stack
 * through exec().
 */
#include "app/ReportPreview.h"

#include "app/AppState.h"

#include "Public/ClientConfig.h"
#include "Public/Utils.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace zeb {

TfrmReportDesigner::TfrmReportDesigner(
    const TAccountReport& Report, const std::string& Layout, QWidget* Parent)
    : QDialog(Parent)
    , m_report(Report)
{
    setWindowTitle(ReportTitle(Report.Kind));
    resize(1100, 700);
    auto* split = new QSplitter(this);
    edtLayout = new QPlainTextEdit(split);
    edtLayout->setPlainText(QString::fromStdString(Layout));
    edtLayout->setLineWrapMode(QPlainTextEdit::NoWrap);
    viewPreview = new QTextBrowser(split);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addWidget(split, 1);
    box->addWidget(buttons);
    // Connected after setPlainText, so filling the editor does not trigger a refresh; the explicit
    // call below renders the first preview.
    connect(edtLayout, &QPlainTextEdit::textChanged, this, &TfrmReportDesigner::refresh);
    refresh();
}

void TfrmReportDesigner::refresh()
{
    // A half-typed section shows the built-in layout (without a log line per
    // keystroke); the text stays.
    const std::string text = edtLayout->toPlainText().toStdString();
    std::string error;
    // An error text from CheckLayout is discarded. While the template fails the check, the preview
    // renders the built-in layout for this kind instead.
    SetReportHtml(*viewPreview->document(),
        RenderReport(m_report, CheckLayout(text, error) ? text : BuiltInLayout(m_report.Kind)));
}

bool TfrmReportDesigner::Save()
{
    // Writes the editor's current text, even when it fails CheckLayout. The save button's handler
    // ignores the returned result.
    return WriteFileAtomic(ReportTemplateFile(m_report.Kind), edtLayout->toPlainText().toStdString());
}

namespace {

void showPreview(const TAccountReport& Report, const QString& Html, QWidget* Parent)
{
    // The document, the printer and the dialog are locals. The lambdas below capture them by
    // reference, which holds only because exec() blocks until the preview closes.
    QTextDocument doc;
    SetReportHtml(doc, Html);
    QPrinter printer(QPrinter::HighResolution);
    // The customer report, whose widest table has 13 columns, prints landscape; the activity
    // report prints portrait.
    printer.setPageOrientation(
        Report.Kind == TReportKind::Customer ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(ReportTitle(Report.Kind));
    QPrintPreviewDialog preview(&printer, Parent);
    preview.setWindowTitle(ReportTitle(Report.Kind));
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview, [&doc](QPrinter* P) { doc.print(P); });
    // The export actions are added only when the preview dialog has a toolbar child. Both exports
    // write from the HTML string, not from the laid-out document.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addAction(QStringLiteral("导出PDF"), &preview, [&] {
            const QString f = QFileDialog::getSaveFileName(
                &preview, QStringLiteral("导出PDF"), ReportTitle(Report.Kind) + ".pdf", "PDF (*.pdf)");
            if (!f.isEmpty())
                WriteReportPdf(Html, Report.Kind, f);
        });
        bar->addAction(QStringLiteral("导出HTML"), &preview, [&] {
            const QString f = QFileDialog::getSaveFileName(&preview, QStringLiteral("导出HTML"),
                ReportTitle(Report.Kind) + ".html", "HTML (*.html *.htm)");
            if (!f.isEmpty())
                WriteReportHtml(Html, f);
        });
    }
    preview.exec();
}

} // namespace

void ShowAccountReport(TAppState& State, TReportKind Kind, double DateFrom, double DateTo, QWidget* Parent)
{
    TAccountReport report(Kind, DateFrom, DateTo);
    report.Build({ State.Trading, State.RootCompany, State.Customer, State.Products, State.Positions,
        State.PendingOrders });
    const std::string layout = LoadLayout(Kind);
    // In design mode, the designer replaces the preview entirely; saving there does not reopen the
    // report.
    if (ReportDesign) {
        TfrmReportDesigner designer(report, layout, Parent);
        designer.exec();
        return;
    }
    showPreview(report, RenderReport(report, layout), Parent);
}

} // namespace zeb
