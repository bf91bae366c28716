#pragma once
// The news window: one item's description as HTML. The viewer loads nothing
// (no pictures, no style sheets, from the network or from disk) and follows
// no link; a click in it closes the window, and closing only hides it.

#include <QTextBrowser>
#include <QTextDocument>
#include <QWidget>

namespace zeb {

// The viewer's document: the document would otherwise read a file named by
// a picture itself when the viewer gives nothing for it.
class TNewsDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int Type, const QUrl& Name) override;
};

class TNewsViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit TNewsViewer(QWidget* Parent = nullptr);
    QVariant loadResource(int Type, const QUrl& Name) override;
};

class TFormNewsDetail : public QWidget {
    Q_OBJECT
public:
    explicit TFormNewsDetail(QWidget* Parent = nullptr);
    // Caption and HTML content; shows the window (not modal).
    void ShowItem(const QString& Caption, const QString& Html);
    TNewsViewer* Viewer() const { return m_viewer; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TNewsViewer* m_viewer;
};

} // namespace zeb
