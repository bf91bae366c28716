/*
 * Gives the terminal's dialogs a fixed size and font, text lookups through the application's
 * resources, and a delayed hookup to the tick container. StartListening starts Timer1. Its first
 * timeout stops the timer and, unless the dialog is already listening, routes the observer's
 * OnUpdateTick to the virtual UpdateTick and adds the observer to the container. done and the
 * destructor undo this through stopListening. The m_listening flag keeps each registration paired
 * with one removal.
 */
#include "app/BaseDlgEx.h"

#include "app/AppState.h"
#include "app/AppWidgets.h"

#include "model/SYSResources.h"

namespace zeb {

TfrmBaseDlgEx::TfrmBaseDlgEx(const QString& Name, QWidget* Parent)
    : QDialog(Parent,
        Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowContextHelpButtonHint
            | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , Observer(std::make_unique<TTickUpdateObserver>())
{
    setObjectName(Name);
    resize(kClientWidth, kClientHeight);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    // Repeating as set here, but Timer1Timer stops it on its first timeout, so one StartListening
    // registers the observer at most once.
    Timer1.setInterval(kTimerInterval);
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &TfrmBaseDlgEx::Timer1Timer);
}

TfrmBaseDlgEx::~TfrmBaseDlgEx()
{
    stopListening();
}

void TfrmBaseDlgEx::FormCreate()
{
    TranslateWidget(Resources(), this);
    InitDialog();
    m_listening = false;
}

QString TfrmBaseDlgEx::GetText(const std::string& Name, const std::string& Default) const
{
    // The empty scope means a text shared by all forms, unlike FormText, which looks in this
    // dialog's own scope.
    if (TSYSResources* r = Resources())
        return QString::fromStdString(r->GetResUtf8("", Name, Default));
    return QString::fromStdString(Default);
}

QString TfrmBaseDlgEx::FormText(const std::string& Name, const std::string& Default) const
{
    if (TSYSResources* r = Resources())
        return QString::fromStdString(r->GetResUtf8(objectName().toStdString(), Name, Default));
    return QString::fromStdString(Default);
}

TSYSResources* TfrmBaseDlgEx::Resources() const
{
    return App() ? App()->Resources : nullptr;
}

TProducts* TfrmBaseDlgEx::Products() const
{
    return App() ? App()->Products : nullptr;
}

TCustomerItem* TfrmBaseDlgEx::Customer() const
{
    return App() ? App()->Customer : nullptr;
}

TClientTrading* TfrmBaseDlgEx::Trading() const
{
    return App() ? App()->Trading : nullptr;
}

void TfrmBaseDlgEx::StartListening()
{
    Timer1.start();
}

void TfrmBaseDlgEx::Timer1Timer()
{
    // Stopped first. When m_listening is already set, a later StartListening only runs this
    // timeout and returns.
    Timer1.stop();
    if (m_listening)
        return;
    Observer->OnUpdateTick
        = [this](TTickUpdateObserver* Sender, const TTickRec& Tick) { UpdateTick(Sender, Tick); };
    if (App() && App()->TickContainer)
        App()->TickContainer->AddListener(Observer.get());
    m_listening = true;
}

void TfrmBaseDlgEx::done(int Result)
{
    // Stopped before the base closes the dialog, so a pending timeout cannot register the observer
    // again after stopListening.
    Timer1.stop();
    stopListening();
    QDialog::done(Result);
}

void TfrmBaseDlgEx::stopListening()
{
    if (!m_listening)
        return;
    // Cleared first, so the observer calls no hook of this dialog even if the container still
    // delivers a tick to it.
    Observer->OnUpdateTick = nullptr;
    if (App() && App()->TickContainer)
        App()->TickContainer->RemoveListener(Observer.get());
    m_listening = false;
}

} // namespace zeb
