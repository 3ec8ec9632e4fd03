#pragma once

#include "CoreGui/document/GridArray.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDialog>
#include <QList>

class ArrayShape;
class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class Shape;

// The grid array dialog ("Create Grid Array"): lays the selection out in
// rows and columns, either as flat copies or as one virtual array, or edits
// an existing virtual array. Every change is previewed in the document at
// once; the window's close handler turns the outcome into undo steps.
class GridArrayDialog : public QDialog
{
    Q_OBJECT

public:
    // `existing` is the virtual array to edit; null for a new grid.
    GridArrayDialog(QWidget* parent, bool virtualDefault, ArrayShape* existing);
    ~GridArrayDialog() override;

    // The count from a total size along one axis: `total` and `spacing` in
    // millimetres, `size` the sources' extent. Always at least 1.
    static int CountFromTotal(double total, double spacing, double size, bool betweenCentres);

    // Shortcuts for callers that drive the form: the virtual box set to
    // `virtualMode`, then the counts.
    void PreviewVirtual(int columns, int rows);
    void PreviewCopies(int columns, int rows);

    // Takes the preview out: the virtual array's generated copies, or the
    // flat copies out of the document (deleted).
    void on_GridArrayDialog_cancelled();
    // The placeholder array out of the document and deleted (never the
    // edited array); the preview removal first when asked.
    void DiscardPreviewArray(bool cleanUpFirst);
    // The placeholder array out of the document; the caller keeps it.
    ArrayShape* ReleasePreviewArray();

    QString TotalSizeText() const;

    // --- slots of the form ---
    void on_sbCols_valueChanged(int value);
    void on_sbTotalWidth_valueChanged(double value);
    void on_sbColSpacing_valueChanged(double value);
    void on_rbColSpaceCenters_clicked(bool checked);
    void on_rbColSpaceEdges_clicked(bool checked);
    void on_sbRows_valueChanged(int value);
    void on_sbTotalHeight_valueChanged(double value);
    void on_sbRowSpacing_valueChanged(double value);
    void on_rbRowSpaceCenters_clicked(bool checked);
    void on_rbRowSpaceEdges_clicked(bool checked);
    void on_cbIncVariableText_clicked(bool checked);
    void on_cbVirtualArray_clicked();
    void on_cbColShiftHalf_stateChanged(int state);
    void on_cbRowShiftHalf_stateChanged(int state);
    void on_cbRandomOrientation_stateChanged(int state);
    void accept() override;

    // --- what the window reads ---
    bool createVirtual = false; // the virtual box as last read
    bool editing = false;
    ArrayShape* previewArray = nullptr; // the placeholder (new grid), owned while out of the document
    ArrayShape* editArray = nullptr;    // the document's, when editing
    GridArray savedLayout;              // the edited array's layout at opening
    GridArray copyLayout;               // the copies mode's layout and sources
    QList<Shape*> copies;               // flat preview copies, in the document
    QList<Shape*> sources;              // not owned

    // --- the form ---
    QGroupBox* gbHorizontal = nullptr;
    QSpinBox* sbCols = nullptr;
    QDoubleSpinBox* sbTotalWidth = nullptr;
    QDoubleSpinBox* sbColSpacing = nullptr;
    QDoubleSpinBox* sbColShift = nullptr;
    QRadioButton* rbColSpaceCenters = nullptr;
    QRadioButton* rbColSpaceEdges = nullptr;
    QCheckBox* cbColReverse = nullptr;
    QCheckBox* cbColShiftHalf = nullptr;
    QCheckBox* cbColMirrorAltsX = nullptr;
    QCheckBox* cbColMirrorAltsY = nullptr;
    QGroupBox* gbVertical = nullptr;
    QSpinBox* sbRows = nullptr;
    QDoubleSpinBox* sbTotalHeight = nullptr;
    QDoubleSpinBox* sbRowSpacing = nullptr;
    QDoubleSpinBox* sbRowShift = nullptr;
    QRadioButton* rbRowSpaceCenters = nullptr;
    QRadioButton* rbRowSpaceEdges = nullptr;
    QCheckBox* cbRowReverse = nullptr;
    QCheckBox* cbRowShiftHalf = nullptr;
    QCheckBox* cbRowMirrorAltsX = nullptr;
    QCheckBox* cbRowMirrorAltsY = nullptr;
    QCheckBox* cbRandomOrientation = nullptr;
    QSpinBox* sbRandomSeed = nullptr;
    QCheckBox* cbIncVariableText = nullptr;
    QSpinBox* sbVariableInc = nullptr;
    QCheckBox* cbVirtualArray = nullptr;
    QLabel* lblTotalSize = nullptr;
    QCheckBox* cbGroupResults = nullptr;
    QCheckBox* cbSelectResults = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void LoadSettings(bool load);
    void UpdatePreview();
    void CountsFromTotalSize();
    void SetColSpacingMode(bool centres);
    void SetRowSpacingMode(bool centres);
    GridArray* CurrentLayout();
    ArrayShape* VirtualArray() const { return editing ? editArray : previewArray; }
    void RemoveCopies();
    float Factor() const;

    bool suppressUpdates = false;
    bool syncTotals = true;
    int colCenters = 0;
    int rowCenters = 0;
    Rect2 sourceBounds;
};
