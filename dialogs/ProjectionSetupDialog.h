#pragma once

#include <QDialog>

class Protocol;

// Cylinder correction of galvo markers: the switch and the cylinder's
// parameters. Stand-in until the dialog is built: it holds the values the
// window fills in and reads back.
class ProjectionSetupDialog : public QDialog
{
    Q_OBJECT

public:
    struct Values
    {
        bool on = false;
        qint32 axis = 0;
        float diameter = 0.0f;
        float focus = 0.0f;
        bool convex = true;
    };

    explicit ProjectionSetupDialog(Protocol* driver, QWidget* parent = nullptr)
        : QDialog(parent), driver(driver)
    {
        setObjectName(QStringLiteral("ProjectionSetupDialog"));
        setWindowTitle(tr("Cylinder Correction"));
    }

    void SetGalvo(bool on) { galvo = on; }
    void SetValues(const Values& v) { values = v; }
    Values GetValues() const { return values; }

    Protocol* driver = nullptr;
    bool galvo = false;
    Values values;
};
