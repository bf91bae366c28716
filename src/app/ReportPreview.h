#pragma once
// Showing an account report: Qt's print preview (zoom, pages, printing) with
// export to PDF and HTML, or with ReportDesign the layout designer: the
// template text beside its rendered preview, saved to the template file.

#include "app/AccountReports.h"

#include <QDialog>

class QPlainTextEdit;
class QTextBrowser;

namespace zeb {

class TAppState;

// Builds the report from State's lists and services and shows it modally.
void ShowAccountReport(
    TAppState& State, TReportKind Kind, double DateFrom, double DateTo, QWidget* Parent = nullptr);

class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmReportDesigner(const TAccountReport& Report, const std::string& Layout, QWidget* Parent = nullptr);
    QPlainTextEdit* edtLayout;
    QTextBrowser* viewPreview;
    // "保存": the template file, written whole or not at all.
    bool Save();

private:
    void refresh();
    const TAccountReport& m_report;
};

} // namespace zeb
