#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class NotesDialog;
}

// The current project's notes and whether they show when the file opens.
// Accepting stores both and marks the project modified, changed or not;
// cancelling changes nothing.
class NotesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NotesDialog(QWidget* parent = nullptr);
    ~NotesDialog() override;

public slots:
    void on_buttonBox_accepted();

private:
    std::unique_ptr<Ui::NotesDialog> ui;
};
