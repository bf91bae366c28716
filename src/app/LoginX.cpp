/*
 * Builds the frameless log-in dialog: a full-size background picture, a main panel (language,
 * user, password, account type, agreement, register link, buttons, home page) and an options panel
 * (proxy, network line, server). The two panels occupy the same rectangle and ToggleOptions swaps
 * them, with a progress bar below for account loading. formCreate fills the fields from the
 * distribution and the saved configuration, then applies the language. Choosing another language
 * reloads the resource file and retranslates the dialog. BitBtn4Click checks the input, stores the
 * proxy settings, and logs in through App(). Only after a successful log-in does it save the
 * choices, load the account with progress callbacks and accept. The window is moved by dragging
 * its top rows.
 */
#include "app/LoginX.h"

#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/CustRegister.h"
#include "app/LanguageText.h"
#include "app/RtfText.h"

#include "Public/ClientConfig.h"
#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zeb {

namespace {

const QColor kNavy(0x00, 0x00, 0x80);

QString u8(const char* Utf8)
{
    return QString::fromUtf8(Utf8);
}

// Distribution and configuration strings are GBK; Qt works in UTF-16, so every crossing goes
// through UTF-8.
QString fromGbk(const std::string& S)
{
    return QString::fromStdString(GbkToUtf8(S));
}

std::string toGbk(const QString& S)
{
    return Utf8ToGbk(S.toStdString());
}

// Three palette roles are set so one call colours a label's text, an editable field's text and a
// button's caption alike.
void setTextColor(QWidget* W, const QColor& C)
{
    QPalette p = W->palette();
    p.setColor(QPalette::WindowText, C);
    p.setColor(QPalette::Text, C);
    p.setColor(QPalette::ButtonText, C);
    W->setPalette(p);
}

// Right alignment puts the end of each caption next to its field, whatever the caption's length in
// the chosen language.
QLabel* label(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* l = new QLabel(u8(Caption), Parent);
    l->setObjectName(u8(Name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// For widgets placed without a layout: absolute position and size inside the dialog.
template <class T> T* named(T* W, const char* Name, int X, int Y, int Wd, int H)
{
    W->setObjectName(u8(Name));
    W->setGeometry(X, Y, Wd, H);
    return W;
}

template <class T> T* field(T* W, const char* Name)
{
    W->setObjectName(u8(Name));
    return W;
}

// Captions in column 1 and fields in column 2, between two stretching
// margins.
QGridLayout* panelGrid(QWidget* Panel)
{
    auto* g = new QGridLayout(Panel);
    g->setContentsMargins(20, 8, 20, 4);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(6);
    // Columns 0 and 3 take all the spare width, which centres the caption and field columns; the
    // field column is never narrower than 180 pixels.
    g->setColumnStretch(0, 1);
    g->setColumnStretch(3, 1);
    g->setColumnMinimumWidth(2, 180);
    return g;
}

void addRow(QGridLayout* Grid, int Row, QWidget* Caption, QWidget* Field)
{
    Grid->addWidget(Caption, Row, 1);
    Grid->addWidget(Field, Row, 2);
}

// The background when "login.png" is missing.
QPixmap defaultBackground()
{
    QPixmap pm(TfrmLoginX::kWidth, TfrmLoginX::kHeight);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, TfrmLoginX::kHeight);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    // The stops at 0.16 and 0.17 make a sharp edge between the dark top band and the light body,
    // at about a sixth of the height.
    g.setColorAt(0.16, QColor(0x3A, 0x6E, 0xB0));
    g.setColorAt(0.17, QColor(0xEE, 0xF3, 0xFA));
    g.setColorAt(1, QColor(0xD6, 0xE2, 0xF0));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0x1F, 0x4E, 0x8C));
    // The rectangle is shrunk by one pixel on the right and bottom so the whole border lies inside
    // the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

QPixmap closePicture()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(5, 5, 15, 15);
    p.drawLine(15, 5, 5, 15);
    return pm;
}

} // namespace

