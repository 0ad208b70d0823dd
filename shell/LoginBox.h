#pragma once
#include <QDialog>

#include "platform/SecretText.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The modal box that asks for the login a server refused: the text saying who refused whom, the user
// name, the password (masked, empty, with the focus), «ОК» (the default: Enter) and «Отмена» (Esc).
class TLoginBox : public QDialog {
    Q_OBJECT
public:
    TLoginBox(QWidget* parent, const QString& text, const QString& userName);
    ~TLoginBox() override;

    QString UserName() const;
    // The password moves out of the box: the field is emptied and what the box held is overwritten.
    void TakePassword(qx::SecretText& password);

    QLabel* lblText;
    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
