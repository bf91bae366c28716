#pragma once
// TfrmBaseDlgEx: the base of the terminal's dialogs. It translates the
// dialog's captions in the scope of its object name, owns a quote observer
// that starts listening one timer interval after StartListening, and offers
// the hooks InitDialog, UpdateTick and DoOrderReceipt.
//
// A derived dialog builds its widgets in its constructor and then calls
// FormCreate(), which translates and runs InitDialog: a constructor cannot
// reach the derived overrides.

#include "model/TickContainer.h"
#include "net/OrderReceipt.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

namespace zeb {

class TSYSResources;
class TProducts;
class TCustomerItem;
class TClientTrading;

class TfrmBaseDlgEx : public QDialog, public TOrderReceiptTarget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 748;
    static constexpr int kClientHeight = 353;
    static constexpr int kTimerInterval = 1000;

    TfrmBaseDlgEx(const QString& Name, QWidget* Parent = nullptr);
    ~TfrmBaseDlgEx() override;

    std::unique_ptr<TTickUpdateObserver> Observer;
    bool Listening() const { return m_listening; }
    QTimer Timer1;

    virtual void InitDialog() { }
    virtual void UpdateTick(TTickUpdateObserver* Sender, const TTickRec& Tick)
    {
        (void)Sender;
        (void)Tick;
    }
    void DoOrderReceipt(const TOrderReceipt& Receipt) override { (void)Receipt; }

    // The shared text resource Name (empty scope) when resources exist,
    // otherwise Default. UTF-8 in and out.
    QString GetText(const std::string& Name, const std::string& Default) const;
    // A text of this dialog's own (scope: its object name) that is not a
    // widget's caption, likewise.
    QString FormText(const std::string& Name, const std::string& Default) const;

    TSYSResources* Resources() const;
    TProducts* Products() const;
    TCustomerItem* Customer() const;
    TClientTrading* Trading() const;

    void StartListening();
    // The timer's tick: registers the observer.
    void Timer1Timer();

protected:
    // Translates the captions, calls InitDialog.
    void FormCreate();
    void done(int Result) override;

private:
    void stopListening();
    bool m_listening = false;
};

} // namespace zeb
