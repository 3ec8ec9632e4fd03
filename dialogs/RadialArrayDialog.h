#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class Shape;

namespace Ui
{
class RadialArrayDialog;
}

// The circular array dialog ("Circular Array"). This holds its form and its
// show handling: every show refreshes it from the current selection and the
// stored array settings (LoadSettings, which the array code provides). The
// main window reads the generated copies, which sit in the document as a
// live preview until the dialog closes, and the source shapes; until the
// array code fills them, callers (tests) add preview copies themselves.
class RadialArrayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RadialArrayDialog(QWidget* parent = nullptr);
    // Preview copies still in the document leave it.
    ~RadialArrayDialog() override;

    // A preview copy, owned and put into the document.
    void AddPreviewCopy(Shape* copy);

    QList<Shape*> copies;
    QList<Shape*> sources; // not owned

protected:
    void showEvent(QShowEvent* event) override;
    // Refresh from the selection and the stored settings; run after the base
    // show handling on every show.
    virtual void LoadSettings();

private:
    std::unique_ptr<Ui::RadialArrayDialog> ui;
};
