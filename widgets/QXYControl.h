#pragma once

#include <QWidget>

#include <memory>

class QNumEntry;
class QXYControl;

namespace Ui
{
class QXYControl;
}

// Told of every committed change of a QXYControl: the value in millimetres
// when the entry shows millimetres or inches, else the plain number.
class QXYControlChange
{
public:
    virtual ~QXYControlChange() = default;
    virtual void Changed(QXYControl* control, bool isX, float value) = 0;
};

// Two number entries for X and Y (or width and height) with their labels and
// unit labels. Reports a committed change to its listener when it differs
// from the last value by more than 0.0005; changes the control makes itself
// are not reported. GUI thread.
class QXYControl : public QWidget
{
    Q_OBJECT

public:
    explicit QXYControl(QWidget* parent = nullptr, QXYControlChange* listener = nullptr);
    ~QXYControl() override;

    void setListener(QXYControlChange* listener) { m_listener = listener; }
    void setRange(float minimum, float maximum, float step, int decimals, int units);
    // 0 millimetres, 1 inches; the unit labels read "mm" or "in".
    void setUnits(int units);
    void SetUnitsSuffix(const QString& text);
    void SetLabels(const QString& xText, const QString& yText);
    // Values in `units`, each converted to its entry's own units.
    void setValues(float x, float y, int units);
    // One entry's value in its own units.
    void setValue(float value, bool isY);

    QNumEntry* xEntry() const;
    QNumEntry* yEntry() const;
    float LastX() const { return m_lastX; }
    float LastY() const { return m_lastY; }

public slots:
    void XClicked();
    void YClicked();
    void on_sbX_editingFinished();
    void on_sbY_editingFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Report(QNumEntry* entry, float& last, bool isX);

    std::unique_ptr<Ui::QXYControl> ui;
    QXYControlChange* m_listener = nullptr;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    bool m_updating = false;
    bool m_firstShow = true;
};
