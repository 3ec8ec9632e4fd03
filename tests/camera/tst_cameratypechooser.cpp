/*
 * Drives the modal choice between the two camera mountings through its real buttons. A click
 * stores the choice, 1 for overhead and 2 for head mounted, and accepts the dialog. Leaving it
 * another way keeps the initial 0, which callers can read as no choice.
 */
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
        // The click must also close the dialog, not just record the choice.
        QVERIFY(!dialog.isVisible());
    }

    void closedWithoutAChoice()
    {
        CameraTypeChooser dialog;
        dialog.show();
        // Rejecting stands for leaving the dialog without pressing either picture.
        dialog.reject();
        QCOMPARE(dialog.ChosenType(), 0);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label_3"))->text(),
                 QStringLiteral(
                     "Camera is mounted to the laser head,\nand moves with the laser.\n\n(this option is "
                     "still in beta)"));
    }

    void formShowsBothMountingPictures()
    {
        CameraTypeChooser dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("CameraTypeChooser"));
        QCOMPARE(dialog.size(), QSize(544, 358));
        for (const char* name : {"pbOverhead", "pbHeadMounted"})
        {
            auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
            QVERIFY(button->text().isEmpty());
            QCOMPARE(button->iconSize(), QSize(192, 192));
            // The buttons carry no text, so a picture that failed to load would leave them blank;
            // a null pixmap reveals that.
            QVERIFY(!button->icon().pixmap(192, 192).isNull());
        }
        // The window's close button: no choice.
        dialog.show();
        dialog.close();
        QCOMPARE(dialog.choice, 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestCameraTypeChooser)
#include "tst_cameratypechooser.moc"
