#pragma once

#include "CoreGui/planning/CutLibraryPair.h"

#include <QDialog>

class QDialogButtonBox;
class QRadioButton;
class QTreeWidget;

// Shows the merge of two material libraries, recomputed whenever the rule
// for entries both hold with differing settings changes; Save writes the
// result to a file of the user's choice.
class CutLibraryMergeWidget : public QDialog
{
    Q_OBJECT

public:
    explicit CutLibraryMergeWidget(QWidget* parent = nullptr);
    ~CutLibraryMergeWidget() override;

    void UpdateMode();

    QString resultPath; // empty unless the merged library was saved
    CutLibraryPair mergeData;
    int mergeMode = CutLibraryPair::KeepNew;
    int mergeRuns = 0;

    QTreeWidget* twLibrary = nullptr;
    QRadioButton* rbKeepNew = nullptr;
    QRadioButton* rbKeepOriginal = nullptr;
    QRadioButton* rbRenameNew = nullptr;
    QRadioButton* rbRenameOriginal = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void DoMerge();
    void on_rbKeepNew_clicked() { UpdateMode(); }
    void on_rbRenameNew_clicked() { UpdateMode(); }
    void on_rbKeepOriginal_clicked() { UpdateMode(); }
    void on_rbRenameOriginal_clicked() { UpdateMode(); }
    void on_buttonBox_accepted();
};
