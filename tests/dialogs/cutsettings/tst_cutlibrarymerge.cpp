// The merge dialog and the panel's merge: colours by origin, recomputing
// only on a change of rule, saving the result and taking it over.

#include "CoreGui/settings/CutLibrary.h"
#include "dialogs/cutsettings/CutLibraryMergeWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"

#include "support/ClickAreas.h"
#include "support/LayerDialogFixtures.h"
#include "support/WidgetFakes.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// Writes one library file in which every entry shares the 3.0 thickness and the "cut" description.
// Two such files therefore overlap just where a material name recurs, and an overlapping pair can
// differ only in speed. A failed save gives an empty path instead of stopping the test here.
QString Save(const QTemporaryDir& dir, const QString& name, const QString& display,
             const QList<std::pair<QString, float>>& entries)
{
    CutLibrary lib;
    lib.displayName = display;
    for (const auto& [material, speed] : entries)
    {
        CutSetting s;
        s.SubLayers().first().speed = speed;
        lib.AddEntry(material, 3.0f, QStringLiteral("cut"), QString(), s, false);
    }
    const QString path = dir.filePath(name);
    return lib.Save(path) ? path : QString();
}

// Keys each top-level row by its text and reads the colour of column 0. An unpainted row yields an
// invalid QColor, which is why the tests compare with QColor(). Rows with equal text would
// collapse into one key.
QMap<QString, QColor> Backgrounds(QTreeWidget* tree)
{
    QMap<QString, QColor> colours;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        const QBrush b = tree->topLevelItem(i)->background(0);
        colours.insert(tree->topLevelItem(i)->text(0), b.style() == Qt::NoBrush ? QColor() : b.color());
    }
    return colours;
}
} // namespace

class TestCutLibraryMerge : public QObject
{
    Q_OBJECT

private slots:
    // The current library is shared by the whole process and outlives each test; panelMerge leaves
    // it pointing into a temporary folder that is gone by now.
    void cleanup()
    {
        CutLibrary::Current().Clear();
        CutLibrary::Current().path.clear();
    }

    void coloursAndRecompute()
    {
        LayerDialogScope scope;
        QTemporaryDir dir;
        // Oak is in both files with different speeds (10 and 50), Birch is in both with equal
        // ones, Pine and Ash are only here, Cork and Elm only in the other. That makes 4 + 4 - 2 =
        // 6 rows.
        const QString a = Save(dir, "mine.ckw", "Mine", {{"Oak", 10}, {"Birch", 10}, {"Pine", 10}, {"Ash", 10}});
        const QString b = Save(dir, "theirs.ckw", "Theirs", {{"Oak", 50}, {"Birch", 10}, {"Cork", 1}, {"Elm", 1}});
        CutLibraryMergeWidget dialog;
        QVERIFY(dialog.mergeData.Load(a, b));
        dialog.DoMerge();
        const QMap<QString, QColor> keepNew = Backgrounds(dialog.twLibrary);
        QCOMPARE(keepNew.size(), 6);
        QCOMPARE(keepNew.value("Cork > 3.0000mm > cut"), QColor(224, 255, 224));
        QCOMPARE(keepNew.value("Elm > 3.0000mm > cut"), QColor(224, 255, 224));
        QCOMPARE(keepNew.value("Ash > 3.0000mm > cut"), QColor());
        QCOMPARE(keepNew.value("Birch > 3.0000mm > cut"), QColor()); // equal settings: yours
        QCOMPARE(keepNew.value("Oak > 3.0000mm > cut"), QColor(255, 192, 192));
        // Ash was added last to its file yet must come first, so rows do not follow the order of
        // adding.
        QCOMPARE(dialog.twLibrary->topLevelItem(0)->text(0), QStringLiteral("Ash > 3.0000mm > cut"));

        // Counted after the explicit DoMerge, so that only the clicks below can change it.
        const int runs = dialog.mergeRuns;
        ClickInside(dialog.rbKeepNew);
        QCOMPARE(dialog.mergeRuns, runs);
        ClickInside(dialog.rbRenameOriginal);
        QCOMPARE(dialog.mergeRuns, runs + 1);
        // Now both Oak entries survive: the one from the first file under a new name, the other
        // coloured like a plain addition.
        const QMap<QString, QColor> renamed = Backgrounds(dialog.twLibrary);
        QCOMPARE(renamed.value("Oak_Orig > 3.0000mm > cut"), QColor(192, 255, 192));
        QCOMPARE(renamed.value("Oak > 3.0000mm > cut"), QColor(224, 255, 224));
    }

    // Merge from the panel: the saved file becomes the current library
    // under its own name; a failing save keeps the current one.
    void panelMerge()
    {
        LayerDialogScope scope;
        QTemporaryDir dir;
        const QString a = Save(dir, "mine.ckw", "Mine", {{"Oak", 10}, {"Birch", 10}});
        const QString b = Save(dir, "theirs.ckw", "Theirs", {{"Oak", 50}, {"Cork", 1}});
        CutLibraryWidget panel;
        panel.LoadLibrary(a);
        ScriptedFileDialog files;
        // Replies are used in order: first the library to merge with, then the name to save under.
        files.Reply({b});
        files.Reply({dir.filePath(QStringLiteral("merged.ckw"))});
        // Must be armed before each merge: the modal dialog blocks the caller, and the timer fires
        // inside its event loop to press Save.
        auto accept = [this]()
        {
            QTimer::singleShot(100, this,
                               []()
                               {
                                   auto* d = qobject_cast<CutLibraryMergeWidget*>(QApplication::activeModalWidget());
                                   if (d)
                                       d->buttonBox->button(QDialogButtonBox::Save)->click();
                               });
        };
        accept();
        QMetaObject::invokeMethod(&panel, "on_actionMerge_Library_With_triggered");
        QCOMPARE(files.requests.size(), 2);
        QCOMPARE(files.requests.at(1).caption, QStringLiteral("Save Merged Cut Library"));
        // A reference, so the later checks see whatever the second merge does to it.
        CutLibrary& current = CutLibrary::Current();
        QCOMPARE(current.path, dir.filePath(QStringLiteral("merged.ckw")));
        QCOMPARE(current.displayName, QStringLiteral("merged"));
        // Oak, Birch and Cork: the Oak found in both files counts once.
        QCOMPARE(current.entriesById.size(), 3);
        QCOMPARE(scope.device.lastDevLibraryPath, current.path);

        // A save that fails: the merged library is not taken over.
        const QString before = current.path;
        files.Reply({b});
        // No folder can be created under /proc, so this save fails whatever rights the test runs
        // with.
        files.Reply({QStringLiteral("/proc/nowhere/merged.ckw")});
        accept();
        QMetaObject::invokeMethod(&panel, "on_actionMerge_Library_With_triggered");
        QCOMPARE(current.path, before);
        QCOMPARE(scope.device.lastDevLibraryPath, before);
        QVERIFY(scope.boxes.Titles().contains(QStringLiteral("Library save failed")));
    }
};

QTEST_MAIN(TestCutLibraryMerge)
#include "tst_cutlibrarymerge.moc"
