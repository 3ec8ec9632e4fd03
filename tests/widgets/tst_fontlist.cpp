// The font list with the test fonts: its sections with and without
// favourites, the kind switches of its context menu, hiding the current
// font, the looks of hidden favourites and single-line rows, and the
// writing-system rule of the row samples.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/QKWFontComboBox.h"

#include "support/TextTestFonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QtTest>

using WS = QFontDatabase::WritingSystem;
// Lets the list of writing systems be stored in a QVariant, which is how the data table of
// writingSystems() carries it from the row to QFETCH.
Q_DECLARE_METATYPE(QList<QFontDatabase::WritingSystem>)

namespace
{
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

// Compares the name kept under Qt::UserRole + 1, not the displayed text. The first match at or
// after the start row wins, and -1 means that the font is not listed. Callers test for > 0 because
// row 0 is a section header.
int RowOf(const QKWFontComboBox& combo, const QString& name, int from = 0)
{
    for (int i = from; i < combo.count(); ++i)
        if (combo.itemData(i, Qt::UserRole + 1).toString() == name)
            return i;
    return -1;
}

// One row of the combo painted by its own delegate.
QImage PaintComboRow(QKWFontComboBox& combo, int row)
{
    // The delegate gets a hand-made option instead of one from a view, so the combo need not be
    // shown and size, font and colours are the same on each run. Neither the selected nor the
    // mouse-over state is set, so no highlight colours get into the pixels that are counted later.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 420, 40);
    option.font = QFont(kSans, 10);
    // hiddenFavouriteLooks() builds its palette from the same grey to compare the background; the
    // two values have to change together.
    option.palette = QPalette(QColor(0xE0, 0xE0, 0xE0));
    option.state = QStyle::State_Enabled;
    option.direction = Qt::LeftToRight;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Without the fill, whatever the delegate leaves
    // unpainted would make the pixel counts random.
    image.fill(Qt::white);
    QPainter painter(&image);
    combo.itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
    return image;
}

// Counts the dark pixels, those with a grey value below 128, as a measure of how heavily a row is
// drawn. The leftmost 24 columns are left out, so a row image of 420 x 40 has 396 x 40 = 15840
// pixels looked at.
int Ink(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 24; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// The action texts of the combo's context menu, read while it runs.
QStringList MenuTexts(QKWFontComboBox& combo)
{
    QStringList texts;
    // Has to be queued before the event is sent: sendEvent() does not return while the menu is
    // open, and only the menu's own event loop gets to run the timer. The lambda may write to the
    // local list because it runs inside that call.
    QTimer::singleShot(0, &combo,
                       [&texts]
                       {
                           // Leaves the list empty if the active popup is not a menu, so a test
                           // that expects an entry then fails on its contains() check.
                           if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                           {
                               for (QAction* action : menu->actions())
                                   if (!action->isSeparator())
                                       texts.append(action->text());
                               // Ends the menu's event loop, which lets the sendEvent() below
                               // return.
                               menu->close();
                           }
                       });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), combo.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&combo, &event);
    return texts;
}

// Puts one SHX font into the global registry for the length of a block. The destructor takes out
// all SHX fonts, also when a failing QVERIFY leaves the test early, so the tests that follow start
// without any.
struct ShxScope
{
    ShxScope()
    {
        KWFont shx;
        shx.flags = KWFont::Shx;
        shx.basename = QStringLiteral("teststroke");
        shx.family = QStringLiteral("teststroke");
        GetFontRegistry().Insert(shx);
    }
    ~ShxScope()
    {
        GetFontRegistry().ClearShx();
        // This signal of QGuiApplication normally comes from Qt. Emitting it by hand tells whoever
        // is connected that the set of fonts has changed.
        emit qGuiApp->fontDatabaseChanged();
    }
};
} // namespace

// The tests share two pieces of state. The preferences are put back to their defaults before each
// test, but the font registry is global and keeps its flags, so a test that hides a font has to
// unhide it again.
class TestFontList : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;

