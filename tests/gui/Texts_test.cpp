// The agreement text reader, the editable language texts, and every window's
// texts in the three languages.

#include "WindowsFixture.h"

#include "app/AppWidgets.h"
#include "app/CustRegister.h"
#include "app/Explorer.h"
#include "app/LanguageText.h"
#include "app/LoginX.h"
#include "app/OrderDlgTools.h"
#include "app/OrderNewDlgEx.h"
#include "app/OrderSellDlgEx.h"
#include "app/RtfText.h"
#include "app/TradePendDlg.h"

#include "Public/Codec.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/SYSResources.h"
#include "net/ClientTrading.h"
#include "views/QMRSSNewsGrid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace zeb::test {
namespace {

TEST(RtfToText, Table)
{
    struct TRow {
        const char* Name;
        std::string Rtf;
        std::string Text;
    };
    const TRow rows[] = {
        { "plain text stays", "no rtf here {x}", "no rtf here {x}" },
        { "paragraphs and tabs", "{\\rtf1\\ansi a\\par b\\tab c\\line d}", "a\nb\tc\nd" },
        { "escaped bytes are GBK", "{\\rtf1 \\'c8\\'eb\\'ca\\'d0}", "\xC8\xEB\xCA\xD0" },
        { "tables dropped", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}Hi}", "Hi" },
        { "ignorable destinations dropped", "{\\rtf1{\\*\\generator Msftedit;}x}", "x" },
        { "literal braces and backslash", "{\\rtf1 \\{a\\}\\\\}", "{a}\\" },
        { "unicode keeps its stand-in", "{\\rtf1 \\u8364?}", "?" },
        { "control word eats one space", "{\\rtf1\\b bold\\b0  text}", "bold text" },
        { "truncated escape", "{\\rtf1 x\\'c", "x" },
        { "unbalanced closing braces", "{\\rtf1 a}}}b", "ab" },
    };
    for (const TRow& r : rows)
        EXPECT_EQ(RtfToText(r.Rtf), r.Text) << r.Name;
}

TEST(RtfToText, DeepNestingDoesNotOverflow)
{
    std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}');
    EXPECT_EQ(RtfToText(deep), "x");
}

TEST(LanguageText, Table)
{
    std::vector<std::string> errors;
    const auto e
        = ParseLanguageText("\xEF\xBB\xBF# c\n; c\n\nA=1\n[TfrmLoginX]\r\n BitBtn4 = Log in \nbad\n=x\n"
                            "[]\nMulti=a\\nb\nEq=a=b\n",
            &errors);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].ClassId, "");
    EXPECT_EQ(e[0].ResID, "A");
    EXPECT_EQ(e[0].Text, "1");
    EXPECT_EQ(e[1].ClassId, "TfrmLoginX");
    EXPECT_EQ(e[1].ResID, "BitBtn4");
    EXPECT_EQ(e[1].Text, " Log in ");
    EXPECT_EQ(e[2].Text, "a\nb");
    EXPECT_EQ(e[3].Text, "a=b");
    // rfind(prefix, 0) == 0 is a starts-with test, so only the "line N:" prefix of each message is
    // fixed.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("line 7:", 0), 0u);
    EXPECT_EQ(errors[1].rfind("line 8:", 0), 0u);
}

// Two entries share the section and key, and the later one is what GetRes returns. GetRes hands
// back GBK bytes, so the result goes through GbkToUtf8 before being compared with the UTF-8
// literal; "x" would come back only if the key were missing.
TEST(LanguageText, TextsBecomeGbkAndLaterEntriesWin)
{
    TSYSResources res;
    AddLanguageText(res, ParseLanguageText("[]\nSell=賣出\nSell=賣\n"));
    EXPECT_EQ(GbkToUtf8(res.GetRes("", "Sell", "x")), "賣");
}

