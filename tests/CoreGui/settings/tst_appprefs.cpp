#include "CoreGui/settings/AppPrefs.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
KWFont Font(const QString& name, int flags = 0)
{
    KWFont f;
    f.name = name;
    f.flags = flags;
    return f;
}

QStringList Names(const QList<KWFont>& fonts)
{
    QStringList names;
    for (const KWFont& f : fonts)
        names.append(QStringLiteral("%1/%2").arg(f.name).arg(f.flags));
    return names;
}

// Gives every field a value other than its initial one.
void Change(bool& v)
{
    v = !v;
}
void Change(qint32& v)
{
    v += 7;
}
void Change(float& v)
{
    v += 1.5f;
}
void Change(QString& v)
{
    v += QStringLiteral("~changed");
}
void Change(QByteArray& v)
{
    v += "\x01\x02";
}
void Change(QStringList& v)
{
    v.append(QStringLiteral("changed"));
}
void Change(QList<KWFont>& v)
{
    v.append(Font(QStringLiteral("Changed"), 2));
}

bool Same(const KWFont& a, const KWFont& b)
{
    return a.flags == b.flags && a.name == b.name;
}
template <typename T> bool Same(const T& a, const T& b)
{
    return a == b;
}
bool Same(const QList<KWFont>& a, const QList<KWFont>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const KWFont& x, const KWFont& y) { return Same(x, y); });
}

bool g_fakeThemeApplied = false;
bool FakeThemeApplied()
{
    return g_fakeThemeApplied;
}
QString FakeThemeName()
{
    return QStringLiteral("Midnight");
}
} // namespace

class TestAppPrefs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void freshRecordDefaults();
    void globalsAndTolerances();

    void addRecentFile_data();
    void addRecentFile();
    void addRecentFileCap();

    void addRecentFont_data();
    void addRecentFont();

    void copyCarriesSavedAndCopiedFields();
    void copyHandleSwitches_data();
    void copyHandleSwitches();
    void copyDevicesDeeply();
    void clearDevicesDropsCurrentDevice();

    void themeDisplayName_data();
    void themeDisplayName();

    void notifyTransferFailed_data();
    void notifyTransferFailed();
};

void TestAppPrefs::cleanup()
{
    SetAppPrefs(nullptr);
    SetCurrentDevice(nullptr);
    SetEventReceiver(nullptr);
    SetAppliedThemeQuery(nullptr, nullptr);
}

void TestAppPrefs::freshRecordDefaults()
{
    const AppPrefs p;
    const QString systemTheme = QCoreApplication::translate("AppPrefs", "System Theme",
                                                            "Match Operating System color theme / palette");
    QCOMPARE(p.ThemePath, QStringLiteral("SYSTEM"));
    QCOMPARE(p.ThemeName, systemTheme);
    QCOMPARE(p.SystemThemeLabel, systemTheme);
    QCOMPARE(p.DefaultFontName, QStringLiteral("Arial"));
    QCOMPARE(p.DefaultDevice, -1);
    QCOMPARE(p.AutoSaveSeconds, 120);
    QCOMPARE(p.GridShade, 224);
    QCOMPARE(p.OutputTolerance, 0.05f);
    QCOMPARE(p.DisplayTolerance, 1.0f);
    QCOMPARE(p.LastBarCode_CodeType, 58);
    QCOMPARE(p.WindowPosX, -1.0f);
    QCOMPARE(p.RadialArral_End, 360.0f);
    QVERIFY(p.ShowScaleHandles && p.ShowMoveHandles && p.ShowRotateHandles && p.ShowShearHandles);
    QVERIFY(p.DeviceList.isEmpty());
    QVERIFY(p.RecentFiles.isEmpty());

    QVERIFY(p.ImageDataSharing);
    QVERIFY(!p.DeviceMirrorX && !p.DeviceMirrorY);
    QCOMPARE(p.ToolButtonSizeMin, -5);
    QCOMPARE(p.ToolButtonSizeMax, 5);
    QCOMPARE(p.FontOffsetMin, -4);
    QCOMPARE(p.FontOffsetMax, 4);
    QCOMPARE(p.LastCalibrationAxis, QStringLiteral("X"));
    QVERIFY(!p.ThemeChangePending);
}

