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
#include "db/Error.h"
#include "run/Interrupt.h"
#include "shell/core/MessageText.h"

TMainForm* MainForm = nullptr;

namespace {

const char* const kHelpLines[] = {
    "Эта программа предназначена для конвертирования базы данных от Tarvik 1.9 в ",
    "Tarvik 2.0.",
    "",
    "На этом компьютере должен быть запущен Interbase 6.",
    "",
    "В папке, из которой вы запустили эту программу, находятся папки «1» и «2».",
    "",
    "Скопируйте базу данных (файл qx.gdb) от Tarvik 1 в папку «1» и нажмите кнопку ",
    "«Конвертировать». После конвертации, в папке «2» будет база данных (файл qx.gdb) ",
    "для Tarvik 2.0.",
    "",
    "Воспользуйтесь дистрибутивом Tarvik 2 и установите его. Используйте ",
    "руководство по установке.",
    "",
    "Замените файл базы данных, который появился после установки серверной части ",
    "Tarvik 2, на файл который получился после конвертации.",
};

// Core text (Windows-1251, "\r" between lines) as the window shows it.
QString ForWindow(const std::string& cp1251) {
    return QString::fromStdString(qx::ToUtf8(qx::WithLineBreaks(cp1251)));
}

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

// The run's reports go straight to the window's labels.
class WindowReporter : public qx::RunReporter {
public:
    explicit WindowReporter(TMainForm& form) : form_(form) {}
    void ShowProgress(const std::string& stepText) override { form_.ShowProgress(ForWindow(stepText)); }
    void SetStepLabel(const std::string& text) override { form_.lblName->setText(ForWindow(text)); }
    void SetCounter(const std::string& text) override { form_.lblCount->setText(ForWindow(text)); }
    void ProcessMessages() override { QApplication::processEvents(); }
    void Beep() override { QApplication::beep(); }
    void ShowAttributeError(const std::string& text) override { form_.ShowAttributeErrorBox(ForWindow(text)); }
    void Warning(const std::string&) override {}  // the window keeps its texts; the report lists them
    void SetProgress(int percent) override { form_.barProgress->setValue(percent); }

private:
    TMainForm& form_;
};

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      workingFolder(std::filesystem::current_path()) {
    setWindowTitle(QString::fromUtf8("Конвертор QX1 в QX2"));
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
    QStringList lines;
    for (const char* line : kHelpLines)
        lines << QString::fromUtf8(line);
    Memo->setPlainText(lines.join('\n'));

    setTabOrder(btnMove, Memo);  // the panel comes first, then the help text
    btnMove->setFocus(Qt::OtherFocusReason);

    if (const QScreen* desk = QGuiApplication::primaryScreen())
        move(desk->availableGeometry().center() - rect().center());

    FormCreate();

    // SIGINT/SIGTERM only set a flag; a run stops at its next report, otherwise the window closes here.
    auto* interruptWatch = new QTimer(this);
    connect(interruptWatch, &QTimer::timeout, this, [this] {
        if (qx::InterruptSignal() != 0 && !converting_)
            close();
    });
    interruptWatch->start(100);
}

void TMainForm::FormCreate() {
    setWindowTitle(windowTitle() + QString::fromUtf8(" (версия ") + QString::fromUtf8(QX_FILE_VERSION) + ")");
}

void TMainForm::ShowProgress(const QString& stepText) {
    lblName->setText(stepText);
    lblName->repaint();
}

void TMainForm::btnMoveClick() {
    if (converting_)
        return;
    converting_ = true;
    btnMove->setEnabled(false);
    barProgress->setValue(0);

    bool succeeded = false;
    QString failure;
    try {
        WindowReporter reporter(*this);
        qx::ConversionRun run(reporter, qx::SettingsFromEnvironment(workingFolder), phases);
        run.Execute();
        succeeded = true;
    } catch (const std::exception& e) {
        failure = ForWindow(qx::ErrorBoxText(e.what()));
    }

    btnMove->setEnabled(true);
    btnMove->setFocus(Qt::OtherFocusReason);
    converting_ = false;

    if (qx::InterruptSignal() != 0) {  // asked to end: no box to wait on
        close();
        return;
    }
    if (succeeded) {
        ShowSuccessBox(ForWindow(qx::SuccessText()));
        close();
    } else {
        ShowErrorBox(failure);
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The run's components live in this call's frame; closing now would pull them away mid-run.
    if (converting_)
        event->ignore();
    else
        event->accept();
}

void TMainForm::ShowErrorBox(const QString& text) {
    QMessageBox::critical(this, QCoreApplication::applicationName(), text);
}

void TMainForm::ShowSuccessBox(const QString& text) {
    QMessageBox::information(this, QCoreApplication::applicationName(), text);
}

void TMainForm::ShowAttributeErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}