// Reads in binary mode so a BOM and CRLF line ends reach the parser unchanged. A file that cannot
// be opened yields an empty string, not an error.
std::string readFile(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every text the windows ask for (the list beside the translations) has an
// English and a Traditional entry, and the files parse cleanly.
TEST(LanguageText, CommittedTranslationsCoverEveryText)
{
    // Simplified.txt serves only as the list of keys, and its texts are used for the '?'
    // comparison below. Requiring more than 100 keys keeps an empty or misread file from passing
    // with nothing checked.
    const std::string dir = ZEB_LANG_DIR;
    std::vector<std::string> errors;
    const auto keys = ParseLanguageText(readFile(dir + "/Simplified.txt"), &errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_GT(keys.size(), 100u);
    for (const char* lang : { "English", "Traditional" }) {
        SCOPED_TRACE(lang);
        const auto entries = ParseLanguageText(readFile(dir + "/" + lang + ".txt"), &errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        TSYSResources res;
        AddLanguageText(res, entries);
        for (const TLanguageText& k : keys) {
            // Section and key are converted to GBK because that is how the resource table stores
            // them. The "\x01missing" default does not occur in a real text, so getting it back
            // means the entry is absent.
            const std::string got = res.GetRes(Utf8ToGbk(k.ClassId), Utf8ToGbk(k.ResID), "\x01missing");
            EXPECT_NE(got, "\x01missing") << "[" << k.ClassId << "] " << k.ResID;
            // A character outside GBK would show as "?".
            if (std::string(lang) == "Traditional" && k.Text.find('?') == std::string::npos) {
                EXPECT_EQ(got.find('?'), std::string::npos) << "[" << k.ClassId << "] " << k.ResID;
            }
        }
    }
}

// ---- Every window in each language

// What a widget shows as its own text; empty for widgets without one.
QString shownText(const QWidget* W)
{
    // Line edits, combo boxes and tab bars give an empty string here; the tests that need their
    // texts read them separately.
    if (auto* l = qobject_cast<const QLabel*>(W))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(W))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(W))
        return g->title();
    return {};
}

// Where a widget is: its object name, or its class and its parent's name.
std::string widgetName(const QWidget* W)
{
    // Walks up through unnamed parents until it reaches a named one. An unnamed QLabel inside a
    // widget named grpOrder gives "QLabel in grpOrder", and a chain with no named widget ends in
    // "?".
    if (!W->objectName().isEmpty())
        return W->objectName().toStdString();
    const QWidget* p = W->parentWidget();
    return std::string(W->metaObject()->className()) + " in " + (p ? widgetName(p) : std::string("?"));
}

void settle()
{
    // Handling one batch of events can post more, such as layout requests, so the rounds are
    // repeated to let those run as well.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Calls Check with the window as shown, then once with each other page of
// every page stack that is on screen (tab pages, result pages).
void forEachPage(QWidget* Window, const std::function<void()>& Check)
{
    settle();
    Check();
    // Each stack is put back on its own page before the next one is visited. Later stacks are
    // therefore seen with earlier ones on their starting page, and combinations of pages across
    // stacks are not checked.
    for (QStackedWidget* stack : Window->findChildren<QStackedWidget*>()) {
        const int keep = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == keep)
                continue;
            stack->setCurrentIndex(i);
            settle();
            // A stack inside a page that is not currently shown is invisible, so its pages are
            // switched but not checked.
            if (stack->isVisible())
                Check();
        }
        stack->setCurrentIndex(keep);
    }
    settle();
}

