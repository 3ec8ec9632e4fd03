/*
 * Fills an editable combo box with font rows from the registry and the preferences, paints them,
 * and turns picks and steps into one current font. Rows carry their kind in Qt::UserRole and a
 * font's basename in the role after it; the painting code and the lookups read those roles instead
 * of keeping a list of their own. A rebuild runs with signals blocked and finds the row of
 * m_current again, so the choice outlives changes of the lists and filters. Clicks, arrow keys and
 * the wheel meet in onCurrentIndexChanged, where m_step tells a click (0) from a step (-1 or 1). A
 * pick made while the list is open is held until FinishPopup announces it.
 */
#include "widgets/QKWFontComboBox.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

#include <memory>
#include <utility>

namespace
{
// Qt's own font-kind pictures, from its common style.
const char kTrueTypeIcon[] = ":/qt-project.org/styles/commonstyle/images/fonttruetype-16.png";
const char kBitmapIcon[] = ":/qt-project.org/styles/commonstyle/images/fontbitmap-16.png";

// Scripts without a case give Any, which no family lists as a writing system, so the locale then
// has no say in WritingSystemForFont. Korean and Hangul are separate script values that share one
// writing system.
QFontDatabase::WritingSystem WritingSystemFromScript(QLocale::Script script)
{
    using WS = QFontDatabase;
    switch (script)
    {
    case QLocale::ArabicScript:
        return WS::Arabic;
    case QLocale::CyrillicScript:
        return WS::Cyrillic;
    case QLocale::GurmukhiScript:
        return WS::Gurmukhi;
    case QLocale::SimplifiedHanScript:
        return WS::SimplifiedChinese;
    case QLocale::TraditionalHanScript:
        return WS::TraditionalChinese;
    case QLocale::LatinScript:
        return WS::Latin;
    case QLocale::ArmenianScript:
        return WS::Armenian;
    case QLocale::BengaliScript:
        return WS::Bengali;
    case QLocale::DevanagariScript:
        return WS::Devanagari;
    case QLocale::GeorgianScript:
        return WS::Georgian;
    case QLocale::GreekScript:
        return WS::Greek;
    case QLocale::GujaratiScript:
        return WS::Gujarati;
    case QLocale::HebrewScript:
        return WS::Hebrew;
    case QLocale::JapaneseScript:
        return WS::Japanese;
    case QLocale::KhmerScript:
        return WS::Khmer;
    case QLocale::KannadaScript:
        return WS::Kannada;
    case QLocale::KoreanScript:
    case QLocale::HangulScript:
        return WS::Korean;
    case QLocale::LaoScript:
        return WS::Lao;
    case QLocale::MalayalamScript:
        return WS::Malayalam;
    case QLocale::MyanmarScript:
        return WS::Myanmar;
    case QLocale::OriyaScript:
        return WS::Oriya;
    case QLocale::TamilScript:
        return WS::Tamil;
    case QLocale::TeluguScript:
        return WS::Telugu;
    case QLocale::ThaanaScript:
        return WS::Thaana;
    case QLocale::ThaiScript:
        return WS::Thai;
    case QLocale::TibetanScript:
        return WS::Tibetan;
    case QLocale::SinhalaScript:
        return WS::Sinhala;
    case QLocale::SyriacScript:
        return WS::Syriac;
    case QLocale::OghamScript:
        return WS::Ogham;
    case QLocale::RunicScript:
        return WS::Runic;
    case QLocale::NkoScript:
        return WS::Nko;
    default:
        return WS::Any;
    }
}

} // namespace

QFontDatabase::WritingSystem WritingSystemFromLocale()
{
    // The first interface language decides, because it can differ from the system locale that sets
    // number and date formats; that locale's script serves when no language is reported.
    const QLocale system = QLocale::system();
    const QStringList languages = system.uiLanguages();
    const QLocale::Script script = languages.isEmpty() ? system.script() : QLocale(languages.first()).script();
    return WritingSystemFromScript(script);
}

