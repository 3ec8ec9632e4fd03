#include "camera/calibration/CameraTypeChooser.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestCameraTypeChooser : public QObject
{
    Q_OBJECT

private slots:
    void choices_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("choice");
        QTest::newRow("overhead") << "pbOverhead" << 1;
        QTest::newRow("head mounted") << "pbHeadMounted" << 2;
    }

    void choices()
    {
        QFETCH(QString, button);
        QFETCH(int, choice);
        CameraTypeChooser dialog;
        QCOMPARE(dialog.ChosenType(), 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose your camera mounting position"));
        dialog.show();
        dialog.findChild<QPushButton*>(button)->click();
        QCOMPARE(dialog.ChosenType(), choice);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void closedWithoutAChoice()
    {
        CameraTypeChooser dialog;
        dialog.show();
        dialog.reject();
        QCOMPARE(dialog.ChosenType(), 0);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label_3"))->text(),
                 QStringLiteral(
                     "Camera is mounted to the laser head,\nand moves with the laser.\n\n(this option is "
                     "still in beta)"));
    }
};

QTEST_MAIN(TestCameraTypeChooser)
#include "tst_cameratypechooser.moc"