// The range covers CJK Extension A and the unified ideographs. Full-width punctuation and
// characters beyond the Basic Multilingual Plane are not counted.
bool hasHan(const QString& Text)
{
    for (QChar c : Text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The windows of a logged-in session with an open position and a pending
// order, built in a language chosen in the login dialog, with the compiled
// language files in the program folder.
class TextsTest : public WindowsTest {
protected:
    // QFile::copy does not overwrite an existing file, so a leftover .lng in the home folder makes
    // this step fail. The files are compiled into the build tree and copied there so the login
    // dialog can offer those languages.
    void SetUp() override
    {
        WindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* lang : { "English", "Traditional" }) {
            const std::string from = std::string(ZEB_BINARY_DIR "/bin/") + lang + ".lng";
            ASSERT_TRUE(QFile::copy(
                QString::fromStdString(from), QString::fromStdString(Home(std::string(lang) + ".lng"))))
                << from;
        }
        ASSERT_NO_FATAL_FAILURE(LoginDirect());
        // Takes the first product with State 1 and CanTrade 1; the loop condition stops the search
        // once a symbol has been found.
        for (int i = 0; i < m_state->Products->Count() && m_symbol.empty(); ++i) {
            const TProductItem* p = m_state->Products->Items(i);
            if (p->State == 1 && p->CanTrade == 1)
                m_symbol = p->Symbol;
        }
        ASSERT_FALSE(m_symbol.empty());
        // The market order becomes the open position used by the close and stop/limit dialogs. The
        // stop entry becomes the pending order used by the pending-order dialog.
        m_position = place(kStypeMarket);
        m_pending = place(kStypeStopEntry);
        ASSERT_FALSE(m_position.empty());
        ASSERT_FALSE(m_pending.empty());
    }

    // Returns the new bill's id, or an empty string if sending fails or the list does not grow
    // within pumpUntil's wait. It takes the new bill to be the last item of the list.
    std::string place(const char* Stype)
    {
        TProductItem* p = m_state->Products->ProductOf(m_symbol);
        TCustBills& list = std::string(Stype) == kStypeMarket ? *m_state->Positions : *m_state->PendingOrders;
        const int before = list.Count();
        TCustBillItem b;
        b.Symbol = m_symbol;
        b.CustId = m_state->Customer->CustId;
        b.itype = kBuy;
        b.stype = Stype;
        b.Qty = 1;
        // One unit is the customer's lot factor times the product's DAmount, truncated to int32.
        // For example, factor 1 and DAmount 100000 give 100000, and since Qty is 1, Amount equals
        // one unit.
        b.UnitSize = static_cast<int32_t>(m_state->Customer->LotFactor() * p->DAmount);
        b.Amount = b.UnitSize;
        // A stop-entry buy is priced 10% above the current ask, e.g. an ask of 1.2000 gives 1.32.
        b.OpenPrice = std::string(Stype) == kStypeMarket ? p->Ask : p->Ask * 1.1;
        b.Price = p->Ask;
        b.dUnit = p->dUnit;
        b.Leverage = m_state->Customer->Leverage;
        b.State = std::string(Stype) == kStypeMarket ? kBillOpen : kBillPending;
        std::string err;
        if (!m_state->Trading->SendNewOrder(b, err) || !pumpUntil([&] { return list.Count() > before; }))
            return {};
        return list.Items(list.Count() - 1)->BillId;
    }

    // Language: the entry of the login dialog's list (0 English, 1
    // Simplified, 2 Traditional). Visit gets every window on each of its
    // pages, with where it is.
    void forEveryWindow(int Language, const std::function<void(QWidget*, const std::string&)>& Visit)
    {
        // Wraps each visit in forEachPage, so Visit runs once per page of the window under the
        // same Where text.
        auto visit = [&](QWidget* W, const std::string& Where) { forEachPage(W, [&] { Visit(W, Where); }); };
        {
            // Each window lives in its own block and is destroyed before the next is built.
            // Setting the login dialog's language entry here is what chooses the language for the
            // windows that follow.
            TfrmLoginX login;
            login.cmblanguage->setCurrentIndex(Language);
            login.show();
            visit(&login, "login");
            // Shows the options part of the login dialog, which the first visit did not include.
            login.ToggleOptions();
            visit(&login, "login options");
        }
        {
            TfrmCustRegister reg;
            reg.show();
            visit(&reg, "register");
        }
        {
            TfrmWarningDlg warn;
            warn.show();
            visit(&warn, "agreement");
        }
        {
            TfrmExplorer main;
            main.show();
            visit(&main, "main window");
            main.cmbProListType->setCurrentIndex(1);
            visit(&main, "main window, tiles");
        }
        // One accepted receipt with an id and price, and one refusal carrying a status and a
        // message id. Both are fed to the dialogs so their done and refused pages show real texts.
        TOrderReceipt done;
        done.BillId = "R1";
        done.Price = 1.2345;
        done.Status = TOrderReceipt::kAccepted;
        TOrderReceipt refused;
        refused.Status = 5002;
        refused.MessageId = 30008;
        for (bool pending : { false, true }) {
            TfrmOrderNewDlgEx dlg;
            dlg.Prepare(m_symbol, pending);
            dlg.show();
            const std::string where = pending ? "pending order" : "new order";
            visit(&dlg, where);
            // The pending dialog gets the receipt directly. The market order goes through the
            // trading connection and waits for the dealer to move the dialog to pgDone, and
            // lblFail's text is printed if it never arrives.
            if (pending) {
                dlg.DoOrderReceipt(done);
            } else {
                // A market order through the dialog: the dealer's receipt.
                dlg.SubmitOrder(kBuy);
                EXPECT_TRUE(pumpUntil([&] { return dlg.Page() == TfrmOrderNewDlgEx::pgDone; }))
                    << dlg.lblFail->text().toStdString();
            }
            visit(&dlg, where + ", done");
            dlg.DoOrderReceipt(refused);
            visit(&dlg, where + ", refused");
            // The question whether to give up waiting (answered "No").
            dlg.SetPage(TfrmOrderNewDlgEx::pgWait);
            dlg.btnCancelOp->click();
        }
        // An ASSERT failure inside this void helper returns from forEveryWindow at once, so the
        // windows after it are not visited.
        for (bool close : { true, false }) {
            TfrmOrderSellDlgEx dlg;
            ASSERT_TRUE(dlg.Prepare(m_position, close));
            dlg.show();
            const std::string where = close ? "close position" : "stop/limit";
            visit(&dlg, where);
            dlg.DoOrderReceipt(done);
            visit(&dlg, where + ", done");
        }
        {
            TfrmTradePendDlg dlg;
            dlg.Prepare(m_pending);
            dlg.show();
            visit(&dlg, "pending order dialog");
        }
        for (bool question : { false, true }) {
            // Both message-box kinds are shown with the text "?" in GBK, so only the box's own
            // caption and buttons carry language text.
            auto box = TQtMessageBoxes::NewBox(question, nullptr, Utf8ToGbk("?"));
            box->show();
            visit(box.get(), question ? "question box" : "information box");
        }
    }

    std::string m_symbol;
    std::string m_position;
    std::string m_pending;
};

// No widget is narrower than its text needs, in any language: the layouts
// grow with their texts.
TEST_F(TextsTest, NoTextIsCutInAnyLanguage)
{
    // Simplified is checked first. The loop stops after the first language with failures instead
    // of repeating similar reports for the others.
    for (int lang : { 1, 0, 2 }) {
        SCOPED_TRACE("language entry " + std::to_string(lang));
        int checked = 0;
        std::set<std::string> shot;
        forEveryWindow(lang, [&](QWidget* Window, const std::string& Where) {
            // Visit is called once per page with the same Where, so the set limits each place to
            // one screenshot, taken on its first page.
            if (shot.insert(Where).second)
                Screenshot(Window, "texts-" + std::to_string(lang) + "-" + Where);
            for (QWidget* w : Window->findChildren<QWidget*>()) {
                // The order dialogs' read-only fields show their whole text.
                if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly() && e->isVisible()
                    && !e->text().isEmpty() && !qobject_cast<QAbstractSpinBox*>(e->parentWidget())
                    && qobject_cast<TfrmOrderDlgBase*>(Window)) {
                    EXPECT_GE(e->width(), FieldWidthFor(e, e->text()))
                        << Where << ": " << widgetName(e) << " \"" << e->text().toStdString() << "\"";
                    continue;
                }
                const QString text = shownText(w);
                if (text.isEmpty() || !w->isVisible())
                    continue;
                // A widget that ignores its size hint elides its text by design.
                if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                    continue;
                ++checked;
                const QSize need = w->minimumSizeHint();
                const auto* l = qobject_cast<QLabel*>(w);
                const std::string what = Where + ": " + widgetName(w) + " \"" + text.toStdString() + "\"";
                // A word-wrapped label grows downward instead of sideways, so only its height at
                // its present width is checked.
                if (l && l->wordWrap()) {
                    EXPECT_GE(w->height(), l->heightForWidth(w->width())) << what;
                    continue;
                }
                EXPECT_GE(w->width(), need.width()) << what;
                EXPECT_GE(w->height(), need.height()) << what;
            }
        });
        // More than 100 checked widgets per language guards against windows that never became
        // visible and so passed with nothing checked.
        EXPECT_GT(checked, 100);
        if (HasFailure())
            break;
    }
}

