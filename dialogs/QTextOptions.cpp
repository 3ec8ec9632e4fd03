/*
 * Builds the text options form and gives its six check boxes the switch look, once setupUi has
 * created them.
 */
#include "dialogs/QTextOptions.h"

#include "ui_QTextOptions.h"

#include "widgets/SwitchStyle.h"

QTextOptions::QTextOptions(QWidget* parent) : QFrame(parent), ui(std::make_unique<Ui::QTextOptions>())
{
    ui->setupUi(this);
    for (QCheckBox* box : {ui->cbBold, ui->cbForceUpperCase, ui->cbWeld, ui->cbItalic, ui->cbDistort, ui->cbRTL})
        ApplySwitchStyle(box);
}

QTextOptions::~QTextOptions() = default;
