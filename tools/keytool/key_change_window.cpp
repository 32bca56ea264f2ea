// The window of the key-change utility: its controls, defaults and small handlers.
// Read, Write and AUTO are in trailer_operations.cpp.
#include "tools/keytool/key_change_window.h"

#include "tools/common/log_pane.h"
#include "tools/common/named.h"
#include "tools/common/presets.h"
#include "tools/common/screen_centre.h"
#include "tools/common/time_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <array>
#include <optional>

namespace keytool {
namespace {

using tools::kPresetKeys;
using tools::kTransportAccessBytes;
using tools::named;
// Each timeout toggles the result panel, so it shows for 600 ms and hides for 600 ms.
constexpr int kBlinkMs = 600;
constexpr int kClockMs = 1000;
// Put back into TIME when takePauseTime rejects an entry; that setText fires textChanged again,
// which sets pauseMs_ to 600.
constexpr const char* kDefaultPauseText = "600";
// First family of the log font; the families after it in buildForm are used when this one is
// missing.
const QString kLogFontName = "黑体";

// Each row gives the menu item's object name, caption and action; the separator row has an empty
// caption.
constexpr tools::LogMenuItem kLogMenu[] = {
    {"N1", "Clear", tools::LogAction::Clear},
    {"N2", "Save", tools::LogAction::Save},
    {"N7", "Select all", tools::LogAction::SelectAll},
    {"N3", "", tools::LogAction::Separator},
    {"N4", "Copy", tools::LogAction::Copy},
    {"N5", "Paste", tools::LogAction::Paste},
    {"N6", "Cut", tools::LogAction::Cut},
};
constexpr tools::LogPaneSetup kLogPaneSetup{"Memo1", kLogMenu, "Save as！", "text(.txt) (*.txt)", "Change Key"};

// Base font of the whole window, also the starting point of the heading font.
QFont formFont()
{
    QFont font;
    font.setFamilies({"MS Sans Serif", "DejaVu Sans"});
    font.setPixelSize(11);
    return font;
}

// No size is given, so adjustSize fits the label to its text.
QLabel* labelAt(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Editable, so any key can be typed as well as picked from the preset keys; the edit text set
// after filling the list decides what is shown first.
QComboBox* keyCombo(QWidget* parent, const char* objectName, const char* text, int x, int y, int width)
{
    auto* combo = named(new QComboBox(parent), objectName);
    combo->setEditable(true);
    for (const char* key : kPresetKeys) combo->addItem(key);
    combo->setEditText(text);
    combo->setGeometry(x, y, width, 21);
    return combo;
}

QLineEdit* editAt(QWidget* parent, const char* objectName, const QString& text, int x, int y, int width)
{
    auto* edit = named(new QLineEdit(text, parent), objectName);
    edit->setGeometry(x, y, width, 21);
    return edit;
}

QGroupBox* groupAt(QWidget* parent, const char* objectName, const QString& title, QRect geometry)
{
    auto* group = named(new QGroupBox(title, parent), objectName);
    group->setGeometry(geometry);
    return group;
}

// How a code group is laid out and named.
struct CodeGroupForm {
    // Object names of the widgets, except the Label and Text members, which are captions and
    // starting texts.
    const char* accessBytes;
    const char* keyALabel;
    const char* keyA;
    const char* keyAText;
    const char* keyBLabel;
    const char* keyB;
    const char* keyBText;
    const char* choiceBox;
    const char* keyAChoice;
    const char* keyBChoice;
    const char* button;
    const char* buttonCaption;
    int width;    // of the fields
    // X of the group's button; its y is always 224.
    int buttonX;
};

// Both Present Code keys start at the first preset key.
constexpr CodeGroupForm kPresentCodeForm{.accessBytes = "rcontrolb",
                                         .keyALabel = "primary Key A",
                                         .keyA = "miyao",
                                         .keyAText = kPresetKeys[0],
                                         .keyBLabel = "primary Kye B",
                                         .keyB = "rkeyb",
                                         .keyBText = kPresetKeys[0],
                                         .choiceBox = "GroupBox4",
                                         .keyAChoice = "RadioButton1",
                                         .keyBChoice = "RadioButton2",
                                         .button = "Button1",
                                         .buttonCaption = "Read",
                                         .width = 207,
                                         .buttonX = 64};
// Future Code keys start at the second and third preset keys; the button sits at x 16, leaving
// room for the AUTO box.
constexpr CodeGroupForm kFutureCodeForm{.accessBytes = "wcontrolb",
                                        .keyALabel = "Key A",
                                        .keyA = "keya",
                                        .keyAText = kPresetKeys[1],
                                        .keyBLabel = "Kye B",
                                        .keyB = "wkeyb",
                                        .keyBText = kPresetKeys[2],
                                        .choiceBox = "GroupBox5",
                                        .keyAChoice = "RadioButton3",
                                        .keyBChoice = "RadioButton4",
                                        .button = "Button2",
                                        .buttonCaption = "Write",
                                        .width = 215,
                                        .buttonX = 16};

// Labels sit 16 pixels above their fields at y 36, 80 and 124. The access bytes start at the
// transport bytes. Only the Key B radio is kept, because the two radios share one box and exclude
// each other, so Key B unchecked means Key A.
CodeGroup buildCodeGroup(QWidget* group, const CodeGroupForm& form)
{
    CodeGroup code;
    labelAt(group, "Control Byte", 16, 20);
    code.accessBytes = editAt(group, form.accessBytes, kTransportAccessBytes, 16, 36, form.width);
    labelAt(group, form.keyALabel, 16, 64);
    code.keyA = keyCombo(group, form.keyA, form.keyAText, 16, 80, form.width);
    labelAt(group, form.keyBLabel, 16, 108);
    code.keyB = keyCombo(group, form.keyB, form.keyBText, 16, 124, form.width);

    auto* box = groupAt(group, form.choiceBox, "Key A or Key B", {16, 156, form.width, 48});
    auto* withKeyA = named(new QRadioButton("Key A", box), form.keyAChoice);
    code.withKeyB = named(new QRadioButton("Key B", box), form.keyBChoice);
    withKeyA->setGeometry(16, 20, 80, 18);
    code.withKeyB->setGeometry(112, 20, 80, 18);
    // Key A is the default authenticating key.
    withKeyA->setChecked(true);

    code.button = named(new QPushButton(form.buttonCaption, group), form.button);
    code.button->setGeometry(form.buttonX, 224, 111, 33);
    return code;
}

// The class library's integer conversion: leading blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits; nothing may follow, and the value must fit 32 bits.
std::optional<int> classLibraryInteger(const QString& text)
{
    // Only spaces count as leading blanks.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    // "$" switches to hexadecimal digits.
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    // A text with no digits after its prefix is rejected, for example "", "  ", "-" or "$".
    if (i == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        // QChar::isDigit also accepts other scripts' digits, so only ASCII 0 to 9 are taken.
        int digit = text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0' : -1;
        if (base == 16 && digit < 0) {
            char16_t c = text[i].toLower().unicode();
            if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        }
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Stops as soon as the value passes 2^32, so the 64-bit accumulator cannot overflow; the
        // exact 32-bit range is checked below.
        if (value > qint64(1) << 32) return std::nullopt;
    }
    if (negative) value = -value;
    // Hexadecimal values wrap as unsigned 32 bits, so "$80000000" gives INT32_MIN, while
    // "-$FFFFFFFF" stays below INT32_MIN and is rejected.
    if (base == 16 && value > INT32_MAX && value <= UINT32_MAX) value -= qint64(1) << 32;  // "$FFFFFFFF" is -1
    // Decimal "2147483648" is rejected, "-2147483648" accepted.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

KeyChangeWindow::KeyChangeWindow(QWidget* parent) : QMainWindow(parent), exchange_({}, {})
{
    setObjectName("Form1");
    buildForm();
    connectHandlers();

    // FormCreate.
    pauseMs_ = classLibraryInteger(pauseEdit_->text()).value_or(0);
    closePortButton_->hide();
    // Row 1 is sector "00", because row 0 is "ALL".
    sectorList_->setCurrentRow(1);
    log_->setFocus();

    // Timers start after connectHandlers so their timeouts reach the handlers; showClock fills the
    // clock before the first second passes.
    clockTimer_->start(kClockMs);
    blinkTimer_->start(kBlinkMs);
    showClock();
    // Centred last, once the fixed size is set.
    tools::centreOnScreen(*this);
}

KeyChangeWindow::~KeyChangeWindow() = default;

void KeyChangeWindow::buildForm()
{
    setWindowTitle("S50 Change Mirare KEY");
    setFixedSize(750, 573);
    // The flags leave out a maximise button, which matches the fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Widgets created afterwards inherit this font.
    setFont(formFont());

    auto* form = new QWidget(this);
    setCentralWidget(form);

    auto* heading = named(new QLabel("Change Mifare Key A and KeyB Code ", form), "Label8");
    QFont headingFont = formFont();
    headingFont.setPixelSize(16);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->move(241, 12);
    heading->adjustSize();

    // Present Code is built directly; Future Code goes through buildFutureGroup, which also adds
    // AUTO.
    buildStateGroup(groupAt(form, "GroupBox3", "State", {8, 48, 225, 452}));
    presentCode_ = buildCodeGroup(groupAt(form, "GroupBox1", "Present Code", {241, 48, 239, 283}),
                                             kPresentCodeForm);
    buildFutureGroup(groupAt(form, "GroupBox2", "Future Code", {488, 48, 247, 283}));

    log_ = new tools::LogPane(kLogPaneSetup, form);
    log_->setGeometry(241, 340, 494, 160);
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont logFont;
    logFont.setFamilies({kLogFontName, "SimHei", "WenQuanYi Micro Hei"});
    logFont.setPixelSize(11);
    logFont.setBold(true);
    log_->setFont(logFont);
    QPalette logPalette = log_->palette();
    // The log takes the window's button colour as its background, like the sector list.
    logPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    // The selection stays visible while the log has no focus.
    logPalette.setColor(QPalette::Inactive, QPalette::Highlight, logPalette.color(QPalette::Active, QPalette::Highlight));
    logPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                        logPalette.color(QPalette::Active, QPalette::HighlightedText));
    log_->setPalette(logPalette);

    buildStatusBar();

    // Created here so connectHandlers, which runs after buildForm, finds them non-null.
    clockTimer_ = named(new QTimer(this), "Timer1");
    blinkTimer_ = named(new QTimer(this), "Timer2");
}

void KeyChangeWindow::buildFutureGroup(QWidget* group)
{
    futureCode_ = buildCodeGroup(group, kFutureCodeForm);
    autoBox_ = named(new QCheckBox("AUTO", group), "CheckBox1");
    // The Write button ends at x 127 (16 + 111), so AUTO at x 152 clears it.
    autoBox_->setGeometry(152, 231, 70, 18);
    auto* unused = editAt(group, "Edit5", "", 16, 260, 100);  // no handler reads it
    unused->hide();
}

void KeyChangeWindow::buildStateGroup(QWidget* group)
{
    // The serial port choices: nothing in this program opens a port, so they stay hidden.
    auto* portLabel = named(labelAt(group, "COM", 16, 24), "Label1");
    auto* portCombo = named(new QComboBox(group), "ComboBox1");
    for (int i = 1; i <= 8; ++i) portCombo->addItem(QString("COM%1").arg(i));
    portCombo->setGeometry(72, 20, 81, 21);
    closePortButton_ = named(new QPushButton("close", group), "Button4");
    closePortButton_->setGeometry(160, 20, 49, 21);
    auto* baudLabel = named(labelAt(group, "Baud R", 16, 48), "Label14");
    auto* baudCombo = named(new QComboBox(group), "ComboBox2");
    baudCombo->addItems(tools::baudRateItems());
    baudCombo->setGeometry(72, 44, 81, 21);
    // Indexes are set before the connections below, so no handler runs while building.
    portCombo->setCurrentIndex(0);
    baudCombo->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(portLabel), static_cast<QWidget*>(portCombo),
                       static_cast<QWidget*>(baudLabel), static_cast<QWidget*>(baudCombo)})
        w->hide();
    // Changing the port clicks close, which hides that button, and resets the result panel.
    connect(portCombo, &QComboBox::currentIndexChanged, this, [this] {
        closePortButton_->click();
        setResultPanel(panel_colour::GradientActiveCaption, "waiting...");
    });
    connect(baudCombo, &QComboBox::currentIndexChanged, closePortButton_, &QPushButton::click);
    connect(closePortButton_, &QPushButton::clicked, closePortButton_, &QWidget::hide);

