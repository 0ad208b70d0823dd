#include "shell/LoginBox.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string_view>

TLoginBox::TLoginBox(QWidget* parent, const QString& text, const QString& userName)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QCoreApplication::applicationName());  // as the program's other boxes
    setModal(true);

    lblText = new QLabel(text, this);
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    edtUser = new QLineEdit(userName, this);
    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Nothing of the password leaves the field: no copy, no drag, no menu that could paste it elsewhere.
    edtPassword->setContextMenuPolicy(Qt::NoContextMenu);
    edtPassword->setDragEnabled(false);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QString::fromUtf8("ОК"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QString::fromUtf8("Отмена"), QDialogButtonBox::RejectRole);
    btnOk->setDefault(true);  // Enter in either field; Esc is the dialog's own «Отмена»
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(QString::fromUtf8("Пользователь:"), edtUser);
    fields->addRow(QString::fromUtf8("Пароль:"), edtPassword);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addSpacing(4);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    lblText->setFixedWidth(lblText->fontMetrics().averageCharWidth() * 60);  // a line of about 60 letters

    setTabOrder(edtUser, edtPassword);
    edtPassword->setFocus(Qt::OtherFocusReason);
}

TLoginBox::~TLoginBox() {
    qx::SecretText left;
    TakePassword(left);
}

QString TLoginBox::UserName() const { return edtUser->text(); }

void TLoginBox::TakePassword(qx::SecretText& password) {
    QString typed = edtPassword->text();
    edtPassword->clear();  // `typed` now holds the field's text alone: overwriting it overwrites that
    QByteArray utf8 = typed.toUtf8();
    password = std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    qx::WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    qx::WipeBytes(typed.data(), static_cast<std::size_t>(typed.size()) * sizeof(QChar));
}
