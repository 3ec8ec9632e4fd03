#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Lays its items out like words in a line: left to right at their size
// hints, wrapping to a new line when the next one would pass the right edge.
// A line never wraps before its first item. Owns its items.
class FlowLayout : public QLayout
{
public:
    // A spacing of -1 takes the style's.
    explicit FlowLayout(int margin = -1, int horizontalSpacing = -1, int verticalSpacing = -1);
    ~FlowLayout() override;

    int horizontalSpacing() const;
    int verticalSpacing() const;
    // The default spacing for `metric` when none is set: the parent
    // widget's style metric, the parent layout's spacing, or -1 before the
    // layout is installed.
    int SpacingFromParent(QStyle::PixelMetric metric) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Places the items in `rect` (only measures with `testOnly`); the height
    // the items need.
    int DoLayout(const QRect& rect, bool testOnly) const;

    QList<QLayoutItem*> m_items;
    int m_hSpace = -1;
    int m_vSpace = -1;
};
