#include "shell/MainFm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include "Version.h"
#include "db/Encoding.h"
#include "shell/LoginBox.h"
#include "shell/core/MessageText.h"

TMainForm* MainForm = nullptr;

namespace {

// Core text (Windows-1251, "\r" between lines) as the window shows it.
QString ForWindow(const std::string& cp1251) {
    return QString::fromStdString(qx::ToUtf8(qx::WithLineBreaks(cp1251)));
}

// A box's text: its long lines broken first, a path between its folders. A message box wraps what is
// wider than about 430 pixels (half a small screen, less its icon), some 58 letters of its font, at any
// blank or hyphen, in a folder's name too.
QString ForBox(const std::string& cp1251) { return ForWindow(qx::BoxLines(cp1251, 56)); }

// The help text was laid out for the narrow 8-point Windows UI font (MS Sans Serif, 11 pixels).
// Liberation Sans Narrow at that pixel size keeps each of its lines whole with room to spare;
// Liberation Sans (Arial's widths) still fits, only just; wider faces would wrap.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("MS Sans Serif")});
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(left, top, width, 15);
    return label;
}

}  // namespace

// The flow's window: the run's reports go straight to the labels, the rest to the form's widgets.
class QtConverterWindow : public qx::ConverterWindow {
public:
    explicit QtConverterWindow(TMainForm& form) : form_(form) {}
    void ShowProgress(const std::string& stepText) override { form_.ShowProgress(ForWindow(stepText)); }
    void SetStepLabel(const std::string& text) override { form_.lblName->setText(ForWindow(text)); }
    void SetCounter(const std::string& text) override { form_.lblCount->setText(ForWindow(text)); }
    void ProcessMessages() override { QApplication::processEvents(); }
    void Beep() override { QApplication::beep(); }
    void ShowAttributeError(const std::string& text) override { form_.ShowAttributeErrorBox(ForBox(text)); }
    void Warning(const std::string&) override {}  // the window keeps its texts; the report lists them
    void SetProgress(int percent) override { form_.barProgress->setValue(percent); }

    void SetCaption(const std::string& text) override { form_.setWindowTitle(ForWindow(text)); }
    void SetHelpText(const std::vector<std::string>& lines) override {
        QStringList shown;
        for (const std::string& line : lines) shown << ForWindow(line);
        form_.Memo->setPlainText(shown.join('\n'));
    }
    void EnableButton(bool enabled) override {
        form_.btnMove->setEnabled(enabled);
        if (enabled) form_.btnMove->setFocus(Qt::OtherFocusReason);
    }
    void ShowErrorBox(const std::string& text) override { form_.ShowErrorBox(ForBox(text)); }
    void ShowSuccessBox(const std::string& text) override { form_.ShowSuccessBox(ForBox(text)); }
    bool AskLogin(const std::string& text, qx::Login& login) override {
        return form_.AskLoginBox(ForWindow(text), login);
    }
    void Close() override { form_.close(); }

private:
    TMainForm& form_;
};

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      workingFolder(std::filesystem::current_path()),
      drawer_(std::make_unique<QtConverterWindow>(*this)),
      flow_(*drawer_) {
    setFixedSize(454, 287);
    setFont(WindowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Memo = new QPlainTextEdit(this);
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(0, 230, 454, 57);
    Label1 = MakeLabel(Panel1, QString::fromUtf8("Таблица"), 16, 16, 50);
    lblName = MakeLabel(Panel1, QString(), 72, 16, 240);
    Label2 = MakeLabel(Panel1, QString::fromUtf8("Счетчик"), 16, 32, 50);
    lblCount = MakeLabel(Panel1, QString(), 72, 32, 240);
    btnMove = new QPushButton(QString::fromUtf8("Конвертировать"), Panel1);
    btnMove->setGeometry(320, 16, 121, 25);
    connect(btnMove, &QPushButton::clicked, this, &TMainForm::btnMoveClick);
    btnMove->setDefault(true);  // Enter presses it; Space does as it has the focus
    btnMove->setAutoDefault(true);
    // In the free strip under the labels and the button, so that neither moves.
    barProgress = new QProgressBar(Panel1);
    barProgress->setGeometry(16, 49, 425, 6);  // 2 px clear of the counter label and the edge
    barProgress->setRange(0, 100);
    barProgress->setValue(0);
    barProgress->setTextVisible(false);

    Memo->setGeometry(0, 0, 454, 230);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines wrap
    QPalette memoPalette = Memo->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo->setPalette(memoPalette);

    setTabOrder(btnMove, Memo);  // the panel comes first, then the help text
    btnMove->setFocus(Qt::OtherFocusReason);

    if (const QScreen* desk = QGuiApplication::primaryScreen())
        move(desk->availableGeometry().center() - rect().center());

    FormCreate();

    // SIGINT/SIGTERM only set a flag; a run stops at its next report, otherwise the window closes here.
    auto* interruptWatch = new QTimer(this);
    connect(interruptWatch, &QTimer::timeout, this, [this] { flow_.CloseIfStopAsked(); });
    interruptWatch->start(100);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() { flow_.Create(QX_FILE_VERSION); }

void TMainForm::ShowProgress(const QString& stepText) {
    lblName->setText(stepText);
    lblName->repaint();
}

void TMainForm::btnMoveClick() { flow_.Convert(workingFolder, phases); }

void TMainForm::closeEvent(QCloseEvent* event) {
    if (flow_.MayClose())
        event->accept();
    else
        event->ignore();
}

void TMainForm::ShowErrorBox(const QString& text) {
    QMessageBox::critical(this, QCoreApplication::applicationName(), text);
}

void TMainForm::ShowSuccessBox(const QString& text) {
    QMessageBox::information(this, QCoreApplication::applicationName(), text);
}

bool TMainForm::AskLoginBox(const QString& text, qx::Login& login) {
    TLoginBox box(this, text, QString::fromStdString(login.userName));
    const bool given = box.exec() == QDialog::Accepted;
    qx::SecretText password;
    box.TakePassword(password);
    if (!given) return false;
    login.userName = box.UserName().toStdString();
    login.password = password;
    return true;
}

void TMainForm::ShowAttributeErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}