namespace
{

// The option's font at 3/2 of its point size.
QFont EnlargedFont(const QFont& base)
{
    QFont font = base;
    // QFontInfo gives a point size even for a font set in pixels, where QFont::pointSize() is -1.
    // The division is whole: 9 points become 27 / 2 = 13.
    const int points = QFontInfo(base).pointSize();
    if (points > 0)
        font.setPointSize(points * 3 / 2);
    return font;
}

// Fills in kind and name alone; the other members keep their defaults, so such an entry identifies
// a font but cannot be used to draw with.
KWFont ListEntry(quint32 flags, const QString& basename)
{
    KWFont entry;
    entry.flags = flags;
    entry.basename = basename;
    return entry;
}
} // namespace

std::pair<QFontDatabase::WritingSystem, bool> WritingSystemForFont(const QFont& font)
{
    return WritingSystemForFont(QFontDatabase::writingSystems(font.family()), WritingSystemFromLocale());
}

// The list is taken by value, so the removals below do not touch the caller's. The first rule that
// matches wins, and Any means that no sample is shown.
std::pair<QFontDatabase::WritingSystem, bool>
WritingSystemForFont(QList<QFontDatabase::WritingSystem> systems, QFontDatabase::WritingSystem local)
{
    systems.removeOne(QFontDatabase::Vietnamese);
    const bool hasLatin = systems.removeOne(QFontDatabase::Latin);
    if (systems.isEmpty())
        return {QFontDatabase::Any, hasLatin};

    // Latin and Vietnamese are gone from the list by now, so a locale of either never matches here
    // and falls through to the guesses below. The two Chinese systems stand in for each other.
    if (systems.contains(local))
        return {local, hasLatin};
    if (local == QFontDatabase::TraditionalChinese && systems.contains(QFontDatabase::SimplifiedChinese))
        return {QFontDatabase::SimplifiedChinese, hasLatin};
    if (local == QFontDatabase::SimplifiedChinese && systems.contains(QFontDatabase::TraditionalChinese))
        return {QFontDatabase::TraditionalChinese, hasLatin};

    // The guesses take the last entry as the telling one, which relies on the list being in the
    // order of Qt's enum. Without Latin it is shown whatever it is.
    const QFontDatabase::WritingSystem last = systems.last();
    if (!hasLatin)
        return {last, hasLatin};
    // One system beside Latin counts if it comes after Cyrillic: Latin with Hebrew shows Hebrew,
    // Latin with Greek shows nothing.
    if (systems.size() == 1)
        return {last > QFontDatabase::Cyrillic ? last : QFontDatabase::Any, hasLatin};
    // Two systems need a last one strictly between Armenian and Vietnamese: Cyrillic and Thai give
    // Thai, while Greek and Cyrillic give Any.
    if (systems.size() <= 2 && last > QFontDatabase::Armenian && last < QFontDatabase::Vietnamese)
        return {last, hasLatin};
    // East Asian faces often bring Greek and Cyrillic along, so up to five systems are let through
    // here: Greek, Cyrillic, SimplifiedChinese and Japanese give Japanese.
    if (systems.size() <= 5 && last >= QFontDatabase::SimplifiedChinese && last <= QFontDatabase::Korean)
        return {last, hasLatin};
    return {QFontDatabase::Any, hasLatin};
}

// --- QKWFontFamilyDelegate ---

QKWFontFamilyDelegate::QKWFontFamilyDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), m_truetype(QString::fromLatin1(kTrueTypeIcon)),
      m_bitmap(QString::fromLatin1(kBitmapIcon))
{
    // Comes before the two icons below, whose paths point into the built-in resources.
    RegisterBuiltInResources();
    m_shx = QIcon(QStringLiteral(":/res/icons/shx-16.png"));
    m_header = QIcon(QStringLiteral(":/res/icons/menu-header-16.png"));
}

// Measures in the enlarged widget font, not in the row's own face, so that rows share one height.
// The view is set to uniform item sizes and relies on that. The width leaves out the icon and the
// sample.
QSize QKWFontFamilyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(EnlargedFont(option.font));
    return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()), metrics.height());
}

void QKWFontFamilyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const quint32 flags = index.data(Qt::UserRole).toUInt();
    const QString name = index.data(Qt::UserRole + 1).toString();
    const int rows = index.model() ? index.model()->rowCount(index.parent()) : 0;

    // Two fonts are kept: "font" draws the name and "sample" draws the writing system sample. They
    // differ only when a system font row is shown in its own face.
    QFont font = EnlargedFont(option.font);
    QFont sample = font;
    const FontRegistry& registry = GetFontRegistry();
    // Thousands of faces would take too long to draw.
    if ((flags & ~quint32(KWFont::Hidden)) == 0 && rows < kOwnFaceRowLimit && registry.ContainsSystem(name))
        sample.setFamily(registry.FindSystem(name).family);
    // If the family was not switched above, this describes the enlarged widget font rather than
    // the row's font.
    const auto [system, hasLatin] = WritingSystemForFont(sample);
    const bool isShx = (flags & KWFont::Shx) != 0;
    const bool isHeader = (flags & FontRowHeader) != 0;
    // A family without Latin, such as a symbol face, would make its own name unreadable, so the
    // name stays in the widget font and the face is left to the sample.
    if (!isShx && hasLatin && (flags & KWFont::SingleLine) == 0)
        font = sample;

    painter->save();
    const QRect r = option.rect;
    // A separator is a line at half height with no icon or text. The early return needs its own
    // restore to match the save above.
    if (flags & FontRowSeparator)
    {
        painter->setPen(QPen(Qt::black, 1));
        painter->drawLine(r.left(), r.top() + r.height() / 2, r.right(), r.top() + r.height() / 2);
        painter->restore();
        return;
    }

    const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QIcon* icon = nullptr;
    if (isHeader)
    {
        painter->fillRect(r, option.palette.brush(group, QPalette::Dark));
        painter->setPen(QPen(option.palette.brush(group, QPalette::Light), 0));
        icon = &m_header;
    }
    else
    {
        // Selection is tested before Hidden, so a selected hidden row has the highlight colours.
        // An unselected ordinary row gets no fill and keeps the painter's pen.
        if (option.state & QStyle::State_Selected)
        {
            painter->fillRect(r, option.palette.brush(group, QPalette::Highlight));
            painter->setPen(QPen(option.palette.brush(group, QPalette::HighlightedText), 0));
        }
        else if (flags & KWFont::Hidden)
        {
            painter->fillRect(r, option.palette.brush(group, QPalette::Button));
            painter->setPen(QPen(Qt::darkRed, 1));
        }
        if (isShx)
            icon = &m_shx;
        else
            icon = QFontDatabase::isSmoothlyScalable(text) ? &m_truetype : &m_bitmap;
    }

    QRect textRect = r;
    const QSize iconSize = icon->actualSize(r.size());
    // alignedRect mirrors the icon to the right edge in right-to-left layouts, which is why the
    // text then gives up room on that side. The gap between them is 4 pixels.
    const QRect iconRect = QStyle::alignedRect(option.direction, Qt::AlignLeft | Qt::AlignVCenter, iconSize, r);
    icon->paint(painter, iconRect, Qt::AlignCenter);
    if (option.direction == Qt::RightToLeft)
        textRect.setRight(textRect.right() - iconSize.width() - 4);
    else
        textRect.setLeft(textRect.left() + iconSize.width() + 4);

    const int align = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setFont(font);
    const bool systemRow = !isHeader && !isShx;
    const QFontMetricsF metrics(font);
    if (systemRow && metrics.ascent() > r.height())
    {
        // A tall face drawn centred on its ink, so it is not clipped.
        const double ink = metrics.tightBoundingRect(text).height();
        painter->drawText(QPointF(r.x(), int(r.y() + (ink + r.height()) / 2)), text);
    }
    else
        painter->drawText(textRect, align, text);

    if (systemRow)
    {
        // A writing system set on the delegate overrides the one found for the font; Any, the
        // default, means no override.
        const QFontDatabase::WritingSystem shown = writingSystem != QFontDatabase::Any ? writingSystem : system;
        if (shown != QFontDatabase::Any)
        {
            // Measured while the painter still has the name's font. After the setFont below, the
            // width would be that of another face and the sample could overlap the name.
            const int w = painter->fontMetrics().horizontalAdvance(text + QStringLiteral("  "));
            painter->setFont(sample);
            if (option.direction == Qt::RightToLeft)
                textRect.setRight(textRect.right() - w);
            else
                textRect.setLeft(textRect.left() + w);
            painter->drawText(textRect, align, QFontDatabase::writingSystemSample(shown));
        }
    }
    painter->restore();
}