private slots:
    void initTestCase()
    {
        // The later tests look for these fonts by name, so they are registered and checked first.
        // If a check in initTestCase() fails, Qt Test runs none of the test functions.
        QString error;
        QVERIFY2(TextTestFonts::Register(error), qPrintable(error));
        SetAppPrefs(&m_prefs);
        QVERIFY(GetFontRegistry().ContainsSystem(TextTestFonts::SingleLineFamily()));
        QVERIFY(GetFontRegistry().ContainsSystem(kMono));
    }
    // Assigns into the same object instead of making a new one, so the pointer handed to
    // SetAppPrefs() stays valid.
    void init() { m_prefs = AppPrefs(); }
    // Takes the pointer back while the member it refers to still exists.
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    void firstSection()
    {
        QKWFontComboBox plain;
        QCOMPARE(plain.itemText(0), QStringLiteral("All Fonts"));
        QCOMPARE(plain.headerRows(), QList<int>{0});
        QVERIFY(RowOf(plain, kSerif) > 0);

        m_prefs.FontFavorites = {KWFont::FromFamily(kMono), KWFont::FromFamily(QStringLiteral("Not Installed"))};
        // Built only after the favourites are set, so its first fill sees them. The rows are then
        // 0 "Favorite", 1 the mono font, 2 "All Fonts".
        QKWFontComboBox withFavourite;
        QCOMPARE(withFavourite.itemText(0), QStringLiteral("Favorite"));
        // The missing favourite is not listed.
        QCOMPARE(withFavourite.itemText(2), QStringLiteral("All Fonts"));
        // Selecting by name lands on the row in the favourites section, the first one that carries
        // the name.
        withFavourite.setCurrentFontByName(kMono);
        QCOMPARE(withFavourite.currentIndex(), 1);
    }

    void kindSwitches()
    {
        {
            // The block ends the life of this combo before an SHX font is registered; it shows the
            // menu and the filter with system fonts alone.
            QKWFontComboBox combo;
            const QStringList texts = MenuTexts(combo);
            QVERIFY2(!texts.contains(QStringLiteral("Show System Fonts")), qPrintable(texts.join('|')));
            QVERIFY(!texts.contains(QStringLiteral("Show SHX Fonts")));
            QVERIFY(texts.contains(QStringLiteral("Show Hidden Fonts")));
            QVERIFY(texts.contains(QStringLiteral("Add to Favorites")));
            QVERIFY(texts.contains(QStringLiteral("Hide this font")));
            // Without SHX fonts the kind settings do not filter.
            m_prefs.Fonts_ShowTTF = false;
            // The preference was changed behind the combo's back, so the list has to be rebuilt by
            // hand before it is looked at.
            combo._q_updateModel();
            QVERIFY(RowOf(combo, kSerif) > 0);
            m_prefs.Fonts_ShowTTF = true;
        }
        // Declared before the combo, so the combo is filled with the SHX font present and is
        // destroyed before the scope clears the registry.
        ShxScope shx;
        QKWFontComboBox combo;
        const QStringList texts = MenuTexts(combo);
        QVERIFY2(texts.contains(QStringLiteral("Show System Fonts")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("Show SHX Fonts")));

        m_prefs.Fonts_ShowSHX = false;
        combo._q_updateModel();
        QCOMPARE(RowOf(combo, QStringLiteral("teststroke")), -1);
        // SHX fonts are off already, so switching off the system fonts would leave no kind at all.
        // The combo turns the other kind on instead: ShowTTF true and ShowSHX false become false
        // and true. The list follows without another call to _q_updateModel().
        combo.onShowTTF(false);
        QVERIFY(m_prefs.Fonts_ShowSHX);
        QVERIFY(!m_prefs.Fonts_ShowTTF);
        QVERIFY(RowOf(combo, QStringLiteral("teststroke")) > 0);
        QCOMPARE(RowOf(combo, kSerif), -1);
        // The same rule the other way round: ShowSHX goes from true to false and ShowTTF comes
        // back on.
        combo.onShowSHX(false);
        QVERIFY(m_prefs.Fonts_ShowTTF);
        QVERIFY(!m_prefs.Fonts_ShowSHX);
    }

    void hidingTheCurrentFont()
    {
        QKWFontComboBox combo;
        combo.setCurrentFontByName(kSerif);
        QVERIFY(combo.currentIndex() > 0);
        QCOMPARE(combo.itemText(combo.currentIndex()), kSerif);
        // Hides whichever font is current. Its row goes, the selection falls back to row 0, the
        // flag is set in the registry and the name is added to the preferences.
        combo.onAddHidden();
        QCOMPARE(RowOf(combo, kSerif), -1);
        QCOMPARE(combo.currentIndex(), 0);
        QVERIFY(GetFontRegistry().FindSystem(kSerif).flags & KWFont::Hidden);
        QCOMPARE(m_prefs.FontsHidden.size(), 1);

        // Shown again with the hidden fonts, then unhidden for the others.
        combo.onShowHidden(true);
        const int row = RowOf(combo, kSerif);
        QVERIFY(row > 0);
        // Hiding moved the selection to row 0, so the font has to be made current again before it
        // can be unhidden. This also restores the registry flag for the tests after this one.
        combo.setCurrentIndex(row);
        combo.onRemoveHidden();
        QVERIFY(!(GetFontRegistry().FindSystem(kSerif).flags & KWFont::Hidden));
        QVERIFY(m_prefs.FontsHidden.isEmpty());
    }

    void hiddenFavouriteLooks()
    {
        // With no combo to do it, the hidden state is set in both places by hand: in the list of
        // the preferences and as a flag in the registry.
        m_prefs.FontsHidden = {KWFont::FromFamily(kMono)};
        GetFontRegistry().HideFont(kMono, false);
        m_prefs.FontFavorites = {KWFont::FromFamily(kMono)};
        QKWFontComboBox combo;
        // A hidden font normally drops out of the list, as hidingTheCurrentFont() shows, but a
        // favourite keeps its row in the first section.
        QCOMPARE(combo.itemText(1), kMono);
        const QImage image = PaintComboRow(combo, 1);
        const QPalette palette(QColor(0xE0, 0xE0, 0xE0));
        // A point near the top right corner of the 420 x 40 row, where the short name does not
        // reach, so it shows the background colour.
        QCOMPARE(QColor(image.pixel(415, 2)), palette.color(QPalette::Button));
        // Only pixels of exactly dark red count. Antialiased glyph edges are blends with the
        // background and do not match, which is why a low limit of 20 is enough to prove the text
        // colour.
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 24; x < image.width(); ++x)
                red += QColor(image.pixel(x, y)) == QColor(Qt::darkRed) ? 1 : 0;
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
        m_prefs.FontsHidden.clear();
        // init() resets the preferences but not the registry, so the flag is taken off here.
        GetFontRegistry().UnhideFont(kMono, false);
    }

    void singleLineRowInWidgetFont()
    {
        const KWFont slf = GetFontRegistry().FindSystem(TextTestFonts::SingleLineFamily());
        QVERIFY(slf.flags & KWFont::SingleLine);
        QKWFontComboBox combo;
        // The combo is filled with default preferences, so the font is found by its family name
        // like any other system font.
        const int row = RowOf(combo, TextTestFonts::SingleLineFamily());
        QVERIFY(row > 0);
        const QImage drawn = PaintComboRow(combo, row);
        // The same row drawn as a plain system font shows the block face.
        combo.setItemData(row, 0, Qt::UserRole);
        const QImage ownFace = PaintComboRow(combo, row);
        // Compares a ratio and not fixed counts, since the number of dark pixels depends on how
        // the platform renders text. The message gives both counts.
        QVERIFY2(Ink(ownFace) > 3 * Ink(drawn), qPrintable(QStringLiteral("%1 %2").arg(Ink(ownFace)).arg(Ink(drawn))));
    }

    // Each row gives the systems a font supports, the system of the locale, the system expected
    // for the sample, and whether the font has Latin. Any as the result means that no special
    // sample is picked.
    void writingSystems_data()
    {
        QTest::addColumn<QList<WS>>("systems");
        QTest::addColumn<int>("locale");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("latin");
        QTest::newRow("empty") << QList<WS>{} << int(QFontDatabase::Latin) << int(QFontDatabase::Any) << false;
        // Vietnamese beside Latin does not count as a system of its own, and a Latin locale does
        // not make Latin the answer.
        QTest::newRow("latin only") << QList<WS>{QFontDatabase::Latin, QFontDatabase::Vietnamese}
                                    << int(QFontDatabase::Latin) << int(QFontDatabase::Any) << true;
        // Greek is taken because the locale asks for it, although on its own beside Latin it gives
        // Any further down.
        QTest::newRow("locale wins") << QList<WS>{QFontDatabase::Latin, QFontDatabase::Greek, QFontDatabase::Cyrillic,
                                                  QFontDatabase::Arabic}
                                     << int(QFontDatabase::Greek) << int(QFontDatabase::Greek) << true;
        // The two Chinese systems stand in for each other when the font has only the one the
        // locale does not use.
        QTest::newRow("traditional for simplified")
            << QList<WS>{QFontDatabase::SimplifiedChinese} << int(QFontDatabase::TraditionalChinese)
            << int(QFontDatabase::SimplifiedChinese) << false;
        QTest::newRow("simplified for traditional")
            << QList<WS>{QFontDatabase::Latin, QFontDatabase::TraditionalChinese}
            << int(QFontDatabase::SimplifiedChinese) << int(QFontDatabase::TraditionalChinese) << true;
        QTest::newRow("latin and cyrillic") << QList<WS>{QFontDatabase::Latin, QFontDatabase::Cyrillic}
                                            << int(QFontDatabase::Latin) << int(QFontDatabase::Any) << true;
        // With two systems beside Latin the last one, Arabic, is taken.
        QTest::newRow("latin and hebrew, arabic")
            << QList<WS>{QFontDatabase::Latin, QFontDatabase::Hebrew, QFontDatabase::Arabic}
            << int(QFontDatabase::Latin) << int(QFontDatabase::Arabic) << true;
        QTest::newRow("latin and greek") << QList<WS>{QFontDatabase::Latin, QFontDatabase::Greek}
                                         << int(QFontDatabase::Latin) << int(QFontDatabase::Any) << true;
        // Without Latin there has to be some sample, so even Cyrillic is taken, which beside Latin
        // would give Any.
        QTest::newRow("no latin keeps the last") << QList<WS>{QFontDatabase::Greek, QFontDatabase::Cyrillic}
                                                 << int(QFontDatabase::Latin) << int(QFontDatabase::Cyrillic)
                                                 << false;
        QTest::newRow("latin and thai") << QList<WS>{QFontDatabase::Latin, QFontDatabase::Thai}
                                        << int(QFontDatabase::Latin) << int(QFontDatabase::Thai) << true;
        // Five systems beside Latin still count as a font made for Japanese; the next row adds
        // Thai as a sixth and gets Any.
        QTest::newRow("latin and five with japanese")
            << QList<WS>{QFontDatabase::Latin, QFontDatabase::Greek, QFontDatabase::Cyrillic, QFontDatabase::Hebrew,
                         QFontDatabase::Arabic, QFontDatabase::Japanese}
            << int(QFontDatabase::Latin) << int(QFontDatabase::Japanese) << true;
        QTest::newRow("latin and six with japanese")
            << QList<WS>{QFontDatabase::Latin,  QFontDatabase::Greek,  QFontDatabase::Cyrillic,
                         QFontDatabase::Hebrew, QFontDatabase::Arabic, QFontDatabase::Thai,
                         QFontDatabase::Japanese}
            << int(QFontDatabase::Latin) << int(QFontDatabase::Any) << true;
    }
    void writingSystems()
    {
        QFETCH(QList<WS>, systems);
        QFETCH(int, locale);
        QFETCH(int, expected);
        QFETCH(bool, latin);
        // The rule takes the list and the locale as arguments, so neither an installed font nor
        // the machine's own locale influences the result.
        const auto [system, hasLatin] = WritingSystemForFont(systems, WS(locale));
        QCOMPARE(int(system), expected);
        QCOMPARE(hasLatin, latin);
    }
};

QTEST_MAIN(TestFontList)
#include "tst_fontlist.moc"
