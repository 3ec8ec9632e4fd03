/*
 * Checks how Core_Theme reads, refuses, hashes and applies colour themes. Most tests take the
 * built-in theme as a JSON object, change one entry, turn it into bytes with ThemeBytes() and look
 * at what Deserialize() makes of it. The role tables at the top fix the spelling and the numbering
 * of the roles, and a Python script uses the same tables to read the built-in themes
 * independently. Constructing and applying a theme also changes state of the whole process, namely
 * the published icon theme and the application palette.
 */
#include "CoreGui/foundation/AppIconTheme.h"
#include "CoreGui/services/Core_Theme.h"

#include "support/Python.h"
#include "support/ThemeFixtures.h"

#include <QApplication>
#include <QtTest>

namespace
{
// The role names as the theme files spell them.
const QStringList kPaletteRoles = {
    "WindowText",  "Button",          "Light",          "Midlight",    "Dark",          "Mid",
    "Text",        "BrightText",      "ButtonText",     "Base",        "Window",        "Shadow",
    "Highlight",   "HighlightedText", "Link",           "LinkVisited", "AlternateBase", "NoRole",
    "ToolTipBase", "ToolTipText",     "PlaceholderText"};
// The position is the role number used with ColorAt() below: 1 is "Foreground", 4 is "Question", 6
// is "Critical".
const QStringList kIconRoles = {"Base",     "Foreground", "Highlight", "Info",
                                "Question", "Warning",    "Critical",  "Success"};
// The position is the role number that GetLayerColor() takes: 0 is "WorkspaceBackground", 4 is
// "DrawLine", 45 is "CriticalFill" and 66, the last, is "BrandColorLow". Inserting a name in the
// middle shifts the numbers the tests below rely on.
const QStringList kWorkspaceRoles = {"WorkspaceBackground",
                                     "WorkspaceForeground",
                                     "GridMinor",
                                     "GridMajor",
                                     "DrawLine",
                                     "DrawFill",
                                     "SelectLine",
                                     "SelectFill",
                                     "SelectExcLine",
                                     "SelectExcFill",
                                     "SelectIncLine",
                                     "SelectIncFill",
                                     "SelectedNodeLine",
                                     "SelectedNodeFill",
                                     "SelectedNodeSmoothLine",
                                     "SelectedNodeSmoothFill",
                                     "SelectedPrimLine",
                                     "SelectedPrimFill",
                                     "HandleLine",
                                     "HandleFill",
                                     "HandleRotateLine",
                                     "HandleRotateFill",
                                     "HandleBezierLine",
                                     "HandleBezierFill",
                                     "DragNodeLine",
                                     "DragNodeFill",
                                     "DragConstrainXLine",
                                     "DragConstrainXFill",
                                     "DragConstrainYLine",
                                     "DragConstrainYFill",
                                     "MeasurePrimLine",
                                     "MeasureSelectedLine",
                                     "IntersectAddLine",
                                     "IntersectAddFill",
                                     "IntersectSubLine",
                                     "IntersectSubFill",
                                     "Tabs",
                                     "TabsError",
                                     "InfoLine",
                                     "InfoFill",
                                     "QuestionLine",
                                     "QuestionFill",
                                     "WarningLine",
                                     "WarningFill",
                                     "CriticalLine",
                                     "CriticalFill",
                                     "SuccessLine",
                                     "SuccessFill",
                                     "PreviewBackground",
                                     "PreviewCursor",
                                     "PreviewWorkpiece",
                                     "PreviewMove",
                                     "PreviewCut",
                                     "PreviewShapes",
                                     "PreviewProps",
                                     "PreviewRetractRapid",
                                     "PreviewRetractFeed",
                                     "PreviewPlungeRapid",
                                     "PreviewPlungeFeed",
                                     "PreviewBacklash",
                                     "PreviewBacklashLow",
                                     "PreviewBacklashHigh",
                                     "ImageTraceBackground",
                                     "ImageTraceLine",
                                     "BrandColorBase",
                                     "BrandColorHigh",
                                     "BrandColorLow"};

// Takes the place of the platform's answer, so that the test using it does not depend on the
// desktop settings of the machine it runs on.
ColorScheme DarkScheme()
{
    return ColorScheme_Dark;
}
} // namespace

