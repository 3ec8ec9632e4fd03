#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QNumEntry;
class QRadioButton;
class Shape;
class ShapeOffsetter;

// The offset dialog ("Offset"): modeless, it previews the offset of the
// selection outward, inward or both ways while the values are edited. The
// lasting edit is the window's, made from the values StoreSettings writes
// into the offset preferences.
class OffsetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OffsetDialog(QWidget* parent = nullptr);
    // Takes the preview out of the document.
    ~OffsetDialog() override;

    // Removes the preview, then writes the values into "OffsetDistance",
    // "OffsetCorners", "OffsetDirection", "OffsetOuterOnly",
    // "OffsetOptimizeOutput", "OffsetDeleteOriginals" and "OffsetSelectOutput".
    void StoreSettings();

    // The entry's value in millimetres.
    float DistanceMm();

    // The shapes the last preview placed in the document (null when none).
    Shape* firstPreview = nullptr;
    Shape* secondPreview = nullptr;
    int previewCount = 0; // previews made since construction

    QNumEntry* sbDistance = nullptr;
    QRadioButton* rbOutward = nullptr;
    QRadioButton* rbInward = nullptr;
    QRadioButton* rbBoth = nullptr;
    QRadioButton* rbRoundCorner = nullptr;
    QRadioButton* rbSquareCorner = nullptr;
    QRadioButton* rbMiteredCorner = nullptr;
    QCheckBox* cbOuterOnly = nullptr;
    QCheckBox* cbSelectResult = nullptr;
    QCheckBox* cbDeleteOriginal = nullptr;
    QCheckBox* cbOptimize = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void Preview();
    void on_sbDistance_textChanged(const QString& text);
    void on_sbDistance_editingFinished();
    void on_rbOutward_clicked();
    void on_rbInward_clicked();
    void on_rbBoth_clicked();
    void on_rbRoundCorner_clicked();
    void on_rbSquareCorner_clicked();
    void on_rbMiteredCorner_clicked();
    void on_cbOuterOnly_clicked();

private:
    void RemovePreview();

    std::unique_ptr<ShapeOffsetter> offsetter;
    bool initialising = true;
    bool bothPreview = false;
    bool busy = false;
    float previewedDistance = -1.0f; // the entry's value at the last preview, mm
};
