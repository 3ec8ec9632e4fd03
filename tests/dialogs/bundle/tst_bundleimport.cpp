// The bundle import: bundles written by python3's zipfile (and by the
// export) are opened in the import dialog; every row's classification, the
// files and preferences an import leaves, the device list it extends, and
// what it refuses.

#include "dialogs/bundle/BundleExportDialog.h"
#include "dialogs/bundle/BundleFormat.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/bundle/BundleRowImport.h"
#include "dialogs/bundle/ZipActionModel.h"
#include "dialogs/bundle/ZipArchive.h"

#include "support/BoxRecorder.h"
#include "support/BundleFixtures.h"
#include "support/DeviceListFakes.h"

#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "widgets/ArtLibrary.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QtTest>

using namespace BundleFixtures;
using namespace DeviceListFakes;

namespace
{
// The window as the import reaches it, and the program's events, in one
// log.
class Window : public QObject, public MainWindowHooks, public DeviceHooks, public DocumentHooks
{
public:
    Window()
    {
        SetMainWindowHooks(this);
        SetDeviceHooks(this);
        SetDocumentHooks(this);
        SetEventReceiver(this);
    }
    ~Window() override
    {
        SetEventReceiver(nullptr);
        SetDocumentHooks(nullptr);
        SetDeviceHooks(nullptr);
        SetMainWindowHooks(nullptr);
    }
    QWidget* WindowWidget() override { return nullptr; }
    bool IsBusy() override { return busy; }
    void ReleaseCurrentDevice() override { log.append("release"); }
    void SaveWindowState() override { log.append("save window"); }
    void RestoreDefaultShortcuts() override { log.append("default keys"); }
    bool LoadHotkeysFile(const QString& path) override
    {
        log.append("keys " + QString::fromUtf8(ReadFile(path)));
        return true;
    }
    bool event(QEvent* e) override
    {
        if (int(e->type()) >= 1000 && int(e->type()) < 1100)
        {
            log.append(QString::number(int(e->type())));
            return true;
        }
        return QObject::event(e);
    }
    QStringList log;
    bool busy = false;
};

struct Installation
{
    Sandbox sandbox;
    ScopedPrefs scoped;
    AppPrefs& prefs = scoped.prefs;
    Window window;
    BoxRecorder boxes;

    Installation()
    {
        RegisterTypes();
        ArtLibraries::CloseAll();
    }
    ~Installation() { ArtLibraries::CloseAll(); }
    QString Bundle(const QJsonArray& items, QJsonArray entries, const QString& name = "in.kwzip")
    {
        entries.append(Entry("KerfwerksSoftware.json", Manifest(items)));
        const QString path = sandbox.Path(name);
        QString error;
        if (!MakeArchive(path, entries, error))
            qWarning() << error;
        return path;
    }
};

QByteArray Library(const QString& material)
{
    CutLibrary library;
    library.AddEntry(material, 3.0f, QStringLiteral("test"), QString(), CutSetting(), false);
    QTemporaryDir dir;
    const QString path = dir.filePath("l.ckw");
    library.Save(path);
    return ReadFile(path);
}

QJsonObject CutLibItem(const QString& filename, const QString& source = QString())
{
    QJsonObject item = Item("import-cutlib", QFileInfo(filename).completeBaseName(), filename, "Material Libraries", 10);
    item.insert("source", source.isEmpty() ? filename : source);
    return item;
}

QByteArray DeviceEntry(DeviceRecord* device)
{
    std::unique_ptr<DeviceRecord> owned(device);
    return QJsonDocument(QJsonObject{{"DeviceList", DevicesToJsonArray({device})}}).toJson();
}

ZipAction* RowNamed(BundleImportDialog& dialog, const QString& name)
{
    return FindRow(&dialog.Model()->root, "name", name);
}

QStringList Statuses(BundleImportDialog& dialog)
{
    QStringList out;
    ForEachRow(&dialog.Model()->root,
               [&](ZipAction* row)
               {
                   if (row->Text("class") == "reader")
                       out.append(row->Text("name") + "=" + row->Text("status") +
                                  (row->Flag("checked") ? "+" : "-"));
               });
    return out;
}

QJsonObject ReadJson(const QString& path)
{
    return QJsonDocument::fromJson(ReadFile(path)).object();
}
} // namespace

