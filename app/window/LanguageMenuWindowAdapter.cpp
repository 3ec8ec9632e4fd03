/*
 * Supplies the language menu with the form's menu and with the number boxes that have to follow
 * the chosen locale.
 */
#include "app/window/LanguageMenuWindowAdapter.h"

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

QMenu* LanguageMenuWindowAdapter::Menu()
{
    return w.ui->menuLanguage;
}

QList<QAbstractSpinBox*> LanguageMenuWindowAdapter::LocaleBoxes()
{
    QList<QAbstractSpinBox*> boxes;
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             w.ui->sbSpeed, w.ui->sbMinPower, w.ui->sbMaxPower, w.ui->sbFrequency, w.ui->sbQPulseWidth,
             w.ui->sbMaterialHeight, w.ui->sbSupportHeight})
    {
        // Null boxes are left out, so callers can use the list without checking its entries.
        if (box)
            boxes.append(box);
    }
    return boxes;
}
