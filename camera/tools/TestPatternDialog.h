#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDialog>
#include <QLatin1StringView>
#include <QList>

class CutSetting;
class QDialogButtonBox;
class QDoubleSpinBox;
class QPushButton;
class Shape;
struct DeviceRecord;

// What the focus and interval tests share: the device whose values they
// keep, the pattern's shapes and layer settings (owned, never part of the
// document, rebuilt before every action), first-show loading, and Start,
// Save and Frame down the window's job road. Modal; the opener sets the
// device before running it.
class TestPatternDialog : public QDialog
{
    Q_OBJECT

public:
    ~TestPatternDialog() override;

    void SetDevice(DeviceRecord* record) { device = record; }

    // Builds the pattern anew; the bounds of all its shapes (mm).
    virtual Rect2 Generate() = 0;
    const QList<Shape*>& Shapes() const { return m_shapes; }
    const QList<CutSetting*>& Settings() const { return m_settings; }

public slots:
    void on_pbStart_clicked();
    void on_pbSave_clicked();
    void on_pbFrame_clicked();

protected:
    // `patternOnly`: a run also turns the window's cut-selected and cut
    // optimisation switches off.
    TestPatternDialog(QWidget* parent, bool patternOnly);

    // A push button with its icon under its object name.
    QPushButton* ActionButton(const QString& text, const char* icon, const char* name);
    // OK and Cancel, and Frame, Start and Save, to their slots.
    void ConnectButtons(QDialogButtonBox* buttons, QPushButton* frame, QPushButton* start, QPushButton* save);
    // Generates and runs the pattern with `action`.
    void Run(JobAction action);
    // Frees the shapes and settings of the last generation.
    void Clear();
    // A layer setting of the pattern, on a layer record of its own; a
    // copy of `copyOf` when given.
    CutSetting* NewSetting(int layerIndex, int priority, const CutSetting* copyOf = nullptr);
    // `shape` into the pattern; the bounds grow to hold it.
    void AddShape(Shape* shape, Rect2& bounds);
    // True on the first show only, which then loads the values.
    bool FirstShow();

    // A number box whose value the device keeps under `key`: in millimetres,
    // in mm/s or as shown; `fallback` while the record has none.
    enum class KeptUnit
    {
        Length,
        Speed,
        Plain
    };
    struct KeptBox
    {
        QLatin1StringView key;
        QDoubleSpinBox* box;
        KeptUnit unit;
        float fallback;
    };
    // The kept values into their boxes, in the display units, in the
    // table's order.
    void LoadKept(const QList<KeptBox>& boxes);
    // The boxes' values into the device record; nothing without a device.
    void StoreKept(const QList<KeptBox>& boxes);

    DeviceRecord* device = nullptr; // not owned

private:
    static float DisplayFactor(KeptUnit unit);

    const bool m_patternOnly;
    bool m_firstShow = true;
    QList<Shape*> m_shapes;
    QList<CutSetting*> m_settings;
};
