// The support-data viewer offscreen: the clipboard loaded at the first show
// only, the tree, the copy commands, and the second instance started on the
// contained preferences (a recording launcher stands in for the start).

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/services/SupportData.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/HelpData.h"

#include "support/BoxRecorder.h"
#include "support/Python.h"
#include "support/RecordingLauncher.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

namespace
{
// Encodes preferences with one art library set, so that otherVersionWarnsAndLaunches() can
// recognise them in the file the second instance gets.
QString SupportText(const QString& version)
{
    AppPrefs prefs;
    prefs.ArtLibraries = QStringList{QStringLiteral("/srv/art/shop.kwlib")};
    return BuildSupportData(version, prefs);
}

// Reads column 0 of the top rows. The viewer's tree may have no model before anything is loaded;
// that gives an empty list, the same as an empty model.
QStringList TopKeys(const QTreeView* tree)
{
    QStringList keys;
    const QAbstractItemModel* model = tree->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        keys.append(model->index(row, 0).data().toString());
    return keys;
}

// Searches the direct children of the parent only, by the text in column 0. An invalid index means
// that the key is not there.
QModelIndex Child(const QAbstractItemModel* model, const QModelIndex& parent, const QString& key)
{
    for (int row = 0; row < model->rowCount(parent); ++row)
        if (model->index(row, 0, parent).data().toString() == key)
            return model->index(row, 0, parent);
    return QModelIndex();
}

// Returns the argument that follows --prefsdir. For {"--forcenew", "--prefsdir", folder} the
// switch is at 1, and 2 is below the size of 3, so the result is the third argument. It is empty
// if the switch is missing or comes last.
QString LaunchedFolder(const RecordingLauncher::Launch& launch)
{
    const qsizetype at = launch.arguments.indexOf(QStringLiteral("--prefsdir"));
    return at >= 0 && at + 1 < launch.arguments.size() ? launch.arguments.at(at + 1) : QString();
}
} // namespace

// The list collects the preference folders that the launches create. They outlive the dialog, so
// cleanup() removes them, which Qt Test calls after each test, passed or failed.
class TestHelpData : public QObject
{
    Q_OBJECT

    QStringList m_made;

private slots:
    void cleanup()
    {
        for (const QString& folder : std::as_const(m_made))
            QDir(folder).removeRecursively();
        m_made.clear();
        // The dialog reads the clipboard when it is first shown, so text left here would be loaded
        // by the next test.
        QGuiApplication::clipboard()->clear();
    }