// --- QKWFontComboBox ---

QKWFontComboBox::QKWFontComboBox(QWidget* parent) : QComboBox(parent)
{
    // Starts from the widget's own font, so that the first rebuild has a name to look for.
    m_current.family = font().family();
    m_current.basename = m_current.family;
    m_current.font = font();
    m_current.flags = 0;

    setEditable(true);
    // The combo box is the delegate's parent and deletes it.
    auto* delegate = new QKWFontFamilyDelegate(this);
    setItemDelegate(delegate);
    if (auto* list = qobject_cast<QListView*>(view()))
    {
        // With uniform sizes and batched layout the view does not have to measure and place
        // thousands of rows before it can open.
        list->setUniformItemSizes(true);
        list->setLayoutMode(QListView::Batched);
    }
    delegate->writingSystem = QFontDatabase::Any;
    // This call returns early but leaves signals blocked, so the connections and settings below
    // set off no slots of this class.
    _q_updateModel(); // nothing while constructing

    connect(this, &QComboBox::currentIndexChanged, this, &QKWFontComboBox::onCurrentIndexChanged);
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, &QKWFontComboBox::_q_updateModel);
    connect(this, &QComboBox::highlighted, this, &QKWFontComboBox::onHighlighted);

    setMaxVisibleItems(20);
    // Must be cleared before the last call below: with the flag still set, that call would also
    // return early, leaving the list empty and signals blocked for good.
    m_constructing = false;
    m_remembered = -1;
    m_step = 0;
    m_headers.clear();
    _q_updateModel();
}

QKWFontComboBox::~QKWFontComboBox() = default;

void QKWFontComboBox::setFontFilters(int filters)
{
    m_filters = filters;
    _q_updateModel();
}

// The row number is taken before the row is added, when count() is still its index. No name is
// stored in the role after Qt::UserRole, and FontForRow knows a header by that. The row stays
// selectable in the model, so onCurrentIndexChanged has to deal with a header being picked.
void QKWFontComboBox::AddHeaderRow(const QString& title)
{
    m_headers.append(count());
    addItem(title);
    setItemData(count() - 1, int(FontRowHeader), Qt::UserRole);
}

void QKWFontComboBox::AddFontRow(const KWFont& f, bool withTip, int& selected)
{
    const int row = count();
    addItem(f.basename);
    setItemData(row, f.flags, Qt::UserRole);
    setItemData(row, f.basename, Qt::UserRole + 1);
    if (withTip)
        setItemData(row, f.family, Qt::ToolTipRole);
    // Row 0 is a header, so 0 can mean "not found yet". The first match is kept: a current font at
    // row 1 under Favorite and again at row 9 selects row 1.
    if (selected == 0 && f.basename == m_current.basename)
        selected = row;
}

