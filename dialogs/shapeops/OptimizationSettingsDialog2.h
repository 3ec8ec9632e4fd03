#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class QKeyEvent;

namespace Ui
{
class OptimizationSettingsDialog2;
}

// The document's cut-order settings: whether jobs are re-ordered at all (a
// preference for every document), the ordering criteria in precedence and
// the planner's further options. The document changes only on OK; "Set as
// Defaults" writes the values new documents take. GUI thread.
class OptimizationSettingsDialog2 : public QDialog
{
    Q_OBJECT

public:
    // Criteria of the ordering list.
    enum Criterion
    {
        ByGroup = 0,
        ByLayer = 1,
        ByPriority = 2,
    };

    // What the controls show: from the document, the preferences or a fresh
    // preferences record (the built-in defaults).
    struct Values
    {
        qint32 byLayer = 0;
        qint32 byGroup = 0;
        qint32 byPriority = 0;
        qint32 direction = 0;
        bool innerToOuter = false;
        bool byDirection = false;
        bool reduceTravel = false;
        bool hideBacklash = false;
        bool reduceDirChanges = false;
        bool optimalEntryPoint = false;
        bool chooseCorners = false;
        bool allowReverse = false;
        bool removeOverlaps = false;
        float overlapDist = 0.0f; // mm
    };

    explicit OptimizationSettingsDialog2(QWidget* parent = nullptr);
    ~OptimizationSettingsDialog2() override;

    // The criteria in precedence, as the list shows them.
    const QList<int>& OrderingList() const { return m_order; }

    // Qt 6.4's check box has no check-state signal: the switch's state slot
    // does the enabling of both.
public slots:
    void on_OptimizationSettingsDialog2_accepted();
    void on_pbOrderByGroup_clicked();
    void on_pbOrderByLayer_clicked();
    void on_pbOrderByPriority_clicked();
    void on_pbRemove_clicked();
    void on_cbByDirection_stateChanged(int arg1);
    void on_cbChooseBestStart_stateChanged(int arg1);
    void on_pbSetAsDefaults_clicked();
    void on_pbResetToDefaults_clicked();
    void on_cbHideBacklash_stateChanged(int arg1);
    void on_cbRemoveOverlaps_stateChanged(int arg1);
    void on_cbEnableOptimizing_stateChanged(int arg1);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildOrderingList(qint32 byLayer, qint32 byGroup, qint32 byPriority);
    void AddRow(int criterion);
    void Promote(int criterion);
    void ShowValues(const Values& values);
    // -1 when no direction button is checked.
    int CheckedDirection() const;
    qint32 PositionOf(int criterion) const;

    std::unique_ptr<Ui::OptimizationSettingsDialog2> ui;
    QList<int> m_order;
};
