// The bundle dialogs in real windows under the test's X server. The export
// dialog lists a small installation; a real click takes one row out, Ok
// writes the bundle through a scripted file dialog, and unzip lists what it
// holds. The import dialog opens a bundle of that installation over changed
// settings; a click on Import brings the bundle's hot keys back.

#include "dialogs/bundle/BundleExportDialog.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/bundle/ZipActionModel.h"
#include "widgets/FileDialog.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/BundleFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cstdio>

namespace
{
// As the first argument this sends main() into RunChild() instead of the tests, so one executable
// plays both the driver and the driven program.
constexpr char kChildSwitch[] = "--bundle-window";
// Serves as the file's content and as the expected text after the import. It must stay on one line
// with single spaces, because the report is split at spaces and joined again before the
// comparison.
const QByteArray kHotkeys = R"({"actionOpen": "Ctrl+K"})";

// Prints the name, x and y as one line, the form Child::Point() reads. The position is global
// because the parent moves the real pointer of the X server.
void ReportCentre(const QString& name, QWidget* w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    ReportToTest(QStringLiteral("%1 %2 %3").arg(name).arg(c.x()).arg(c.y()));
}

// The check box of a row's first cell, in screen coordinates.
QPoint CheckBoxAt(QTreeView* view, const QModelIndex& index)
{
    // The style computes the check box from the same facts it would lay a cell out with: the
    // cell's rectangle, the icon size, and which of check box, icon and text are present. Leaving
    // one out could shift the box and make the click miss.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view->iconSize();
    option.checkState = Qt::Checked;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    return view->viewport()->mapToGlobal(box.center());
}

// A small installation: preferences, hot keys and image presets.
void Prepare(AppPrefs& prefs)
{
    const QString settings = QDir::homePath() + QStringLiteral("/settings");
    QDir().mkpath(settings + QStringLiteral("/presets"));
    SetSettingsFolder(settings);
    prefs.UseExternalFileDialog = false;
    SetAppPrefs(&prefs);
    BundleFixtures::WriteFile(settings + QStringLiteral("/hotkeys.json"), kHotkeys);
    BundleFixtures::WriteFile(settings + QStringLiteral("/presets/image_presets.kwimg"), R"({"Basic": {"Gamma": 1}})");
}

// The child's side of the test. It returns 2 when the window isn't exposed within 20 seconds, 3
// when the bundle for the import can't be written, and otherwise the event loop's code.
int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A fixed style keeps the check box geometry from depending on the desktop's own theme.
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    // The counterpart of closeWriteChannel() in ~Child(): the parent ends the child by closing its
    // input.
    QuitWhenInputCloses(app, &app);
    // Without a second argument the export runs; a scenario other than "export" takes the import
    // branch.
    const QString scenario = argc >= 3 ? QString::fromLatin1(argv[2]) : QStringLiteral("export");
    AppPrefs prefs;
    Prepare(prefs);
    const QString bundle = QDir::homePath() + QStringLiteral("/out.kwzip");
    // Answers each file dialog request with the bundle path, so the export needs no file window to
    // be clicked through.
    SetQtFileDialogRunner(
        [bundle](const FileDialogRequest&, QStringList& files, int&)
        {
            files = {bundle};
            return true;
        });
    int code = 0;
    if (scenario == QLatin1String("export"))
    {
        BundleExportDialog dialog(nullptr, false);
        ZipActionModel* model = dialog.Model();
        // Connected before the window is shown, so the click's effect on the row can't be missed.
        // Taking out the hot keys prints "UNCHECKED Hotkeys", the line the parent looks for.
        QObject::connect(model, &ZipActionModel::rowChecked,
                         [](const QModelIndex& index, bool state)
                         {
                             ReportToTest(QStringLiteral("%1 %2").arg(state ? "CHECKED" : "UNCHECKED",
                                                                ZipActionModel::RowOf(index)->Text("name")));
                         });
        QObject::connect(&dialog, &QDialog::finished, [](int result) { ReportToTest(QStringLiteral("EXPORTED %1").arg(result)); });
        dialog.show();
        // The positions below are meaningful only once the window is on the screen, so they are
        // reported after this wait.
        if (!QTest::qWaitForWindowExposed(&dialog, 20000))
            return 2;
        auto* tree = dialog.findChild<QTreeView*>("tvBundle");
        ZipAction* hotkeys = FindRow(&model->root, "name", "Hotkeys");
        const QPoint box = CheckBoxAt(tree, model->IndexOf(hotkeys));
        ReportToTest(QStringLiteral("ROW %1 %2").arg(box.x()).arg(box.y()));
        ReportCentre(QStringLiteral("OK"), dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok));
        ReportToTest(QStringLiteral("WINDOW %1 %2").arg(dialog.width()).arg(dialog.height()));
        // The parent's clicks are delivered in this loop, so the reports must be out before it
        // starts.
        code = app.exec();
    }
    else
    {
        {
            // This exporter is never shown, so its rows are filled by hand. It lives in a scope of
            // its own and is gone before the import dialog opens the bundle.
            BundleExportDialog exporter(nullptr, false);
            exporter.PopulateRows();
            if (!exporter.ExportBundle(bundle))
                return 3;
        }
        // The user's hot keys changed since.
        BundleFixtures::WriteFile(SettingsFolder() + QStringLiteral("/hotkeys.json"), R"({"actionOpen": "Ctrl+O"})");
        BundleImportDialog dialog(bundle, nullptr, false);
        // After the dialog's own handler, which runs the import.
        QObject::connect(dialog.findChild<QPushButton*>("pbImport"), &QPushButton::clicked, &dialog,
                         [&dialog]
                         {
                             const int result = dialog.result();
                             // The file's text comes last because it contains a space; the parent
                             // takes the result as word 1 and joins the rest.
                             ReportToTest(QStringLiteral("IMPORTED %1 %2")
                                        .arg(result)
                                        .arg(QString::fromUtf8(
                                            BundleFixtures::ReadFile(SettingsFolder() + QStringLiteral("/hotkeys.json")))));
                         });
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog, 20000))
            return 2;
        QStringList rows;
        // Lists just the rows of class "reader", each as name=status, joined by commas into one
        // report line.
        ForEachRow(&dialog.Model()->root,
                   [&](ZipAction* row)
                   {
                       if (row->Text("class") == QLatin1String("reader"))
                           rows.append(row->Text("name") + QLatin1Char('=') + row->Text("status"));
                   });
        ReportToTest(QStringLiteral("ROWS ") + rows.join(QLatin1Char(',')));
        ReportCentre(QStringLiteral("IMPORT"), dialog.findChild<QPushButton*>("pbImport"));
        code = app.exec();
    }
    // The preferences are a local of this function, so the global pointer is cleared before they
    // go.
    SetAppPrefs(nullptr);
    return code;
}

