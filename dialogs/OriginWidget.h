#pragma once

#include <QFrame>
#include <QMetaType>

class QRadioButton;

// Horizontal anchor: 0 left, 1 centre, 2 right.
enum ALIGN_H : qint32
{
    ALIGN_H_Left = 0,
    ALIGN_H_Center = 1,
    ALIGN_H_Right = 2,
};
// Vertical anchor: 0 top, 1 middle, 2 bottom.
enum ALIGN_V : qint32
{
    ALIGN_V_Top = 0,
    ALIGN_V_Middle = 1,
    ALIGN_V_Bottom = 2,
};
Q_DECLARE_METATYPE(ALIGN_H)
Q_DECLARE_METATYPE(ALIGN_V)

// The nine-position anchor chooser (job origin, edit reference point).
// Stand-in until the machine-control panels are built: the nine buttons,
// the signal and the stored pair. GUI thread.
class OriginWidget : public QFrame
{
    Q_OBJECT

public:
    explicit OriginWidget(QWidget* parent = nullptr);

    // Stores both and checks the matching button, without a signal; values
    // outside 0..2 are stored and check nothing.
    void SetOrigin(ALIGN_H horizontal, ALIGN_V vertical);
    void GetOrigin(ALIGN_H& horizontal, ALIGN_V& vertical) const;

signals:
    // After every click on a button, also on the checked one.
    void originChanged(ALIGN_H AlignH, ALIGN_V AlignV);

private:
    QRadioButton* m_buttons[3][3] = {};
    ALIGN_H m_horizontal = ALIGN_H_Left;
    ALIGN_V m_vertical = ALIGN_V_Bottom;
};
