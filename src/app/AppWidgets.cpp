/*
 * Connects the application's Qt windows to its text resources, message boxes and error handling.
 * TWidgetForm and TObjectCaption present a window and its widgets and actions to TSYSResources as
 * translatable items, and they remember each design caption in object properties so that repeated
 * language switches keep translating from the same text. TQtMessageBoxes and the URL opener are
 * registered once by InstallWidgetHandlers. TZebApplication catches exceptions that escape event
 * handling and either logs them or shows them in a box.
 */
#include "app/AppWidgets.h"

#include "app/AppState.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "model/SYSResources.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

namespace zeb {

namespace {

QString fromGbk(std::string_view Text)
{
    return QString::fromStdString(GbkToUtf8(Text));
}

QWidget* ownerWidget(void* Owner)
{
    // Owner must be null or point to a QWidget.
    return static_cast<QWidget*>(Owner);
}

// The tab widget a page belongs to, or null.
QTabWidget* tabOfPage(const QWidget* W)
{
    // A QTabWidget keeps its pages inside a QStackedWidget, so a page's grandparent is the tab
    // widget.
    auto* stack = qobject_cast<QStackedWidget*>(W->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// A language switch translates from the design caption, not from the text of
// the previous language: the built-in (Simplified) table has no form
// captions, so switching back would otherwise keep the foreign words. The
// design caption is the one seen first, or the one code set since the last
// translation.
QString designCaption(QObject* O, const QString& Current)
{
    // Example: a button first seen as "Open" stores "Open" as its design caption. After a switch
    // sets "Abrir", the next switch sees "Abrir" equal to the noted text and returns "Open". If
    // code has since set "Save", the texts differ and "Save" becomes the new design caption.
    const QVariant set = O->property("zebCaptionSet");
    if (set.isValid() && set.toString() == Current)
        return O->property("zebCaptionOrig").toString();
    O->setProperty("zebCaptionOrig", Current);
    return Current;
}

void noteTranslated(QObject* O, const QString& Text)
{
    O->setProperty("zebCaptionSet", Text);
}

class TObjectCaption : public ITranslatable {
public:
    explicit TObjectCaption(QObject* O)
        : m_object(O)
    {
    }
    std::string Name() const override { return m_object->objectName().toStdString(); }
    int Tag() const override { return ObjectTag(m_object); }
    bool HasAction() const override
    {
        auto* tb = qobject_cast<QToolButton*>(m_object);
        return tb && tb->defaultAction();
    }
    bool HasCaption() const override
    {
        // The kinds are tested in the same order as in caption() and SetCaption, so each object is
        // read and written through the same property.
        if (qobject_cast<QAction*>(m_object) || qobject_cast<QLabel*>(m_object)
            || qobject_cast<QAbstractButton*>(m_object) || qobject_cast<QGroupBox*>(m_object)
            || qobject_cast<QMenu*>(m_object))
            return true;
        auto* w = qobject_cast<QWidget*>(m_object);
        return w && tabOfPage(w);
    }
    std::string Caption() const override { return designCaption(m_object, caption()).toStdString(); }
    void SetCaption(const std::string& Utf8) override
    {
        const QString s = QString::fromStdString(Utf8);
        noteTranslated(m_object, s);
        if (auto* a = qobject_cast<QAction*>(m_object))
            a->setText(s);
        else if (auto* l = qobject_cast<QLabel*>(m_object))
            l->setText(s);
        else if (auto* b = qobject_cast<QAbstractButton*>(m_object))
            b->setText(s);
        else if (auto* g = qobject_cast<QGroupBox*>(m_object))
            g->setTitle(s);
        else if (auto* m = qobject_cast<QMenu*>(m_object))
            m->setTitle(s);
        else if (auto* w = qobject_cast<QWidget*>(m_object)) {
            // Pages outside a tab widget are left unchanged.
            if (QTabWidget* tab = tabOfPage(w))
                tab->setTabText(tab->indexOf(w), s);
        }
    }

private:
    QString caption() const
    {
        if (auto* a = qobject_cast<QAction*>(m_object))
            return a->text();
        if (auto* l = qobject_cast<QLabel*>(m_object))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(m_object))
            return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(m_object))
            return g->title();
        if (auto* m = qobject_cast<QMenu*>(m_object))
            return m->title();
        if (auto* w = qobject_cast<QWidget*>(m_object)) {
            if (QTabWidget* tab = tabOfPage(w))
                return tab->tabText(tab->indexOf(w));
        }
        return {};
    }

    QObject* m_object;
};

class TWidgetForm : public ITranslatableForm {
public:
    explicit TWidgetForm(QWidget* Form)
        : m_form(Form)
    {
        // Creation order: findChildren walks the tree depth first, each
        // level in the order the children were added.
        for (QObject* o : Form->findChildren<QObject*>()) {
            // Only widgets and actions become items; other child objects are skipped.
            if (qobject_cast<QWidget*>(o) || qobject_cast<QAction*>(o))
                m_items.push_back(std::make_unique<TObjectCaption>(o));
        }
    }
    std::string Name() const override { return m_form->objectName().toStdString(); }
    int Tag() const override { return ObjectTag(m_form); }
    std::string Caption() const override
    {
        return designCaption(m_form, m_form->windowTitle()).toStdString();
    }
    void SetCaption(const std::string& Utf8) override
    {
        const QString s = QString::fromStdString(Utf8);
        noteTranslated(m_form, s);
        m_form->setWindowTitle(s);
    }
    int ComponentCount() const override { return static_cast<int>(m_items.size()); }
    // Index must lie in 0..ComponentCount()-1.
    ITranslatable* Component(int Index) override { return m_items[Index].get(); }
    // Repainting stays off while the captions change and resumes in EndUpdate.
    void BeginUpdate() override { m_form->setUpdatesEnabled(false); }
    void EndUpdate() override { m_form->setUpdatesEnabled(true); }

private:
    QWidget* m_form;
    std::vector<std::unique_ptr<TObjectCaption>> m_items;
};

// The caption of the information and question boxes, in the language chosen.
QString boxCaption(const char* Key, const char* Default)
{
    // When there is no state or no resources yet, the built-in default caption is shown.
    TAppState* app = App();
    if (app && app->Resources)
        return QString::fromStdString(app->Resources->GetResUtf8("", Key, Default));
    return QString::fromUtf8(Default);
}

// The single box implementation, registered by InstallWidgetHandlers.
TQtMessageBoxes g_boxes;
std::atomic<bool> g_logExceptions { false };

} // namespace

std::unique_ptr<QMessageBox> TQtMessageBoxes::NewBox(bool Question, void* Owner, std::string_view Text)
{
    // The message text is converted from GBK; the caption is looked up in the chosen language.
    auto box = Question
        ? std::make_unique<QMessageBox>(QMessageBox::Question,
            boxCaption("QuestionCaption", kQuestionCaption), fromGbk(Text),
            QMessageBox::Yes | QMessageBox::No, ownerWidget(Owner))
        : std::make_unique<QMessageBox>(QMessageBox::Information, boxCaption("InfoCaption", kInfoCaption),
            fromGbk(Text), QMessageBox::Ok, ownerWidget(Owner));
    box->setObjectName(Question ? "QuestionBox" : "InfoBox");
    return box;
}

void TQtMessageBoxes::ShowInfo(void* Owner, std::string_view Text)
{
    NewBox(false, Owner, Text)->exec();
}

bool TQtMessageBoxes::AskYesNo(void* Owner, std::string_view Text)
{
    // Any result other than Yes, including closing the box, gives false.
    return NewBox(true, Owner, Text)->exec() == QMessageBox::Yes;
}

void InstallWidgetHandlers()
{
    SetMessageBoxes(&g_boxes);
    SetUrlOpener(
        [](const std::string& Url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(Url))); });
}