// In English no text of the terminal's own is left in Chinese: captions,
// list items, window titles, the account line, receipts and box captions.
TEST_F(TextsTest, NewsTitlesFollowTheLanguage)
{
    struct {
        int Language;
        const char* Time;
        const char* Title;
    } cases[] = { { 0, "Time", "Headline" }, { 1, "时间", "标题" }, { 2, "時間", "標題" } };
    // The login dialog is built only to set the language and is destroyed before the main window
    // is built. The news grid's column titles must then be in that language.
    for (const auto& c : cases) {
        {
            TfrmLoginX login;
            login.cmblanguage->setCurrentIndex(c.Language);
        }
        TfrmExplorer main;
        EXPECT_EQ(main.NewsGrid->ColumnTitle(0).toStdString(), c.Time) << c.Language;
        EXPECT_EQ(main.NewsGrid->ColumnTitle(1).toStdString(), c.Title) << c.Language;
    }
}

// Names supplied by the dealer are removed from each text before the Han check, so a Chinese
// product name in a caption is not reported.
TEST_F(TextsTest, EnglishShowsNoChinese)
{
    // What the dealer names (products, servers, the terminal, the customer)
    // is shown as the dealer wrote it; the language list names each language
    // in its own words.
    QStringList data { QString::fromStdString(GbkToUtf8(m_dist->SoftName)),
        QString::fromStdString(GbkToUtf8(m_state->Customer->FirstName)) };
    // Host names for entries 1 to 5 are collected; empty ones are dropped below with the other
    // empty entries.
    for (int k = 1; k <= 5; ++k)
        data << QString::fromStdString(GbkToUtf8(m_dist->TradeHostNameOf(k)));
    for (int i = 0; i < m_state->Products->Count(); ++i)
        data << QString::fromStdString(GbkToUtf8(m_state->Products->Items(i)->sName));
    data.removeAll(QString());
    auto own = [&](QString Text) {
        for (const QString& d : data)
            Text.remove(d);
        return Text;
    };
    forEveryWindow(0, [&](QWidget* Window, const std::string& Where) {
        EXPECT_FALSE(hasHan(own(Window->windowTitle())))
            << Where << ": " << Window->windowTitle().toStdString();
        for (QWidget* w : Window->findChildren<QWidget*>()) {
            // The language list is skipped because it names each language in its own words.
            if (!w->isVisible() || w->objectName() == "cmblanguage")
                continue;
            QStringList texts { shownText(w) };
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i)
                    texts << c->itemText(i);
            if (auto* t = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < t->count(); ++i)
                    texts << t->tabText(i);
            if (auto* e = qobject_cast<QLineEdit*>(w))
                texts << e->text();
            for (const QString& t : texts)
                EXPECT_FALSE(hasHan(own(t)))
                    << Where << ": " << widgetName(w) << " \"" << t.toStdString() << "\"";
        }
    });
    // The fixture's message boxes record the questions asked during the walk, such as the give-up
    // question in the order dialog. The list must be non-empty so the check below is not vacuous.
    ASSERT_FALSE(m_boxes.Questions.empty());
    for (const std::string& q : m_boxes.Questions)
        EXPECT_FALSE(hasHan(QString::fromStdString(GbkToUtf8(q)))) << GbkToUtf8(q);
}

