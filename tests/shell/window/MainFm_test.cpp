/*
 * Drives the main window as a user would, by clicks, keys and stop requests, and checks its
 * layout, its labels, the boxes it shows and what a run leaves in the folder. RecordingForm
 * collects the texts of the message boxes, so no test waits for someone to close one. Most runs
 * get an empty phase list or short lambdas, which exercise the window without a full conversion.
 * The login test lets a timer answer the password boxes while the button press is still going on.
 * A stop request outlives the form that saw it, so a test that raises one must clear it.
 */
#include "shell/MainFm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QTextBlock>
#include <QTextLayout>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "db/Error.h"
#include "run/Interrupt.h"
#include "run/RunContext.h"
#include "server/TestServer.h"
#include "shell/LoginBox.h"
#include "shell/RunFolder.h"
#include "support/ScopedEnv.h"

namespace {

// The window with its boxes recorded instead of shown.
class RecordingForm : public TMainForm {
public:
    // Texts in the order the boxes would have appeared. Both kinds of error box add to errors, so
    // an empty list rules out either.
    QStringList errors, successes;

protected:
    void ShowErrorBox(const QString& text) override { errors << text; }
    void ShowSuccessBox(const QString& text) override { successes << text; }
    void ShowAttributeErrorBox(const QString& text) override { errors << text; }
};

// The version is spelled out here, so a new file version needs a change in this test too.
TEST(MainForm, CaptionCarriesTheFileVersion) {
    TMainForm form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Конвертор QX1 в QX2 (версия 1.0.0.27)");
}

TEST(MainForm, StartsIdleWithEmptyLabels) {
    TMainForm form;
    EXPECT_EQ(form.size(), QSize(454, 287));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    // The panel spans the full width and ends at the bottom edge: 230 + 57 = 287.
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 230, 454, 57));
    EXPECT_EQ(form.Label1->text().toStdString(), "Таблица");
    EXPECT_EQ(form.Label2->text().toStdString(), "Счетчик");
    EXPECT_TRUE(form.lblName->text().isEmpty());
    EXPECT_TRUE(form.lblCount->text().isEmpty());
    EXPECT_EQ(form.btnMove->text().toStdString(), "Конвертировать");
    EXPECT_EQ(form.btnMove->geometry(), QRect(320, 16, 121, 25));
    EXPECT_TRUE(form.btnMove->isEnabled());
}

TEST(MainForm, HelpTextHasItsSixteenLines) {
    TMainForm form;
    EXPECT_TRUE(form.Memo->isReadOnly());
    const QStringList lines = form.Memo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 16);
    const std::pair<int, const char*> samples[] = {
        {0, "Эта программа предназначена для конвертирования базы данных от Tarvik 1.9 в "},
        {2, ""},
        {5, "В папке, из которой вы запустили эту программу, находятся папки «1» и «2»."},
        {8, "«Конвертировать». После конвертации, в папке «2» будет база данных (файл qx.gdb) "},
        {15, "Tarvik 2, на файл который получился после конвертации."},
    };
    for (const auto& [index, text] : samples)
        EXPECT_EQ(lines[index].toStdString(), text) << index;
}

TEST(MainForm, HelpTextFitsItsBoxWithoutScrollBarOrStrayWraps) {
    TMainForm form;
    form.show();
    // The text is laid out for the real size of the box only when the window is shown and its
    // events are handled; the line counts below depend on it.
    QApplication::processEvents();
    // A maximum of 0 means there is nothing to scroll.
    EXPECT_EQ(form.Memo->verticalScrollBar()->maximum(), 0);
    int shownLines = 0;
    for (QTextBlock block = form.Memo->document()->begin(); block.isValid(); block = block.next()) {
        ASSERT_NE(block.layout(), nullptr);
        // A block is one line of the source text, so a count above 1 means that it was wrapped.
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
        shownLines += block.layout()->lineCount();
    }
    // A blank line counts as one as well, so the total matches the sixteen lines of the text.
    EXPECT_EQ(shownLines, 16);
}

