// The nine-position anchor chooser: what it reports, what SetOrigin checks
// without a signal, and its compact look across a language change.

#include "dialogs/jobrun/OriginWidget.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own widgets and shares nothing with the others, so there is no init or
// cleanup.
class TestOriginWidget : public QObject
{
    Q_OBJECT

private slots:
    void newWidget()
    {
        OriginWidget widget;
        // Both start at values other than the expected ones, so a GetOrigin that left one
        // untouched would fail.
        ALIGN_H h = ALIGN_H_Right;
        ALIGN_V v = ALIGN_V_Top;
        widget.GetOrigin(h, v);
        QCOMPARE(int(h), 0);
        QCOMPARE(int(v), 2);
        QVERIFY(widget.findChild<QRadioButton*>(QStringLiteral("rb_BL"))->isChecked());
        QCOMPARE(widget.windowTitle(), QStringLiteral("Frame"));
        QCOMPARE(widget.frameShape(), QFrame::StyledPanel);
        QCOMPARE(widget.frameShadow(), QFrame::Raised);
        QCOMPARE(widget.findChild<QGroupBox*>(QStringLiteral("grpOrigin"))->title(),
                 QStringLiteral("Origin"));
        QCOMPARE(widget.findChildren<QRadioButton*>().size(), 9);
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        // h counts columns from the left and v counts rows from the top, each from 0 to 2, so the
        // bottom left button is 0, 2.
        QTest::newRow("UL") << "rb_UL" << 0 << 0;
        QTest::newRow("UM") << "rb_UM" << 1 << 0;
        QTest::newRow("UR") << "rb_UR" << 2 << 0;
        QTest::newRow("ML") << "rb_ML" << 0 << 1;
        QTest::newRow("MM") << "rb_MM" << 1 << 1;
        QTest::newRow("MR") << "rb_MR" << 2 << 1;
        QTest::newRow("BL") << "rb_BL" << 0 << 2;
        QTest::newRow("BM") << "rb_BM" << 1 << 2;
        QTest::newRow("BR") << "rb_BR" << 2 << 2;
    }
    void clicks()
    {
        QFETCH(QString, button);
        QFETCH(int, h);
        QFETCH(int, v);
        OriginWidget widget;
        // The window connects by the normalised signature.
        QSignalSpy spy(&widget, SIGNAL(originChanged(ALIGN_H, ALIGN_V)));
        // With a string signature a wrong signal name is found only at run time, and the spy is
        // then invalid.
        QVERIFY(spy.isValid());
        // indexOfSignal does not normalise its argument, hence no space after the comma.
        QVERIFY(widget.metaObject()->indexOfSignal("originChanged(ALIGN_H,ALIGN_V)") >= 0);
        widget.findChild<QRadioButton*>(button)->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(spy[0][0].value<ALIGN_H>()), h);
        QCOMPARE(int(spy[0][1].value<ALIGN_V>()), v);
        ALIGN_H gh;
        ALIGN_V gv;
        widget.GetOrigin(gh, gv);
        QCOMPARE(int(gh), h);
        QCOMPARE(int(gv), v);
        // SetOrigin checks the same button.
        OriginWidget other;
        QSignalSpy quiet(&other, &OriginWidget::originChanged);
        other.SetOrigin(ALIGN_H(h), ALIGN_V(v));
        QVERIFY(other.findChild<QRadioButton*>(button)->isChecked());
        QCOMPARE(quiet.count(), 0);
    }

    void setOriginThenClickTheCheckedButton()
    {
        OriginWidget widget;
        QSignalSpy spy(&widget, &OriginWidget::originChanged);
        widget.SetOrigin(ALIGN_H_Right, ALIGN_V_Top);
        auto* ur = widget.findChild<QRadioButton*>(QStringLiteral("rb_UR"));
        QVERIFY(ur->isChecked());
        QCOMPARE(spy.count(), 0);
        // A click on a radio button that is already checked emits clicked but not toggled. The one
        // signal expected here therefore has to come from the click itself.
        ur->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(spy[0][0].value<ALIGN_H>()), 2);
        QCOMPARE(int(spy[0][1].value<ALIGN_V>()), 0);

        // Out of range: stored, the old button stays checked.
        widget.SetOrigin(ALIGN_H(3), ALIGN_V(1));
        ALIGN_H h;
        ALIGN_V v;
        widget.GetOrigin(h, v);
        // GetOrigin returns the stored pair and does not derive it from the buttons: it gives 3, 1
        // while the top right button is still checked.
        QCOMPARE(int(h), 3);
        QCOMPARE(int(v), 1);
        QVERIFY(ur->isChecked());
    }

    void compactSurvivesRetranslate()
    {
        OriginWidget widget;
        widget.SetCompact();
        auto* group = widget.findChild<QGroupBox*>(QStringLiteral("grpOrigin"));
        QCOMPARE(group->title(), QString());
        QCOMPARE(widget.frameShape(), QFrame::NoFrame);
        // Retranslate sets the texts again, so the widget has to remember that it is compact, or
        // the title "Origin" would return.
        widget.Retranslate();
        QCOMPARE(group->title(), QString());
        QCOMPARE(widget.frameShape(), QFrame::NoFrame);

        OriginWidget titled;
        titled.SetTitleHidden();
        titled.Retranslate();
        QCOMPARE(titled.findChild<QGroupBox*>(QStringLiteral("grpOrigin"))->title(), QString());
        // Hiding the title leaves the frame alone; SetCompact removes both.
        QCOMPARE(titled.frameShape(), QFrame::StyledPanel);

        OriginWidget plain;
        // The control case: an ordinary widget keeps its title, so the empty ones above come from
        // the remembered choice and not from Retranslate.
        plain.Retranslate();
        QCOMPARE(plain.findChild<QGroupBox*>(QStringLiteral("grpOrigin"))->title(), QStringLiteral("Origin"));
    }
};

QTEST_MAIN(TestOriginWidget)
#include "tst_originwidget.moc"
