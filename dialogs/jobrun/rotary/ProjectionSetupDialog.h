#pragma once

#include <QDialog>

#include <memory>

class Protocol;
class QShowEvent;
class Shape;
class UndoGroup;
struct ProjectionSetupDialogForm;

// Cylinder correction of the current driver: the switch, the axis the
// object curves along, convex or concave, the diameter and the mirror
// distance. The window fills the values before the run and reads them after
// OK. Show Valid Boundary hands the values to the driver at once and marks
// the area that can be output with them; Cancel hands back the values the
// dialog was shown with. GUI thread.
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

    explicit ProjectionSetupDialog(Protocol* driver, QWidget* parent = nullptr);
    ~ProjectionSetupDialog() override;

    void SetGalvo(bool on) { galvo = on; }
    void SetValues(const Values& v) { values = v; }
    Values GetValues() const { return values; }
    // The rectangle of the latest marker, null before one was made.
    Shape* MarkerShape() const { return markerShape; }

    Protocol* driver = nullptr;
    bool galvo = false;
    Values values;

public slots:
    void on_pbUseX_clicked();
    void on_pbUseY_clicked();
    void on_rbUseX_clicked();
    void on_rbUseY_clicked();
    void on_cbEnable_stateChanged(int state);
    void on_pbConvex_clicked();
    void on_pbConcave_clicked();
    void on_rbConvex_clicked();
    void on_rbConcave_clicked();
    void accept() override;
    void reject() override;
    void collect_values();
    void push_values();
    void on_pbShowValid_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetIcons();
    void SetAxis(qint32 a);
    void SetConvex(bool c);

    std::unique_ptr<ProjectionSetupDialogForm> form;
    Values saved;
    UndoGroup* markerStep = nullptr; // the stack's
    Shape* markerShape = nullptr;    // the document's while it is in it
};
