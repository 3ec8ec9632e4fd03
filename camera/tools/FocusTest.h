#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// The focus test as the main window runs it: modal, for the current driver
// and device. This stand-in has no form; a caller (tests) closes it.
class FocusTest : public QDialog
{
    Q_OBJECT

public:
    FocusTest(QWidget* parent, Protocol* laser, DeviceRecord* record)
        : QDialog(parent), driver(laser), device(record)
    {
        setObjectName(QStringLiteral("FocusTest"));
        setWindowTitle(tr("Focus Test"));
    }

    Protocol* driver = nullptr;     // not owned
    DeviceRecord* device = nullptr; // not owned
};