void TClickLabel::mouseReleaseEvent(QMouseEvent* E)
{
    // A click is reported only when the left button is released inside the label, so pressing and
    // dragging out cancels it.
    if (E->button() == Qt::LeftButton && rect().contains(E->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(E);
}

TfrmWarningDlg::TfrmWarningDlg(QWidget* Parent)
    : TfrmBaseDlgEx(QStringLiteral("TfrmWarningDlg"), Parent)
{
    setWindowTitle(u8("文本内容"));
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(u8("请认真阅读以下文字"), this);
    Label1->setObjectName("Label1");
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setReadOnly(true);
    BitBtn1 = new QPushButton(u8("确定"), this);
    BitBtn1->setObjectName("BitBtn1");
    lay->addWidget(Label1);
    lay->addWidget(RichEdit1, 1);
    lay->addWidget(BitBtn1, 0, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    // The agreement is read from confirm.rtf beside the executable, and RtfToText's output is
    // taken as GBK. Without the file, the resource text "Agreement" is shown.
    const std::string file = PathJoin({ GetExeDir(), "confirm.rtf" });
    QFile f(QString::fromStdString(NativePath(file)));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        RichEdit1->setPlainText(fromGbk(RtfToText(std::string_view(bytes.constData(), bytes.size()))));
    } else {
        RichEdit1->setPlainText(FormText("Agreement", "入市协议"));
    }
    FormCreate();
}

TfrmLoginX::TfrmLoginX(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("TfrmLoginX");
    setWindowTitle(u8("登录"));
    setFixedSize(kWidth, kHeight);

    // The background is created first, so the widgets created after it are drawn on top.
    Image1 = named(new QLabel(this), "Image1", 0, 0, kWidth, kHeight);
    Image1->setScaledContents(true);
    Image1->setPixmap(defaultBackground());
    // The close picture sits 28 pixels in from the right edge, inside the drag rows;
    // mousePressEvent keeps a press on it from starting a drag.
    Image2 = named(new TClickLabel(this), "Image2", kWidth - 28, 6, 20, 20);
    Image2->setPixmap(closePicture());
    Image2->setCursor(Qt::PointingHandCursor);
    lblSoftName = named(new QLabel(this), "lblSoftName", 20, 12, 400, 30);
    // The dealer's names, not the terminal's texts.
    SetObjectTag(lblSoftName, kKeepCaptionTag);
    {
        QFont f = lblSoftName->font();
        f.setPointSize(14);
        f.setBold(true);
        lblSoftName->setFont(f);
        setTextColor(lblSoftName, Qt::white);
    }

    // The panels lay their rows out themselves: a caption as wide as its
    // text in any language, the fields beside it, the rows centred.
    const int panelHeight = kHeight - kOptionTop - 14;
    // Both panels use this same rectangle and only one is visible at a time. It stops 14 pixels
    // above the bottom, where the progress bar goes.
    pnMain = named(new QWidget(this), "pnMain", 0, kOptionTop, kWidth, panelHeight);
    auto* main = panelGrid(pnMain);
    Label1 = label(pnMain, "Label1", "选择语言");
    cmblanguage = field(new QComboBox(pnMain), "cmblanguage");
    cmblanguage->addItems({ u8("English"), u8("简体中文"), u8("繁體中文") });
    addRow(main, 0, Label1, cmblanguage);
    Label2 = label(pnMain, "Label2", "用户账户");
    cmbUser = field(new QComboBox(pnMain), "cmbUser");
    cmbUser->setEditable(true);
    cmbUser->setInsertPolicy(QComboBox::NoInsert);
    // The user id is upper-cased as it is typed. setText moves the cursor to the end, so the
    // cursor position is put back. setText does not emit textEdited, so this does not run again.
    connect(cmbUser->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& T) {
        const QString up = T.toUpper();
        if (up != T) {
            const int pos = cmbUser->lineEdit()->cursorPosition();
            cmbUser->lineEdit()->setText(up);
            cmbUser->lineEdit()->setCursorPosition(pos);
        }
    });
    addRow(main, 1, Label2, cmbUser);
    Label10 = label(pnMain, "Label10", "用户密码");
    edtPwd = field(new QLineEdit(pnMain), "edtPwd");
    edtPwd->setEchoMode(QLineEdit::Password);
    addRow(main, 2, Label10, edtPwd);
    Label3 = label(pnMain, "Label3", "帐号类型");
    cmbtype = field(new QComboBox(pnMain), "cmbtype");
    cmbtype->addItems({ u8("模拟账户"), u8("实盘账户") });
    addRow(main, 3, Label3, cmbtype);
    chbRemind = field(new QCheckBox(u8("记住我?"), pnMain), "chbRemind");
    chbRemind->setChecked(true);
    chbConfirm = field(new QCheckBox(pnMain), "chbConfirm");
    lblConfirm = field(new TClickLabel(u8("同意入市协议"), pnMain), "lblConfirm");
    lblConfirm->setCursor(Qt::PointingHandCursor);
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(chbRemind);
        row->addSpacing(8);
        row->addWidget(chbConfirm);
        row->addWidget(lblConfirm);
        row->addStretch(1);
        // This row has no caption; it sits in the field column, under the fields.
        main->addLayout(row, 4, 2);
    }
    Label4 = field(new TClickLabel(u8("注册模拟帐号"), pnMain), "Label4");
    Label4->setCursor(Qt::PointingHandCursor);
    setTextColor(Label4, Qt::blue);
    main->addWidget(Label4, 5, 2);
    BitBtn1 = field(new QPushButton(u8("设置"), pnMain), "BitBtn1");
    BitBtn4 = field(new QPushButton(u8("登录"), pnMain), "BitBtn4");
    // Only the log-in button is a default button: a button that takes the
    // default from it when focused would keep Enter after a modal dialog.
    BitBtn1->setAutoDefault(false);
    BitBtn4->setDefault(true);
    BitBtn4->setAutoDefault(true);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(BitBtn1);
        row->addWidget(BitBtn4);
        row->addStretch(1);
        main->addLayout(row, 6, 2);
    }
    // Row 7 takes the spare height, pushing the home-page link in row 8 to the bottom of the
    // panel.
    main->setRowStretch(7, 1);
    lblHomePage = field(new TClickLabel(pnMain), "lblHomePage");
    SetObjectTag(lblHomePage, kKeepCaptionTag);
    lblHomePage->setCursor(Qt::PointingHandCursor);
    setTextColor(lblHomePage, Qt::blue);
    main->addWidget(lblHomePage, 8, 0, 1, 4);

    // The options panel starts hidden; the settings button on the main panel and its own confirm
    // button swap the two panels.
    pnOption = named(new QWidget(this), "pnOption", 0, kOptionTop, kWidth, panelHeight);
    auto* options = panelGrid(pnOption);
    ComboBox1 = field(new QComboBox(pnOption), "ComboBox1");
    ComboBox1->addItems({ u8("None"), u8("HTTP"), u8("SOCKS4"), u8("SOCKS5") });
    addRow(options, 0, label(pnOption, "Label5", "代理类型"), ComboBox1);
    Edit1 = field(new QLineEdit(pnOption), "Edit1");
    Edit2 = field(new QLineEdit(pnOption), "Edit2");
    Edit2->setMaximumWidth(60);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(Edit1, 1);
        row->addWidget(Edit2);
        options->addWidget(label(pnOption, "Label6", "主机名称"), 1, 1);
        options->addLayout(row, 1, 2);
    }
    Edit3 = field(new QLineEdit(pnOption), "Edit3");
    addRow(options, 2, label(pnOption, "Label7", "用户名称"), Edit3);
    Edit4 = field(new QLineEdit(pnOption), "Edit4");
    Edit4->setEchoMode(QLineEdit::Password);
    addRow(options, 3, label(pnOption, "Label8", "用户密码"), Edit4);
    cmbNet = field(new QComboBox(pnOption), "cmbNet");
    cmbNet->addItems({ u8("自动选择"), u8("电信线路"), u8("联通线路") });
    addRow(options, 4, label(pnOption, "Label9", "网络线路"), cmbNet);
    cmbServer = field(new QComboBox(pnOption), "cmbServer");
    addRow(options, 5, label(pnOption, "Label11", "服务器"), cmbServer);
    AdvGlowButton1 = field(new QPushButton(u8("确定"), pnOption), "AdvGlowButton1");
    AdvGlowButton1->setAutoDefault(false);
    options->addWidget(AdvGlowButton1, 6, 2, Qt::AlignRight);
    options->setRowStretch(7, 1);
    pnOption->hide();

    // The bar fills the 14-pixel strip left below the panels and stays hidden until OnStart.
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1", 0, kHeight - 14, kWidth, 14);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    connect(Image2, &TClickLabel::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmLoginX::ToggleOptions);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TfrmLoginX::ToggleOptions);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmLoginX::BitBtn4Click);
    connect(Label4, &TClickLabel::clicked, this, &TfrmLoginX::Label4Click);
    connect(lblConfirm, &TClickLabel::clicked, this, &TfrmLoginX::lblConfirmClick);
    connect(lblHomePage, &TClickLabel::clicked, this, &TfrmLoginX::lblHomePageClick);

    // formCreate sets the language before the change signal is connected and calls ApplyLanguage
    // itself, so the resources are loaded once during construction.
    formCreate();
    connect(cmblanguage, &QComboBox::currentIndexChanged, this, [this] { ApplyLanguage(); });
}

