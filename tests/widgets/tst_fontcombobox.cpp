// The font chooser: its list under the section headers, stepping with the
// arrow keys and the wheel (never onto row 0, over headers), the popup
// announcements, and the row painting (own face below 2000 rows, the plain
// font from 2000 on; header, hidden and selected looks) checked on rendered
// row images. A test font whose every glyph is a solid block, made with
// python3 fontTools, makes "drawn in its own face" visible as ink.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/QKWFontComboBox.h"

#include "support/Python.h"
#include "support/TextTestFonts.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace
{
// Prints the font file to standard output. Each block is 600 units wide with an advance of 600 and
// fills the full height from -200 to 800, so neighbouring letters join into one solid bar. The
// space stays empty. The two range bits declare Latin support, which initTestCase() checks through
// writingSystems().
const char kBlockFontScript[] = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
chars = list(range(0x21, 0x7f)) + list(range(0xa1, 0x250))
names = [".notdef", "space"] + ["g%04x" % c for c in chars]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
cmap = {0x20: "space"}
cmap.update({c: "g%04x" % c for c in chars})
fb.setupCharacterMap(cmap)
def block():
    pen = TTGlyphPen(None)
    pen.moveTo((0, -200)); pen.lineTo((0, 800)); pen.lineTo((600, 800)); pen.lineTo((600, -200)); pen.closePath()
    return pen.glyph()
glyphs = {n: block() for n in names}
glyphs["space"] = TTGlyphPen(None).glyph()
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({n: (600, 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "KWBlockFace", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
            ulUnicodeRange1=1, ulCodePageRange1=1)
fb.setupPost()
fb.save(sys.stdout.buffer)
)PY";

// Must equal the familyName in the script above, since Qt finds the font by that name.
const QString kBlock = QStringLiteral("KWBlockFace");

// Dark pixels right of the icon: the drawn name.
int Ink(const QImage& image)
{
    // Counts pixels with a grey value below 128. Dark red text counts as well, as qGray gives 128
    // * 11 / 32 = 44, so hidden rows can be measured the same way, while a light button background
    // of 0xE0 (224) does not count.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 24; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// One row of `rows` painted by the delegate: row 0 carries the given text,
// kind flags and key.
QImage PaintRow(const QString& text, int flags, const QString& key, int rows, bool selected = false)
{
    // The row count is a parameter because the delegate chooses between own face and plain font by
    // the size of the model. Rows other than the first stay empty; they are there to be counted.
    QStandardItemModel model(rows, 1);
    model.setData(model.index(0, 0), text, Qt::DisplayRole);
    // The combo's items use the same roles: the kind flags under UserRole and the font key under
    // UserRole + 1.
    model.setData(model.index(0, 0), flags, Qt::UserRole);
    model.setData(model.index(0, 0), key, Qt::UserRole + 1);
    QKWFontFamilyDelegate delegate;
    QStyleOptionViewItem option;
    // Other tests depend on this size: the separator is expected at y 20, half of 40, and
    // backgrounds are probed at x 350, close to the right edge.
    option.rect = QRect(0, 0, 360, 40);
    option.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    // rowLooks() builds its palette from the same grey to work out the expected colours, so the
    // two must be changed together.
    option.palette = QPalette(QColor(0xE0, 0xE0, 0xE0));
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    option.direction = Qt::LeftToRight;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    // White stands for "not painted": a row whose background the delegate leaves alone shows it.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

// Builds a wheel event that carries its movement in the angle delta and leaves the pixel delta
// empty. One notch of an ordinary wheel is 120, positive for up.
QWheelEvent Wheel(int dy, bool inverted)
{
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, inverted);
}
} // namespace

class TestFontComboBox : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;

private slots:
    // Order matters here: the block font joins Qt's database before the system fonts are
    // registered, and the favourites are in place before any combo is built. The two DejaVu
    // families must be installed, because the row numbers used by later tests rest on them.
    void initTestCase()
    {
        QByteArray font;
        QString error;
        // The script takes no input; its standard output, the font file, ends up in font.
        QVERIFY2(RunPython(QString::fromLatin1(kBlockFontScript), QByteArray(), font, error), qPrintable(error));
        const int id = QFontDatabase::addApplicationFontFromData(font);
        // Qt returns -1 when it cannot load the font data.
        QVERIFY(id >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{kBlock});
        QVERIFY(QFontDatabase::writingSystems(kBlock).contains(QFontDatabase::Latin));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Serif")));

        m_prefs.FontFavorites = {KWFont::FromFamily(QStringLiteral("DejaVu Sans")),
                                 KWFont::FromFamily(QStringLiteral("DejaVu Serif"))};
        SetAppPrefs(&m_prefs);
        GetFontRegistry().RegisterSystemFonts();
    }

    // The global pointer refers to a member of this object, so it is cleared before the object
    // goes away.
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    // Fixes the row layout the other tests count on: header 0, favourites in 1 and 2, header 3,
    // and the full list from row 4 on.
    void sectionsAndRows()
    {
        QKWFontComboBox combo;
        QCOMPARE(combo.headerRows(), (QList<int>{0, 3}));
        QCOMPARE(combo.itemText(0), QStringLiteral("Favorite"));
        QCOMPARE(combo.itemData(0, Qt::UserRole).toInt(), int(FontRowHeader));
        QCOMPARE(combo.itemText(1), QStringLiteral("DejaVu Sans"));
        QCOMPARE(combo.itemText(2), QStringLiteral("DejaVu Serif"));
        QCOMPARE(combo.itemText(3), QStringLiteral("All Fonts"));
        // More than 6 rows means at least three fonts below the second header, rows 4 to 6.
        QVERIFY(combo.count() > 6);
        QCOMPARE(combo.maxVisibleItems(), 20);
        QVERIFY(combo.isEditable());

        // The current favourite is chosen in its section, not under All Fonts.
        combo.setCurrentFont(GetFontRegistry().FindSystem(QStringLiteral("DejaVu Serif")));
        // DejaVu Serif is a system font as well as a favourite, so the search has to settle on the
        // first section.
        QCOMPARE(combo.currentIndex(), 2);
        // The same font again: nothing.
        QSignalSpy changed(&combo, &QKWFontComboBox::currentKWFontChanged);
        combo.setCurrentFont(GetFontRegistry().FindSystem(QStringLiteral("DejaVu Serif")));
        combo.setCurrentFontByName(QStringLiteral("No Such Font"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(combo.currentIndex(), 2);
    }

    // Rows 0 and 3 are headers. A step that would land on row 3 goes one further in the same
    // direction, so 2 goes down to 4 and 4 goes up to 2. Row 1 has nothing but a header above it
    // and therefore stays. The reports column is the number of change signals: one for a move,
    // even across a header, and none when the row stays.
    void stepping_data()
    {
        QTest::addColumn<int>("start"); // -1: the last row
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("reports");
        QTest::newRow("up on row 1 stays") << 1 << "up" << 1 << 0;
        QTest::newRow("down") << 1 << "down" << 2 << 1;
        QTest::newRow("down onto a header moves on") << 2 << "down" << 4 << 1;
        QTest::newRow("up onto a header moves on") << 4 << "up" << 2 << 1;
        QTest::newRow("down on the last row stays") << -1 << "down" << -1 << 0;
        QTest::newRow("wheel up") << 2 << "wheel up" << 1 << 1;
        QTest::newRow("wheel down") << 1 << "wheel down" << 2 << 1;
        QTest::newRow("wheel never onto row 0") << 1 << "wheel up" << 1 << 0;
        // The inverted flag turns the direction round: a positive delta, which is up, then steps
        // down the list.
        QTest::newRow("inverted wheel up moves down") << 1 << "inverted wheel up" << 2 << 1;
        QTest::newRow("inverted wheel down moves up") << 2 << "inverted wheel down" << 1 << 1;
        QTest::newRow("wheel onto a header moves on") << 4 << "wheel up" << 2 << 1;
    }
    void stepping()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, expected);
        QFETCH(int, reports);
        QKWFontComboBox combo;
        // The last row depends on the fonts installed, so the data table writes it as -1 and it is
        // worked out here, for the start as well as the expected row.
        const int last = combo.count() - 1;
        // Set before the spy exists, so choosing the start row is not counted as a report.
        combo.setCurrentIndex(start < 0 ? last : start);
        QSignalSpy changed(&combo, &QKWFontComboBox::currentKWFontChanged);

        // Keys reach the combo through its line edit, as when typing in it.
        if (action == QLatin1String("up"))
            QTest::keyClick(combo.lineEdit(), Qt::Key_Up);
        else if (action == QLatin1String("down"))
            QTest::keyClick(combo.lineEdit(), Qt::Key_Down);
        else
        {
            const bool inverted = action.startsWith(QLatin1String("inverted"));
            // The name of the action gives the sign of the delta, and the inverted flag is
            // separate: "inverted wheel up" sends +120 with the flag set.
            QWheelEvent wheel = Wheel(action.endsWith(QLatin1String("up")) ? 120 : -120, inverted);
            QCoreApplication::sendEvent(&combo, &wheel);
            // Must hold even when the row stays, as for the wheel up on row 1.
            QVERIFY(wheel.isAccepted());
        }
        const int row = expected < 0 ? last : expected;
        QCOMPARE(combo.currentIndex(), row);
        QCOMPARE(changed.count(), reports);
        // The reported font and the key stored in the row have to agree, so a move that changes
        // the row but not the font fails here.
        QCOMPARE(combo.currentKWFont().basename, combo.itemData(row, Qt::UserRole + 1).toString());
        if (reports)
            QCOMPARE(changed.first().first().value<KWFont>().basename, combo.currentKWFont().basename);
        // The direction is needed only while a step is under way. It must be back at 0 afterwards,
        // whether or not the row moved.
        QCOMPARE(combo.stepDirection(), 0);
    }

    // A header chosen without a step direction sends the combo back to the row it came from and
    // does not skip on to a font. The return is still announced once, although the font is the
    // same as before.
    void clickOnHeaderKeepsTheFont()
    {
        QKWFontComboBox combo;
        combo.setCurrentIndex(2);
        QSignalSpy changed(&combo, &QKWFontComboBox::currentKWFontChanged);
        combo.setCurrentIndex(3); // as a click in the list does
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(combo.currentKWFont().basename, QStringLiteral("DejaVu Serif"));
        QCOMPARE(changed.count(), 1);

        // A step that went nowhere leaves no direction for the next click.
        combo.setCurrentIndex(1);
        // Up on row 1 does not move. Were its direction kept, the click on header 3 below would
        // step up to row 2 instead of going back to row 1.
        QTest::keyClick(combo.lineEdit(), Qt::Key_Up);
        combo.setCurrentIndex(3);
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(combo.currentKWFont().basename, QStringLiteral("DejaVu Sans"));
    }

    void popupIsAnnounced()
    {
        QKWFontComboBox combo;
        combo.show();
        // The list can become visible only when the combo itself is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QList<QPair<bool, bool>> seen; // (shown, list visible at the signal)
        // Visibility is read inside the slot, so each pair shows the state of the list at the
        // moment of the signal and not after the call.
        connect(&combo, &QKWFontComboBox::popupStateChanged, &combo,
                [&](bool shown) { seen.append({shown, combo.view()->isVisible()}); });
        combo.showPopup();
        QVERIFY(combo.view()->isVisible());
        combo.hidePopup();
        // The opening is announced before the list is visible, and the closing once it is hidden,
        // so visibility is false in both pairs.
        QCOMPARE(seen, (QList<QPair<bool, bool>>{{true, false}, {false, false}}));
    }

    // 1999 rows draw a system font's name in its own face; 2000 draw every
    // name in the plain enlarged font, as does a single-line font's row.
    void ownFaceBelowTwoThousandRows()
    {
        // The delegate has to find the row's key in the registry to use the font's own face; the
        // row with an unknown key below shows what happens otherwise.
        GetFontRegistry().Insert(KWFont::FromFamily(kBlock));
        const QImage own = PaintRow(kBlock, 0, kBlock, 1999);
        const QImage plain = PaintRow(kBlock, 0, kBlock, 2000);
        const QImage unknown = PaintRow(kBlock, 0, QStringLiteral("no such key"), 1999);
        const QImage singleLine = PaintRow(kBlock, KWFont::SingleLine, kBlock, 1999);
        const QImage hiddenOwn = PaintRow(kBlock, KWFont::Hidden, kBlock, 1999);
        // Whole images are compared: at 2000 rows, with an unknown key or with the single-line
        // flag, the row must come out the same to the pixel.
        QCOMPARE(plain, unknown);
        QCOMPARE(singleLine, unknown);
        // Solid blocks cover far more area than letter strokes, so a factor of 3 tells the two
        // faces apart without depending on exact pixel counts.
        QVERIFY2(Ink(own) > 3 * Ink(plain), qPrintable(QStringLiteral("%1 %2").arg(Ink(own)).arg(Ink(plain))));
        // Hidden system fonts still show their face.
        QVERIFY(Ink(hiddenOwn) > 3 * Ink(plain));
    }

    // The row's background, probed right of the text; the hidden row's text
    // is dark red.
    void rowLooks_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("role"); // -1: untouched (white)
        QTest::newRow("plain") << 0 << false << -1;
        QTest::newRow("header") << int(FontRowHeader) << false << int(QPalette::Dark);
        QTest::newRow("hidden") << int(KWFont::Hidden) << false << int(QPalette::Button);
        QTest::newRow("selected") << 0 << true << int(QPalette::Highlight);
        QTest::newRow("selected hidden") << int(KWFont::Hidden) << true << int(QPalette::Highlight);
        QTest::newRow("shx") << int(KWFont::Shx) << false << -1;
    }
    void rowLooks()
    {
        QFETCH(int, flags);
        QFETCH(bool, selected);
        QFETCH(int, role);
        // The short text ends well before x 350, so the probes below meet background and no
        // letters.
        const QImage image = PaintRow(QStringLiteral("Ab"), flags, QStringLiteral("unlisted"), 10, selected);
        const QPalette palette(QColor(0xE0, 0xE0, 0xE0));
        const QColor expected = role < 0 ? QColor(Qt::white) : palette.color(QPalette::ColorRole(role));
        QCOMPARE(QColor(image.pixel(350, 20)), expected);
        // A second probe near the top edge shows that the colour fills the height of the row and
        // not just a band behind the text.
        QCOMPARE(QColor(image.pixel(350, 2)), expected);
    }

    // Counts exact dark red only. Smoothed letter edges have mixed colours and do not match, so
    // the block font is used for its large solid areas, and 10 rows keep the delegate in own-face
    // mode.
    void hiddenRowTextIsDarkRed()
    {
        const QImage image = PaintRow(kBlock, KWFont::Hidden, kBlock, 10);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 24; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == QColor(Qt::darkRed))
                    ++red;
        QVERIFY(red > 100);
    }

    // Walks down column 200 of a row 40 high: one black pixel at y 20, white above and below.
    void separatorIsOneLine()
    {
        const QImage image = PaintRow(QStringLiteral("ignored"), FontRowSeparator, QString(), 10);
        for (int y = 0; y < image.height(); ++y)
        {
            const QColor c(image.pixel(200, y));
            QCOMPARE(c, y == 20 ? QColor(Qt::black) : QColor(Qt::white));
        }
    }

    // A family that two foundries make is listed by Qt with each foundry; the
    // list finds it by its family name (the first foundry listed), also for a
    // favourite stored by that name.
    void familyOfTwoFoundries()
    {
        const QString family = QStringLiteral("KWFoundryFace");
        for (const char* vendor : {"KWFA", "KWFB"})
        {
            QByteArray font;
            QString error;
            QVERIFY2(TextTestFonts::MakeBlockFont(family, QLatin1String(vendor), font, error),
                     qPrintable(error));
            QVERIFY(QFontDatabase::addApplicationFontFromData(font) >= 0);
        }
        // Both entries must be present under their bracketed names, or the checks below would
        // prove nothing.
        const QStringList listed = QFontDatabase::families().filter(family + QStringLiteral(" ["));
        QVERIFY2(listed.size() == 2, qPrintable(listed.join(u',')));

        // The other tests count on the two DejaVu favourites, so they are kept here and put back
        // at the end.
        const QList<KWFont> favourites = m_prefs.FontFavorites;
        KWFont stored;
        stored.basename = family;
        m_prefs.FontFavorites = {stored};
        {
            // Built after the favourites were replaced, in a scope of its own, so that it is gone
            // before they are restored.
            QKWFontComboBox combo;
            QCOMPARE(combo.itemText(0), QStringLiteral("Favorite"));
            // The favourite was stored under the plain family name, yet its row shows the first
            // listed entry with its foundry.
            QCOMPARE(combo.itemText(1), listed.first());
            combo.setCurrentFontByName(family);
            QCOMPARE(combo.currentKWFont().basename, listed.first());
            // A full name with its foundry is matched exactly, which makes the second foundry
            // reachable although the plain name leads to the first.
            combo.setCurrentFontByName(listed.last());
            QCOMPARE(combo.currentKWFont().basename, listed.last());
        }
        m_prefs.FontFavorites = favourites;
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestFontComboBox)
#include "tst_fontcombobox.moc"