class TestCoreTheme : public QObject
{
    Q_OBJECT

private slots:
    void roleNamesMatchTheFiles()
    {
        // The sizes come before the loops because a failed QCOMPARE leaves the test, so the loops
        // never index these two lists past their end.
        QCOMPARE(kPaletteRoles.size(), Core_Theme::PaletteRoleCount);
        QCOMPARE(kWorkspaceRoles.size(), Core_Theme::WorkspaceRoleCount);
        for (int i = 0; i < Core_Theme::PaletteRoleCount; ++i)
            QCOMPARE(Core_Theme::PaletteRoleName(i), kPaletteRoles[i]);
        for (int i = 0; i < Core_Theme::IconRoleCount; ++i)
            QCOMPARE(Core_Theme::IconRoleName(i), kIconRoles[i]);
        for (int i = 0; i < Core_Theme::WorkspaceRoleCount; ++i)
            QCOMPARE(Core_Theme::WorkspaceRoleName(i), kWorkspaceRoles[i]);
    }

    // Python parses the themes without any code of Core_Theme, so a mistake made alike in writing
    // and reading them would still show. It accepts colours of the form "#" and eight upper-case
    // hex digits, and prints one line of counts and sample values for each document.
    void builtInFilesHoldEveryRole()
    {
        // An independent reader counts what the two files hold.
        const QString script =
            QStringLiteral("import json,sys,re\n"
                           "names=json.loads(sys.stdin.readline())\n"
                           "hexa=re.compile('^#[0-9A-F]{8}$')\n"
                           "for text in sys.stdin.read().split('\\x00'):\n"
                           "  d=json.loads(text)\n"
                           "  p=d['Palette']; i=d['IconTheme']; w=d['Workspace']\n"
                           "  groups=sum(1 for r in names['palette'] for g in "
                           "('Active','Disabled','Inactive') if hexa.match(p[r][g]))\n"
                           "  icons=sum(1 for r in names['icon'] if all(hexa.match(i[r][m]) for m in "
                           "('Normal','Disabled','Active','Selected')))\n"
                           "  ws=sum(1 for r in names['workspace'] if hexa.match(w[r]))\n"
                           "  print(groups, icons, ws, len(w['LayerColors']), len(w['LayerTextColors']), "
                           "d['Name'], d['ColorScheme'],\n"
                           "        d['Version'], d['ReadOnly'], p['Window']['Active'], w['CriticalFill'], "
                           "w['LayerColors'][31])\n");
        // These names tell the script which entries to count, so the tables at the top remain the
        // one list of roles.
        QJsonObject names;
        names.insert(QStringLiteral("palette"), QJsonArray::fromStringList(kPaletteRoles));
        names.insert(QStringLiteral("icon"), QJsonArray::fromStringList(kIconRoles));
        names.insert(QStringLiteral("workspace"), QJsonArray::fromStringList(kWorkspaceRoles));
        // The compact form has no line breaks, so the script's readline() takes exactly the names.
        // The two themes follow, light first, split by a NUL byte, which can't occur unescaped in
        // JSON text.
        const QByteArray input = QJsonDocument(names).toJson(QJsonDocument::Compact) + '\n' +
                                 ThemeBytes(BuiltInThemeObject(false)) + '\0' +
                                 ThemeBytes(BuiltInThemeObject(true));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(script, input, out, error), qPrintable(error));
        const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // 63 is 21 palette roles times 3 groups, 8 the icon roles that hold all four modes, 67 the
        // workspace roles, followed by 32 layer colours and 32 layer text colours. "True" is how
        // Python prints a JSON true. A single missing or misspelt colour lowers one of the first
        // three counts or stops the script.
        QCOMPARE(lines[0],
                 QStringLiteral("63 8 67 32 32 Classic Light light 1 True #FFF0F0F0 #FFE74C3C #FF0C96D9"));
        QCOMPARE(lines[1],
                 QStringLiteral("63 8 67 32 32 Classic Dark dark 1 True #FF1E1E1E #FFE74C3C #FF0C96D9"));
    }

    // Both themes are loaded into one object, so the second load also shows that the values of the
    // first are replaced.
    void builtInThemesLoad()
    {
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(true));
        QVERIFY(theme.IsLoaded());
        QCOMPARE(theme.GetName(), QStringLiteral("Classic Dark"));
        // The scheme is a number here: 1 is dark, 0 is light.
        QCOMPARE(theme.GetColorScheme(), 1);
        QCOMPARE(theme.GetPaletteColor(QPalette::Window, QPalette::Active), QColor(0x1E, 0x1E, 0x1E));
        // The alpha value comes first in the files' colour text and has to survive loading; here
        // it is 0x80, about half transparent.
        QCOMPARE(theme.GetPaletteColor(QPalette::PlaceholderText, QPalette::Active),
                 QColor(255, 255, 255, 0x80));
        // QColor::name() writes lower-case hex digits, unlike the theme files, so the expected
        // text is in lower case.
        QCOMPARE(theme.GetIconTheme().ColorAt(4, QIcon::Normal).name(QColor::HexArgb),
                 QStringLiteral("#ff0984e3"));
        QCOMPARE(theme.GetLayerColor(0).name(QColor::HexArgb), QStringLiteral("#ff1e1e1e"));
        QVERIFY(theme.LoadBuiltIn(false));
        QCOMPARE(theme.GetColorScheme(), 0);
        QCOMPARE(theme.GetPaletteColor(QPalette::Highlight, QPalette::Inactive), QColor(0xF0, 0xF0, 0xF0));
        // Fully transparent, so the alpha value alone is compared.
        QCOMPARE(theme.GetIconTheme().ColorAt(0, QIcon::Selected).alpha(), 0);
    }

    // Rows start from the light built-in theme and differ from it in one respect, so a changed
    // outcome can be put down to that. The last two replace the document altogether. The scheme of
    // a row that fails to load is not compared.
    void documentRules_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("scheme");

        // Builds a new object for each call, so the changes of one row don't reach the next.
        auto make = [](auto change)
        {
            QJsonObject o = BuiltInThemeObject(false);
            change(o);
            return ThemeBytes(o);
        };
        QTest::newRow("built-in as it is") << make([](QJsonObject&) {}) << true << 0;
        // The spelling is matched with case: "Light" is not taken for "light" and gives the dark
        // scheme, 1, without failing the load.
        QTest::newRow("\"Light\" is dark")
            << make([](QJsonObject& o) { o.insert("ColorScheme", "Light"); }) << true << 1;
        QTest::newRow("\"light\" is light")
            << make([](QJsonObject& o) { o.insert("ColorScheme", "light"); }) << true << 0;
        // FlatStyle may be absent, unlike Description, ReadOnly and Version in the rows after it.
        QTest::newRow("no FlatStyle loads")
            << make([](QJsonObject& o) { o.remove("FlatStyle"); }) << true << 0;
        QTest::newRow("no Description fails")
            << make([](QJsonObject& o) { o.remove("Description"); }) << false << 0;
        QTest::newRow("no ReadOnly fails")
            << make([](QJsonObject& o) { o.remove("ReadOnly"); }) << false << 0;
        QTest::newRow("no Version fails") << make([](QJsonObject& o) { o.remove("Version"); }) << false << 0;
        // The number of layer colours must be exactly 32: one fewer fails here, one more fails in
        // the next row.
        QTest::newRow("31 layer colours fail")
            << make(
                   [](QJsonObject& o)
                   {
                       // toArray() returns a copy, so the shortened array has to be put back into
                       // the document with SetThemeValue().
                       QJsonArray a = o["Workspace"].toObject()["LayerColors"].toArray();
                       a.removeLast();
                       SetThemeValue(o, "Workspace", "LayerColors", a);
                   })
            << false << 0;
        QTest::newRow("33 layer colours fail")
            << make(
                   [](QJsonObject& o)
                   {
                       QJsonArray a = o["Workspace"].toObject()["LayerColors"].toArray();
                       a.append("#FF000000");
                       SetThemeValue(o, "Workspace", "LayerColors", a);
                   })
            << false << 0;
        QTest::newRow("no layer text colours fail")
            << make([](QJsonObject& o) { RemoveThemeValue(o, "Workspace", "LayerTextColors"); }) << false
            << 0;
        QTest::newRow("a missing workspace role fails")
            << make([](QJsonObject& o) { RemoveThemeValue(o, "Workspace", "BrandColorLow"); }) << false << 0;
        // Icon roles are checked less strictly than palette roles: a role may lack one of its
        // modes, but the role itself must be there. A palette role needs its groups too, as the
        // row without "Inactive" shows.
        QTest::newRow("icon role without Selected loads")
            << make([](QJsonObject& o) { RemoveThemeValue(o, "IconTheme", "Critical", "Selected"); }) << true
            << 0;
        QTest::newRow("a missing icon role fails")
            << make([](QJsonObject& o) { RemoveThemeValue(o, "IconTheme", "Success"); }) << false << 0;
        QTest::newRow("palette role without Inactive fails")
            << make([](QJsonObject& o) { RemoveThemeValue(o, "Palette", "ToolTipText", "Inactive"); })
            << false << 0;
        // "NoRole" is required like the other palette roles, although its name suggests a mere
        // placeholder.
        QTest::newRow("a missing palette role fails")
            << make([](QJsonObject& o) { RemoveThemeValue(o, "Palette", "NoRole"); }) << false << 0;
        // Keys the loader doesn't know are passed over, and the text of a colour is not a reason
        // to refuse the file. badColourIsInvalid() shows what becomes of such a colour.
        QTest::newRow("unknown keys and a bad colour load")
            << make(
                   [](QJsonObject& o)
                   {
                       o.insert("Extra", 5);
                       SetThemeValue(o, "Workspace", "DrawLine", "not a colour");
                   })
            << true << 0;
        QTest::newRow("not JSON") << QByteArray("{ \"Version\": 1,") << false << 0;
        QTest::newRow("an array") << QByteArray("[1, 2]") << false << 0;
    }

    void documentRules()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, loads);
        QFETCH(int, scheme);
        Core_Theme theme;
        QCOMPARE(theme.Deserialize(document), loads);
        // A refused document may still have changed the scheme, as
        // failedLoadKeepsColoursButHeader() shows, so it is compared after a successful load
        // alone.
        if (loads)
            QCOMPARE(theme.GetColorScheme(), scheme);
    }

    // The mode left out of the document takes the colour of a default KWIconTheme, while the other
    // modes of the same role still come from the document. Role 6 is "Critical".
    void missingIconModeKeepsDefault()
    {
        QJsonObject o = BuiltInThemeObject(false);
        RemoveThemeValue(o, "IconTheme", "Critical", "Selected");
        Core_Theme theme;
        QVERIFY(theme.Deserialize(ThemeBytes(o)));
        QCOMPARE(theme.GetIconTheme().ColorAt(6, QIcon::Selected), KWIconTheme().ColorAt(6, QIcon::Selected));
        QCOMPARE(theme.GetIconTheme().ColorAt(6, QIcon::Active).name(QColor::HexArgb),
                 QStringLiteral("#ffe83030"));
    }

    // Role 4 is "DrawLine". The load succeeds and the colour comes out invalid, so code that
    // paints with a role has to reckon with QColor::isValid() being false.
    void badColourIsInvalid()
    {
        QJsonObject o = BuiltInThemeObject(false);
        SetThemeValue(o, "Workspace", "DrawLine", "not a colour");
        Core_Theme theme;
        QVERIFY(theme.Deserialize(ThemeBytes(o)));
        QVERIFY(!theme.GetLayerColor(4).isValid());
    }

    // A false result does not mean an untouched theme: name, version and scheme are already those
    // of the refused document, while the colours are still the old ones. The dark theme is loaded
    // first and a light document refused, so that both halves can be told apart.
    void failedLoadKeepsColoursButHeader()
    {
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(true));
        QJsonObject o = BuiltInThemeObject(false);
        o.insert("Name", "Broken");
        o.insert("Version", 7);
        // Makes the load fail in the workspace part, with the header entries intact.
        RemoveThemeValue(o, "Workspace", "LayerTextColors");
        QVERIFY(!theme.Deserialize(ThemeBytes(o)));
        QCOMPARE(theme.GetName(), QStringLiteral("Broken"));
        QCOMPARE(theme.GetVersion(), 7);
        // 0 is the scheme of the refused light document; the dark theme loaded before had 1.
        QCOMPARE(theme.GetColorScheme(), 0);
        // Palette and colours are still those of the dark theme.
        QCOMPARE(theme.GetPaletteColor(QPalette::Window, QPalette::Active), QColor(0x1E, 0x1E, 0x1E));
        QCOMPARE(theme.GetLayerColor(0).name(), QStringLiteral("#1e1e1e"));
    }

    // Covers an empty path, a path that doesn't exist and a path that exists but is a folder.
    void loadFromFileFailures()
    {
        Core_Theme theme;
        QVERIFY(!theme.LoadFromFile(QString()));
        QVERIFY(!theme.IsLoaded());
        QVERIFY(!theme.LoadFromFile(QStringLiteral("/no/such/theme.json")));
        QTemporaryDir dir;
        // The name ends like a theme file, so neither the extension nor a mere check that the path
        // exists would turn it away.
        const QString folderPath = dir.filePath(QStringLiteral("a folder.json"));
        QDir().mkpath(folderPath);
        QVERIFY(!theme.LoadFromFile(folderPath));
    }

    // A path that can't be loaded still gives a usable theme, the light one. Without a path the
    // constructor follows the colour scheme query, here set to answer dark.
    void pathConstructorFallsBackToLight()
    {
        const Core_Theme broken(QStringLiteral("/no/such/file.json"));
        QCOMPARE(broken.GetName(), QStringLiteral("Classic Light"));
        SetColorSchemeQuery(DarkScheme);
        const Core_Theme platform;
        // Put back before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the dark answer in place for the tests that follow.
        SetColorSchemeQuery(nullptr);
        QCOMPARE(platform.GetName(), QStringLiteral("Classic Dark"));
        // Each construction publishes its icon theme.
        QCOMPARE(CurrentAppIconTheme().ColorAt(4, QIcon::Normal),
                 platform.GetIconTheme().ColorAt(4, QIcon::Normal));
    }

    // Equal contents must give equal hashes, whether they were built in or read from bytes, and a
    // change to a single value must give another one.
    void hash()
    {
        Core_Theme a;
        Core_Theme b;
        QVERIFY(a.LoadBuiltIn(false));
        QVERIFY(b.LoadBuiltIn(false));
        QCOMPARE(a.GenerateHash(), b.GenerateHash());
        QVERIFY(a.IsHashValid());

        const quint64 base = a.GetHash();
        // Reads the object into a theme of its own, so no hash depends on what was loaded before.
        // A document that fails to load gives 0.
        auto hashOf = [](const QJsonObject& o)
        {
            Core_Theme t;
            return t.Deserialize(ThemeBytes(o)) ? t.GenerateHash() : 0;
        };
        QJsonObject o = BuiltInThemeObject(false);
        // The unchanged object is the control: it has to match the built-in theme, or the
        // differences below would prove nothing.
        QCOMPARE(hashOf(o), base);
        // QJsonObject copies by value, so o stays as it was and each variant differs from it in
        // one entry.
        QJsonObject layer = o;
        QJsonArray colours = layer["Workspace"].toObject()["LayerColors"].toArray();
        // One of the 32 layer colours is enough. The variants after it touch one palette group,
        // one icon mode, the version and the scheme.
        colours.replace(17, "#FF7D87BA");
        SetThemeValue(layer, "Workspace", "LayerColors", colours);
        QVERIFY(hashOf(layer) != base);
        QJsonObject palette = o;
        SetThemeValue(palette, "Palette", "Shadow", "#FF696968", "Inactive");
        QVERIFY(hashOf(palette) != base);
        QJsonObject icon = o;
        SetThemeValue(icon, "IconTheme", "Success", "#FF00C821", "Selected");
        QVERIFY(hashOf(icon) != base);
        QJsonObject version = o;
        version.insert("Version", 2);
        QVERIFY(hashOf(version) != base);
        QJsonObject scheme = o;
        scheme.insert("ColorScheme", "dark");
        QVERIFY(hashOf(scheme) != base);

        // Renaming marks the stored hash as out of date, and GetHash() must not go on returning
        // the earlier value.
        a.SetName(QStringLiteral("Other"));
        QVERIFY(!a.IsHashValid());
        QVERIFY(a.GetHash() != base);
    }

    // Letters without accents and the signs _ - . ( ) are kept, other characters are dropped, and
    // dots at either end are removed.
    void setName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The blank is dropped and so is the dot at the end, which leaves "MyTheme"; a dot between
        // other characters stays, as in "a_b-c.(d)".
        QTest::newRow("inner blank and trailing dot") << "My Theme."
                                                      << "MyTheme";
        // Nothing is left after dropping, and the name does become empty. That differs from the
        // next row, where an empty argument leaves the old name alone.
        QTest::newRow("only disallowed") << "!!!"
                                         << "";
        QTest::newRow("empty changes nothing") << ""
                                               << "Classic Light";
        QTest::newRow("allowed signs") << "a_b-c.(d)"
                                       << "a_b-c.(d)";
        QTest::newRow("leading dots") << "..x.."
                                      << "x";
        // The accented letter is left out, not replaced by a plain "e", hence "Thme".
        QTest::newRow("non-ASCII letters dropped") << "Thème"
                                                   << "Thme";
        QTest::newRow("System") << "System"
                                << "System";
    }

    void setName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(false));
        theme.SetName(name);
        QCOMPARE(theme.GetName(), expected);
    }

    // Valid roles run from 0 to 66. The first two rows lie just outside on either side, and their
    // empty text means that an invalid colour is expected.
    void layerColorRange_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("-1") << -1 << QString();
        QTest::newRow("67") << 67 << QString();
        QTest::newRow("0 background") << 0 << "#ffbdc3c7";
        QTest::newRow("45 critical fill") << 45 << "#ffe74c3c";
        QTest::newRow("66 last") << 66 << "#ff1f5673";
    }

    void layerColorRange()
    {
        QFETCH(int, role);
        QFETCH(QString, expected);
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(false));
        const QColor c = theme.GetLayerColor(role);
        QCOMPARE(c.isValid(), !expected.isEmpty());
        if (c.isValid())
            QCOMPARE(c.name(QColor::HexArgb), expected);
    }

    // Loading alone doesn't touch the application; Apply() sets the application palette and
    // publishes the icon theme, and it must leave the hash valid.
    void applySetsPaletteAndProperty()
    {
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(true));
        QVERIFY(!theme.IsApplied());
        theme.Apply();
        QVERIFY(theme.IsApplied());
        QVERIFY(theme.IsHashValid());
        QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Window), QColor(0x1E, 0x1E, 0x1E));
        // The icon theme travels as a property of the application object, so other code can read
        // it without knowing the Core_Theme. The property holds a value, which is why it is
        // compared with the theme by colour.
        const IconTheme published = qApp->property(kIconThemeProperty).value<IconTheme>();
        QCOMPARE(published.ColorAt(1, QIcon::Normal), theme.GetIconTheme().ColorAt(1, QIcon::Normal));
        // A new load clears the applied flag.
        QVERIFY(theme.LoadBuiltIn(false));
        QVERIFY(!theme.IsApplied());
    }
};

// Needs the QApplication that this macro creates when Qt Widgets is in use, since the palette test
// reads QApplication::palette().
QTEST_MAIN(TestCoreTheme)
#include "tst_coretheme.moc"