void TfrmLoginX::formCreate()
{
    const std::string dir = GetExeDir();
    pnOption->move(0, kOptionTop);
    const std::string png = PathJoin({ dir, "login.png" });
    // login.png replaces the drawn background only if it loads; a file that fails to load keeps
    // the gradient.
    if (FileExists(png)) {
        QPixmap pm(QString::fromStdString(NativePath(png)));
        if (!pm.isNull())
            Image1->setPixmap(pm);
    }
    TAppState* app = App();
    TSoftDistribution* d = app ? app->Distribution : nullptr;
    TClientConfig* cfg = app ? app->Config : nullptr;
    if (d) {
        // UserRegType 2 hides the register link; Label4Click opens UserRegUrl for 1 and the
        // register dialog for any other value.
        if (d->UserRegType == 2)
            Label4->hide();
        QApplication::setApplicationDisplayName(fromGbk(d->SoftName));
        lblSoftName->setText(fromGbk(d->SoftName));
        lblHomePage->setText(fromGbk(d->CompHomepage));
    }

    // Item 0 is automatic choice, followed by the non-empty host names of slots 1 to 5 in order.
    // An empty slot is skipped, so if only slots 1 and 3 are named, item 2 is slot 3.
    cmbServer->addItem(u8("自动选择"));
    if (d) {
        for (int k = 1; k <= 5; ++k) {
            const std::string name = d->TradeHostNameOf(k);
            if (!name.empty())
                cmbServer->addItem(fromGbk(name));
        }
    }
    cmbServer->setCurrentIndex(0);
    // A saved server outside the list keeps item 0.
    if (cfg && cfg->LastServer >= 0 && cfg->LastServer < cmbServer->count())
        cmbServer->setCurrentIndex(cfg->LastServer);

    // The saved language is the combo text stored on a successful log-in, matched exactly. With no
    // match or no configuration, the second item is chosen.
    int lang = cfg ? cmblanguage->findText(fromGbk(cfg->SYSResourceFile), Qt::MatchExactly) : -1;
    cmblanguage->setCurrentIndex(lang >= 0 ? lang : 1);
    ApplyLanguage();

    if (cfg) {
        if (cfg->LastUserType >= 0 && cfg->LastUserType < cmbtype->count())
            cmbtype->setCurrentIndex(cfg->LastUserType);
        for (const std::string& u : cfg->UserList)
            cmbUser->addItem(fromGbk(u));
        Edit1->setText(fromGbk(cfg->ProxyHost));
        Edit2->setText(QString::number(cfg->ProxyPort));
        Edit3->setText(fromGbk(cfg->ProxyUser));
        Edit4->setText(fromGbk(cfg->ProxyPassword));
        // The edit text is cleared after the list is filled. The last user is then selected only
        // if it is in the list, and LastUser is saved empty when "remember" was unchecked.
        cmbUser->setCurrentIndex(-1);
        cmbUser->setEditText(QString());
        if (!cfg->UserList.empty()) {
            const int i = cmbUser->findText(fromGbk(cfg->LastUser), Qt::MatchExactly);
            if (i >= 0)
                cmbUser->setCurrentIndex(i);
        }
    }
    // Without the agreement file the checkbox is hidden, and BitBtn4Click then skips the agreement
    // test because it checks visibility.
    if (!FileExists(PathJoin({ dir, "confirm.rtf" }))) {
        lblConfirm->hide();
        chbConfirm->hide();
    }
    resetLabelColours();
}

