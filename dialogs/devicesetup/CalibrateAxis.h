#pragma once

#include "CoreGui/laser/Protocol.h"

#include <QDialog>
#include <QMap>
#include <QString>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;

// Corrects the controller's axis step settings from a test move: the
// distance asked for and the distance measured give the new value of each
// axis; the corrected axes wait in a queue and are written in one call by
// Write (which accepts). GUI thread.
class CalibrateAxis : public QDialog
{
    Q_OBJECT

public:
    // Without a driver the dialog rejects itself at once.
    CalibrateAxis(const MachineSettingValues& values, const QMap<QString, qint32>& axes,
                  const QMap<QString, QString>& descriptions, Protocol* driver, QWidget* parent = nullptr);

    QString CurrentAxis() const { return m_axis; }
    double OldValue(const QString& axis) const { return m_old.value(axis); }
    double NewValue(const QString& axis) const { return m_new.value(axis); }
    double MeasuredDistance(const QString& axis) const { return m_measured.value(axis); }
    // Only an axis whose old value is a usable step value (finite, above 0)
    // and whose new value differs.
    bool HasChange(const QString& axis) const;
    // What Write hands the driver.
    MachineSettingValues Changes() const;

public slots:
    void on_cbAxis_currentIndexChanged(int index);
    void on_dsReqDist_valueChanged(double value);
    void on_dsActDist_valueChanged(double value);
    void on_pbWrite_clicked();
    void on_pbCancel_clicked();

private:
    void Populate();
    void SelectAxis(const QString& axis);
    void Recalculate();
    void UpdateDisplay();

    MachineSettingValues m_values;
    QMap<QString, qint32> m_axes;
    QMap<QString, QString> m_descriptions;
    Protocol* m_driver = nullptr;
    QMap<QString, double> m_old;
    QMap<QString, double> m_new;
    QMap<QString, double> m_measured;
    QString m_axis;
    double m_current = 0.0;
    bool m_populating = false;

    QComboBox* cbAxis = nullptr;
    QLabel* lblCurStepsHeader = nullptr;
    QLabel* lblCurSteps = nullptr;
    QDoubleSpinBox* dsReqDist = nullptr;
    QDoubleSpinBox* dsActDist = nullptr;
    QLabel* lblNewStepsHeader = nullptr;
    QLabel* lblNewSteps = nullptr;
    QLabel* lblQueued = nullptr;
    QListWidget* listChanges = nullptr;
    QPushButton* pbWrite = nullptr;
    QPushButton* pbCancel = nullptr;
};
