/*
 * The main window builds its widgets once in build() and then acts as a view. The constructor
 * wires each Bridge signal to a widget update. Each click, or each release on a watched label,
 * calls a Bridge method with the current field texts. Console output goes through appendConsole
 * and appendRecord, which insert escaped HTML at the end of the document and then call trimConsole
 * to keep the text near kConsoleLimit. Settings arrive through applySettings, which restores the
 * saved window place only the first time it runs. On close, the window's geometry is handed to the
 * bridge's close sequence before the application loop is ended with the bridge's exit status.
 */
#include "link/frm_qovrel.h"

#include "link/bridge.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace qovrel {

namespace {

// Draws a 22×22 transparent pixmap holding a 16-pixel filled circle, inset 3 pixels on each side,
// with a 1.5-pixel outline in a darker shade of the same colour.
QPixmap lamp(const QColor& colour) {
    QPixmap p(22, 22);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(colour.darker(160), 1.5));
    painter.drawEllipse(QRectF(3, 3, 16, 16));
    return p;
}

// Escapes markup characters so that text from the bridge is inserted by insertHtml as literal
// characters rather than as tags.
QString html(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

frmQovrel::frmQovrel(Bridge& bridge, QWidget* parent) : QMainWindow(parent), bridge_(bridge) {
    // The lamp pictures must exist before build(), because build() puts img2_ on the login switch.
    img1_ = lamp(QColor(150, 150, 150));
    img2_ = lamp(QColor(40, 180, 60));
    build();

    connect(&bridge_, &Bridge::consoleLine, this, &frmQovrel::appendConsole);
    connect(&bridge_, &Bridge::recordShown, this, &frmQovrel::appendRecord);
    connect(&bridge_, &Bridge::statusText, this, [this](const QString& t) { statusBar()->showMessage(t); });
    // The database state stays in view beside the passing messages.
    auto* dbState = new QLabel("Database ...", this);
    dbState->setObjectName("databaseState");
    statusBar()->addPermanentWidget(dbState);
    // An empty style sheet restores the default colour while the database is up; while it is down
    // the text turns red.
    connect(&bridge_, &Bridge::databaseState, this, [dbState](bool up, const QString& text) {
        dbState->setText(text);
        dbState->setStyleSheet(up ? QString() : QString("color: #c00000;"));
    });
    connect(&bridge_, &Bridge::buttonsChanged, this, &frmQovrel::applyButtons);
    // A `which` of 0 flashes the search button and any other value flashes the connect button;
    // flashStopped clears both at once.
    connect(&bridge_, &Bridge::flashButton, this, [this](int which, bool on) {
        QPushButton* b = which == 0 ? btnSearch : btnConnect;
        b->setStyleSheet(on ? "background-color: palette(mid);" : QString());
    });
    connect(&bridge_, &Bridge::flashStopped, this, [this] {
        btnSearch->setStyleSheet(QString());
        btnConnect->setStyleSheet(QString());
    });
    connect(&bridge_, &Bridge::lampChanged, this,
            [this](int picture) { LoginYM->setPixmap(picture == 1 ? img1_ : img2_); });
    connect(&bridge_, &Bridge::loggedInChanged, this, &frmQovrel::applyLoggedIn);
    // Ping lines accumulate until pingCleared arrives or the user picks Clear from the list's
    // context menu.
    connect(&bridge_, &Bridge::pingLine, this, [this](const QString& line) { List1->addItem(line); });
    connect(&bridge_, &Bridge::pingCleared, this, [this] { List1->clear(); });
    connect(&bridge_, &Bridge::descriptorChanged, this, [this](const QString& d) { Text6->setText(d); });
    connect(&bridge_, &Bridge::captionChanged, this, [this](const QString& c) { setWindowTitle(c); });
    // The bridge can hide the window; closeEvent ends the loop explicitly, so a hidden window
    // still lets the application finish.
    connect(&bridge_, &Bridge::visibilityRequested, this, [this](bool visible) { setVisible(visible); });
    connect(&bridge_, &Bridge::settingsChanged, this, &frmQovrel::applySettings);
    connect(&bridge_, &Bridge::closeRequested, this, [this] { close(); });
    connect(&bridge_, &Bridge::messageBox, this,
            [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); });
}