void TestAppPrefs::globalsAndTolerances()
{
    QCOMPARE(GetAppPrefs(), nullptr);
    QCOMPARE(OutputTolerance(), 0.05f);
    QCOMPARE(DisplayTolerance(), 1.0f);

    auto prefs = std::make_unique<AppPrefs>();
    prefs->OutputTolerance = 0.2f;
    prefs->DisplayTolerance = 0.5f;
    SetAppPrefs(prefs.get());
    QCOMPARE(GetAppPrefs(), prefs.get());
    QCOMPARE(OutputTolerance(), 0.2f);
    QCOMPARE(DisplayTolerance(), 0.5f);

    // Freeing the live record must not leave the global dangling.
    prefs.reset();
    QCOMPARE(GetAppPrefs(), nullptr);
    QCOMPARE(OutputTolerance(), 0.05f);

    // Another record going away leaves the published one alone.
    AppPrefs live;
    SetAppPrefs(&live);
    delete new AppPrefs;
    QCOMPARE(GetAppPrefs(), &live);
}

void TestAppPrefs::addRecentFile_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("into empty list") << QStringList{} << QStringLiteral("C:\\jobs\\a.kwp")
                                     << QStringList{QStringLiteral("C:/jobs/a.kwp")};
    QTest::newRow("backslashes and case merge with existing entry")
        << QStringList{QStringLiteral("c:/other.kwp"), QStringLiteral("c:/Jobs/A.KWP")}
        << QStringLiteral("C:\\jobs\\a.kwp")
        << QStringList{QStringLiteral("C:/jobs/a.kwp"), QStringLiteral("c:/other.kwp")};
    QTest::newRow("every duplicate goes")
        << QStringList{QStringLiteral("/x/A"), QStringLiteral("/y"), QStringLiteral("/X/a")}
        << QStringLiteral("/x/a") << QStringList{QStringLiteral("/x/a"), QStringLiteral("/y")};
    QTest::newRow("new path goes first")
        << QStringList{QStringLiteral("/one"), QStringLiteral("/two")} << QStringLiteral("/three")
        << QStringList{QStringLiteral("/three"), QStringLiteral("/one"), QStringLiteral("/two")};
    QTest::newRow("empty path is ignored")
        << QStringList{QStringLiteral("/one")} << QString() << QStringList{QStringLiteral("/one")};
}

void TestAppPrefs::addRecentFile()
{
    QFETCH(QStringList, before);
    QFETCH(QString, path);
    QFETCH(QStringList, after);

    AppPrefs p;
    p.RecentFiles = before;
    p.AddRecentFile(path);
    QCOMPARE(p.RecentFiles, after);
}

void TestAppPrefs::addRecentFileCap()
{
    AppPrefs p;
    for (int i = 1; i <= 25; ++i)
        p.AddRecentFile(QStringLiteral("/f%1").arg(i));
    QCOMPARE(p.RecentFiles.size(), 24);
    QCOMPARE(p.RecentFiles.first(), QStringLiteral("/f25"));
    QCOMPARE(p.RecentFiles.last(), QStringLiteral("/f2"));
    QVERIFY(!p.RecentFiles.contains(QStringLiteral("/f1")));

    // Re-adding a listed file moves it up without pushing anything out.
    p.AddRecentFile(QStringLiteral("/F2"));
    QCOMPARE(p.RecentFiles.size(), 24);
    QCOMPARE(p.RecentFiles.first(), QStringLiteral("/F2"));
    QCOMPARE(p.RecentFiles.last(), QStringLiteral("/f3"));
}

void TestAppPrefs::addRecentFont_data()
{
    QTest::addColumn<QList<KWFont>>("before");
    QTest::addColumn<KWFont>("font");
    QTest::addColumn<QStringList>("after");

    const KWFont arial = Font(QStringLiteral("Arial"));
    const KWFont times = Font(QStringLiteral("Times"));
    const KWFont romans = Font(QStringLiteral("romans"), KWFont::Flag_Shx);

    QTest::newRow("into empty list") << QList<KWFont>{} << arial << QStringList{"Arial/0"};
    QTest::newRow("already listed stays in place")
        << QList<KWFont>{times, arial, romans} << arial << QStringList{"Times/0", "Arial/0", "romans/2"};
    QTest::newRow("other flag bits do not matter")
        << QList<KWFont>{times, arial} << Font(QStringLiteral("Arial"), 4)
        << QStringList{"Times/0", "Arial/0"};
    QTest::newRow("SHX bit makes a different entry")
        << QList<KWFont>{arial} << Font(QStringLiteral("Arial"), KWFont::Flag_Shx)
        << QStringList{"Arial/2", "Arial/0"};
    QTest::newRow("name compares exactly")
        << QList<KWFont>{arial} << Font(QStringLiteral("arial")) << QStringList{"arial/0", "Arial/0"};
    QTest::newRow("fourth font pushes the oldest out")
        << QList<KWFont>{times, arial, romans} << Font(QStringLiteral("Verdana"))
        << QStringList{"Verdana/0", "Times/0", "Arial/0"};
    QTest::newRow("over-long list is cut even without a change")
        << QList<KWFont>{times, arial, romans, Font(QStringLiteral("Old"))} << arial
        << QStringList{"Times/0", "Arial/0", "romans/2"};
}