void TranslateWidget(TSYSResources* Resources, QWidget* Form, std::string_view Scope)
{
    if (!Resources || !Form)
        return;
    // The adapter exists only for this call and wraps the form's current children.
    TWidgetForm form(Form);
    Resources->TranslateForm(form, Scope);
}

void TranslateItems(TSYSResources* Resources, QComboBox* List, std::string_view Scope, int Count)
{
    if (!Resources || !List)
        return;
    // The first text seen for each item is stored under this role, so later switches translate
    // from the design text.
    constexpr int kDesignText = Qt::UserRole + 0x5A;
    // An empty scope falls back to the name of the list's top-level window.
    const std::string scope = Scope.empty() ? List->window()->objectName().toStdString() : std::string(Scope);
    const std::string name = List->objectName().toStdString();
    // A negative Count or one above the item count translates every item; for example, Count 3 on
    // a five-item list translates items 0 to 2.
    const int n = Count < 0 || Count > List->count() ? List->count() : Count;
    for (int i = 0; i < n; ++i) {
        QVariant design = List->itemData(i, kDesignText);
        if (!design.isValid()) {
            design = List->itemText(i);
            List->setItemData(i, design, kDesignText);
        }
        // Example: item 2 of a list named "cbType" is looked up as "cbType_Items(2)"; the design
        // text is used when the key is not found.
        const std::string key = name + "_Items(" + std::to_string(i) + ")";
        List->setItemText(
            i, QString::fromStdString(Resources->GetResUtf8(scope, key, design.toString().toStdString())));
    }
}

int ObjectTag(const QObject* Object)
{
    // An object without a "Tag" property gives 0.
    return Object->property("Tag").toInt();
}

void SetObjectTag(QObject* Object, int Tag)
{
    Object->setProperty("Tag", Tag);
}

TZebApplication::TZebApplication(int& Argc, char** Argv)
    : QApplication(Argc, Argv)
{
}

bool TZebApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
        HandleException(e.what());
    } catch (...) {
        HandleException("unknown exception");
    }
    // Reached only after an exception, and reports the event as unhandled.
    return false;
}

void TZebApplication::SetLogExceptions(bool On)
{
    g_logExceptions = On;
}

bool TZebApplication::LogExceptions()
{
    return g_logExceptions;
}

void TZebApplication::HandleException(const char* Message)
{
    // In logging mode no box is shown, so the error does not stop the user.
    if (g_logExceptions) {
        WriteLogFmt("Application Error: %s", Message);
        return;
    }
    // The box is parented to the active window, or has no parent when no window is active.
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
        QString::fromLocal8Bit(Message));
}

} // namespace zeb
