// The bundle export: its rows in the three modes, the entry names and links
// it writes (read back with python3 and unzip), its refusals and failures,
// and the vendor information editor.

#include "dialogs/bundle/BundleExportDialog.h"
#include "dialogs/bundle/BundleFormat.h"
#include "dialogs/bundle/ZipActionModel.h"

#include "support/BoxRecorder.h"
#include "support/BundleFixtures.h"
#include "support/DeviceListFakes.h"
#include "support/WidgetFakes.h"

#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace BundleFixtures;
using namespace DeviceListFakes;

namespace
{
// Writes a library with one entry, creating its folder first. The material name ends up in the
// file, so callers that pass different names get files with different content.
bool MakeMaterialLibrary(const QString& path, const QString& material)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    CutLibrary library;
    library.AddEntry(material, 3.0f, QStringLiteral("test"), QString(), CutSetting(), false);
    return library.Save(path);
}

// Returns the rows below the top rows of one group, in model order, with "+" for a checked row and
// "-" for an unchecked one. One comparison thus covers names, order and check state.
QStringList RowNames(ZipActionModel* model, const QString& group)
{
    QStringList names;
    for (ZipAction* top : model->root.children)
    {
        if (top->Text("group") != group)
            continue;
        for (ZipAction* row : top->children)
            names.append(row->Text("name") + (row->Flag("checked") ? "+" : "-"));
    }
    return names;
}

// Looks at the top rows only, so an absent group shows as an absent name.
QStringList Groups(ZipActionModel* model)
{
    QStringList names;
    for (ZipAction* top : model->root.children)
        names.append(top->Text("name"));
    return names;
}

// Digs the item list out of the bundle's manifest entry. A missing entry or key gives an empty
// array, because each JSON step falls back to an empty value.
QJsonArray ManifestItems(const QString& path)
{
    QString error;
    return QJsonDocument::fromJson(PythonEntry(path, Bundle::ManifestEntry, error))
        .object()
        .value("KerfwerksSoftware")
        .toObject()
        .value("manifest")
        .toArray();
}

// The first item of that name, or an empty object when there is none.
QJsonObject ItemNamed(const QJsonArray& items, const QString& name)
{
    for (const QJsonValue& v : items)
    {
        if (v["name"].toString() == name)
            return v.toObject();
    }
    return QJsonObject();
}

// Keeps the order in which the entries are listed, so tests can check the sequence as well as the
// names.
QStringList EntryNames(const QString& path)
{
    QString error;
    QStringList names;
    for (const QJsonValue& e : PythonZipInfo(path, error).value("entries").toArray())
        names.append(e["name"].toString());
    return names;
}

// One test's surroundings: a sandbox for files and scoped preferences. The order of the members
// matters, since prefs refers into scoped and must be initialised after it.
struct Installation
{
    Sandbox sandbox;
    ScopedPrefs scoped;
    AppPrefs& prefs = scoped.prefs;

    Installation()
    {
        RegisterTypes();
        prefs.UseExternalFileDialog = false;
    }
    // Appends a device to the preferences and returns it, so a test can name it later. An empty
    // library path leaves the device without a link.
    DeviceRecord* AddDevice(const QString& name, const QString& library = QString())
    {
        DeviceRecord* d = Record("Zeta", name);
        d->lastDevLibraryPath = library;
        prefs.DeviceList.append(d);
        return d;
    }
};
} // namespace