    // Besides the looks of the form, this pins the object names by which the other tests find the
    // widgets. The dialog is not shown, so the clipboard plays no part.
    void form()
    {
        HelpData dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Support Data Viewer"));
        QCOMPARE(dialog.size(), QSize(621, 849));
        QVERIFY(dialog.findChild<QPlainTextEdit*>(QStringLiteral("textInput")));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pbLoad"))->text(), QStringLiteral("Load Support Data"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pbLaunchWithPrefs"))->text(),
                 QStringLiteral("Launch Instance with Prefs"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pbExportJson"))->text(),
                 QStringLiteral("Copy JSON to Clipboard"));
        // The tree is for reading only; a double click copies, as copyCommands() shows, and must
        // not open an editor.
        QCOMPARE(dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->editTriggers(),
                 QAbstractItemView::NoEditTriggers);
    }

    void clipboardAtFirstShowOnly()
    {
        const QString first = SupportText(QStringLiteral("1.0.1"));
        // The white space around the data has to be dropped on loading, as pasted text often
        // brings some along.
        QGuiApplication::clipboard()->setText(QStringLiteral("  \n") + first + QStringLiteral("\n"));
        HelpData dialog;
        auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("textInput"));
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        // The constructor loads nothing; reading the clipboard waits for the show.
        QVERIFY(TopKeys(tree).isEmpty());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(text->toPlainText(), first); // trimmed
        // QJsonObject keeps its keys sorted, so this order is fixed.
        QCOMPARE(TopKeys(tree), (QStringList{"build", "prefs", "system"}));
        QVERIFY(tree->columnWidth(0) >= 200);

        dialog.hide();
        // Different text is put on the clipboard before the second show, so a second load would
        // change both the text and the tree.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(text->toPlainText(), first);
        QCOMPARE(TopKeys(tree), (QStringList{"build", "prefs", "system"}));
    }

    void undecodableTextShowsNothing()
    {
        // Valid Base64, but with the JSON directly inside instead of compressed data, so the
        // failure comes after the Base64 step.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(QByteArray("{\"build\": {}}").toBase64()));
        HelpData dialog;
        // Has to be announced before the show that triggers it. Qt Test also fails the test if the
        // message does not come.
        QTest::ignoreMessage(QtDebugMsg, "Unable to load Support Data JSON!");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(TopKeys(dialog.findChild<QTreeView*>(QStringLiteral("treeView"))).isEmpty());
    }

    void otherVersionWarnsAndLaunches_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("warns");
        QTest::newRow("other version") << "0.0.1-other" << true;
        QTest::newRow("this version") << AppVersionText() << false;
    }

    void otherVersionWarnsAndLaunches()
    {
        QFETCH(QString, version);
        QFETCH(bool, warns);
        BoxRecorder boxes;
        RecordingLauncher launcher;
        const QString data = SupportText(version);
        HelpData dialog;
        // The data goes straight into the text field and the dialog stays hidden, so launching
        // works from the text alone, without the clipboard or an earlier load.
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("textInput"))->setPlainText(data);
        dialog.findChild<QPushButton*>(QStringLiteral("pbLaunchWithPrefs"))->click();

        // The warning only informs: the checks of the launch below hold for both rows.
        if (warns)
            QCOMPARE(boxes.boxes,
                     QStringList{QStringLiteral("warning | Support Data Instance | Support data is from v0.0.1-other "
                                                "which does not match the version of this install.\nThis may not "
                                                "work as intended!")});
        else
            QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(launcher.launches.size(), 1);
        const RecordingLauncher::Launch launch = launcher.launches.first();
        QCOMPARE(launch.program, QStringLiteral("/opt/kw/Kerfwerks"));
        const QString folder = LaunchedFolder(launch);
        // Noted for removal in cleanup(), since the checks below may end the test early.
        m_made.append(folder);
        QCOMPARE(launch.arguments, (QStringList{"--forcenew", "--prefsdir", folder}));
        QVERIFY(!folder.isEmpty());
        // Hidden entries are included, so any extra file in the folder would show up here.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("prefs.ini")});
        // Keeps only the bits for group and others. An empty result means that the folder is open
        // to its owner alone.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                    QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());

        // The file holds the "prefs" object and nothing else.
        QByteArray out;
        QString error;
        // Python reads the file as a JSON parser independent of Qt. It prints the first art
        // library and whether the outer keys "build" and "system" got into the file, hence "False
        // False".
        QVERIFY2(RunPython(QStringLiteral("import json\nd = json.load(open('%1/prefs.ini'))\n"
                                          "print(d['ArtLibraries'][0], 'build' in d, 'system' in d)")
                               .arg(folder),
                           QByteArray(), out, error),
                 qPrintable(error));
        QCOMPARE(out, QByteArray("/srv/art/shop.kwlib False False\n"));
    }

    void oversizedTextLaunchesNothing()
    {
        // {"prefs": {"a": 1}}, declared as 1 GiB uncompressed.
        QByteArray raw("\x40\x00\x00\x00", 4);
        // Appended to the four bytes above, which are the length header that qUncompress() expects
        // in front of the zlib data, highest byte first: 0x40000000 is 1073741824 bytes. The
        // length 4 is given there because the literal contains zero bytes.
        raw += QByteArray::fromHex("789cab562a284a4d2b56b252a8564a049286b5b5003d5605df");
        BoxRecorder boxes;
        RecordingLauncher launcher;
        HelpData dialog;
        QGuiApplication::clipboard()->setText(QString::fromLatin1(raw.toBase64()));
        QTest::ignoreMessage(QtDebugMsg, "Unable to load Support Data JSON!");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(TopKeys(dialog.findChild<QTreeView*>(QStringLiteral("treeView"))).isEmpty());
        // The refused text is still in the field. The button has to decode it again and stop
        // before any message box or start.
        dialog.findChild<QPushButton*>(QStringLiteral("pbLaunchWithPrefs"))->click();
        QVERIFY(launcher.launches.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void copyCommands()
    {
        const QString data = SupportText(QStringLiteral("4.5.6"));
        QGuiApplication::clipboard()->setText(data);
        HelpData dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        const QAbstractItemModel* model = tree->model();
        // "build" is the first of the sorted keys, so the version is looked up below row 0.
        const QModelIndex version = Child(model, model->index(0, 0), QStringLiteral("version"));
        QVERIFY(version.isValid());

        tree->setFocus();
        tree->expand(model->index(0, 0));
        tree->setCurrentIndex(version);
        // Selects the whole row, key and value, which the copy command joins as "version: 4.5.6".
        tree->selectionModel()->select(version, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("version: 4.5.6"));

        // The slot is called directly with the cell in the value column; here the value is copied
        // without its key.
        dialog.on_treeView_doubleClicked(version.siblingAtColumn(1));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4.5.6"));

        dialog.findChild<QPushButton*>(QStringLiteral("pbExportJson"))->click();
        const QString exported = QGuiApplication::clipboard()->text();
        // The four spaces show that the export is indented and not the compact form.
        QVERIFY(exported.contains(QStringLiteral("\n    \"build\": {")));
        // Both sides are parsed first, so only the contents have to agree and not the spacing.
        QCOMPARE(QJsonDocument::fromJson(exported.toUtf8()), QJsonDocument::fromJson(DecodeSupportData(data)));
    }
};

QTEST_MAIN(TestHelpData)
#include "tst_helpdata.moc"