// Runs this executable again as the child and reads its report lines from standard output. A test
// asks for a report by its first word, clicks where it says, and then waits for the next one.
class Child
{
public:
    // started stays false when the home can't be prepared or the process doesn't start within 30
    // seconds, so a test checks it before anything else.
    explicit Child(const QString& scenario)
    {
        if (!home.Prepare())
            return;
        process.setProcessEnvironment(home.Environment());
        // The child's error output goes straight to the test's own, leaving only standard output
        // to be searched for reports.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), scenario});
        started = process.waitForStarted(30000);
    }
    // Closes the child's input and gives it 10 seconds to leave by itself; only then is it killed.
    ~Child()
    {
        if (process.state() != QProcess::NotRunning)
        {
            process.closeWriteChannel();
            if (!process.waitForFinished(10000))
            {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    // Returns the words of the first line that starts with the given word, or an empty list after
    // the timeout or the child's exit. Lines are kept, not consumed, so reports can be asked for
    // in any order, and asking twice gives the same line.
    QStringList WaitFor(const QString& word, int timeoutMs = 30000)
    {
        QStringList found;
        PollUntil(
            [&]
            {
                process.waitForReadyRead(10);
                // Takes complete lines only; a half-written report stays buffered until its end
                // arrives.
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                for (const QString& line : lines)
                {
                    // The added space keeps "ROW" from matching a "ROWS" line.
                    if (line.startsWith(word + QLatin1Char(' ')))
                    {
                        found = line.split(QLatin1Char(' '));
                        return true;
                    }
                }
                // A child that has ended sends nothing more, so polling stops early, after its
                // last lines were searched.
                return process.state() != QProcess::Running;
            },
            timeoutMs);
        return found;
    }
    // A missing or short report gives (-1, -1), which the tests detect by a negative x.
    QPoint Point(const QString& word)
    {
        const QStringList parts = WaitFor(word);
        return parts.size() >= 3 ? QPoint(parts.at(1).toInt(), parts.at(2).toInt()) : QPoint(-1, -1);
    }
    // Declared before the process, so it is destroyed after it and the child never outlives its
    // home.
    TestHome home;
    QProcess process;
    QStringList lines;
    bool started = false;
};

// Moves the pointer and presses button 1 in a single xdotool call. True means the tool ran and
// returned 0, not that the child has handled the click; callers wait for a report for that.
bool Click(const QPoint& at)
{
    QByteArray out;
    int code = -1;
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")},
                   out, 10000, &code) &&
           code == 0;
}

// Saves the picture only when the environment variable names a folder; otherwise nothing is kept.
void KeepShot(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
}
} // namespace

class TestBundleWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void exportWithoutAClickedRow()
    {
        Child child(QStringLiteral("export"));
        QVERIFY(child.started);
        const QPoint row = child.Point(QStringLiteral("ROW"));
        const QPoint ok = child.Point(QStringLiteral("OK"));
        QVERIFY2(row.x() >= 0 && ok.x() >= 0, qPrintable(child.lines.join(" / ")));
        QCOMPARE(child.WaitFor(QStringLiteral("WINDOW")).mid(1), QStringList({"740", "640"}));
        QVERIFY(Click(row));
        // Waiting for the report before clicking Ok makes sure the export sees the row already
        // taken out.
        QVERIFY2(!child.WaitFor(QStringLiteral("UNCHECKED"), 10000).isEmpty(), qPrintable(child.lines.join(" / ")));
        QVERIFY(child.lines.contains(QStringLiteral("UNCHECKED Hotkeys")));
        const QImage shot = Screenshot(child.home.dir.filePath(QStringLiteral("export.png")));
        QVERIFY(!shot.isNull());
        KeepShot(shot, QStringLiteral("bundle_export.png"));
        QVERIFY(Click(ok));
        // The dialog reports when it has finished, so the bundle can be read after this line. The
        // 1 is QDialog::Accepted.
        QCOMPARE(child.WaitFor(QStringLiteral("EXPORTED")).value(1), QStringLiteral("1"));
        const QString bundle = child.home.Home() + QStringLiteral("/out.kwzip");
        int code = -1;
        const QString listing = QString::fromUtf8(BundleFixtures::RunUnzip(QStringLiteral("unzip"), {"-l", bundle}, &code));
        QCOMPARE(code, 0);
        QVERIFY2(listing.contains(QLatin1String("settings.kwprefs")), qPrintable(listing));
        QVERIFY2(listing.contains(QLatin1String("image_presets.kwimg")), qPrintable(listing));
        QVERIFY2(listing.contains(QLatin1String("KerfwerksSoftware.json")), qPrintable(listing));
        // The other files above prove the export worked, so this absence comes from the row that
        // was clicked out.
        QVERIFY2(!listing.contains(QLatin1String("hotkeys.json")), qPrintable(listing));
    }