bool TfrmLoginX::Execute()
{
    return exec() == QDialog::Accepted;
}

void TfrmLoginX::OnStart(int Count)
{
    // The bar runs from 0 to Count; OnProgress sets the value and OnDone hides the bar.
    ProgressBar1->setRange(0, Count);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
}

void TfrmLoginX::OnProgress(int N)
{
    ProgressBar1->setValue(N);
}

void TfrmLoginX::OnDone()
{
    ProgressBar1->hide();
}

void TfrmLoginX::ApplyLanguage()
{
    TAppState* app = App();
    TSYSResources* res = app ? app->Resources : nullptr;
    if (!res)
        return;
    const int i = cmblanguage->currentIndex();
    // Index 1 is Simplified, index 2 Traditional, and any other index, -1 included, English.
    const char* name = i == 1 ? "Simplified" : i == 2 ? "Traditional" : "English";
    res->FileName = LanguageFileName(GetExeDir(), name);
    res->LoadResources();
    // A missing Qt catalogue is only logged; the dialog keeps working with Qt's English texts.
    if (!LoadQtTranslations(name))
        WriteLogFmt("Qt's texts in %s could not be loaded", name);
    TranslateWidget(res, this);
    TranslateItems(res, cmbNet, {});
    TranslateItems(res, cmbServer, {}, 1);
    TranslateItems(res, ComboBox1, {});
    const int type = cmbtype->currentIndex();
    cmbtype->setItemText(0, QString::fromStdString(res->GetResUtf8("", "PRACTICE", "模拟账户")));
    cmbtype->setItemText(1, QString::fromStdString(res->GetResUtf8("", "LIVE", "实盘账户")));
    cmbtype->setCurrentIndex(type);
}