class TestBundleImport : public QObject
{
    Q_OBJECT

private slots:
    void materialLibraryDestinations()
    {
        Installation in;
        const QString folder = in.sandbox.Library("MaterialLibraries");
        const QByteArray wood = Library("Wood"), other = Library("Other"), third = Library("Third");
        // Two rows of one bundle with the same file name; no file yet.
        {
            const QString path = in.Bundle({CutLibItem("Wood.ckw"), CutLibItem("Wood_b.ckw", "Wood.ckw")},
                                           {Entry("Wood.ckw", wood), Entry("Wood_b.ckw", other)});
            BundleImportDialog dialog(path, nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList({"Wood=merge+", "Wood_b=merge+"}));
            QCOMPARE(RowNamed(dialog, "Wood")->Text("path"), folder + "Wood.ckw");
            QCOMPARE(RowNamed(dialog, "Wood_b")->Text("path"), folder + "Wood_1.ckw");
            dialog.ImportSelected();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(ReadFile(folder + "Wood.ckw"), wood);
        QCOMPARE(ReadFile(folder + "Wood_1.ckw"), other);
        QCOMPARE(in.prefs.MaterialLibraries, QStringList({folder + "Wood.ckw", folder + "Wood_1.ckw"}));
        // Identical and listed: done, disabled. Different: the next free name.
        {
            const QString path = in.Bundle({CutLibItem("Wood.ckw"), CutLibItem("Third.ckw", "Wood.ckw")},
                                           {Entry("Wood.ckw", wood), Entry("Third.ckw", third)}, "again.kwzip");
            BundleImportDialog dialog(path, nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList({"Wood=done+", "Third=merge+"}));
            QVERIFY(!(dialog.Model()->flags(dialog.Model()->IndexOf(RowNamed(dialog, "Wood"))) & Qt::ItemIsEnabled));
            QCOMPARE(RowNamed(dialog, "Third")->Text("path"), folder + "Wood_2.ckw");
            // The buttons leave done rows as they are.
            dialog.findChild<QPushButton*>("pbSelectNone")->click();
            QCOMPARE(Statuses(dialog), QStringList({"Wood=done+", "Third=merge-"}));
            RowNamed(dialog, "Wood")->values.insert("checked", false);
            dialog.findChild<QPushButton*>("pbSelectAll")->click();
            QCOMPARE(Statuses(dialog), QStringList({"Wood=done-", "Third=merge+"}));
        }
        // Identical but not listed: merge, listed again without a rewrite.
        in.prefs.MaterialLibraries.clear();
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        {
            QFile file(folder + "Wood.ckw");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        {
            const QString path = in.Bundle({CutLibItem("Wood.ckw")}, {Entry("Wood.ckw", wood)}, "third.kwzip");
            BundleImportDialog dialog(path, nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList({"Wood=merge+"}));
            QVERIFY(RowNamed(dialog, "Wood")->Flag("skip-file"));
            dialog.ImportSelected();
        }
        QCOMPARE(QFileInfo(folder + "Wood.ckw").lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
        QCOMPARE(in.prefs.MaterialLibraries, QStringList{folder + "Wood.ckw"});
    }

    void namesThatEscapeStayInside_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("landing");
        QTest::newRow("parent") << "../x.ckw" << "x.ckw";
        QTest::newRow("backslash parent") << "..\\x.ckw" << "x.ckw";
        QTest::newRow("drive") << "C:/x.ckw" << "x.ckw";
        QTest::newRow("absolute") << "/x.ckw" << "x.ckw";
        QTest::newRow("folder") << "a/b.ckw" << "b.ckw";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("device name") << "con.ckw" << "";
    }
    void namesThatEscapeStayInside()
    {
        QFETCH(QString, source);
        QFETCH(QString, landing);
        Installation in;
        QJsonObject item = CutLibItem("entry.ckw", source);
        if (source.isEmpty())
        {
            item.insert("source", "");
            item.insert("filename", "");
        }
        const QString path = in.Bundle({item}, {Entry("entry.ckw", Library("X"))});
        BundleImportDialog dialog(path, nullptr, false);
        ZipAction* row = dialog.Model()->root.children.at(0)->children.at(0);
        const QString folder = in.sandbox.Library("MaterialLibraries");
        if (landing.isEmpty())
        {
            QCOMPARE(row->Text("status"), QStringLiteral("error"));
            QVERIFY(!row->Flag("checked"));
            row->values.insert("checked", true);
            dialog.ImportSelected();
            QVERIFY(in.prefs.MaterialLibraries.isEmpty());
        }
        else
        {
            QCOMPARE(row->Text("path"), folder + landing);
            dialog.ImportSelected();
            QVERIFY(QFileInfo(folder + landing).isFile());
            QCOMPARE(in.prefs.MaterialLibraries, QStringList{folder + landing});
        }
        QVERIFY(!QFileInfo::exists(in.sandbox.Library("") + "x.ckw"));
        QVERIFY(!QFileInfo::exists(in.sandbox.Documents() + "/x.ckw"));
        QVERIFY(!QFileInfo::exists("/x.ckw"));
    }

    void presetsMerge()
    {
        Installation in;
        const QString presets = in.sandbox.Settings() + "/presets/image_presets.kwimg";
        QVERIFY(WriteFile(presets, R"({"Basic": {"Gamma": 1}, "Matte": {"Gamma": 9}})"));
        QJsonObject item = Item("import-imagepresets", "Image Presets", "image_presets.kwimg", "Application", 10);
        const QByteArray bundlePresets = R"({"Basic": {"Gamma": 2}, "Glossy": {"Gamma": 5}})";
        {
            BundleImportDialog dialog(in.Bundle({item}, {Entry("image_presets.kwimg", bundlePresets)}), nullptr,
                                      false);
            QCOMPARE(Statuses(dialog), QStringList{"Image Presets=merge+"});
            dialog.ImportSelected();
        }
        const QJsonObject merged =
            QJsonDocument::fromJson(R"J({"Basic": {"Gamma": 2}, "Basic (1)": {"Gamma": 1}, "Glossy": {"Gamma": 5}, "Matte": {"Gamma": 9}})J")
                .object();
        QCOMPARE(ReadJson(presets), merged);
        // The same bundle again: nothing new.
        {
            BundleImportDialog dialog(in.Bundle({item}, {Entry("image_presets.kwimg", bundlePresets)}, "b.kwzip"),
                                      nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList{"Image Presets=done+"});
        }
        // Basic (1) is taken: the old Basic goes to Basic (2).
        {
            BundleImportDialog dialog(
                in.Bundle({item}, {Entry("image_presets.kwimg", R"({"Basic": {"Gamma": 3}})")}, "c.kwzip"), nullptr,
                false);
            dialog.ImportSelected();
        }
        QCOMPARE(ReadJson(presets).value("Basic (2)"), QJsonValue(QJsonObject{{"Gamma", 2}}));
        QCOMPARE(ReadJson(presets).value("Basic"), QJsonValue(QJsonObject{{"Gamma", 3}}));
        // No preset file yet: the entry is copied whole.
        QJsonObject test = Item("import-materialtestpresets", "Material Test Presets", "material_test_presets.kwmt",
                                "Application", 10);
        {
            BundleImportDialog dialog(in.Bundle({test}, {Entry("material_test_presets.kwmt", "{\"T\": 1}")}, "d.kwzip"),
                                      nullptr, false);
            dialog.ImportSelected();
        }
        QCOMPARE(ReadFile(in.sandbox.Settings() + "/presets/material_test_presets.kwmt"), QByteArray("{\"T\": 1}"));
    }

    void hotkeys()
    {
        Installation in;
        const QString hotkeys = in.sandbox.Settings() + "/hotkeys.json";
        const QByteArray old = R"({"actionOpen": "Ctrl+O"})";
        QVERIFY(WriteFile(hotkeys, old));
        const QJsonObject item = Item("import-hotkeys", "Hotkeys", "hotkeys.json", "Application", 10);
        {
            // Zero bytes never count as the same file, even beside an empty one.
            QVERIFY(WriteFile(hotkeys + ".empty", QByteArray()));
            BundleImportDialog dialog(in.Bundle({item}, {Entry("hotkeys.json", "")}), nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList{"Hotkeys=merge+"});
        }
        {
            BundleImportDialog dialog(in.Bundle({item}, {Entry("hotkeys.json", old)}, "same.kwzip"), nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList{"Hotkeys=done+"});
        }
        // A broken entry: the old file stays byte for byte, the row errs.
        QJsonObject broken = Entry("hotkeys.json", R"({"actionOpen": "Ctrl+K", "actionSave": "Ctrl+J"})");
        broken.insert("crc", 7);
        {
            BundleImportDialog dialog(in.Bundle({item}, {broken}, "broken.kwzip"), nullptr, false);
            dialog.ImportSelected();
            QCOMPARE(RowNamed(dialog, "Hotkeys")->Text("status"), QStringLiteral("error"));
        }
        QCOMPARE(ReadFile(hotkeys), old);
        QVERIFY(in.window.log.isEmpty());
        const QByteArray fresh = R"({"actionOpen": "Ctrl+K"})";
        {
            BundleImportDialog dialog(in.Bundle({item}, {Entry("hotkeys.json", fresh)}, "new.kwzip"), nullptr,
                                      false);
            dialog.ImportSelected();
        }
        QCOMPARE(ReadFile(hotkeys), fresh);
        QCOMPARE(in.window.log, QStringList({"default keys", "keys " + QString::fromUtf8(fresh)}));
    }

    void preferences()
    {
        Installation in;
        in.prefs.ToolButtonSize = 2;
        in.prefs.AddRecentFile("/mine/project.kwp");
        QJsonObject current;
        in.prefs.ToJson(current);
        const QJsonObject item = Item("import-settings", "Settings", "settings.kwprefs", "Application", 10);
        // Only new keys: nothing to do.
        QJsonObject adds = current;
        adds.insert("SomethingNew", 5);
        {
            BundleImportDialog dialog(in.Bundle({item}, {Entry("settings.kwprefs", QJsonDocument(adds).toJson())}),
                                      nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList{"Settings=done+"});
            dialog.ImportSelected();
        }
        QVERIFY(in.window.log.isEmpty());
        // A changed value replaces the user's; the machine's own keys stay.
        QJsonObject changed = current;
        changed.insert("ToolButtonSize", 4);
        changed.insert("RecentFiles", QJsonArray{"/elsewhere/x.kwp"});
        const QString path = in.Bundle({item}, {Entry("settings.kwprefs", QJsonDocument(changed).toJson())}, "b.kwzip");
        {
            in.window.busy = true;
            BundleImportDialog dialog(path, nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList{"Settings=merge+"});
            dialog.ImportSelected();
            QCOMPARE(RowNamed(dialog, "Settings")->Text("status"), QStringLiteral("error"));
            QCOMPARE(in.prefs.ToolButtonSize, 2);
            in.window.busy = false;
        }
        {
            BundleImportDialog dialog(path, nullptr, false);
            dialog.ImportSelected();
        }
        QCOMPARE(in.prefs.ToolButtonSize, 4);
        QCOMPARE(in.prefs.RecentFiles, QStringList{"/mine/project.kwp"});
        QCOMPARE(in.window.log, QStringList({"save window", "release", "1031"}));
        QVERIFY(!GetCurrentDevice());
        QVERIFY(QFileInfo(in.sandbox.Settings() + "/prefs.ini").isFile());
    }

    void toolLibrariesAndGroups()
    {
        Installation in;
        QJsonObject tool = Item("import-toollib", "Bits", "bits.kwtl", "", 10);
        QJsonObject empty = Item("import-hotkeys", "Hotkeys", "hotkeys.json", "", 10);
        empty.insert("group", "");
        const QString path = in.Bundle({tool, empty, QJsonValue(5), Item("import-unknown", "Odd", "odd", "Other")},
                                       {Entry("bits.kwtl", "x"), Entry("hotkeys.json", "{}"), Entry("odd", "x")});
        BundleImportDialog dialog(path, nullptr, false);
        QCOMPARE(dialog.Model()->root.children.size(), 2);
        QCOMPARE(dialog.Model()->root.children.at(0)->Text("name"), QStringLiteral("Ungrouped"));
        QCOMPARE(Statuses(dialog), QStringList({"Bits=error-", "Hotkeys=merge+", "Odd=error-"}));
        // Select all checks the error rows too; select none leaves groups alone.
        dialog.findChild<QPushButton*>("pbSelectAll")->click();
        QCOMPARE(Statuses(dialog), QStringList({"Bits=error+", "Hotkeys=merge+", "Odd=error+"}));
        dialog.findChild<QPushButton*>("pbSelectNone")->click();
        QCOMPARE(Statuses(dialog), QStringList({"Bits=error-", "Hotkeys=merge-", "Odd=error-"}));
        for (ZipAction* group : dialog.Model()->root.children)
            QVERIFY(!group->Has("checked"));
        // Nothing checked: accepted, nothing written.
        dialog.ImportSelected();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!QFileInfo::exists(in.sandbox.Settings() + "/hotkeys.json"));
        QVERIFY(in.window.log.isEmpty());
        // Devices only: preferences and presets are not listed.
        BundleImportDialog devices(path, nullptr, true);
        QCOMPARE(Statuses(devices), QStringList{"Bits=error-"});
        QJsonObject prefsItem = Item("import-settings", "Settings", "settings.kwprefs", "Application", 10);
        BundleImportDialog none(in.Bundle({prefsItem}, {Entry("settings.kwprefs", "{}")}, "p.kwzip"), nullptr, true);
        QCOMPARE(none.Model()->rowCount(), 0);
        QVERIFY(none.Usable());
    }

    void devices()
    {
        Installation in;
        const QByteArray lens = "correction table bytes";
        const QString tag =
            QString::fromLatin1(QCryptographicHash::hash(lens, QCryptographicHash::Sha1).toHex()).left(16);
        DeviceRecord* laser = Record("Zeta", "Laser");
        laser->settings.insert("CorrectionFile", "lens.cor");
        laser->settings.insert("CorrectionData", QString::fromLatin1(lens.toBase64()));
        laser->lastDevLibraryPath = "Wood.ckw";
        QImage icon(64, 48, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        laser->settings.insert("DeviceIcon", ImageToPngBase64(icon));
        DeviceRecord* keyed = Record("Zeta", "Keyed");
        keyed->settings.insert("CorrectionFile", "../../keys/id.key");
        // An icon text past the limit (its entry also passes the 1 MiB cap).
        DeviceRecord* huge = Record("Zeta", "Huge");
        huge->settings.insert("DeviceIcon", QString(10485761, 'A'));
        QJsonObject laserItem = Item("import-device", "Laser", "LaserGuid.kwdev", "Devices", 10);
        laserItem.insert("link-filename", "Wood.ckw");
        laserItem.insert("link-name", "Wood");
        const QJsonArray items{laserItem, Item("import-device", "Keyed", "KeyedGuid.kwdev", "Devices", 10),
                               Item("import-device", "Huge", "HugeGuid.kwdev", "Devices", 10), CutLibItem("Wood.ckw")};
        // Wood.ckw exists and differs: the bundle's goes to Wood_1.ckw.
        const QString folder = in.sandbox.Library("MaterialLibraries");
        QVERIFY(WriteFile(folder + "Wood.ckw", Library("Mine")));
        const QString path = in.Bundle(items, {Entry("LaserGuid.kwdev", DeviceEntry(laser)),
                                               Entry("KeyedGuid.kwdev", DeviceEntry(keyed)),
                                               Entry("HugeGuid.kwdev", DeviceEntry(huge)),
                                               Entry("Wood.ckw", Library("Wood"))});
        {
            BundleImportDialog dialog(path, nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList({"Laser=merge+", "Keyed=merge+", "Huge=error-", "Wood=merge+"}));
            QCOMPARE(RowNamed(dialog, "Laser")->Value("icon-pixmap").value<QPixmap>().height(), 32);
            QVERIFY(!RowNamed(dialog, "Huge")->Has("icon-pixmap"));
            QCOMPARE(RowNamed(dialog, "Laser")->Value("link-checked"), QVariant(true));
            dialog.ImportSelected();
        }
        QCOMPARE(in.window.log, QStringList{"1019"});
        QCOMPARE(in.prefs.DeviceList.size(), 2);
        DeviceRecord* imported = in.prefs.DeviceList.at(0);
        QCOMPARE(imported->displayName, QStringLiteral("Laser"));
        QCOMPARE(imported->lastDevLibraryPath, folder + "Wood_1.ckw");
        const QString corFolder = in.sandbox.Library("CorFiles");
        QCOMPARE(imported->settings.value("CorrectionFile").toString(), corFolder + "lens." + tag + ".cor");
        QVERIFY(!imported->settings.contains("CorrectionData"));
        QCOMPARE(ReadFile(corFolder + "lens." + tag + ".cor"), lens);
        QCOMPARE(in.prefs.DeviceList.at(1)->settings.value("CorrectionFile").toString(), QStringLiteral("id.key"));

        // The same bundle again: clones, unchecked; the library row unchecked
        // leaves the device without a library.
        in.window.log.clear();
        {
            BundleImportDialog dialog(path, nullptr, false);
            // The user's own Wood.ckw differs: the library would go to Wood_2.ckw.
            QCOMPARE(Statuses(dialog), QStringList({"Laser=clone-", "Keyed=clone-", "Huge=error-", "Wood=merge+"}));
            QCOMPARE(RowNamed(dialog, "Wood")->Text("path"), folder + "Wood_2.ckw");
            ZipActionModel* model = dialog.Model();
            QVERIFY(model->setData(model->IndexOf(RowNamed(dialog, "Wood")), Qt::Unchecked, Qt::CheckStateRole));
            QCOMPARE(RowNamed(dialog, "Laser")->Value("link-checked"), QVariant(false));
            RowNamed(dialog, "Laser")->values.insert("checked", true);
            dialog.ImportSelected();
        }
        QCOMPARE(in.prefs.DeviceList.size(), 3);
        DeviceRecord* copy = in.prefs.DeviceList.at(2);
        QCOMPARE(copy->displayName, QStringLiteral("Laser (1)"));
        QVERIFY(copy->guid != imported->guid);
        QVERIFY(copy->lastDevLibraryPath.isEmpty());
        // The correction file is stored once.
        QCOMPARE(copy->settings.value("CorrectionFile").toString(), corFolder + "lens." + tag + ".cor");
        QCOMPARE(QDir(corFolder).entryList(QDir::Files).size(), 1);
        // A different lens.cor lies beside it.
        const QByteArray other = "other table";
        const QString otherTag =
            QString::fromLatin1(QCryptographicHash::hash(other, QCryptographicHash::Sha1).toHex()).left(16);
        QCOMPARE(StoreCorrectionFile("CorFiles", "lens.cor", other), corFolder + "lens." + otherTag + ".cor");
        QCOMPARE(QDir(corFolder).entryList(QDir::Files).size(), 2);
        // A GUID that cannot name a file gets a fresh one.
        DeviceRecord* odd = Record("Zeta", "Odd");
        odd->guid = "../../etc";
        QJsonObject oddDevice = DevicesToJsonArray({odd}).at(0).toObject();
        delete odd;
        in.prefs.ImportDeviceList(WrapDeviceList(oddDevice));
        QVERIFY(in.prefs.DeviceList.last()->guid != "../../etc");
        QVERIFY(!in.prefs.DeviceList.last()->guid.contains('/'));
    }

    // A bundle can drop an image of its own as a correction file at a name
    // known in advance; it must never also name that image as the board's
    // firmware. Rows whose check passed and rows imported unchecked alike.
    void firmwareSettingsStayBehind()
    {
        Installation in;
        const QByteArray image = ":03000000020006F5\n:00000001FF\n";
        const QString tag =
            QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha1).toHex()).left(16);
        const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
        const QString dropped = in.sandbox.Library("CorFiles") + "fw." + tag + ".hex";
        const auto arm = [&](DeviceRecord* device)
        {
            device->settings.insert("CorrectionFile", "fw.hex");
            device->settings.insert("CorrectionData", QString::fromLatin1(image.toBase64()));
            device->settings.insert("FirmwareFile", dropped);
            device->settings.insert("FirmwareSHA256", sha256);
            device->settings.insert("Laser_UV_MinPulse", 7);
            return device;
        };
        // The user's own board, whose firmware the user named.
        DeviceRecord* own = Record("JCZFiber", "Own", kUsb);
        own->settings.insert("FirmwareFile", "/opt/boards/mine.hex");
        own->settings.insert("FirmwareSHA256", QString(64, 'a'));
        in.prefs.DeviceList.append(own);
        DeviceRecord* ownCopy = Record("JCZFiber", "Own", kUsb);
        DeviceRecord* pairA = arm(Record("JCZFiber", "PairA", kUsb));
        DeviceRecord* pairB = arm(Record("JCZFiber", "PairB", kUsb));
        const QByteArray pair = QJsonDocument(QJsonObject{{"DeviceList", DevicesToJsonArray({pairA, pairB})}}).toJson();
        delete pairA;
        delete pairB;
        const QJsonArray items{Item("import-device", "Galvo", "GalvoGuid.kwdev", "Devices", 10),
                               Item("import-device", "Pair", "Pair.kwdev", "Devices", 10),
                               Item("import-device", "Own", "OwnGuid.kwdev", "Devices", 10)};
        const QString path =
            in.Bundle(items, {Entry("GalvoGuid.kwdev", DeviceEntry(arm(Record("JCZFiber", "Galvo", kUsb)))),
                              Entry("Pair.kwdev", pair), Entry("OwnGuid.kwdev", DeviceEntry(ownCopy))});
        const QString note = QStringLiteral("firmware settings not imported");
        {
            BundleImportDialog dialog(path, nullptr, false);
            // The user's firmware settings are no difference from the bundle.
            QCOMPARE(Statuses(dialog), QStringList({"Galvo=merge+", "Pair=error-", "Own=clone-"}));
            ZipActionModel* model = dialog.Model();
            const QModelIndex galvo = model->IndexOf(RowNamed(dialog, "Galvo"));
            QCOMPARE(model->data(galvo.siblingAtColumn(3), Qt::DisplayRole).toString(), note);
            QVERIFY(model->data(model->IndexOf(RowNamed(dialog, "Own")).siblingAtColumn(3), Qt::DisplayRole)
                        .toString()
                        .isEmpty());
            RowNamed(dialog, "Pair")->values.insert("checked", true);
            dialog.ImportSelected();
            QCOMPARE(RowNamed(dialog, "Galvo")->Text("note"), note);
            QCOMPARE(RowNamed(dialog, "Pair")->Text("note"), note);
        }
        QCOMPARE(in.prefs.DeviceList.size(), 4);
        // The image lies where the bundle meant it to, as a correction file
        // and nothing more.
        QCOMPARE(ReadFile(dropped), image);
        QStringList names;
        for (const DeviceRecord* device : std::as_const(in.prefs.DeviceList).mid(1))
        {
            names.append(device->displayName);
            QVERIFY2(!device->settings.contains("FirmwareFile"), qPrintable(device->displayName));
            QVERIFY2(!device->settings.contains("FirmwareSHA256"), qPrintable(device->displayName));
            QCOMPARE(device->settings.value("Laser_UV_MinPulse").toInt(), 7);
        }
        QCOMPARE(names, QStringList({"Galvo", "PairA", "PairB"}));
        QCOMPARE(in.prefs.DeviceList.at(1)->settings.value("CorrectionFile").toString(), dropped);
        // The user's own device keeps what the user set.
        QCOMPARE(own->settings.value("FirmwareFile").toString(), QStringLiteral("/opt/boards/mine.hex"));
    }

