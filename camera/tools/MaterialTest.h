#pragma once

#include <QDialog>

class CutSetting;
class Protocol;

// The material test as the main window runs it: modal, for the current
// driver, with the three layer settings the test grid is cut with. This
// stand-in has no form; a caller (tests) closes it.
class MaterialTest : public QDialog
{
    Q_OBJECT

public:
    MaterialTest(QWidget* parent, Protocol* laser, CutSetting* const* layerSettings)
        : QDialog(parent), driver(laser)
    {
        setObjectName(QStringLiteral("MaterialTest"));
        setWindowTitle(tr("Material Test"));
        for (int i = 0; i < 3; ++i)
            settings[i] = layerSettings ? layerSettings[i] : nullptr;
    }

    Protocol* driver = nullptr;          // not owned
    CutSetting* settings[3] = {nullptr}; // not owned
};