class TestBundleExport : public QObject
{
    Q_OBJECT

private slots:
    // Follows one crowded installation through the whole export: which rows appear, how clashing
    // file names are told apart, and what the manifest, the settings and the devices say
    // afterwards.
    void normalExportNamesLinksAndManifest()
    {
        Installation in;
        // Files of one name in three folders, which a bundle without folders must rename.
        const QString a1 = in.sandbox.Path("one/a.ckw");
        const QString a2 = in.sandbox.Path("two/a.ckw");
        const QString a3 = in.sandbox.Path("three/a.ckw");
        const QString lib1 = in.sandbox.Path("one/my.lib.ckw");
        const QString lib2 = in.sandbox.Path("two/my.lib.ckw");
        // Bears the name under which a vendor bundle stores its vendor information, so it must be
        // renamed although no other library clashes with it.
        const QString vendorNamed = in.sandbox.Path("three/vendor.json");
        const QString stays = in.sandbox.Path("three/stays.ckw");
        // The path doubles as the material, so files of the same name still differ in content and
        // can be told apart in the bundle.
        for (const QString& p : {a1, a2, a3, lib1, lib2, vendorNamed, stays})
            QVERIFY(MakeMaterialLibrary(p, p));
        QVERIFY(WriteFile(in.sandbox.Path("broken.ckw"), "not a library"));
        // Nine paths that give seven rows: the second mention of a1 and the unreadable file are
        // dropped.
        in.prefs.MaterialLibraries = {a1, a2, a3, lib1, lib2, vendorNamed, a1, in.sandbox.Path("broken.ckw"), stays};
        // Given values here so that their absence from the exported settings, checked below, means
        // they were taken out.
        in.prefs.LastExportPath = "/somewhere/else";
        in.prefs.RecentFiles = QStringList{"/x/recent.kwp"};
        // Linked to the second a.ckw, not the first, so a link by plain file name would point to
        // the wrong entry.
        in.AddDevice("Linked", a2);
        in.AddDevice("Unlinked", stays);
        // This library isn't among the material libraries; only its path is of interest, as the
        // folder must be cut off on any platform.
        in.AddDevice("Windows", "C:/libs/wood.ckw");
        in.AddDevice("Linked");
        QVERIFY(WriteFile(in.sandbox.Settings() + "/hotkeys.json", R"({"actionOpen": "Ctrl+K"})"));
        QVERIFY(WriteFile(in.sandbox.Settings() + "/presets/image_presets.kwimg", R"({"Basic": {"Gamma": 1}})"));

        BundleExportDialog dialog(nullptr, false);
        dialog.PopulateRows();
        ZipActionModel* model = dialog.Model();
        QCOMPARE(Groups(model), QStringList({"Application", "Devices", "Material Libraries"}));
        QCOMPARE(RowNames(model, "Application"), QStringList({"Settings+", "Hotkeys+", "Image Presets+"}));
        // Devices of one name: the first only.
        QCOMPARE(RowNames(model, "Devices"), QStringList({"Linked+", "Unlinked+", "Windows+"}));
        // A row's name drops the last extension only: my.lib.ckw shows as my.lib.
        QCOMPARE(RowNames(model, "Material Libraries"),
                 QStringList({"a+", "a+", "a+", "my.lib+", "my.lib+", "vendor+", "stays+"}));
        // One library stays home: its device loses the link.
        FindRow(&model->root, "path", stays)->values.insert("checked", false);

        const QString path = in.sandbox.Path("out.kwzip");
        // Records message boxes, so an unexpected warning fails the test.
        BoxRecorder boxes;
        QVERIFY(dialog.ExportBundle(path));
        QVERIFY(boxes.boxes.isEmpty());
        const QStringList entries = EntryNames(path);
        QCOMPARE(entries.last(), QStringLiteral("KerfwerksSoftware.json"));
        // The first a.ckw keeps its name and the next two become a_1 and a_2. The number goes
        // before the first dot, so my.lib.ckw turns into my_1.lib.ckw. The unchecked stays.ckw is
        // missing, and the manifest closes the list.
        QCOMPARE(entries, QStringList({"settings.kwprefs", "hotkeys.json", "image_presets.kwimg",
                                       "LinkedGuid.kwdev", "UnlinkedGuid.kwdev", "WindowsGuid.kwdev", "a.ckw",
                                       "a_1.ckw", "a_2.ckw", "my.lib.ckw", "my_1.lib.ckw", "vendor_1.json",
                                       "KerfwerksSoftware.json"}));
        int code = -1;
        // A second reader, unzip, tests the archive independently of the Python one.
        RunUnzip("unzip", {"-t", path}, &code);
        QCOMPARE(code, 0);
        QString error;
        // Ties the new name to its source: a_1.ckw must hold the bytes of two/a.ckw.
        QCOMPARE(PythonEntry(path, "a_1.ckw", error), ReadFile(a2));

        const QJsonArray items = ManifestItems(path);
        // Thirteen entries less the manifest, which doesn't list itself.
        QCOMPARE(items.size(), 12);
        const QJsonObject linked = ItemNamed(items, "Linked");
        // The file link uses the name inside the bundle, a_1.ckw, while the display name stays the
        // plain "a".
        QCOMPARE(linked.value("link-filename").toString(), QStringLiteral("a_1.ckw"));
        QCOMPARE(linked.value("link-name").toString(), QStringLiteral("a"));
        const QJsonObject unlinked = ItemNamed(items, "Unlinked");
        QVERIFY(!unlinked.contains("link-filename"));
        QVERIFY(!unlinked.contains("link-name"));
        // Items 0 to 2 are the application's and 3 to 5 the devices, so 6 and 7 are the first two
        // libraries. Both keep a.ckw as their source, though the second is stored as a_1.ckw.
        QCOMPARE(items.at(6)["source"].toString(), QStringLiteral("a.ckw"));
        QCOMPARE(items.at(7)["source"].toString(), QStringLiteral("a.ckw"));

        const QJsonObject settings =
            QJsonDocument::fromJson(PythonEntry(path, "settings.kwprefs", error)).object();
        // An empty object would pass the loop below, so this first proves that the settings were
        // really read.
        QVERIFY(settings.contains("MaterialLibraries"));
        // Keys that hold for one computer only, such as recent paths and window positions, plus
        // the device list, whose devices travel in entries of their own.
        for (const char* key :
             {"ArtLibraries", "DeviceList", "LastArtLibraryPath", "LastCSVPath", "LastExportPath", "LastImportPath",
              "LastLibraryPath", "LastMachineSettingsPath", "LastProjectPath", "LastUpdateCheck", "RecentFiles",
              "WindowPosX", "WindowPosY", "WindowSizeX", "WindowSizeY", "WindowState"})
            QVERIFY2(!settings.contains(key), key);
        const QJsonObject windows = QJsonDocument::fromJson(PythonEntry(path, "WindowsGuid.kwdev", error))
                                        .object()["DeviceList"][0]
                                        .toObject();
        // Only the file name is left of C:/libs/wood.ckw.
        QCOMPARE(windows.value("LastDevLibraryPath").toString(), QStringLiteral("wood.ckw"));
    }

