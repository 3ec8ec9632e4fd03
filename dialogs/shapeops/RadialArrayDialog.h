#pragma once

#include "CoreGui/document/RadialArray.h"

#include <QDialog>
#include <QList>

#include <memory>

class Shape;

namespace Ui
{
class RadialArrayDialog;
}

// The circular array dialog ("Circular Array"): copies of the selection
// spread round a centre, previewed in the document while the dialog is
// open. Every show refreshes it from the current selection and the stored
// array settings. The main window reads the copies and the sources and takes
// the copies over when the dialog is accepted.
class RadialArrayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RadialArrayDialog(QWidget* parent = nullptr);
    // Preview copies still in the document leave it.
    ~RadialArrayDialog() override;

    // A preview copy, owned and put into the document.
    void AddPreviewCopy(Shape* copy);

    RadialArray array;
    // The record's preview copies and sources.
    QList<Shape*>& copies;
    QList<Shape*>& sources;

public slots:
    void accept() override;
    void on_sbStart_valueChanged(double value);
    void on_sbEnd_valueChanged(double value);
    void on_sbStep_valueChanged(double value);
    void on_sbCopies_valueChanged(int value);
    void on_sbCenterX_valueChanged(double value);
    void on_sbCenterY_valueChanged(double value);
    void on_cbUseLastSelected_clicked(bool checked);
    void on_cbRotateObjects_clicked(bool checked);
    void on_cbIncVariableText_stateChanged(int state);
    void on_sbIncrementBy_valueChanged(int value);
    void on_buttonBox_rejected();

protected:
    void showEvent(QShowEvent* event) override;
    // Refresh from the selection and the stored settings; run after the base
    // show handling on every show.
    virtual void LoadSettings();

private:
    void UpdatePreview();
    void SetStep();
    float Factor() const;

    std::unique_ptr<Ui::RadialArrayDialog> ui;
    bool updating = false;
};
