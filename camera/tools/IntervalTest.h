#pragma once

#include <QDialog>

struct DeviceRecord;

// The scan interval test as the main window runs it: modal, for the current
// device. This stand-in has no form; a caller (tests) closes it.
class IntervalTest : public QDialog
{
    Q_OBJECT

public:
    IntervalTest(QWidget* parent, DeviceRecord* record) : QDialog(parent), device(record)
    {
        setObjectName(QStringLiteral("IntervalTest"));
        setWindowTitle(tr("Interval Test"));
    }

    DeviceRecord* device = nullptr; // not owned
};