// Rebuilds all rows from the registry and the preferences, keeping m_current. Signals are blocked
// throughout, so clear(), addItem() and setCurrentIndex() do not reach onCurrentIndexChanged and
// change the font. A nested call returns at once and leaves the unblocking to the outer one.
void QKWFontComboBox::_q_updateModel()
{
    blockSignals(true);
    // A running rebuild, or the one after construction, unblocks them.
    if (m_constructing || m_rebuildDepth > 0)
        return;
    ++m_rebuildDepth;
    clear();
    m_headers.clear();

    FontRegistry& registry = GetFontRegistry();
    registry.RegisterSystemFonts();
    const AppPrefs* prefs = GetAppPrefs();
    int selected = 0;

    // Entries from the preferences serve as keys: the registry's own record is what gets added, so
    // flags such as Hidden are up to date. Fonts that are not registered are skipped, and an empty
    // list gets no header.
    auto addSection = [&](const QString& title, const QList<KWFont>& list)
    {
        if (list.isEmpty())
            return;
        AddHeaderRow(title);
        for (const KWFont& entry : list)
        {
            const bool shx = entry.IsShx();
            if (shx ? !registry.ContainsShx(entry.basename) : !registry.ContainsSystem(entry.basename))
                continue;
            AddFontRow(shx ? registry.FindShx(entry.basename) : registry.FindSystem(entry.basename), false,
                       selected);
        }
    };
    if (prefs)
    {
        addSection(tr("Favorite"), prefs->FontFavorites);
        addSection(tr("Recent"), prefs->FontRecents);
    }
    AddHeaderRow(tr("All Fonts"));

    const bool anyShx = !registry.shxFonts.isEmpty();
    const bool showTtf = prefs ? prefs->Fonts_ShowTTF : true;
    const bool showShx = prefs ? prefs->Fonts_ShowSHX : true;
    const bool showHidden = prefs ? prefs->ShowHiddenFonts : false;
    for (const KWFont& f : registry.Fonts())
    {
        // The current font passes both filters, or hiding its kind would take away the row that
        // stands for it. The kind filter applies only when SHX fonts exist; without them, system
        // fonts are listed even if the preference turns them off.
        if (!f.SameFont(m_current))
        {
            if (anyShx && !(f.IsShx() ? showShx : showTtf))
                continue;
            if ((f.flags & KWFont::Hidden) && !showHidden)
                continue;
        }
        AddFontRow(f, true, selected);
    }

    // If no row matched, this is row 0, a header, while m_current keeps its font. m_remembered is
    // set by hand because the blocked signal cannot do it.
    setCurrentIndex(selected);
    m_remembered = selected;
    --m_rebuildDepth;
    blockSignals(false);
}

KWFont QKWFontComboBox::FontForRow(int row) const
{
    if (row < 0 || row >= count())
        return KWFont();
    const QVariant name = itemData(row, Qt::UserRole + 1);
    if (!name.isValid())
        return KWFont();
    const FontRegistry& registry = GetFontRegistry();
    const quint32 flags = itemData(row, Qt::UserRole).toUInt();
    // The kind picks the table to search, so an SHX font and a system font of the same name are
    // not mixed up.
    return (flags & KWFont::Shx) ? registry.FindShx(name.toString()) : registry.FindSystem(name.toString());
}

// Reads the row's stored data without asking the registry. A header gives an empty name and the
// flag FontRowHeader.
KWFont QKWFontComboBox::RowEntry() const
{
    const int row = currentIndex();
    return ListEntry(itemData(row, Qt::UserRole).toUInt(), itemData(row, Qt::UserRole + 1).toString());
}

// Turns a row into the current font. It runs from the base class's signal for a click and is
// called directly by StepCurrent, which sets m_step beforehand. The index is corrected under a
// signal blocker, as each correction would otherwise call this slot again.
void QKWFontComboBox::onCurrentIndexChanged(int index)
{
    int row = index;
    if (m_headers.contains(row) && m_step == 0)
    {
        // A click on a header keeps the font chosen before.
        const QSignalBlocker blocker(this);
        setCurrentIndex(m_remembered);
        row = m_remembered;
    }
    const KWFont picked = FontForRow(row);
    if (!picked.basename.isEmpty() && !picked.SameFont(m_current))
    {
        m_current = picked;
        m_highlighted = picked;
        m_remembered = row;
    }
    else
    {
        // A header reached by stepping moves one row further; a font no
        // longer registered, or the current one again, goes back.
        const QSignalBlocker blocker(this);
        int target = m_remembered;
        // With a header at row 2, a step down from row 1 goes on to row 3, and a step up from row
        // 3 goes on to row 1. The test for row > 1 keeps an upward step off row 0.
        if (m_step > 0 && row < count() - 1)
            target = row + 1;
        else if (m_step < 0 && row > 1)
            target = row - 1;
        setCurrentIndex(target);
        m_current = FontForRow(target);
        m_highlighted = m_current;
    }
    // Cleared before the signal goes out, so that a slot which changes the row is not taken for a
    // step.
    m_step = 0;
    // The font is already in m_current; only the announcement waits, and FinishPopup makes it.
    if (m_popupOpen)
    {
        m_heldPick = true;
        return;
    }
    // Also sent when the pick ended on the font that was current before, so listeners cannot take
    // it as proof of a change.
    emit currentKWFontChanged(m_current);
}