void frmQovrel::build() {
    setWindowTitle("Qovrel");
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);

    // Header: the picture opens the settings panel; the login switch doubles as the lamp.
    auto* top = new QHBoxLayout();
    header_ = new QLabel("<b>Qovrel</b> P2P Center", central);
    header_->setCursor(Qt::PointingHandCursor);
    // Labels have no click signal, so these four labels are watched, and eventFilter acts on a
    // mouse release over any of them.
    header_->installEventFilter(this);
    ID = new QLabel(central);
    ID->setCursor(Qt::PointingHandCursor);
    ID->setToolTip("Buka log terminal");
    ID->installEventFilter(this);
    lblServer = new QLabel("NC", central);
    lblServer->setCursor(Qt::PointingHandCursor);
    lblServer->setToolTip("Hostname server pencari");
    lblServer->installEventFilter(this);
    LoginYM = new QLabel(central);
    // The switch starts with the green lamp until the bridge sends lampChanged.
    LoginYM->setPixmap(img2_);
    LoginYM->setCursor(Qt::PointingHandCursor);
    LoginYM->installEventFilter(this);
    CmdLoginYM = new QLabel("Log In", central);
    top->addWidget(header_);
    top->addStretch();
    top->addWidget(new QLabel("ID:", central));
    top->addWidget(ID);
    top->addWidget(new QLabel("Server:", central));
    top->addWidget(lblServer);
    top->addWidget(LoginYM);
    top->addWidget(CmdLoginYM);
    root->addLayout(top);

    auto* link = new QGridLayout();
    txtPeerName = new QLineEdit(central);
    txtPeerName->setPlaceholderText("Peer");
    // textEdited fires only when the user types, not on setText, so applySettings filling the box
    // does not echo back to the bridge.
    connect(txtPeerName, &QLineEdit::textEdited, this, [this](const QString& t) { bridge_.setPeerName(t); });
    btnStart = new QPushButton("Start", central);
    btnStop = new QPushButton("Stop", central);
    btnSearch = new QPushButton("Cari", central);
    btnConnect = new QPushButton("Connect", central);
    Text6 = new QLineEdit(central);
    Text6->setReadOnly(true);
    Text6->setPlaceholderText("peer");
    link->addWidget(new QLabel("Peer:", central), 0, 0);
    link->addWidget(txtPeerName, 0, 1);
    link->addWidget(btnStart, 0, 2);
    link->addWidget(btnStop, 0, 3);
    link->addWidget(btnSearch, 0, 4);
    link->addWidget(btnConnect, 0, 5);
    // The read-only descriptor spans columns 1 to 5 of row 1 and is filled only by
    // descriptorChanged.
    link->addWidget(Text6, 1, 1, 1, 5);
    Text5 = new QLineEdit("Hi there my fellow peer!", central);
    btnSendText = new QPushButton("Send Text", central);
    Command6 = new QPushButton("Send File", central);
    link->addWidget(new QLabel("Text:", central), 2, 0);
    link->addWidget(Text5, 2, 1, 1, 3);
    link->addWidget(btnSendText, 2, 4);
    link->addWidget(Command6, 2, 5);
    Text7 = new QLineEdit("127.0.0.1", central);
    Text8 = new QLineEdit(central);
    Text9 = new QLineEdit(central);
    Text10 = new QLineEdit(central);
    Text8->setPlaceholderText("port");
    Text9->setPlaceholderText("redirect IP");
    Text10->setPlaceholderText("port");
    btnAdd = new QPushButton("Add", central);
    link->addWidget(new QLabel("Forward:", central), 3, 0);
    link->addWidget(Text7, 3, 1);
    link->addWidget(Text8, 3, 2);
    link->addWidget(Text9, 3, 3);
    link->addWidget(Text10, 3, 4);
    link->addWidget(btnAdd, 3, 5);
    // Column 1 grows by three parts to column 3's two; the other columns stay at their size hints.
    link->setColumnStretch(1, 3);
    link->setColumnStretch(3, 2);
    txtPeerName->setMinimumWidth(120);
    Text7->setMinimumWidth(90);
    root->addLayout(link);

    auto* boxes = new QHBoxLayout();
    chAutoLogin = new QCheckBox("Auto Login", central);
    yConsole = new QCheckBox("Console", central);
    lblCenterSender = new QLabel(central);
    boxes->addWidget(chAutoLogin);
    boxes->addWidget(yConsole);
    boxes->addStretch();
    boxes->addWidget(new QLabel("Sender:", central));
    boxes->addWidget(lblCenterSender);
    root->addLayout(boxes);

    panel_ = new QGroupBox(central);
    auto* form = new QGridLayout(panel_);
    txtUID = new QLineEdit(panel_);
    txtPWD = new QLineEdit(panel_);
    txtPWD->setEchoMode(QLineEdit::Password);
    txReplay = new QLineEdit(panel_);
    cmbTerminal = new QComboBox(panel_);
    cmdSimpan = new QPushButton("Simpan", panel_);
    auto* hidePanel = new QPushButton("Tutup", panel_);
    form->addWidget(new QLabel("User", panel_), 0, 0);
    form->addWidget(txtUID, 0, 1);
    form->addWidget(new QLabel("Password", panel_), 1, 0);
    form->addWidget(txtPWD, 1, 1);
    form->addWidget(new QLabel("Balasan", panel_), 2, 0);
    form->addWidget(txReplay, 2, 1);
    form->addWidget(new QLabel("Sender", panel_), 3, 0);
    form->addWidget(cmbTerminal, 3, 1);
    auto* panelButtons = new QHBoxLayout();
    panelButtons->addStretch();
    panelButtons->addWidget(hidePanel);
    panelButtons->addWidget(cmdSimpan);
    form->addLayout(panelButtons, 4, 0, 1, 2);
    // The settings panel stays hidden until the header is clicked; showSettingsPanel refills it
    // each time it opens.
    panel_->hide();
    root->addWidget(panel_);

    auto* bottom = new QHBoxLayout();
    TextBox = new QTextEdit(central);
    TextBox->setReadOnly(true);
    TextBox->setMinimumHeight(180);
    List1 = new QListWidget(central);
    List1->setMaximumWidth(220);
    List1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The console and the ping list share the width 3:1, with the list capped at 220 pixels, the
    // same cap that defaultSize counts.
    bottom->addWidget(TextBox, 3);
    bottom->addWidget(List1, 1);
    root->addLayout(bottom, 1);
    setCentralWidget(central);
    statusBar()->showMessage(" ");

    connect(btnStart, &QPushButton::clicked, this, [this] { bridge_.btnStart_Click(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { bridge_.btnStop_Click(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { bridge_.btnSearch_Click(); });
    connect(btnConnect, &QPushButton::clicked, this, [this] { bridge_.btnConnect_Click(); });
    // The fields are read when the click happens, so the bridge always gets the texts as they are
    // at that moment.
    connect(btnSendText, &QPushButton::clicked, this, [this] { bridge_.btnSendText_Click(Text5->text()); });
    connect(btnAdd, &QPushButton::clicked, this,
            [this] { bridge_.btnAdd_Click(Text7->text(), Text8->text(), Text9->text(), Text10->text()); });
    connect(Command6, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Kirim File");
        // A cancelled dialog returns an empty path and nothing is sent; otherwise the bridge gets
        // both the full path and the bare file name.
        if (!path.isEmpty()) bridge_.Command6_Click(path, QFileInfo(path).fileName());
    });
    // clicked, unlike toggled, is not emitted by setChecked, so applySettings can set the boxes
    // without calling back to the bridge.
    connect(chAutoLogin, &QCheckBox::clicked, this, [this](bool on) { bridge_.chAutoLogin_Click(on); });
    connect(yConsole, &QCheckBox::clicked, this, [this](bool on) { bridge_.yConsole_Click(on); });
    connect(hidePanel, &QPushButton::clicked, panel_, &QWidget::hide);
    // The save also sends the peer box and the combo's current text, which is the placeholder
    // entry when no terminal is chosen.
    connect(cmdSimpan, &QPushButton::clicked, this, [this] {
        bridge_.cmdSimpan(txtPeerName->text(), txtUID->text(), txtPWD->text(), cmbTerminal->currentText(),
                          txReplay->text());
        panel_->hide();
    });
    connect(List1, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* copy = menu.addAction("Copy");
        QAction* clear = menu.addAction("Clear");
        // exec blocks until the menu closes and returns null when it is dismissed; Copy does
        // nothing unless a list item is current.
        QAction* chosen = menu.exec(List1->viewport()->mapToGlobal(at));
        if (chosen == copy && List1->currentItem()) QApplication::clipboard()->setText(List1->currentItem()->text());
        else if (chosen == clear) List1->clear();
    });
    // Enabled states are set from the bridge once here, so the buttons are right before the first
    // buttonsChanged arrives.
    applyButtons();
}

// Labels, peer name and check boxes are refreshed on every call; only the window geometry is
// limited to the first call.
void frmQovrel::applySettings() {
    ID->setText(bridge_.userName());
    lblServer->setText(bridge_.searchServer());
    lblCenterSender->setText(bridge_.centerSender());
    txtPeerName->setText(bridge_.peerName());
    chAutoLogin->setChecked(bridge_.autoLogin());
    yConsole->setChecked(bridge_.consoleMode());
    const WindowGeometry g = bridge_.savedGeometry();
    // The stored place is taken once, when the settings are loaded; later saves leave the window where it is.
    if (!geometryApplied_) {
        geometryApplied_ = true;
        // A stored width or height of zero or less falls back to defaultSize; either way each side
        // is then raised to at least the layout's minimum hint.
        const QSize size = g.width > 0 && g.height > 0 ? QSize(g.width, g.height) : defaultSize();
        // The stored left and top are applied even when the size comes from the defaults.
        move(g.left, g.top);
        resize(std::max(size.width(), minimumSizeHint().width()), std::max(size.height(), minimumSizeHint().height()));
        // Maximizing comes after the normal geometry is set, so un-maximizing returns to that
        // size.
        if (g.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    }
}

QSize frmQovrel::defaultSize() const {
    // The console takes what the ping list and the margins leave; a record line is written in
    // the console's font at 9 points.
    QFont recordFont = TextBox->font();
    recordFont.setPointSize(9);
    // Example: if 'x' advances 7 pixels at 9 points, a line of 140 characters is 980 pixels;
    // adding the 220-pixel list and 80 pixels of margin gives a width of 1280, and the height is
    // 640 unless the layout's minimum is taller.
    const int line = QFontMetrics(recordFont).horizontalAdvance(QString(kRecordLineChars, 'x'));
    const int around = List1->maximumWidth() + 80;
    return {line + around, std::max(640, minimumSizeHint().height())};
}

void frmQovrel::applyButtons() {
    const ButtonStates b = bridge_.buttons();
    // The peer, user and password boxes all follow the single `fields` flag; the text, forward and
    // file controls are not touched here.
    txtPeerName->setEnabled(b.fields);
    btnStart->setEnabled(b.start);
    btnStop->setEnabled(b.stop);
    btnSearch->setEnabled(b.search);
    btnConnect->setEnabled(b.connect);
    btnSendText->setEnabled(b.sendText);
    btnAdd->setEnabled(b.add);
    txtUID->setEnabled(b.fields);
    txtPWD->setEnabled(b.fields);
}

void frmQovrel::applyLoggedIn(bool loggedIn) {
    // The lamp gets a plain box frame while logged in, and the caption beside it names the action
    // a click would take.
    LoginYM->setFrameStyle(loggedIn ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    CmdLoginYM->setText(loggedIn ? "Log Out" : "Log In");
}

void frmQovrel::appendConsole(const QString& label, const QString& text) {
    // The cursor works on the document, not the widget, so the insertion point does not depend on
    // where the user clicked or selected; trimConsole scrolls afterwards.
    QTextCursor c(TextBox->document());
    c.movePosition(QTextCursor::End);
    c.insertHtml("<span style=\"color:#c00000; font-size:10pt\">" + html(label) + ":</span> " + html(text) + "<br>");
    trimConsole();
}

void frmQovrel::appendRecord(const QString& service, const QString& sender, const QString& reff,
                             const QString& message, const QString& timestamp, int status) {
    // Status 1 is red and labels the second line DESTINATION; 2 reads Message Read; any other
    // value reads USSD Read in blue with a SENDER line.
    const QString colour = status == 1 ? "#c00000" : "#0030c0";
    const QString statusText = status == 1 ? "Message Send" : status == 2 ? "Message Read" : "USSD Read";
    // Only the value is escaped; the labels are the fixed strings below. Four non-breaking spaces
    // separate the label from the value.
    auto line = [&](const QString& label, const QString& value) {
        return "<span style=\"color:" + colour + "; font-size:9pt\">" + label + "</span>&nbsp;&nbsp;&nbsp;&nbsp;" +
               html(value) + "<br>";
    };
    QTextCursor c(TextBox->document());
    c.movePosition(QTextCursor::End);
    c.insertHtml(line("[SERVICE]", service) + line(status == 1 ? "[DESTINATION]" : "[SENDER]", sender) +
                 line("[REFF]", reff) + line("[MESSAGE]", message) + line("[TIMESTAMP]", timestamp) +
                 line("[STATUS]", statusText) + "<br>");
    trimConsole();
}

void frmQovrel::trimConsole() {
    QTextDocument* doc = TextBox->document();
    // Removes 300 characters from the start until the count is at most 10000. Example: a count of
    // 10450 becomes 10150 and then 9850, and the loop stops there.
    while (doc->characterCount() > kConsoleLimit) {
        QTextCursor c(doc);
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, kConsoleTrim);
        c.removeSelectedText();
    }
    // The widget's own cursor is moved to the end so that the view scrolls to the newest text.
    TextBox->moveCursor(QTextCursor::End);
    TextBox->ensureCursorVisible();
}

void frmQovrel::showSettingsPanel() {
    panel_->setTitle("Setting P2P Center" + QString::fromStdString(bridge_.rt().TerminalName));
    txtUID->setText(bridge_.userName());
    // Masked: the password is never shown, but saving keeps it unless it is typed anew.
    txtPWD->setText(bridge_.linkPassword());
    txReplay->setText(bridge_.replyTemplate());
    cmbTerminal->clear();
    // Index 0 is the placeholder, followed by the bridge's sender terminals; the current sender is
    // selected when it is listed, otherwise the placeholder.
    cmbTerminal->addItem("--- Pilih Terminal ---");
    cmbTerminal->addItems(bridge_.senderTerminals());
    const int at = cmbTerminal->findText(bridge_.centerSender());
    cmbTerminal->setCurrentIndex(at >= 0 ? at : 0);
    lblServer->setText(bridge_.searchServer());
    panel_->show();
}

void frmQovrel::askSearchHost() {
    bool ok = false;
    const QString host = QInputDialog::getText(this, "Input Hostname",
                                               "Masukan Hostname/ip yang benar\nContoh: search.example.net",
                                               QLineEdit::Normal, QString(), &ok);
    // A cancelled or blank entry shows a notice and leaves the search host as it was; the host is
    // trimmed before it is handed over.
    if (!ok || host.trimmed().isEmpty()) {
        QMessageBox::information(this, windowTitle(), "Input Hostname dibatalkan");
        return;
    }
    bridge_.setSearchHost(host.trimmed());
}

void frmQovrel::openLog() {
    // The bridge returns the log's path, and the desktop opens it with its default handler for
    // local files.
    const QString path = bridge_.ID_Click();
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool frmQovrel::eventFilter(QObject* watched, QEvent* event) {
    // Only releases are handled. A release over one of the four labels is consumed by returning
    // true; the header toggles the settings panel.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LoginYM) bridge_.LoginSwitch();
        else if (watched == header_) panel_->isVisible() ? panel_->hide() : showSettingsPanel();
        else if (watched == lblServer) askSearchHost();
        else if (watched == ID) openLog();
        else return QMainWindow::eventFilter(watched, event);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmQovrel::closeEvent(QCloseEvent* event) {
    WindowGeometry g;
    // A maximized window keeps the size it comes back to.
    const QRect place = isMaximized() ? normalGeometry() : geometry();
    g.left = place.left();
    g.top = place.top();
    g.width = place.width();
    g.height = place.height();
    g.minimized = isMinimized();
    g.maximized = isMaximized();
    // The close sequence runs before the exit status is read from the bridge.
    bridge_.closeSequence(&g);
    event->accept();
    // A hidden window's close does not end the loop by itself.
    QCoreApplication::exit(bridge_.exitStatus());
}

} // namespace qovrel
