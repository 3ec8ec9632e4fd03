/*
 * Shows a message and three buttons, and turns the button pressed into the dialog's result code.
 * The form class creates the widgets and their texts with a "%1" mark left in them; the dialog's
 * constructor then puts the product name in. The slots are found by object name and do nothing but
 * end the modal run.
 */
#include "dialogs/devicesetup/InitialDeviceDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
const QString kProduct = QStringLiteral("Kerfwerks");

// The form class has no tr() of its own, so texts are looked up under the dialog's name as
// context.
QString T(const char* text)
{
    return QCoreApplication::translate("InitialDeviceDialog", text);
}
} // namespace

void InitialDeviceDialogForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("InitialDeviceDialog"));
    dialog->resize(483, 205);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    lblMsg = new QLabel(dialog);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::RichText);
    lblMsg->setWordWrap(true);
    verticalLayout->addWidget(lblMsg);
    const auto button = [&](const char* name)
    {
        auto* b = new QPushButton(dialog);
        b->setObjectName(QLatin1String(name));
        QFont font = b->font();
        font.setPointSize(12);
        b->setFont(font);
        // Keeps Enter from picking one of the choices as the dialog's default button.
        b->setAutoDefault(false);
        verticalLayout->addWidget(b);
        return b;
    };
    pbGoBack = button("pbGoBack");
    pbNoDevice = button("pbNoDevice");
    pbQuit = button("pbQuit");
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void InitialDeviceDialogForm::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(T("Device Setup Required"));
    // The outer "%1" takes the translated message, whose own "%1" survives this single arg() call
    // for the constructor to fill. Running retranslateUi again brings the mark back.
    lblMsg->setText(
        QStringLiteral("<html><body><p><span style=\"font-size:14pt;\">%1</span></p></body></html>")
            .arg(T("%1 requires that you set up at least one machine profile (what we call a "
                   "'device') in order to be able to store settings and show you the right options in "
                   "the program.")));
    pbGoBack->setText(T("Go back and create a device profile"));
    pbNoDevice->setText(T("I don't have a device yet") + QLatin1Char('\n') + T("Create a dummy machine"));
    pbQuit->setText(T("Quit %1"));
}

InitialDeviceDialog::InitialDeviceDialog(QWidget* parent) : QDialog(parent), ui(new InitialDeviceDialogForm)
{
    ui->setupUi(this);
    ui->lblMsg->setText(ui->lblMsg->text().arg(kProduct));
    ui->pbQuit->setText(ui->pbQuit->text().arg(kProduct));
    // The message wraps to more lines than the form's height holds in
    // larger fonts; grow downwards so none of it is cut off.
    if (QLayout* column = layout(); column != nullptr && column->hasHeightForWidth())
        resize(width(), std::max(height(), column->totalHeightForWidth(width())));
}

InitialDeviceDialog::~InitialDeviceDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void InitialDeviceDialog::on_pbGoBack_clicked()
{
    done(GoBack);
}

void InitialDeviceDialog::on_pbNoDevice_clicked()
{
    // This code equals QDialog::Accepted, so accepted() is emitted too; Quit emits only
    // finished(). Compare the result with the enum.
    done(NoDevice);
}

void InitialDeviceDialog::on_pbQuit_clicked()
{
    done(Quit);
}
