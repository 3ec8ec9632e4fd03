/*
 * Builds and runs a modal QMessageBox with a given picture, either as a notice or as a Yes/No
 * question, and turns the clicked button into a bool.
 */
#include "CoreGui/services/MessageBoxes.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace
{
bool ShowMessageBox(const QString& title, const QString& text, const QPixmap& picture, bool question,
                    bool defaultYes, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setIcon(QMessageBox::NoIcon);
    box.setIconPixmap(picture);
    box.setWindowTitle(title);
    box.setText(text);
    if (!question)
    {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return true;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    QAbstractButton* no = box.button(QMessageBox::No);
    yes->setText(QCoreApplication::translate("QObject", "&Yes"));
    // Must follow setText: a text with "&" sets the button's shortcut to Alt plus that letter and
    // would overwrite the plain key.
    yes->setShortcut(QKeySequence(QStringLiteral("Y")));
    no->setText(QCoreApplication::translate("QObject", "&No"));
    no->setShortcut(QKeySequence(QStringLiteral("N")));
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // Escape is bound to the No button above, so it ends up here as false.
    return box.clickedButton() == yes;
}

// Loaded on the first call rather than at program start, because a QPixmap needs the
// QGuiApplication to exist.
const QPixmap& CriticalPicture()
{
    // A missing resource gives an empty picture; the box is still shown.
    static const QPixmap picture(QStringLiteral(":/res/icons/icoAlertCritical64.png"));
    return picture;
}
} // namespace

bool ShowCriticalMessage(const QString& title, const QString& text, bool question, bool defaultYes,
                         QWidget* parent)
{
    return ShowMessageBox(title, text, CriticalPicture(), question, defaultYes, parent);
}