TEST(MainForm, ButtonHasTheFocusAndEnterOrSpacePressesIt) {
    qx::test::RunFolder folder;
    RecordingForm form;
    // The failure is what keeps the window open for the next key: a successful run would close it.
    form.workingFolder = folder.Path() / "nothing here";  // each press fails at once
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(form.focusWidget(), form.btnMove);
    EXPECT_TRUE(form.btnMove->isDefault());

    for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // Both press and release are sent, because a Qt button acts on Space at the release but on
        // Return and Enter at the press.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
        QApplication::sendEvent(form.btnMove, &press);
        QApplication::sendEvent(form.btnMove, &release);
    }
    // Three keys, three errors: each key started one run.
    EXPECT_EQ(form.errors.size(), 3);
    EXPECT_EQ(form.focusWidget(), form.btnMove);  // back on the button after the run
}

TEST(MainForm, ProgressBarFillsTheFreeStripAndReachesTheEnd) {
    qx::test::RunFolder folder;
    RecordingForm form;
    form.workingFolder = folder.Path();
    // With no phases the run only makes its own checks and finishes.
    form.phases = {};
    const QRect bar = form.barProgress->geometry();
    // Geometries are relative to the parent, so the comparison means something only while these
    // widgets share a parent with the bar.
    for (QWidget* w : {static_cast<QWidget*>(form.Label2), static_cast<QWidget*>(form.lblCount),
                       static_cast<QWidget*>(form.btnMove)})
        EXPECT_FALSE(bar.intersects(w->geometry()));
    EXPECT_TRUE(form.Panel1->rect().contains(bar));
    EXPECT_EQ(form.barProgress->value(), 0);

    form.btnMoveClick();

    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join("|").toStdString();
    // The bar reaches 100 even though no phase reported any progress.
    EXPECT_EQ(form.barProgress->value(), 100);
}

TEST(MainForm, ButtonIsDisabledDuringARunAndEnabledAfterAFailure) {
    qx::test::RunFolder folder;
    RecordingForm form;
    form.workingFolder = folder.Path();
    form.show();
    // Both flags start as the opposite of what is expected, so the test also fails if the phase
    // never runs.
    bool enabledDuringRun = true;
    bool closedDuringRun = true;
    form.phases = {[&](qx::RunContext& run) {
        run.reporter.ShowProgress("CUSTOMER => COMP");
        run.reporter.SetCounter("50");
        // Lets the window handle its events in the middle of the run, as a user's click would
        // need.
        run.reporter.ProcessMessages();
        enabledDuringRun = form.btnMove->isEnabled();
        // close() returns false when the window refuses to close.
        closedDuringRun = form.close();
        throw qx::Error("phase failed");
    }};

    // click() returns only when the run is over, so the checks below see the final state.
    form.btnMove->click();

    EXPECT_FALSE(enabledDuringRun);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(form.btnMove->isEnabled());
    EXPECT_TRUE(form.isVisible());
    // The labels keep the last table and count after a failure, which shows where the run stopped.
    EXPECT_EQ(form.lblName->text().toStdString(), "CUSTOMER => COMP");
    EXPECT_EQ(form.lblCount->text().toStdString(), "50");
    // The phase threw the text without a full stop; the window added it.
    EXPECT_EQ(form.errors, QStringList{"phase failed."});
    EXPECT_TRUE(form.successes.isEmpty());
}

TEST(MainForm, GateMessageIsShownWithALineBreakAndAFullStop) {
    qx::test::RunFolder folder;
    // A stored 8 is reported as version 1.8, and the run is refused.
    folder.ExecSource("update ver set ver = 8");
    RecordingForm form;
    form.workingFolder = folder.Path();
    form.phases = {};

    form.btnMoveClick();

    // Joining with "|" makes a second box visible in the comparison, since the expected text has
    // none.
    EXPECT_EQ(form.errors.join("|").toStdString(), "База данных для Tarvik 1 не той версии.\nОбнаружена версия 1.8.");
    EXPECT_TRUE(form.btnMove->isEnabled());
}

TEST(MainForm, SuccessShowsTheMessageAndClosesTheWindow) {
    qx::test::RunFolder folder;
    RecordingForm form;
    form.workingFolder = folder.Path();
    form.phases = {};
    form.show();

    form.btnMoveClick();

    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join("|").toStdString();
    // The message announces that the program will close, and the next check sees the window gone.
    EXPECT_EQ(form.successes.join("|").toStdString(),
              "Процесс конвертации успешно завершен.\nНажмите ОК для выхода из программы.");
    EXPECT_FALSE(form.isVisible());
}