void QKWFontComboBox::onHighlighted(int index)
{
    const KWFont f = FontForRow(index);
    if (f.basename.isEmpty() || f.SameFont(m_highlighted))
        return;
    // Stored before the signal is sent, because this slot is itself connected to highlighted: the
    // nested call finds the same font and returns, which ends the recursion.
    m_highlighted = f;
    emit highlighted(index);
}

void QKWFontComboBox::setCurrentFont(KWFont f)
{
    if (f.SameFont(m_current))
        return;
    // Set before the rebuild, which looks for m_current to select its row and exempts it from the
    // filters. The rebuild unblocks signals at its end, so the one below gets out.
    m_current = f;
    _q_updateModel();
    emit currentKWFontChanged(m_current);
}

void QKWFontComboBox::setCurrentFont(QString basename)
{
    // A name that is not registered leaves the current font as it is.
    const FontRegistry& registry = GetFontRegistry();
    if (registry.Contains(basename))
        setCurrentFont(registry.Find(basename));
}

// Works on the current row, not on the highlighted one. This slot and the next three do not
// rebuild the list themselves.
void QKWFontComboBox::onAddFavorite()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->AddFavoriteFont(RowEntry());
}

void QKWFontComboBox::onRemoveFavorite()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->RemoveFavoriteFont(RowEntry());
}

void QKWFontComboBox::onAddHidden()
{
    const KWFont entry = RowEntry();
    // The registry first, so the rebuild the list change announces shows it.
    GetFontRegistry().HideFont(entry.basename, entry.IsShx());
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->AddHiddenFont(entry);
}

void QKWFontComboBox::onRemoveHidden()
{
    // Copied before the registry changes, since a rebuild that follows may move the current row.
    const KWFont entry = RowEntry();
    GetFontRegistry().UnhideFont(entry.basename, entry.IsShx());
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->RemoveHiddenFont(entry);
}

// With system fonts shown and SHX fonts off, unchecking system fonts turns SHX on. Both flags are
// stored before the rebuild, which reads them. Without preferences there is nowhere to keep the
// choice, and nothing happens.
void QKWFontComboBox::onShowTTF(bool state)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    // One kind is always shown.
    if (!state && !prefs->Fonts_ShowSHX)
        prefs->Fonts_ShowSHX = true;
    prefs->Fonts_ShowTTF = state;
    _q_updateModel();
}

void QKWFontComboBox::onShowSHX(bool state)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    if (!state && !prefs->Fonts_ShowTTF)
        prefs->Fonts_ShowTTF = true;
    prefs->Fonts_ShowSHX = state;
    _q_updateModel();
}

void QKWFontComboBox::onShowHidden(bool state)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowHiddenFonts = state;
    _q_updateModel();
}

void QKWFontComboBox::StepCurrent()
{
    // Keeps the target between row 1 and the last row. In a list of 40 rows, a step down from 39
    // stays at 39, and a step up from 1 stays at 1, so nothing is announced.
    const int target = qMax(qMin(currentIndex() + m_step, count() - 1), 1);
    if (target != currentIndex())
    {
        {
            // The blocker keeps the base signal from running the slot first. That run would clear
            // m_step, and the direct call below would then treat a header as clicked instead of
            // stepping past it.
            const QSignalBlocker blocker(this);
            setCurrentIndex(target);
        }
        onCurrentIndexChanged(target);
    }
    // A step that went nowhere leaves nothing pending for a later pick.
    m_step = 0;
}

// Up and Down do not reach the base class, which would move the index by its own rules and could
// stop on a header. They are accepted even at the ends of the list.
void QKWFontComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        m_step = -1;
    else if (event->key() == Qt::Key_Down)
        m_step = 1;
    else
    {
        QComboBox::keyPressEvent(event);
        return;
    }
    StepCurrent();
    event->accept();
}

void QKWFontComboBox::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy != 0)
    {
        // Only the direction counts: deltas of 120 and 240 both make a single step. Turning the
        // wheel away from the user goes up the list, and an inverted device has that undone.
        m_step = dy > 0 ? -1 : 1;
        if (event->inverted())
            m_step = -m_step;
    }
    StepCurrent();
    event->accept();
}

