#pragma once

#include <QDialog>
#include <QList>

class PathShape;
class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;
class Shape;

// The copy-along-path dialog ("Copy Along Path"): copies of one shape along
// another's outline, a number spread over the length or one every so many
// millimetres, turning with the path and growing from copy to copy when
// asked. The copies are previewed in the document; the window hands them
// to the undo system when the dialog is accepted.
class CopyAlongPathDialog : public QDialog
{
    Q_OBJECT

public:
    // At most this many copies: the count box's own limit, also in spacing mode.
    static constexpr int MaxCopies = 2000;

    explicit CopyAlongPathDialog(QWidget* parent = nullptr);
    // Removes a remaining preview and deletes a reversed path copy.
    ~CopyAlongPathDialog() override;

    // The shape to copy and the path to follow; finds where the copies start.
    void SetShapes(Shape* shape, PathShape* path);
    void UpdatePreview();

    Shape* shape = nullptr;    // not owned
    PathShape* path = nullptr; // not owned unless pathIsCopy
    bool pathIsCopy = false;
    int startPrimitive = 0;
    float startParam = 0.0f;
    float startOffset = 0.0f;
    float startDistance = 0.0f;
    QList<Shape*> copies; // owned until emptied
    bool selectResults = false;

    QRadioButton* rbCopies = nullptr;
    QSpinBox* sbCopies = nullptr;
    QRadioButton* rbSpacing = nullptr;
    QDoubleSpinBox* sbSpacing = nullptr;
    QCheckBox* cbRotateCopies = nullptr;
    QCheckBox* cbScaleCopies = nullptr;
    QDoubleSpinBox* sbScale = nullptr;
    QCheckBox* cbIncVariableText = nullptr;
    QCheckBox* cbSelectResults = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_CopyAlongPathDialog_accepted();
    void on_rbCopies_clicked();
    void on_rbSpacing_clicked();
    void on_sbCopies_valueChanged(int value);
    void on_sbSpacing_valueChanged(double value);
    void on_cbRotateCopies_stateChanged(int state);
    void on_cbScaleCopies_stateChanged(int state);
    void on_sbScale_valueChanged(double value);
    void on_cbIncVariableText_clicked();
    void on_cbSelectResults_stateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateEnabled();
    void RemovePreview();
    void ReleasePath();
};
