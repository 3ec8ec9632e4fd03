#pragma once

#include "CoreGui/document/Shape.h"

#include <QDockWidget>
#include <QList>

class QGridLayout;
class QLabel;

// The dock "Shape Properties": the per-shape properties of the selection as
// a grid of labelled editors built from the shapes' property tables. Mixed
// values show "multi"; every edit is one undo step.
class ShapePropertiesWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit ShapePropertiesWidget(QWidget* parent = nullptr);

    void Retranslate() { setWindowTitle(tr("Shape Properties")); }
    // The editors built again for the current shapes.
    void Rebuild();
    // The editors brought up to the shapes' present values.
    void Refresh();

    struct Editor
    {
        PropertyKind kind = PropertyKind_Bool;
        qint32 index = 0;
        QLabel* label = nullptr;
        QWidget* widget = nullptr;
        bool changed = false;
    };
    const QList<Editor>& Editors() const { return editors; }
    QWidget* EditorFor(qint32 index) const;

    QList<Shape*> shapes; // not owned
    bool multi = false;
    bool sameType = false;

public slots:
    bool event(QEvent* event) override;
    void doubleSpinBox_valueChanged(double value);
    void spinBox_valueChanged(int value);
    void boolCheckbox_valueChanged(bool value);

private:
    void SelectionChanged();
    void ApplyEdits(PropertyKind slotKind);
    void Apply(qint32 index, PropertyKind kind, qint32 intValue, float floatValue);
    // The shapes the document still holds (an undo may have taken some out).
    QList<Shape*> LiveShapes() const;
    static float Factor();

    QWidget* dwContents = nullptr;
    QGridLayout* gridLayout = nullptr;
    QList<Editor> editors;
    bool updating = false;
    // Hidden while the selection changed: the editors are built on show.
    bool stale = false;
};
