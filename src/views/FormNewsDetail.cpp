/*
 * Shows one news item's HTML in a window that loads no outside resources and follows no links.
 * Both the viewer and its document override loadResource to return nothing. A mouse release in the
 * viewer's viewport closes the window.
 */
#include "views/FormNewsDetail.h"

#include <QEvent>
#include <QVBoxLayout>

namespace zeb {

// Returning an empty variant for every type and URL means the document fetches no picture or style
// sheet.
QVariant TNewsDocument::loadResource(int, const QUrl&)
{
    return {};
}

TNewsViewer::TNewsViewer(QWidget* Parent)
    : QTextBrowser(Parent)
{
    // The document is replaced so that its own resource lookup also yields nothing.
    setDocument(new TNewsDocument(this));
    // With both switched off, a click on a link navigates nowhere.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    // The HTML is laid out with the document's default font, so it is set there as well as on the
    // widget.
    document()->setDefaultFont(f);
}

QVariant TNewsViewer::loadResource(int, const QUrl&)
{
    // A feed's HTML may name anything; the window shows the text alone.
    return {};
}

TFormNewsDetail::TFormNewsDetail(QWidget* Parent)
    : QWidget(Parent, Qt::Window)
    , m_viewer(new TNewsViewer(this))
{
    setObjectName("FormNewsDetail");
    setWindowTitle("News");
    m_viewer->setObjectName("NewsViewer");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_viewer);
    // Mouse events reach the viewport, not the browser itself, so the filter is installed there.
    m_viewer->viewport()->installEventFilter(this);
    resize(600, 400);
}

void TFormNewsDetail::ShowItem(const QString& Caption, const QString& Html)
{
    setWindowTitle(Caption);
    m_viewer->setHtml(Html);
    // show then raise brings an already open window to the front with the new item.
    show();
    raise();
}

bool TFormNewsDetail::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == m_viewer->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        // Returning true keeps the browser from acting on the release.
        close();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace zeb