void QKWFontComboBox::showPopup()
{
    emit popupStateChanged(true);
    // Set before the base opens the list, so a pick made from then on is held back.
    m_popupOpen = true;
    QComboBox::showPopup();
    if (QWidget* popup = view() ? view()->window() : nullptr)
    {
        // Removing the filter first keeps it installed once, however often the list is opened.
        popup->removeEventFilter(this);
        popup->installEventFilter(this);
    }
}

void QKWFontComboBox::hidePopup()
{
    QComboBox::hidePopup();
    FinishPopup();
}

// Reached from hidePopup and, queued, from the event filter; the flag lets the first one through
// and makes the other do nothing. The close is announced before the held pick, so a listener that
// restores the old font on closing does so before the new one arrives.
void QKWFontComboBox::FinishPopup()
{
    if (!m_popupOpen)
        return;
    m_popupOpen = false;
    emit popupStateChanged(false);
    if (std::exchange(m_heldPick, false))
        emit currentKWFontChanged(m_current);
}

// The Hide event arrives while the popup is still closing, hence the queued call. The event itself
// is passed on to the base. The test against window() leaves out the window the combo box sits in.
bool QKWFontComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Once the hide is complete; hidePopup itself finishes first.
    if (event->type() == QEvent::Hide && view() && watched == view()->window() && watched != window())
        QMetaObject::invokeMethod(this, &QKWFontComboBox::FinishPopup, Qt::QueuedConnection);
    return QComboBox::eventFilter(watched, event);
}

void QKWFontComboBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The caller owns the line edit's standard menu. exec() below blocks until the menu closes, so
    // the menu outlives its use and is deleted on return.
    std::unique_ptr<QMenu> menu(lineEdit() ? lineEdit()->createStandardContextMenu() : new QMenu());
    menu->addSeparator();
    const AppPrefs* prefs = GetAppPrefs();
    if (!GetFontRegistry().shxFonts.isEmpty())
    {
        QAction* ttf = menu->addAction(tr("Show System Fonts"));
        ttf->setCheckable(true);
        ttf->setChecked(prefs ? prefs->Fonts_ShowTTF : true);
        // Connected after setChecked: the other way round, setting the initial tick would emit
        // toggled and rebuild the list while the menu is still being put together.
        connect(ttf, &QAction::toggled, this, &QKWFontComboBox::onShowTTF);
        QAction* shx = menu->addAction(tr("Show SHX Fonts"));
        shx->setCheckable(true);
        shx->setChecked(prefs ? prefs->Fonts_ShowSHX : true);
        connect(shx, &QAction::toggled, this, &QKWFontComboBox::onShowSHX);
    }
    QAction* hidden = menu->addAction(tr("Show Hidden Fonts"));
    hidden->setCheckable(true);
    hidden->setChecked(prefs && prefs->ShowHiddenFonts);
    connect(hidden, &QAction::toggled, this, &QKWFontComboBox::onShowHidden);
    menu->addSeparator();

    const KWFont entry = RowEntry();
    // RowEntry fills in flags and name alone, so the comparison is by kind and name. The entry
    // only chooses which actions to offer; their slots read the current row again when triggered.
    auto listed = [&entry](const QList<KWFont>& list)
    {
        for (const KWFont& f : list)
            if (f.SameKindAndName(entry))
                return true;
        return false;
    };
    if (prefs && listed(prefs->FontFavorites))
        connect(menu->addAction(tr("Remove from Favorites")), &QAction::triggered, this,
                &QKWFontComboBox::onRemoveFavorite);
    else
        connect(menu->addAction(tr("Add to Favorites")), &QAction::triggered, this,
                &QKWFontComboBox::onAddFavorite);
    if (prefs && listed(prefs->FontsHidden))
        connect(menu->addAction(tr("Remove from Hidden fonts")), &QAction::triggered, this,
                &QKWFontComboBox::onRemoveHidden);
    else
        connect(menu->addAction(tr("Hide this font")), &QAction::triggered, this, &QKWFontComboBox::onAddHidden);
    menu->exec(event->globalPos());
    event->accept();
}
