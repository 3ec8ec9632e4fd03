// The tests' click helper: a check box, radio button or checkable group box
// that a layout stretches far past its text takes no click at its centre,
// and takes the helper's click, whatever the fonts and style.

#include "support/ClickAreas.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

namespace
{
// Whether the button or group box is checked now.
bool Checked(const QWidget* w)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isChecked();
    return qobject_cast<const QGroupBox*>(w)->isChecked();
}
} // namespace

class TestClickAreas : public QObject
{
    Q_OBJECT

private slots:
    void stretchedWidgets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("check box") << "check" << false;
        QTest::newRow("check box, right to left") << "check" << true;
        QTest::newRow("radio button") << "radio" << false;
        QTest::newRow("radio button, right to left") << "radio" << true;
        QTest::newRow("checkable group box") << "group" << false;
    }
    void stretchedWidgets()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rightToLeft);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* w = nullptr;
        if (kind == QLatin1String("check"))
            w = new QCheckBox(QStringLiteral("Bold"));
        else if (kind == QLatin1String("radio"))
        {
            // A lone radio button can be ticked but not unticked; a second
            // one in the same parent unticks it.
            w = new QRadioButton(QStringLiteral("X"));
            layout->addWidget(new QRadioButton(QStringLiteral("Y")));
        }
        else
        {
            auto* group = new QGroupBox(QStringLiteral("Vacuum"));
            group->setCheckable(true);
            group->setChecked(false);
            group->setMinimumHeight(200);
            w = group;
        }
        w->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        layout->insertWidget(0, w);
        window.resize(900, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The label ends far from the middle of the stretched widget.
        QVERIFY(w->width() > 800);
        QVERIFY(!ClickArea(w).contains(w->rect().center()));

        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QVERIFY(!Checked(w));
        ClickInside(w);
        QVERIFY(Checked(w));
        if (kind == QLatin1String("radio"))
            ClickInside(layout->itemAt(1)->widget());
        else
            ClickInside(w);
        QVERIFY(!Checked(w));
        // Inside the widget, at the side its indicator is drawn.
        QVERIFY(w->rect().contains(ClickArea(w)));
        const bool nearLeft = ClickPoint(w).x() < w->width() / 2;
        QCOMPARE(nearLeft, !rightToLeft);
    }
};

QTEST_MAIN(TestClickAreas)
#include "tst_clickareas.moc"
