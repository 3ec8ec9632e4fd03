// The circular array dialog in the window: the linked angle boxes, the
// stored settings under their file keys, and the preview following the
// boxes.

#include "CoreGui/settings/AppPrefs.h"
#include "app/edit/EditCommands.h"
#include "dialogs/shapeops/RadialArrayDialog.h"

#include "support/EditCommandFixtures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Runs the menu command and returns the dialog it opened, or null if the window has no modeless
// dialog or one of another type; the tests check for that before they use it.
RadialArrayDialog* OpenRadial(EditRig& rig)
{
    rig.window->editCommands().on_actionCircularArray_triggered();
    return qobject_cast<RadialArrayDialog*>(rig.window->modelessDialog.data());
}

// Looks a child up by object name and type; null when the dialog has no such child.
template <class T> T* Box(QDialog* dialog, const char* name)
{
    return dialog->findChild<T*>(QLatin1String(name));
}
} // namespace

class TestRadialArrayDialog : public QObject
{
    Q_OBJECT

private slots:
    void linkedAngleBoxes()
    {
        EditRig rig;
        rig.Select({rig.Square(40, -5, 10)});
        RadialArrayDialog* dialog = OpenRadial(rig);
        QVERIFY(dialog);
        auto* start = Box<QDoubleSpinBox>(dialog, "sbStart");
        auto* end = Box<QDoubleSpinBox>(dialog, "sbEnd");
        auto* step = Box<QDoubleSpinBox>(dialog, "sbStep");
        auto* copies = Box<QSpinBox>(dialog, "sbCopies");
        QCOMPARE(start->value(), 0.0);
        QCOMPARE(copies->value(), 8);
        // Eight copies at 45 degrees make up 360, the full circle.
        QCOMPARE(step->value(), 45.0);
        // A new step moves the end and keeps the number of copies: 0 + 8 * 30 = 240.
        step->setValue(30.0);
        QCOMPARE(end->value(), 240.0);
        // 240 is not a full circle: all eight steps make copies.
        QCOMPARE(dialog->copies.size(), 8);
        // A new number of copies keeps the end and changes the step: 240 / 4 = 60.
        copies->setValue(4);
        QCOMPARE(step->value(), 60.0);
        QCOMPARE(dialog->copies.size(), 4);
        end->setValue(0.0);
        // End = Start: copies - 1 copies, all at the start angle, on the source.
        QCOMPARE(step->value(), 0.0);
        QCOMPARE(dialog->copies.size(), 3);
        // as_const keeps the loop from detaching the dialog's shared list.
        for (Shape* copy : std::as_const(dialog->copies))
        {
            // A turn by 0 degrees leaves a copy on its source, so its box starts at the square's
            // corner, (40, -5).
            const Rect2 box = copy->GetBounds();
            QVERIFY(std::fabs(box.x - 40) < 0.01f && std::fabs(box.y + 5) < 0.01f);
        }
        dialog->reject();
        // Deferred deletions wait for the event loop, which doesn't run inside a test body.
        // Sending them by hand clears away anything left to deleteLater before the count, which
        // expects the source square alone and no preview copies.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rig.TopLevel().size(), 1);
        rig.Select({});
    }

    void settingsStoredUnderTheirKeys()
    {
        EditRig rig;
        rig.Select({rig.Square(40, -5, 10)});
        RadialArrayDialog* dialog = OpenRadial(rig);
        QVERIFY(dialog);
        // Start and end go in first and the copies last. As a change of copies leaves the end
        // alone, all three values stand, and the step becomes (195 - 15) / 6 = 30, which the
        // second dialog is checked for.
        Box<QDoubleSpinBox>(dialog, "sbStart")->setValue(15.0);
        Box<QDoubleSpinBox>(dialog, "sbEnd")->setValue(195.0);
        Box<QSpinBox>(dialog, "sbCopies")->setValue(6);
        Box<QCheckBox>(dialog, "cbGroupResults")->setChecked(true);
        dialog->accept();
        const AppPrefs* prefs = GetAppPrefs();
        QCOMPARE(prefs->RadialArral_Start, 15.0f);
        QCOMPARE(prefs->RadialArral_End, 195.0f);
        QCOMPARE(prefs->RadialArray_NumCopies, 6);
        QVERIFY(prefs->RadialArray_GroupResults);
        QTemporaryDir dir;
        // The preferences are JSON whatever the file's extension, and are parsed as such below.
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        QVERIFY(prefs->SaveToFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        // Start and end are stored under keys spelled "RadialArral", the other two settings under
        // "RadialArray". The spelling is part of the file format: a renamed key would no longer
        // match files already written.
        QCOMPARE(saved.value(QStringLiteral("RadialArral_Start")).toDouble(), 15.0);
        QCOMPARE(saved.value(QStringLiteral("RadialArral_End")).toDouble(), 195.0);
        QVERIFY(!saved.contains(QStringLiteral("RadialArray_Start")));
        QCOMPARE(saved.value(QStringLiteral("RadialArray_NumCopies")).toInt(), 6);
        // The next dialog starts from them.
        rig.Select({rig.TopLevel().first()});
        dialog = OpenRadial(rig);
        QVERIFY(dialog);
        // The second dialog is filled from the preferences in memory; the file written above is
        // not read back for it.
        QCOMPARE(Box<QDoubleSpinBox>(dialog, "sbStart")->value(), 15.0);
        QCOMPARE(Box<QDoubleSpinBox>(dialog, "sbEnd")->value(), 195.0);
        QCOMPARE(Box<QDoubleSpinBox>(dialog, "sbStep")->value(), 30.0);
        dialog->reject();
        rig.Select({});
    }
};

QTEST_MAIN(TestRadialArrayDialog)
#include "tst_radialarraydialog.moc"
