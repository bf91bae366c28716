#pragma once
// The widget side of the utilities and the text resources: the message boxes
// ("信息", "询问"), the URL opener, and TranslateForm over real widgets.
//
// Captions of a form: the window title, then every named QWidget and QAction
// below it in creation order. A widget's caption is what it shows: a label's
// or button's text, a group box's title, a tab page's tab text, a menu's
// title. A button that shows an action (QToolButton::defaultAction) takes its
// caption from the action and is skipped. The dynamic property "Tag" stands
// for the component tag (99 keeps the caption).

#include "Public/Utils.h"

#include <QApplication>

#include <memory>
#include <string>
#include <string_view>

class QComboBox;
class QMessageBox;
class QObject;
class QWidget;

namespace zeb {

class TSYSResources;

inline constexpr int kKeepCaptionTag = 99;

// Installs the Qt message boxes and the desktop URL opener as the handlers of
// ShowInfo, AskYesNo and OpenUrl.
void InstallWidgetHandlers();

class TQtMessageBoxes : public IMessageBoxes {
public:
    void ShowInfo(void* Owner, std::string_view Text) override;
    bool AskYesNo(void* Owner, std::string_view Text) override;
    // The box that AskYesNo (Question) or ShowInfo runs, not yet shown.
    static std::unique_ptr<QMessageBox> NewBox(bool Question, void* Owner, std::string_view Text);
};

// TSYSResources::TranslateForm over Form and the named objects below it.
// Scope empty: the form's object name.
void TranslateWidget(TSYSResources* Resources, QWidget* Form, std::string_view Scope = {});

// The fixed items of a list, item I under the key "<list's name>_Items(I)"
// in Scope; items from Count on (the data a list holds) are left alone. Like
// the captions, a later call translates from the first texts seen.
void TranslateItems(TSYSResources* Resources, QComboBox* List, std::string_view Scope, int Count = -1);

// The tag of a widget or action (property "Tag", 0 when unset).
int ObjectTag(const QObject* Object);
void SetObjectTag(QObject* Object, int Tag);

// The application object of the terminal. From SetLogExceptions(true) on (the
// main window's creation) an exception that escapes an event handler is
// written to the debug log as "Application Error: %s" and nothing is shown;
// before, it is shown in an error box.
class TZebApplication : public QApplication {
public:
    TZebApplication(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
    static void SetLogExceptions(bool On);
    static bool LogExceptions();
    // What notify does with an exception's message; public for tests.
    static void HandleException(const char* Message);
};

} // namespace zeb
