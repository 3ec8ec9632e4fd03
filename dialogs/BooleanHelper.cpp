/*
 * Wires the form's button box to accept and reject and gives the form its texts. They are all set
 * in one method, which runs at construction and again on each language change, so an open dialog
 * follows a switch.
 */
#include "dialogs/BooleanHelper.h"

#include "ui_BooleanHelper.h"

#include <QEvent>

BooleanHelper::BooleanHelper(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::BooleanHelper>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must follow setupUi, which creates the widgets it writes to.
    retranslateUi();
}

// Defined here because the header only forward-declares the form type, and unique_ptr needs it
// complete to delete it.
BooleanHelper::~BooleanHelper() = default;

void BooleanHelper::retranslateUi()
{
    setWindowTitle(tr("Boolean Assistant"));
    // The buttons show icons only.
    for (QPushButton* button : {ui->pbUnion, ui->pbIntersection, ui->pbDiff1, ui->pbDiff2, ui->pbReset})
        button->setText(QString());
    ui->pbUnion->setToolTip(
        tr("Keeps the full area covered by either of the two selected shapes (similar to weld)."));
    ui->label->setText(tr("Union\nA or B"));
    ui->pbIntersection->setToolTip(tr("Keeps the common area shared by the two selected shapes."));
    ui->label_2->setText(tr("Intersection\nA and B"));
    ui->pbDiff1->setToolTip(tr("Subtracts the second shape from the first."));
    ui->label_3->setText(tr("Subtract\nA - B"));
    ui->pbDiff2->setToolTip(tr("Subtracts the first shape from the second."));
    ui->label_4->setText(tr("Subtract\nB - A"));
    ui->pbReset->setToolTip(tr("Reset to the original shapes"));
    ui->label_6->setText(tr("Reset"));
    ui->label_5->setText(
        tr("Press a button to view the action.\nPress 'Ok' to keep the result, or 'Cancel' to discard it."));
}

void BooleanHelper::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class gets the event in either case.
    QDialog::changeEvent(event);
}
