#pragma once

#include <QDialog>

// The galvo lens correction test as the main window runs it: modal. This
// stand-in has no form; a caller (tests) closes it.
class GalvoCorrectionTest : public QDialog
{
    Q_OBJECT

public:
    explicit GalvoCorrectionTest(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("GalvoCorrectionTest"));
        setWindowTitle(tr("Lens Correction Test"));
    }
};