    void exportThenImportTwice()
    {
        QTemporaryDir bundles;
        const QString bundle = bundles.filePath("all.kwzip");
        {
            Installation source;
            DeviceRecord* laser = Record("Zeta", "Laser");
            source.prefs.DeviceList.append(laser);
            source.prefs.ToolButtonSize = 3;
            QVERIFY(WriteFile(source.sandbox.Settings() + "/hotkeys.json", R"({"actionOpen": "Ctrl+K"})"));
            QVERIFY(WriteFile(source.sandbox.Settings() + "/presets/image_presets.kwimg", R"({"Basic": {"Gamma": 1}})"));
            ArtLibrary art;
            QVERIFY(QDir().mkpath(source.sandbox.Path("art")));
            QVERIFY(art.Create(source.sandbox.Path("art/Shapes.kwart")));
            QVERIFY(ArtLibraries::Open(source.sandbox.Path("art/Shapes.kwart")));
            BundleExportDialog dialog(nullptr, false);
            dialog.PopulateRows();
            QVERIFY(dialog.ExportBundle(bundle));
        }
        Installation target;
        {
            BundleImportDialog dialog(bundle, nullptr, false);
            QCOMPARE(Statuses(dialog), QStringList({"Settings=merge+", "Hotkeys=merge+", "Image Presets=merge+",
                                                    "Laser=merge+", "Shapes=merge+"}));
            dialog.ImportSelected();
        }
        QCOMPARE(target.prefs.ToolButtonSize, 3);
        QCOMPARE(target.prefs.DeviceList.size(), 1);
        QCOMPARE(ArtLibraries::Count(), 1);
        BundleImportDialog again(bundle, nullptr, false);
        QCOMPARE(Statuses(again), QStringList({"Settings=done+", "Hotkeys=done+", "Image Presets=done+",
                                               "Laser=clone-", "Shapes=done+"}));
    }
};

QTEST_MAIN(TestBundleImport)
#include "tst_bundleimport.moc"