void TfrmLoginX::resetLabelColours()
{
    // Clears the red marks a previous attempt left: the password caption goes back to the palette
    // colour and the agreement link back to navy.
    setTextColor(Label10, palette().color(QPalette::WindowText));
    setTextColor(lblConfirm, kNavy);
}

void TfrmLoginX::BitBtn4Click()
{
    resetLabelColours();
    // A password that is blank after trimming marks its caption red and stops before any
    // connection.
    if (edtPwd->text().trimmed().isEmpty()) {
        setTextColor(Label10, Qt::red);
        edtPwd->setFocus();
        return;
    }
    if (chbConfirm->isVisibleTo(this) && !chbConfirm->isChecked()) {
        setTextColor(lblConfirm, Qt::red);
        chbConfirm->setFocus();
        return;
    }
    TAppState* app = App();
    if (!app || !app->Config)
        return;
    TClientConfig& cfg = *app->Config;
    bool portOk = false;
    // The trimmed text must parse as an integer, so an empty field or "80a" ends the attempt.
    const int port = Edit2->text().trimmed().toInt(&portOk);
    if (!portOk) {
        // A port that is not a number ends the attempt before any connection.
        ShowInfo(this, Utf8ToGbk("'" + Edit2->text().toStdString() + "' is not a valid integer value"));
        return;
    }
    // The proxy settings go into the configuration before Login runs. They reach the file only
    // through cfg.Save after a successful log-in.
    cfg.ProxyIs = ComboBox1->currentIndex();
    cfg.ProxyHost = toGbk(Edit1->text());
    cfg.ProxyPort = port;
    cfg.ProxyUser = toGbk(Edit3->text());
    cfg.ProxyPassword = toGbk(Edit4->text());

    BitBtn4->setEnabled(false);
    // The destructor re-enables the log-in button on every return path below, failed log-in and
    // failed load included.
    struct TEnableAgain {
        QPushButton* B;
        ~TEnableAgain() { B->setEnabled(true); }
    } enableAgain { BitBtn4 };

    const std::string user = toGbk(cmbUser->currentText().trimmed());
    const std::string pwd = toGbk(edtPwd->text().trimmed());
    std::string err;
    int server = 0;
    int line = cmbNet->currentIndex();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // server starts at 0 and line at the chosen network line; whatever they hold after Login is
    // what gets saved.
    const bool ok = app->Login(user, pwd, err, server, line, cmbtype->currentIndex());
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowInfo(this, err);
        edtPwd->setFocus();
        return;
    }
    cfg.SYSResourceFile = toGbk(cmblanguage->currentText());
    cfg.LastUserType = cmbtype->currentIndex();
    // An unchecked "remember" saves an empty last user, so the next start shows an empty user
    // field.
    cfg.LastUser = chbRemind->isChecked() ? user : std::string();
    cfg.LastServer = server;
    cfg.LastNet = line;
    cfg.Save();

    err.clear();
    // The configuration is already saved at this point, so a failed account load shows its error
    // but keeps the saved choices.
    const bool loaded = app->LoadAccount(
        err, [this](int N) { OnProgress(N); }, [this] { OnDone(); }, [this](int Count) { OnStart(Count); });
    if (!loaded) {
        ShowInfo(this, err);
        return;
    }
    accept();
}

