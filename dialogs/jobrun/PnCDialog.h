#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class PnCDialog;
}

// The print-and-cut wizard: leads through setting the two targets and
// choosing the alignment. It keeps no state of its own: its page follows
// the process's print-and-cut targets, and every step is the main window's
// operation. Opened modeless by the main window. GUI thread.
class PnCDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PnCDialog(QWidget* parent = nullptr);
    ~PnCDialog() override;

    int CurrentPage() const;

private slots:
    void on_pbSetFirst_clicked();
    void on_pbSetSecond_clicked();
    void on_pbAlignOutput_clicked(bool clicked);
    void on_pbAlignOutputNoSC_clicked(bool clicked);
    void on_pbReset_clicked();
    void on_pbJogToSel_clicked();

private:
    // The page the targets' set flags call for.
    void ShowTargetPage();

    std::unique_ptr<Ui::PnCDialog> ui;
};