    named(labelAt(group, "TIME", 16, 28), "Label12");
    // TIME and SECTOR reuse the space of the hidden port and baud rows.
    pauseEdit_ = editAt(group, "Edit1", "0", 64, 24, 105);
    named(labelAt(group, "ms", 176, 28), "Label13");

    named(labelAt(group, "SECTOR", 16, 60), "Label11");
    sectorList_ = named(new QListWidget(group), "ListBox1");
    sectorList_->setGeometry(16, 76, 193, 262);
    sectorList_->addItem("ALL");
    // Zero-padded to two digits, so sector n is row n + 1 after "ALL".
    for (int sector = 0; sector < kSectorCount; ++sector) sectorList_->addItem(QString("%1").arg(sector, 2, 10, QChar('0')));
    sectorList_->setCursor(Qt::PointingHandCursor);
    QPalette listPalette = sectorList_->palette();
    listPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    sectorList_->setPalette(listPalette);

    resultPanel_ = named(new QLabel("RESULT", group), "Panel1");
    resultPanel_->setGeometry(16, 352, 193, 84);
    resultPanel_->setAlignment(Qt::AlignCenter);
    resultPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Without autofill the palette's Window colour would not be painted behind the caption.
    resultPanel_->setAutoFillBackground(true);
    QPalette panelPalette = resultPanel_->palette();
    panelPalette.setColor(QPalette::Window, panel_colour::GradientActiveCaption);
    resultPanel_->setPalette(panelPalette);
}

void KeyChangeWindow::buildStatusBar()
{
    auto* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setFixedHeight(30);
    bar->setSizeGripEnabled(false);
    // Three fixed-width panels (237, 1 and 241 pixels); the clock added after them stretches over
    // the rest.
    const std::array<std::pair<int, const char*>, 3> fixedPanels = {
        {{237, " "}, {1, ""}, {241, "    TOOLS V1.2  2006.04"}}};
    for (auto [width, text] : fixedPanels) {
        auto* panel = new QLabel(text, bar);
        panel->setFixedWidth(width);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(panel);
    }
    clockPanel_ = new QLabel(bar);
    clockPanel_->setObjectName("StatusBar1Clock");
    clockPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    clockPanel_->setMinimumWidth(50);
    bar->addWidget(clockPanel_, 1);
}

void KeyChangeWindow::connectHandlers()
{
    connect(clockTimer_, &QTimer::timeout, this, &KeyChangeWindow::showClock);
    connect(blinkTimer_, &QTimer::timeout, this, &KeyChangeWindow::blinkResultPanel);
    connect(sectorList_, &QListWidget::itemClicked, this, &KeyChangeWindow::sectorClicked);
    connect(pauseEdit_, &QLineEdit::textChanged, this, &KeyChangeWindow::takePauseTime);
    connect(presentCode_.button, &QPushButton::clicked, this, &KeyChangeWindow::readTrailers);
    connect(futureCode_.button, &QPushButton::clicked, this, &KeyChangeWindow::writeTrailers);
    // clicked passes the new checked state to repeatWriteWhileTicked.
    connect(autoBox_, &QCheckBox::clicked, this, &KeyChangeWindow::repeatWriteWhileTicked);
}

void KeyChangeWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Accepted first, then closed is emitted so its receiver can end the program.
    emit closed();
}