// Qt's own buttons follow the language: the question box's "Yes" is
// Chinese in both Chinese languages and English in English.
TEST_F(TextsTest, QtButtonsFollowTheLanguage)
{
    struct TRow {
        int Language;
        bool English;
    };
    // ./run installs Qt's translations: the catalogues must be there.
    for (const char* lang : { "Simplified", "Traditional", "English" })
        EXPECT_TRUE(LoadQtTranslations(lang)) << lang << " " << QtCatalogueName(lang);
    // Simplified and Traditional must give a Chinese "Yes" and English must give "&Yes". The
    // ampersand is the keyboard-mnemonic marker that Qt's English text carries.
    for (const TRow& r : { TRow { 1, false }, TRow { 2, false }, TRow { 0, true } }) {
        SCOPED_TRACE(r.Language);
        TfrmLoginX login;
        login.cmblanguage->setCurrentIndex(r.Language);
        // The box is parented to the login dialog after its language entry is set, so Qt's
        // catalogue for that language is in effect when the button text is read.
        const QString yes = TQtMessageBoxes::NewBox(true, &login, "?")->button(QMessageBox::Yes)->text();
        ASSERT_FALSE(yes.isEmpty());
        EXPECT_EQ(yes == "&Yes", r.English) << yes.toStdString();
        EXPECT_EQ(hasHan(yes), !r.English) << yes.toStdString();
    }
}

// Not a test: writes every text the windows asked for, in the editable
// language format, to ZEB_TEXT_DUMP (run with --gtest_also_run_disabled_tests).
TEST_F(TextsTest, DISABLED_DumpTexts)
{
    // Without the variable, the ASSERT stops the test before any window is built.
    const char* out = std::getenv("ZEB_TEXT_DUMP");
    ASSERT_NE(out, nullptr);
    // The visitor does nothing: the walk in Simplified serves only to make every window request
    // its texts, which fill the resource table m_res.
    forEveryWindow(1, [](QWidget*, const std::string&) {});
    // The std::map sorts sections by name, while keys within a section keep their order in m_res.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> scopes;
    for (int i = 0; i < m_res->Count(); ++i) {
        const TResItem* r = m_res->Items(i);
        scopes[GbkToUtf8(r->ClassId)].emplace_back(GbkToUtf8(r->ResID), GbkToUtf8(r->Resource));
    }
    std::ofstream f(out);
    for (const auto& [scope, items] : scopes) {
        f << "[" << scope << "]\n";
        for (const auto& [key, text] : items) {
            std::string t;
            // Newlines are written as the two characters "\n", the escape the parser turns back
            // into a newline, so each text stays on one line.
            for (char c : text)
                t += c == '\n' ? std::string("\\n") : std::string(1, c);
            f << key << "=" << t << "\n";
        }
        f << "\n";
    }
}

} // namespace
} // namespace zeb::test
