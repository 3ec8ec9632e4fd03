#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class AlignToolsHelper;
}

// Tries the seven alignments of the selection (to its last shape) before
// the user commits: resting on or pressing a button runs the window's align
// command as a real undo step, after taking back the panel's previous one.
// Ok keeps the last alignment, Cancel takes it back. GUI thread.
class AlignToolsHelper : public QDialog
{
    Q_OBJECT

public:
    // The alignments, in the numbers the panel counts them by.
    enum Alignment
    {
        None = 0,
        Left = 1,
        Right = 2,
        Top = 3,
        Bottom = 4,
        Center = 5,
        VCenter = 6, // equal x centres
        HCenter = 7, // equal y centres
    };

    explicit AlignToolsHelper(QWidget* parent = nullptr);
    ~AlignToolsHelper() override;

    int CurrentAlignment() const { return m_current; }
    bool Applied() const { return m_applied; }

public slots:
    void doAlignTop();
    void doAlignBottom();
    void doAlignLeft();
    void doAlignRight();
    void doAlignCenter();
    void doAlignHCenter();
    void doAlignVCenter();
    void on_AlignToolsHelper_rejected();

private:
    void Apply(int number);

    std::unique_ptr<Ui::AlignToolsHelper> ui;
    bool m_applied = false;
    int m_current = None;
};
