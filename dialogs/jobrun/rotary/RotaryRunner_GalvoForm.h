/*
 * Gathers the rotary runner's widget pointers in one plain struct, so that the dialog's source
 * files can share them while its class header only forward-declares the type. Each pointer starts
 * as null, so the form has to be set up before a widget is used. The free functions below it give
 * those files the same translated texts, display lengths and clamped step targets.
 */
#pragma once

// The rotary runner's form, shared by the files of the dialog.

#include <QDialogButtonBox>
#include <QString>

// A declaration is enough for classes held by pointer; QDialogButtonBox needs its full header
// because Close() calls into it inline.
class QCheckBox;
class QDialog;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

struct RotaryRunner_GalvoForm
{
    QGroupBox* groupBox = nullptr;
    QLabel* lblSplitSize = nullptr;
    QDoubleSpinBox* sbSplitSize = nullptr;
    QLabel* lblOverlap = nullptr;
    QDoubleSpinBox* sbOverlap = nullptr;
    QLabel* lblObjDiameter = nullptr;
    QDoubleSpinBox* sbObjDiameter = nullptr;
    QCheckBox* cbRunWholeShapes = nullptr;
    QLabel* lblMaxShapeSize = nullptr;
    QDoubleSpinBox* sbMaxShapeSize = nullptr;
    QFrame* line = nullptr;
    QLabel* lblMaxShapeSize_2 = nullptr;
    QDoubleSpinBox* sbOutputCenter = nullptr;
    QPushButton* pbShowCenter = nullptr;
    QFrame* line_2 = nullptr;
    QRadioButton* rbRunByShapes = nullptr;
    QRadioButton* rbRunBySlices = nullptr;
    QLabel* lblPosition = nullptr;
    QDoubleSpinBox* sbJogDist = nullptr;
    QPushButton* pbJogZero = nullptr;
    QPushButton* pbJogNeg = nullptr;
    QPushButton* pbJogPos = nullptr;
    QPushButton* pbSetZero = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbSetup = nullptr;
    QPushButton* pbSanityCheck = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Looked up in buttonBox at each call, so buttonBox must exist first. Qt returns null if the
    // box has no standard Close button.
    QPushButton* Close() const { return buttonBox->button(QDialogButtonBox::Close); }

    void setupUi(QDialog* d);
    void retranslateUi(QDialog* d);
};

// Texts of the dialog's translation context.
QString RunnerText(const char* text);
// A length in display units: 3 decimals in millimetres, 5 in inches.
QString RotaryDisplayLength(double mm);
// A step target within the int range.
qint32 ClampRotarySteps(double steps);
