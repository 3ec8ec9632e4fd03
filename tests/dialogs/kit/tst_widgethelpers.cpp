// One-step helpers of shared widgets: the flow layout's default spacing,
// the number dialog's value, the calibration and corner titles.

#include "dialogs/devicesetup/CalibrateSingleAxisDialog.h"
#include "dialogs/kit/EditGenericNumberDialog.h"
#include "widgets/CornerWidget.h"
#include "widgets/FlowLayout.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace
{
// Reports `spacing` for both layout spacings and `buttons` between push
// buttons.
class SpacingStyle : public QProxyStyle
{
public:
    // Fusion is named as the base style so that whatever is not overridden here comes from the
    // same style on every platform.
    SpacingStyle(int spacing, int buttons)
        : QProxyStyle(QStringLiteral("fusion")), m_spacing(spacing), m_buttons(buttons)
    {
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_LayoutHorizontalSpacing || metric == PM_LayoutVerticalSpacing)
            return m_spacing;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    // The control types and the orientation are ignored, so horizontal and vertical gaps get the
    // same answer.
    int layoutSpacing(QSizePolicy::ControlType, QSizePolicy::ControlType, Qt::Orientation,
                      const QStyleOption*, const QWidget*) const override
    {
        return m_buttons;
    }

private:
    int m_spacing;
    int m_buttons;
};

// The fixed size hint of 30 by 10 makes the expected positions in the layout test plain sums.
class Block : public QWidget
{
public:
    QSize sizeHint() const override { return QSize(30, 10); }
};
} // namespace

// Q_OBJECT in a .cpp file needs the moc output included at the end of the file, or the class does
// not link.
class TestWidgetHelpers : public QObject
{
    Q_OBJECT

private slots:
    void spacingFromParent()
    {
        // With neither a parent widget nor a parent layout there is nothing to ask, and the answer
        // is -1.
        FlowLayout loose;
        QCOMPARE(loose.SpacingFromParent(QStyle::PM_LayoutHorizontalSpacing), -1);
        QCOMPARE(loose.SpacingFromParent(QStyle::PM_LayoutVerticalSpacing), -1);

        // setStyle() does not take ownership, so the style is declared before the widget and
        // outlives it.
        SpacingStyle six(6, 9);
        QWidget host;
        host.setStyle(&six);
        auto* installed = new FlowLayout(0);
        host.setLayout(installed);
        // Installed on a widget, the layout asks that widget's style: 6 is the layout spacing,
        // while 9 would mean it had taken the button spacing.
        QCOMPARE(installed->SpacingFromParent(QStyle::PM_LayoutHorizontalSpacing), 6);
        QCOMPARE(installed->horizontalSpacing(), 6);

        // Inside another layout the parent layout's own spacing counts, so 4 comes back for both
        // directions.
        QWidget outer;
        auto* box = new QHBoxLayout(&outer);
        box->setSpacing(4);
        auto* nested = new FlowLayout(0);
        box->addLayout(nested);
        QCOMPARE(nested->SpacingFromParent(QStyle::PM_LayoutHorizontalSpacing), 4);
        QCOMPARE(nested->SpacingFromParent(QStyle::PM_LayoutVerticalSpacing), 4);
    }

    void layoutFallsBackToButtonSpacing()
    {
        // The style has no layout spacing: the push-button spacing (9) of
        // the items' style spaces them.
        SpacingStyle none(-1, 9);
        QWidget host;
        host.setStyle(&none);
        auto* layout = new FlowLayout(0);
        host.setLayout(layout);
        auto* a = new Block;
        auto* b = new Block;
        // A style set on a widget is not passed on to its children, so the blocks get it
        // themselves.
        a->setStyle(&none);
        b->setStyle(&none);
        layout->addWidget(a);
        layout->addWidget(b);
        QCOMPARE(layout->SpacingFromParent(QStyle::PM_LayoutHorizontalSpacing), -1);
        // Setting the geometry directly places the items without showing the host. The row needs
        // 30 + 9 + 30 = 69 pixels, which fits in 200 but not in the 50 used below.
        layout->setGeometry(QRect(0, 0, 200, 100));
        QCOMPARE(b->geometry().x(), 30 + 9);
        // Too narrow: wraps with the vertical button spacing.
        layout->setGeometry(QRect(0, 0, 50, 100));
        QCOMPARE(b->geometry().topLeft(), QPoint(0, 10 + 9));
    }

    void numberDialogValue_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<float>("value");
        QTest::addColumn<double>("held");
        // 0.1f widened to double is about 0.1000000015, too far from 0.1 for QCOMPARE on doubles.
        // The row passes because the spin box rounds to its decimals.
        QTest::newRow("float widened, one decimal") << -10.0 << 15.0 << 0.1f << 0.1;
        QTest::newRow("below range") << -10.0 << 15.0 << -12.0f << -10.0;
        QTest::newRow("above range") << -10.0 << 15.0 << 20.0f << 15.0;
    }
    void numberDialogValue()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(float, value);
        QFETCH(double, held);
        EditGenericNumberDialog dialog;
        // The range comes first because a spin box clamps a value to the range in force when the
        // value is set: -12 becomes -10 and 20 becomes 15.
        dialog.setRange(float(minimum), float(maximum));
        dialog.SetValue(value);
        QCOMPARE(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbValue"))->value(), held);
    }

    void calibrationTitle()
    {
        CalibrateSingleAxisDialog dialog;
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblTitle"));
        QVERIFY(label);
        // The form's "Title:" is cleared until the caller sets one.
        QCOMPARE(label->text(), QString());
        dialog.SetTitle(QStringLiteral("Calibrate Galvo 2 (%1)").arg(QStringLiteral("Y axis")));
        QCOMPARE(label->text(), QStringLiteral("Calibrate Galvo 2 (Y axis)"));
        // An empty title is taken as it is and does not bring the form's text back. QCOMPARE
        // treats a null and an empty QString as equal.
        dialog.SetTitle(QString());
        QCOMPARE(label->text(), QString());
    }

    void cornerTitleKeepsTheCorner()
    {
        CornerWidget corner;
        // A corner is chosen before the title changes, so a title change that reset the choice
        // would show in the checks below.
        corner.findChild<QRadioButton*>(QStringLiteral("rb_UR"))->click();
        corner.SetTitle(QStringLiteral("Origin"));
        QCOMPARE(corner.findChild<QGroupBox*>(QStringLiteral("grpCorner"))->title(),
                 QStringLiteral("Origin"));
        QVERIFY(corner.findChild<QRadioButton*>(QStringLiteral("rb_UR"))->isChecked());
        QCOMPARE(corner.GetCorner(), QPoint(2, 0));
        corner.SetTitle(QString());
        QCOMPARE(corner.findChild<QGroupBox*>(QStringLiteral("grpCorner"))->title(), QString());
    }
};

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