void KeyChangeWindow::showClock()
{
    clockPanel_->setText(tools::statusClockText(QDateTime::currentDateTime()));
}

void KeyChangeWindow::blinkResultPanel()
{
    // repaint draws the change at once rather than at the next paint.
    resultPanel_->setVisible(!resultPanel_->isVisible());
    repaint();
}

void KeyChangeWindow::sectorClicked()
{
    // Any click on a sector resets the result panel to waiting.
    setResultPanel(panel_colour::GradientActiveCaption, "waiting...");
}

void KeyChangeWindow::takePauseTime()
{
    const QString text = pauseEdit_->text();
    // An empty TIME is answered with a message and the default text, which comes back here as
    // "600".
    if (text.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationName(), "the time can not equal to 0!");
        pauseEdit_->setText(kDefaultPauseText);
        return;
    }
    // Any text classLibraryInteger accepts becomes the pause, for example "$10" gives 16 ms;
    // anything else, such as "12a", is reported and replaced by the default.
    if (auto value = classLibraryInteger(text)) {
        pauseMs_ = *value;
        return;
    }
    QMessageBox::information(this, QApplication::applicationName(), text + "  is error data!");
    pauseEdit_->setText(kDefaultPauseText);
}

void KeyChangeWindow::setResultPanel(const QColor& colour, const QString& caption)
{
    setResultPanelColour(colour);
    resultPanel_->setText(caption);
}

void KeyChangeWindow::setResultPanelColour(const QColor& colour)
{
    // Only the Window colour changes; the caption stays as it is.
    QPalette p = resultPanel_->palette();
    p.setColor(QPalette::Window, colour);
    resultPanel_->setPalette(p);
}

}  // namespace keytool
