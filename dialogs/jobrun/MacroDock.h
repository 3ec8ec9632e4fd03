#pragma once

#include "CoreGui/settings/DeviceRecord.h"

#include <QDockWidget>
#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;

// One macro: the button's label and the command lines it sends.
using MacroEntry = DeviceMacro;

// The macro buttons of the current device, three to a row, with "Manage"
// below. GUI thread.
class MacroWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MacroWidget(QWidget* parent = nullptr);
    ~MacroWidget() override;

    // Brings the buttons in line with the current device's macros; without
    // a device everything stays as it is.
    void RefreshButtons();
    // Sends macro `index` of the current device to the current driver.
    static void SendMacro(qint32 index);

    const QList<QPushButton*>& Buttons() const { return m_buttons; }
    QLabel* HintLabel() const { return m_hint; }
    QGridLayout* Grid() const { return m_grid; }

public slots:
    void onManageClicked();
    void onManageFinished(int result);
    void onMacroClicked();

private:
    QLabel* m_hint = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<QPushButton*> m_buttons;
    // The device whose macros the open manage dialog edits: the result goes
    // to it alone, even when another device became current meanwhile.
    DeviceRecord* m_editedDevice = nullptr;
    QString m_editedGuid;
};

// The main window's dock around the macro buttons.
class MacroDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit MacroDock(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(320, 200); }
    void Refresh();
    void Retranslate();
    MacroWidget* Widget() const { return m_widget; }

private:
    MacroWidget* m_widget = nullptr;
};