void TfrmLoginX::ToggleOptions()
{
    // Each call swaps the panels, so the settings button and the options panel's confirm button
    // both toggle.
    const bool options = pnOption->isHidden();
    pnOption->setVisible(options);
    pnMain->setVisible(!options);
}

void TfrmLoginX::Label4Click()
{
    TAppState* app = App();
    TSoftDistribution* d = app ? app->Distribution : nullptr;
    if (d && d->UserRegType == 1) {
        OpenUrl(d->UserRegUrl);
        return;
    }
    TfrmCustRegister dlg(this);
    // An empty id leaves the fields as they were. A new id selects the practice type and fills
    // both the user and password fields with it.
    const std::string id = dlg.Execute();
    if (!id.empty()) {
        cmbtype->setCurrentIndex(0);
        cmbUser->setEditText(fromGbk(id));
        edtPwd->setText(fromGbk(id));
    }
}

void TfrmLoginX::lblConfirmClick()
{
    TfrmWarningDlg dlg(this);
    dlg.exec();
}

void TfrmLoginX::lblHomePageClick()
{
    TAppState* app = App();
    if (app && app->Distribution)
        OpenUrl(app->Distribution->CompHomepage);
}

void TfrmLoginX::mousePressEvent(QMouseEvent* E)
{
    const QPoint p = E->position().toPoint();
    // The close picture's rectangle is widened by one pixel on each side, so a press on its edge
    // does not start a drag.
    const QRect close = Image2->geometry().adjusted(-1, -1, 1, 1);
    // Only a left press in the top kCaptionRows rows starts a drag; other presses go to QDialog.
    if (E->button() == Qt::LeftButton && p.y() < kCaptionRows && !close.contains(p)) {
        m_dragging = true;
        // The offset from the frame's top-left corner to the cursor keeps the grabbed point under
        // the cursor while moving.
        m_dragOffset = E->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(E);
}

void TfrmLoginX::mouseMoveEvent(QMouseEvent* E)
{
    if (m_dragging) {
        move(E->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(E);
}

void TfrmLoginX::mouseReleaseEvent(QMouseEvent* E)
{
    // Any button release ends the drag.
    m_dragging = false;
    QDialog::mouseReleaseEvent(E);
}

} // namespace zeb