    // Covers the check marks: the preselection for a single device, the two selection buttons, and
    // how a device's link follows its library's row.
    void selectionButtonsAndSingleDevice()
    {
        Installation in;
        const QString lib = in.sandbox.Path("w/Wood.ckw");
        QVERIFY(MakeMaterialLibrary(lib, "Wood"));
        in.prefs.MaterialLibraries = {lib};
        in.AddDevice("First", lib);
        DeviceRecord* second = in.AddDevice("Second");
        QVERIFY(WriteFile(in.sandbox.Settings() + "/hotkeys.json", "{}"));
        {
            BundleExportDialog dialog(nullptr, false);
            // Set before the rows are filled, since it decides them: the other device is left out,
            // and everything but the chosen one starts unchecked.
            dialog.SetExportDevice(second);
            dialog.PopulateRows();
            QCOMPARE(RowNames(dialog.Model(), "Devices"), QStringList{"Second+"});
            QCOMPARE(RowNames(dialog.Model(), "Application"), QStringList({"Settings-", "Hotkeys-"}));
            QCOMPARE(RowNames(dialog.Model(), "Material Libraries"), QStringList{"Wood-"});
        }
        BundleExportDialog dialog(nullptr, false);
        dialog.PopulateRows();
        ZipActionModel* model = dialog.Model();
        ZipAction* first = FindRow(&model->root, "name", "First");
        // The library's row starts checked, and the device linked to it takes that over.
        QCOMPARE(first->Value("link-checked"), QVariant(true));
        dialog.findChild<QPushButton*>("pbSelectAll")->click();
        // Clicked after Select All, so the rows have to change from checked to unchecked.
        dialog.findChild<QPushButton*>("pbSelectNone")->click();
        int checkable = 0;
        ForEachRow(&model->root,
                   [&](ZipAction* row)
                   {
                       if (row->Flag("checkable"))
                       {
                           ++checkable;
                           QVERIFY(!row->Flag("checked"));
                       }
                       else
                           QVERIFY(!row->Has("checked"));
                   });
        // Settings, Hotkeys, First, Second and Wood. No image presets were written, so they have
        // no row; the rows that can't be checked carry no "checked" value at all.
        QCOMPARE(checkable, 5);
        QCOMPARE(first->Value("link-checked"), QVariant(false));
        // Checking the library row by hand: its device follows.
        ZipAction* wood = FindRow(&model->root, "path", lib);
        // Goes through setData() as a click in the view would. Writing into the row's values
        // directly would skip the step that updates the device.
        QVERIFY(model->setData(model->IndexOf(wood), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(first->Value("link-checked"), QVariant(true));
    }

    // Runs through vendor mode in order: the export refuses while fields are empty, the editor
    // fills them, and the same dialog then writes the bundle.
    void vendorModeRowsAndRefusal()
    {
        Installation in;
        const QString lib = in.sandbox.Path("w/Wood.ckw");
        QVERIFY(MakeMaterialLibrary(lib, "Wood"));
        in.prefs.MaterialLibraries = {lib};
        in.AddDevice("Laser");
        QVERIFY(WriteFile(in.sandbox.Settings() + "/hotkeys.json", "{}"));
        BoxRecorder boxes;
        ScriptedFileDialog files;
        // The second argument selects vendor mode.
        BundleExportDialog dialog(nullptr, true);
        dialog.PopulateRows();
        // The application's own files have no place in a vendor bundle, even though hotkeys.json
        // exists, and the remaining rows start unchecked.
        QCOMPARE(Groups(dialog.Model()), QStringList({"Devices", "Material Libraries"}));
        QCOMPARE(RowNames(dialog.Model(), "Devices"), QStringList{"Laser-"});
        QCOMPARE(RowNames(dialog.Model(), "Material Libraries"), QStringList{"Wood-"});
        // Five empty fields: five red placeholders, and the export refuses.
        const QLabel* info = dialog.findChild<QLabel*>("vendorInfoLabel");
        QVERIFY(info);
        QCOMPARE(info->text().count("color:red"), 5);
        // The angle brackets are escaped, because the label shows rich text and would take them
        // for tags.
        for (const char* text : {"no vendor name", "no vendor about", "no website url", "no resources url",
                                 "no email address"})
            QVERIFY2(info->text().contains(QStringLiteral("&lt;%1&gt;").arg(text)), text);
        // Accepts the dialog as Ok would, without a click.
        dialog.done(QDialog::Accepted);
        QCOMPARE(boxes.boxes, QStringList{"warning | Vendor Info | Some vendor information fields are still empty"});
        // The refusal comes before the question for a file name.
        QVERIFY(files.requests.isEmpty());

        // The editor: saved with every field, the file holds exactly seven keys.
        QVERIFY(WriteFile(BundleExportDialog::VendorFilePath(), R"({"extra": 1, "vendor_name": "Old"})"));
        // The file was written after the dialog had been built, so it has to be loaded again. Its
        // "extra" key must not survive the save.
        dialog.LoadVendorInfo();
        dialog.findChild<QPushButton*>("pbEditVendorInfo")->click();
        // The export is locked while the editor is open, and released by the save further down.
        QVERIFY(!dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(dialog.findChild<QLineEdit*>("leVendorName")->text(), QStringLiteral("Old"));
        dialog.findChild<QLineEdit*>("leVendorName")->setText("Acme");
        dialog.findChild<QPlainTextEdit*>("teVendorAbout")->setPlainText("We make lasers.\nGood ones.");
        dialog.findChild<QLineEdit*>("leVendorUrl")->setText("acme.example");
        dialog.findChild<QLineEdit*>("leSupportUrl")->setText("https://acme.example/help");
        dialog.findChild<QLineEdit*>("leSupportEmail")->setText("help@acme.example");
        QImage banner(768, 256, QImage::Format_ARGB32);
        banner.fill(Qt::red);
        QImage square(256, 256, QImage::Format_ARGB32);
        square.fill(Qt::green);
        QVERIFY(banner.save(in.sandbox.Path("banner.png")));
        QVERIFY(square.save(in.sandbox.Path("square.png")));
        // Each reply is queued before its click, because the click asks for the file at once.
        files.Reply({in.sandbox.Path("banner.png")});
        dialog.findChild<QPushButton*>("bannerButton")->click();
        files.Reply({in.sandbox.Path("square.png")});
        dialog.findChild<QPushButton*>("deviceButton")->click();
        // The banner is scaled to 1024 wide with its proportions kept: 256 * 1024 / 768 = 341.33,
        // so 341 high.
        QCOMPARE(dialog.BannerImage().size(), QSize(1024, 341));
        dialog.findChild<QPushButton*>("pbSaveVendorInfo")->click();
        // No event loop runs here, so widgets released with deleteLater() would linger and
        // findChild() could still return them. Delivering the deletions by hand removes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QJsonObject saved = QJsonDocument::fromJson(ReadFile(BundleExportDialog::VendorFilePath())).object();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical.
        QCOMPARE(saved.keys(), QStringList({"banner_png", "device_png", "support_email", "support_url",
                                            "vendor_about", "vendor_name", "vendor_url"}));
        QCOMPARE(saved.value("vendor_name").toString(), QStringLiteral("Acme"));
        QVERIFY(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        const QString text = dialog.findChild<QLabel*>("vendorInfoLabel")->text();
        QVERIFY(text.contains("<a href=\"https://acme.example\">acme.example</a>"));
        // The line break typed into the text becomes an HTML one in the label.
        QVERIFY(text.contains("We make lasers.<br/>Good ones."));

        // Now the export runs; the device gets the vendor's picture.
        boxes.boxes.clear();
        // Devices start unchecked in vendor mode, so this one is put in explicitly.
        FindRow(&dialog.Model()->root, "name", "Laser")->values.insert("checked", true);
        const QString path = in.sandbox.Path("acme.kwvendor");
        files.Reply({path});
        dialog.done(QDialog::Accepted);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(files.requests.last().filters, QStringList{"Kerfwerks Vendor Bundle (*.kwvendor)"});
        // The vendor information stands between the devices and the closing manifest.
        QCOMPARE(EntryNames(path), QStringList({"LaserGuid.kwdev", "vendor.json", "KerfwerksSoftware.json"}));
        QString error;
        // Stored as an exact copy of the saved file, not built anew.
        QCOMPARE(PythonEntry(path, "vendor.json", error), ReadFile(BundleExportDialog::VendorFilePath()));
        const QJsonObject device = QJsonDocument::fromJson(PythonEntry(path, "LaserGuid.kwdev", error))
                                       .object()["DeviceList"][0]
                                       .toObject();
        // The 256 by 256 device picture arrives in the exported device as a 64 by 64 icon.
        QCOMPARE(PngBase64ToImage(device["Settings"]["DeviceIcon"].toString()).size(), QSize(64, 64));
    }

    // A save that fails must leave the typed text on the screen and the export locked, so that the
    // user can try again.
    void failedVendorSaveKeepsTheEditor()
    {
        Installation in;
        BoxRecorder boxes;
        // A folder at the file's own path makes writing fail without any change of permissions.
        QVERIFY(QDir().mkpath(BundleExportDialog::VendorFilePath()));
        BundleExportDialog dialog(nullptr, true);
        dialog.findChild<QPushButton*>("pbEditVendorInfo")->click();
        dialog.findChild<QLineEdit*>("leVendorName")->setText("Acme");
        QVERIFY(!dialog.SaveVendorInfo());
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().startsWith("critical | Vendor Info | "));
        // The field still exists, so the editor was not closed.
        QVERIFY(dialog.findChild<QLineEdit*>("leVendorName"));
        QVERIFY(!dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    }

    // A library disappears between listing and export. The dialog must report it, stay open, leave
    // no bundle behind, and still work for the next attempt.
    void fileGoneBeforeExport()
    {
        Installation in;
        const QString lib = in.sandbox.Path("w/Wood.ckw");
        QVERIFY(MakeMaterialLibrary(lib, "Wood"));
        in.prefs.MaterialLibraries = {lib};
        BoxRecorder boxes;
        ScriptedFileDialog files;
        BundleExportDialog dialog(nullptr, false);
        dialog.PopulateRows();
        // Removed only after the rows were filled; earlier, the library would have had no row and
        // the export nothing to fail on.
        QVERIFY(QFile::remove(lib));
        const QString path = in.sandbox.Path("out.kwzip");
        files.Reply({path});
        // Neither Accepted (1) nor Rejected (0), so finding -1 afterwards proves that done()
        // didn't close the dialog.
        dialog.setResult(-1);
        dialog.done(QDialog::Accepted);
        QCOMPARE(dialog.result(), -1);
        // No partial archive may remain at the chosen path.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().startsWith("critical | Export Bundle | "));
        // An export with nothing checked holds the manifest alone.
        dialog.findChild<QPushButton*>("pbSelectNone")->click();
        // The same dialog succeeds now, because the row of the missing file is no longer checked
        // and the file isn't needed.
        QVERIFY(dialog.ExportBundle(path));
        QCOMPARE(EntryNames(path), QStringList{"KerfwerksSoftware.json"});
        QCOMPARE(ManifestItems(path).size(), 0);
    }
};

// Creates the application object and runs the slots in the order of their declaration.
QTEST_MAIN(TestBundleExport)
#include "tst_bundleexport.moc"