void TestAppPrefs::addRecentFont()
{
    QFETCH(QList<KWFont>, before);
    QFETCH(KWFont, font);
    QFETCH(QStringList, after);

    QVERIFY(qGuiApp);
    QSignalSpy spy(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    AppPrefs p;
    p.FontRecents = before;
    font.family = QStringLiteral("family");
    font.style = QStringLiteral("Bold");
    p.AddRecentFont(font);
    QCOMPARE(Names(p.FontRecents), after);
    QCOMPARE(spy.count(), 1);
    // A new entry keeps only the flags and the name.
    for (const KWFont& entry : std::as_const(p.FontRecents))
        QVERIFY(entry.family.isEmpty() && entry.style.isEmpty());
}

void TestAppPrefs::copyCarriesSavedAndCopiedFields()
{
    AppPrefs source;
#define KW_CHANGE(type, name, initial) Change(source.name);
    KW_PREFS_SAVED_FIELDS(KW_CHANGE)
    KW_PREFS_COPIED_RUNTIME_FIELDS(KW_CHANGE)
#undef KW_CHANGE
    // Run-time fields that stay with the target.
    source.ImageDataSharing = false;
    source.ThemeChangePending = true;
    source.HighDpiScaling = true;
    source.ToolButtonSizeMin = -9;
    source.FontOffsetMax = 9;
    source.LastCalibrationAxis = QStringLiteral("Z");
    source.AxisCalibrationValues.insert(QStringLiteral("Z"), 1.5);
    source.SystemThemeLabel = QStringLiteral("label");
    source.ThemeNames = {QStringLiteral("Dark")};
    source.ThemeFiles.insert(QStringLiteral("Dark"), QStringLiteral("dark.ini"));

    AppPrefs target;
    target = source;
#define KW_CHECK(type, name, initial) QVERIFY2(Same(target.name, source.name), #name);
    KW_PREFS_SAVED_FIELDS(KW_CHECK)
    KW_PREFS_COPIED_RUNTIME_FIELDS(KW_CHECK)
#undef KW_CHECK

    const AppPrefs fresh;
    QCOMPARE(target.ImageDataSharing, fresh.ImageDataSharing);
    QCOMPARE(target.ThemeChangePending, fresh.ThemeChangePending);
    QCOMPARE(target.HighDpiScaling, fresh.HighDpiScaling);
    QCOMPARE(target.ToolButtonSizeMin, fresh.ToolButtonSizeMin);
    QCOMPARE(target.FontOffsetMax, fresh.FontOffsetMax);
    QCOMPARE(target.LastCalibrationAxis, fresh.LastCalibrationAxis);
    QVERIFY(target.AxisCalibrationValues.isEmpty());
    QCOMPARE(target.SystemThemeLabel, fresh.SystemThemeLabel);
    QVERIFY(target.ThemeNames.isEmpty());
    QVERIFY(target.ThemeFiles.isEmpty());
}

void TestAppPrefs::copyHandleSwitches_data()
{
    QTest::addColumn<bool>("saveStates");
    QTest::newRow("states not saved: target keeps its switches") << false;
    QTest::newRow("states saved: switches copied") << true;
}

void TestAppPrefs::copyHandleSwitches()
{
    QFETCH(bool, saveStates);

    AppPrefs source;
    source.SaveDragHandleStates = saveStates;
    source.ShowScaleHandles = false;
    source.ShowMoveHandles = true;
    source.ShowRotateHandles = false;
    source.ShowShearHandles = true;

    AppPrefs target;
    target.ShowScaleHandles = true;
    target.ShowMoveHandles = false;
    target.ShowRotateHandles = true;
    target.ShowShearHandles = false;

    target = source;
    const bool scale = saveStates ? source.ShowScaleHandles : true;
    const bool move = saveStates ? source.ShowMoveHandles : false;
    const bool rotate = saveStates ? source.ShowRotateHandles : true;
    const bool shear = saveStates ? source.ShowShearHandles : false;
    QCOMPARE(target.ShowScaleHandles, scale);
    QCOMPARE(target.ShowMoveHandles, move);
    QCOMPARE(target.ShowRotateHandles, rotate);
    QCOMPARE(target.ShowShearHandles, shear);
    QCOMPARE(target.SaveDragHandleStates, saveStates);
}

void TestAppPrefs::copyDevicesDeeply()
{
    auto source = std::make_unique<AppPrefs>();
    for (const char* name : {"First", "Second"})
    {
        auto* d = new DeviceRecord;
        d->displayName = QString::fromLatin1(name);
        d->SetSettingInt(QLatin1StringView("GridShade"), 100);
        d->userCoords.append(SavedPosition{QStringLiteral("home"), 1, 2, 3, true});
        source->DeviceList.append(d);
    }

    AppPrefs target;
    auto* old = new DeviceRecord;
    old->displayName = QStringLiteral("Old");
    target.DeviceList.append(old);

    target = *source;
    QCOMPARE(target.DeviceList.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(target.DeviceList[i] != source->DeviceList[i]);

    // Under the sanitizers any use of the source's records would be caught here.
    source.reset();
    QCOMPARE(target.DeviceList[0]->displayName, QStringLiteral("First"));
    QCOMPARE(target.DeviceList[1]->displayName, QStringLiteral("Second"));
    int shade = 0;
    QVERIFY(target.DeviceList[1]->GetSettingInt(QLatin1StringView("GridShade"), shade));
    QCOMPARE(shade, 100);
    QCOMPARE(target.DeviceList[0]->userCoords.first().name, QStringLiteral("home"));

    // Assigning a record to itself keeps its devices.
    DeviceRecord* first = target.DeviceList[0];
    AppPrefs& self = target;
    target = self;
    QCOMPARE(target.DeviceList.size(), 2);
    QCOMPARE(target.DeviceList[0], first);
}

void TestAppPrefs::clearDevicesDropsCurrentDevice()
{
    AppPrefs p;
    auto* a = new DeviceRecord;
    auto* b = new DeviceRecord;
    p.DeviceList = {a, b};
    SetCurrentDevice(b);

    DeviceRecord elsewhere;
    AppPrefs other;
    other.DeviceList.append(new DeviceRecord);
    SetCurrentDevice(&elsewhere);
    other.ClearDevices();
    QCOMPARE(GetCurrentDevice(), &elsewhere);

    SetCurrentDevice(b);
    p.ClearDevices();
    QVERIFY(p.DeviceList.isEmpty());
    QCOMPARE(GetCurrentDevice(), nullptr);
}

void TestAppPrefs::themeDisplayName_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("installQuery");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("expected");

    const QString chosen = QStringLiteral("Chosen");
    const QString system = QStringLiteral("OS label");
    QTest::newRow("pending change shows the chosen name") << true << true << true << chosen;
    QTest::newRow("no theme service: system label") << false << false << false << system;
    QTest::newRow("theme not applied: system label") << false << true << false << system;
    QTest::newRow("applied theme: its name") << false << true << true << QStringLiteral("Midnight");
}

void TestAppPrefs::themeDisplayName()
{
    QFETCH(bool, pending);
    QFETCH(bool, installQuery);
    QFETCH(bool, applied);
    QFETCH(QString, expected);

    AppPrefs p;
    p.ThemeName = QStringLiteral("Chosen");
    p.SystemThemeLabel = QStringLiteral("OS label");
    p.ThemeChangePending = pending;
    g_fakeThemeApplied = applied;
    if (installQuery)
        SetAppliedThemeQuery(&FakeThemeApplied, &FakeThemeName);
    QCOMPARE(p.GetThemeDisplayName(), expected);
}

void TestAppPrefs::notifyTransferFailed_data()
{
    QTest::addColumn<bool>("havePrefs");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("posted");

    QTest::newRow("sound on") << true << true << true;
    QTest::newRow("sound off") << true << false << false;
    QTest::newRow("no preferences yet: default on") << false << false << true;
}

void TestAppPrefs::notifyTransferFailed()
{
    QFETCH(bool, havePrefs);
    QFETCH(bool, sound);
    QFETCH(bool, posted);

    LaserEventRecorder receiver;
    SetEventReceiver(&receiver);
    AppPrefs p;
    p.PlayFailedTransferSound = sound;
    if (havePrefs)
        SetAppPrefs(&p);

    NotifyTransferFailed();
    // Posted, not sent: nothing arrives before the event loop runs.
    QVERIFY(receiver.types.isEmpty());
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.types, posted ? QList<int>{1032} : QList<int>{});
}

QTEST_MAIN(TestAppPrefs)
#include "tst_appprefs.moc"