TEST(MainForm, ASignalStopsTheRunThenClosesTheWindowWithoutABox) {
    qx::test::RunFolder folder;
    const auto sourceBefore = folder.SourceRows();
    RecordingForm form;
    form.workingFolder = folder.Path();
    form.show();
    bool after = false;
    form.phases = {[](qx::RunContext& run) {
                       // An uncommitted change to the old database, so that the comparison of rows
                       // at the end shows it was undone.
                       run.sql11.Run("update ver set bodytest = 'changed'");
                       // Raises the request directly, without a real signal. The run must stop
                       // before the second phase, which would set the flag.
                       qx::RequestInterrupt(SIGTERM);
                       run.reporter.ProcessMessages();
                   },
                   [&](qx::RunContext&) { after = true; }};

    form.btnMove->click();
    // Cleared at once, or the request would still stand for the forms of later tests.
    qx::ClearInterrupt();

    EXPECT_FALSE(after);
    EXPECT_FALSE(form.isVisible());
    // A requested stop is no failure, so it shows neither an error nor a success.
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join("|").toStdString();
    EXPECT_TRUE(form.successes.isEmpty());
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
}

TEST(MainForm, ASignalOutsideARunClosesTheWindow) {
    RecordingForm form;
    form.show();
    qx::RequestInterrupt(SIGINT);
    // At most 50 waits of 20 ms, one second in all, or about ten looks; the loop ends as soon as
    // the window closes.
    for (int i = 0; i < 50 && form.isVisible(); ++i) {  // the window looks every 100 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // No event loop runs in this test, so without this call the window would never get to
        // look.
        QCoreApplication::processEvents();
    }
    qx::ClearInterrupt();
    EXPECT_FALSE(form.isVisible());
}

// Answers each login box as a person does, from the keyboard: the next password of the script typed
// into the field that has the focus and Enter, or Esc for an empty entry. Writes down what each box
// showed.
class LoginBoxAnswers : public QObject {
public:
    // Must exist before the button is pressed: the press blocks in the modal box, and only that
    // box's event loop lets this timer fire, every 20 ms.
    explicit LoginBoxAnswers(QStringList script) : script_(std::move(script)) {
        connect(&look_, &QTimer::timeout, this, &LoginBoxAnswers::Answer);
        look_.start(20);
    }

    // The state of a box as it was found, before the first key is typed.
    struct Seen {
        std::string text, userName;
        bool focusInPassword, masked, fitsTheScreen;
    };
    // One entry for each box, in order. Its size also tells which entry of the script comes next.
    std::vector<Seen> seen;

private:
    void Answer() {
        // The cast gives null when no modal window is open or when it is of another type; the next
        // tick tries again.
        auto* box = qobject_cast<TLoginBox*>(QApplication::activeModalWidget());
        // Each box is a new one, maybe at the last one's address: marked once answered.
        if (!box || box->property("answered").toBool()) return;
        // Marked before any key is sent, so that a later tick that still finds this box does not
        // answer it twice.
        box->setProperty("answered", true);
        const QRect screen = box->screen()->availableGeometry();
        seen.push_back({box->lblText->text().toStdString(), box->edtUser->text().toStdString(),
                        box->focusWidget() == box->edtPassword, box->edtPassword->echoMode() == QLineEdit::Password,
                        box->frameGeometry().width() <= screen.width()});
        // Beyond the script: Esc, and the test sees a box too many rather than waiting for ever.
        const QString typed = seen.size() <= static_cast<size_t>(script_.size()) ? script_[static_cast<int>(seen.size()) - 1]
                                                                                 : QString();
        // Taken once, so all keys go to the field that had the focus when the box was found, as a
        // person's typing would.
        QWidget* field = box->focusWidget();
        // The key code may be 0 here, since a line edit inserts the text that the event carries.
        for (const QChar c : typed) Key(field, 0, QString(c));
        Key(field, typed.isEmpty() ? Qt::Key_Escape : Qt::Key_Return, typed.isEmpty() ? QString() : QString("\r"));
    }
    // sendEvent delivers at once and does not queue, so the characters arrive in order and before
    // Enter.
    static void Key(QWidget* to, int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
    }

