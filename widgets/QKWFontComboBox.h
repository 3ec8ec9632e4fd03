#pragma once

#include "CoreGui/foundation/KWFont.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QList>

#include <utility>

// Kind flags of a font row (item data Qt::UserRole): a font's KWFont flags,
// or one of these for rows that cannot be chosen.
enum FontRowKind
{
    FontRowSeparator = 8,
    FontRowHeader = 16,
};

// The writing system whose sample a font's row shows, and whether the
// family covers Latin: Qt's font combo box rule (the interface locale's
// system wins; Latin and Vietnamese alone show no sample).
std::pair<QFontDatabase::WritingSystem, bool> WritingSystemForFont(const QFont& font);
// The rule itself, on a family's writing systems and the locale's system.
std::pair<QFontDatabase::WritingSystem, bool>
WritingSystemForFont(QList<QFontDatabase::WritingSystem> systems, QFontDatabase::WritingSystem locale);
// The writing system of the interface locale's script (Any for none).
QFontDatabase::WritingSystem WritingSystemFromLocale();

// Paints the rows of QKWFontComboBox: an icon of the font's kind, the name
// (in its own face for system fonts of lists under 2000 rows) and a sample
// of the font's writing system; headers dark, hidden fonts dark red on the
// button colour.
class QKWFontFamilyDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    // Lists this long or longer draw every name in the widget font.
    static constexpr int kOwnFaceRowLimit = 2000;

    explicit QKWFontFamilyDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QFontDatabase::WritingSystem writingSystem = QFontDatabase::Any;

private:
    QIcon m_truetype;
    QIcon m_bitmap;
    QIcon m_shx;
    QIcon m_header;
};

// The font chooser of the text tool bar and the preferences: every
// registered font of both kinds under "Favorite", "Recent" and "All Fonts".
// Arrow keys and the wheel step through the fonts without opening the list,
// stepping over the headers and never onto row 0. GUI thread.
class QKWFontComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int fontFilters READ fontFilters WRITE setFontFilters)

public:
    explicit QKWFontComboBox(QWidget* parent = nullptr);
    ~QKWFontComboBox() override;

    const KWFont& currentKWFont() const { return m_current; }
    const KWFont& highlightedKWFont() const { return m_highlighted; }
    void setCurrentFontByName(const QString& basename) { setCurrentFont(basename); }
    // Kept for the forms (13: scalable, monospaced and proportional); the
    // list does not filter by it.
    void setFontFilters(int filters);
    int fontFilters() const { return m_filters; }
    // Rows that cannot be chosen.
    const QList<int>& headerRows() const { return m_headers; }
    int stepDirection() const { return m_step; }

    void showPopup() override;
    void hidePopup() override;

signals:
    void popupStateChanged(bool shown);
    void currentKWFontChanged(KWFont f);

public slots:
    void setCurrentFont(KWFont font);
    void setCurrentFont(QString basename);
    void _q_updateModel();
    void onCurrentIndexChanged(int index);
    void onHighlighted(int index);
    void onAddFavorite();
    void onRemoveFavorite();
    void onAddHidden();
    void onRemoveHidden();
    void onShowTTF(bool state);
    void onShowSHX(bool state);
    void onShowHidden(bool state);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The list can also close without hidePopup (a click outside it).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The registered font a row stands for; a default font (empty basename)
    // for headers and fonts no longer registered.
    KWFont FontForRow(int row) const;
    // The current row's kind and name as a list entry.
    KWFont RowEntry() const;
    void AddFontRow(const KWFont& font, bool withTip, int& selected);
    void AddHeaderRow(const QString& title);
    void StepCurrent();
    void FinishPopup();

    int m_filters = 0;
    KWFont m_current;
    KWFont m_highlighted;
    bool m_constructing = true;
    int m_rebuildDepth = 0;
    int m_remembered = -1;
    int m_step = 0;
    QList<int> m_headers;
    // The toolkit picks before it closes the list: a pick made while it is
    // open is announced after the close, so a preview's restore cannot
    // undo it.
    bool m_popupOpen = false;
    bool m_heldPick = false;
};
