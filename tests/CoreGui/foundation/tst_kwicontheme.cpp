/*
 * Checks the icon theme value and how it is published application-wide. main() publishes one theme
 * while no application object exists and notes what the new application then carries; a later test
 * publishes again with the application running and reads the theme back from its property. The
 * other tests work on local themes: default colours, memory layout, the flags a write clears, and
 * index limits. The published theme is shared between tests, so their order matters.
 */
#include "CoreGui/foundation/AppIconTheme.h"
#include "CoreGui/foundation/KWIconTheme.h"

#include <QGuiApplication>
#include <QMetaType>
#include <QtTest>

#include <cstring>
#include <memory>

// RawColour() reads at fixed offsets, so the size is pinned here: 4 groups of 8 colours of 16
// bytes end at 20 + 512 = 532, and the 8-byte alignment rounds that up to 536.
static_assert(sizeof(KWIconTheme) == 536);
static_assert(alignof(KWIconTheme) == 8);

namespace
{
// Whether the application carried the property right after it was made,
// when the theme had been published before.
bool g_propertyBeforeFirstPublish = true;
KWIconTheme g_publishedEarly;

// The colour at a group and index, read from the raw bytes: groups lie
// Normal, Active, Disabled, Selected, 8 colours of 16 bytes each, from 20.
QColor RawColour(const KWIconTheme& theme, int group, int index)
{
    QColor c;
    // Group 2, index 3 is read at 20 + (2 * 8 + 3) * 16 = 324. Nothing checks the bounds: group
    // must be 0 to 3 and index 0 to 7.
    std::memcpy(static_cast<void*>(&c), reinterpret_cast<const char*>(&theme) + 20 + (group * 8 + index) * 16,
                sizeof c);
    return c;
}
} // namespace

class TestKWIconTheme : public QObject
{
    Q_OBJECT

private slots:
    void freshValue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Normal 4") << int(QIcon::Normal) << 4 << "#170000";
        QTest::newRow("Active 4") << int(QIcon::Active) << 4 << "#333388";
        QTest::newRow("Disabled 4") << int(QIcon::Disabled) << 4 << "#333388";
        QTest::newRow("Selected 4") << int(QIcon::Selected) << 4 << "#333388";
        QTest::newRow("Disabled 1") << int(QIcon::Disabled) << 1 << "#666666";
        QTest::newRow("Disabled 5") << int(QIcon::Disabled) << 5 << "#8b8b61";
        QTest::newRow("Normal 2") << int(QIcon::Normal) << 2 << "#00e1ff";
        QTest::newRow("Selected 7") << int(QIcon::Selected) << 7 << "#00b61d";
        QTest::newRow("Disabled 7") << int(QIcon::Disabled) << 7 << "#34b24e";
    }

    void freshValue()
    {
        QFETCH(int, mode);
        QFETCH(int, index);
        QFETCH(QString, colour);
        const KWIconTheme theme;
        QVERIFY(theme.builtIn);
        QVERIFY(!theme.cachedKeyValid);
        QCOMPARE(theme.cachedKey, quint64(0));
        const QColor c = theme.ColorAt(index, QIcon::Mode(mode));
        // name() gives only #rrggbb, so the alpha needs its own check.
        QCOMPARE(c.name(), colour);
        QCOMPARE(c.alpha(), 255);
    }

    void groupsLieInMemoryOrder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("group");
        // QIcon numbers Disabled as 1 and Active as 2, while Active comes first in memory, so the
        // group can't be taken from the mode's value.
        QTest::newRow("Normal first") << int(QIcon::Normal) << 0;
        QTest::newRow("Active second") << int(QIcon::Active) << 1;
        QTest::newRow("Disabled third") << int(QIcon::Disabled) << 2;
        QTest::newRow("Selected fourth") << int(QIcon::Selected) << 3;
    }

    void groupsLieInMemoryOrder()
    {
        QFETCH(int, mode);
        QFETCH(int, group);
        KWIconTheme theme;
        // Red carries the group and green the index, (20, 5, 200) for group 2, index 5, so a
        // colour read from the wrong slot can't match.
        for (int i = 0; i < 8; ++i)
            theme.SetColorAt(QColor(10 * group, i, 200), i, QIcon::Mode(mode));
        for (int i = 0; i < 8; ++i)
        {
            QCOMPARE(RawColour(theme, group, i), QColor(10 * group, i, 200));
            QCOMPARE(theme.ColorAt(i, QIcon::Mode(mode)), QColor(10 * group, i, 200));
        }
    }

    void settingTheDefaultClearsBuiltIn()
    {
        KWIconTheme theme;
        theme.cachedKey = 99;
        theme.cachedKeyValid = true;
        // Writes back the colour that is already there: setting a colour clears the flag even when
        // nothing changes.
        theme.SetColorAt(theme.ColorAt(0, QIcon::Normal), 0, QIcon::Normal);
        QVERIFY(!theme.builtIn);
        QVERIFY(!theme.cachedKeyValid);
    }

    void outOfRangeIndex()
    {
        KWIconTheme theme;
        QVERIFY(!theme.ColorAt(8, QIcon::Normal).isValid());
        QVERIFY(!theme.ColorAt(-1, QIcon::Active).isValid());
        // An accepted write would clear builtIn, so finding it still set shows that this one was
        // ignored.
        theme.SetColorAt(Qt::red, 8, QIcon::Normal);
        QVERIFY(theme.builtIn);
    }

    // Has to run before publishedAsPropertyByBothNames(), which replaces the published theme; Qt
    // Test runs the slots in declaration order.
    void publishedBeforeTheApplicationOnlyStored()
    {
        QVERIFY(!g_propertyBeforeFirstPublish);
        QCOMPARE(CurrentAppIconTheme().ColorAt(3, QIcon::Normal), g_publishedEarly.ColorAt(3, QIcon::Normal));
    }

    void publishedAsPropertyByBothNames()
    {
        KWIconTheme theme;
        theme.SetColorAt(QColor(1, 2, 3), 6, QIcon::Selected);
        SetAppIconTheme(theme);
        const QVariant value = QCoreApplication::instance()->property(kIconThemeProperty);
        QVERIFY(value.isValid());
        // fromName() finds only registered names. Equal ids mean both names lead to one and the
        // same type.
        const QMetaType byName = QMetaType::fromName("IconTheme");
        const QMetaType byTypedef = QMetaType::fromName("KWIconTheme");
        QVERIFY(byName.isValid());
        QCOMPARE(byTypedef.id(), byName.id());
        QCOMPARE(value.metaType().id(), byName.id());
        QCOMPARE(value.value<IconTheme>().ColorAt(6, QIcon::Selected), QColor(1, 2, 3));
        // The property holds a copy.
        theme.SetColorAt(Qt::white, 6, QIcon::Selected);
        QCOMPARE(QCoreApplication::instance()
                     ->property(kIconThemeProperty)
                     .value<IconTheme>()
                     .ColorAt(6, QIcon::Selected),
                 QColor(1, 2, 3));
    }
};

int main(int argc, char* argv[])
{
    g_publishedEarly.SetColorAt(QColor(9, 8, 7), 3, QIcon::Normal);
    // Must stay ahead of the application object. The QTEST main macros create the application
    // first, so they can't cover this case.
    SetAppIconTheme(g_publishedEarly);
    QGuiApplication app(argc, argv);
    g_propertyBeforeFirstPublish = app.property(kIconThemeProperty).isValid();
    TestKWIconTheme test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kwicontheme.moc"