    QStringList script_;
    QTimer look_;
};

// Through the test server with ISC_PASSWORD unset: Esc in the login box ends with the refusal's message
// and the target as it was; the next press, a wrong password is refused and asked again, the right
// one converts.
TEST(MainFormLogin, TheLoginBoxAsksWhileTheServerRefusesTheLogin) {
    // Built from the right password, so it differs from it whatever the server uses.
    const std::string right = qx::test::TestServer().Password(), wrong = "not-" + right;
    const qx::test::ScopedEnv server("QX_SERVER", qx::test::TestServer().Address().c_str());
    // A null value leaves the variable unset, so the name SYSDBA expected in the box is the
    // default one.
    const qx::test::ScopedEnv user("ISC_USER", nullptr);
    const qx::test::ScopedEnv password("ISC_PASSWORD", nullptr);
    qx::test::RunFolder folder;
    // Whole bytes and not just rows: a refused login must not touch the target file at all.
    const std::string targetBefore = qx::test::FileBytes(folder.TargetFile());
    // The common beginning of the texts of both boxes and of the final error.
    const std::string refused = "Сервер 127.0.0.1, порт " + std::to_string(qx::test::TestServer().Port()) + ", ";
    RecordingForm form;
    form.workingFolder = folder.Path();
    form.phases = {};
    form.show();

    {
        // The block ends this object's life, and with it its timer, before the next script starts.
        // The one empty entry stands for Esc.
        LoginBoxAnswers answers({""});
        form.btnMoveClick();
        // One box only: Esc ends the asking. The ASSERT also guards the index below.
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].text, refused + "отказал во входе пользователю SYSDBA.\nВведите имя пользователя и "
                                                  "пароль для баз данных Tarvik 1 и Tarvik 2.");
        EXPECT_EQ(answers.seen[0].userName, "SYSDBA");
        EXPECT_TRUE(answers.seen[0].focusInPassword);
        EXPECT_TRUE(answers.seen[0].masked);
        EXPECT_TRUE(answers.seen[0].fitsTheScreen);
    }
    // simplified() below turns line breaks and runs of spaces into single spaces, so the
    // comparison does not depend on where the box wraps its text.
    ASSERT_EQ(form.errors.size(), 1);
    // As the box breaks its lines.
    EXPECT_TRUE(form.errors[0].simplified().endsWith(QString::fromStdString(
        refused + "отказал во входе пользователю SYSDBA. Проверьте имя и пароль в ISC_USER и ISC_PASSWORD.")))
        << form.errors[0].toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.btnMove->isEnabled());
    EXPECT_EQ(qx::test::FileBytes(folder.TargetFile()), targetBefore);

    {
        LoginBoxAnswers answers({QString::fromStdString(wrong), QString::fromStdString(right)});
        form.btnMoveClick();
        // The wrong password brings up a second box, whose text says that the server refused
        // again; the right one ends the asking.
        ASSERT_EQ(answers.seen.size(), 2u);
        EXPECT_EQ(answers.seen[1].text, refused + "снова отказал во входе пользователю SYSDBA.\nПроверьте имя "
                                                  "пользователя и пароль и введите их ещё раз.");
        EXPECT_TRUE(answers.seen[1].focusInPassword);
    }
    // Still the one error of the first press: a wrong password that is then corrected shows no
    // error box.
    EXPECT_EQ(form.errors.size(), 1) << form.errors.join("|").toStdString();
    EXPECT_EQ(form.successes.size(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(std::filesystem::exists(folder.TargetFile().parent_path() / "QX.fresh.GDB"));
    // Neither password may turn up in any file beside the target, the report included.
    for (const std::string& secret : {right, wrong})
        EXPECT_EQ(qx::test::FilesHolding(folder.TargetFile().parent_path(), secret), std::vector<std::string>{});
}

}  // namespace

// Has its own main because widgets need a QApplication that lives for as long as the tests run.
int main(int argc, char** argv) {
    // Set before the QApplication is made, which reads it. A value from outside is kept, so the
    // tests can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
