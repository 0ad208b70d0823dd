#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include <QWidget>

#include "plan/ConversionPhases.h"
#include "shell/core/ConverterFlow.h"

class QCloseEvent;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The program's one window, drawn with Qt: the help text, the button that starts the conversion and
// the two labels the run reports through. What it does is ConverterFlow's.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void ShowProgress(const QString& stepText);  // step label, repainted at once
    bool IsConverting() const { return flow_.IsConverting(); }

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* lblName;
    QLabel* Label2;
    QLabel* lblCount;
    QPushButton* btnMove;
    QProgressBar* barProgress;  // the whole run, under the labels and the button
    QPlainTextEdit* Memo;

    // The folder holding "1" and "2": the folder the program was started from.
    std::filesystem::path workingFolder;
    std::vector<qx::Phase> phases = qx::ConversionPhases();

public slots:
    void btnMoveClick();

protected:
    void closeEvent(QCloseEvent* event) override;

    // The modal boxes; texts are UTF-8 with real line breaks.
    virtual void ShowErrorBox(const QString& text);
    virtual void ShowSuccessBox(const QString& text);
    virtual void ShowAttributeErrorBox(const QString& text);
    // The login box (TLoginBox); true for «ОК», with the user name and password typed in `login`.
    bool AskLoginBox(const QString& text, qx::Login& login);

private:
    friend class QtConverterWindow;
    void FormCreate();

    std::unique_ptr<qx::ConverterWindow> drawer_;  // the flow's view of this window
    qx::ConverterFlow flow_;
};

extern TMainForm* MainForm;