    void importBringsTheHotKeysBack()
    {
        Child child(QStringLiteral("import"));
        QVERIFY(child.started);
        const QStringList rows = child.WaitFor(QStringLiteral("ROWS"));
        // The report was split at spaces, which cuts "Image Presets" in two; joining the words
        // restores it. Only the hot keys differ from the disk, hence the single "merge".
        QCOMPARE(rows.mid(1).join(QLatin1Char(' ')), QStringLiteral("Settings=done,Hotkeys=merge,Image Presets=done"));
        const QPoint import = child.Point(QStringLiteral("IMPORT"));
        QVERIFY2(import.x() >= 0, qPrintable(child.lines.join(" / ")));
        const QImage shot = Screenshot(child.home.dir.filePath(QStringLiteral("import.png")));
        QVERIFY(!shot.isNull());
        KeepShot(shot, QStringLiteral("bundle_import.png"));
        QVERIFY(Click(import));
        const QStringList done = child.WaitFor(QStringLiteral("IMPORTED"));
        QCOMPARE(done.value(1), QStringLiteral("1"));
        QCOMPARE(done.mid(2).join(QLatin1Char(' ')), QString::fromUtf8(kHotkeys));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, because a process may have only one and the
    // child needs a QApplication of its own.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestBundleWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bundlewindow.moc"
