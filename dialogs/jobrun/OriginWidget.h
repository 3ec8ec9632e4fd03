#pragma once

#include <QFrame>
#include <QMetaType>

#include <memory>

namespace Ui
{
class OriginWidget;
}

// Horizontal anchor: 0 left, 1 centre, 2 right.
enum ALIGN_H : qint32
{
    ALIGN_H_Left = 0,
    ALIGN_H_Center = 1,
    ALIGN_H_Right = 2,
};
// Vertical anchor: 0 top (the larger y of a design rectangle), 1 middle,
// 2 bottom.
enum ALIGN_V : qint32
{
    ALIGN_V_Top = 0,
    ALIGN_V_Middle = 1,
    ALIGN_V_Bottom = 2,
};
Q_DECLARE_METATYPE(ALIGN_H)
Q_DECLARE_METATYPE(ALIGN_V)

// The nine-position anchor chooser (job origin, edit reference point): a
// corner, an edge middle or the centre of a rectangle. It only reports the
// choice; its owner decides what the anchor means. GUI thread.
class OriginWidget : public QFrame
{
    Q_OBJECT

public:
    // Starts at (left, bottom) with rb_BL checked, without a signal.
    explicit OriginWidget(QWidget* parent = nullptr);
    ~OriginWidget() override;

    // Stores both and checks the matching button, without a signal; values
    // outside 0..2 are stored and check nothing.
    void SetOrigin(ALIGN_H horizontal, ALIGN_V vertical);
    void GetOrigin(ALIGN_H& horizontal, ALIGN_V& vertical) const;
    // The look inside a tool bar or panel row: no group title, no frame.
    void SetCompact();
    // Keeps the frame but shows no group title.
    void SetTitleHidden();
    // The form's texts again; the compact or title-hidden look survives.
    void Retranslate();

signals:
    // After every click on a button, also on the checked one.
    void originChanged(ALIGN_H AlignH, ALIGN_V AlignV);

private slots:
    void on_rb_UR_clicked();
    void on_rb_UM_clicked();
    void on_rb_UL_clicked();
    void on_rb_MR_clicked();
    void on_rb_MM_clicked();
    void on_rb_ML_clicked();
    void on_rb_BR_clicked();
    void on_rb_BM_clicked();
    void on_rb_BL_clicked();

private:
    void Clicked(ALIGN_H horizontal, ALIGN_V vertical);

    ALIGN_H m_horizontal = ALIGN_H_Left;
    ALIGN_V m_vertical = ALIGN_V_Bottom;
    std::unique_ptr<Ui::OriginWidget> ui;
    bool m_compact = false;
    bool m_titleHidden = false;
};
