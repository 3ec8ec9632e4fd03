/*
 * Keeps one icon's pixmaps in slots, one per mode and state, and hands them out recoloured and
 * scaled. addFile(), addPixmap() and read() fill the slots; paint() and pixmap() both go through
 * scaledPixmap(), which recolours a slot on demand and remembers the last result. The theme and
 * the switches come from the process-wide PluginState(), and the key stored with a slot tells
 * whether it still fits the current theme. A default pixmap serves the slots that were given none
 * of their own.
 */
#include "plugins/iconengine/GlyphTint.h"

#include "plugins/iconengine/GlyphTintState.h"
#include "plugins/iconengine/IconRecolor.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QWindow>
#include <QtDebug>

namespace
{
bool Debug()
{
    return PluginState().debug;
}
} // namespace

GlyphTint::GlyphTint()
{
    loadApplicationTheme();
    GlyphTintState& state = PluginState();
    if (!state.versionWritten)
    {
        state.versionWritten = true;
        qDebug().noquote().nospace() << "--------------- Icon Engine Plugin Version: " << kPluginVersion;
    }
    if (Debug())
        qDebug() << "plugin Icon Engine Init";
    // Runs after loadApplicationTheme(), so the base theme is built only when the application
    // supplied none. The pointer is shared, so later engines find it set. The same storage is
    // overwritten if an application theme is loaded later.
    if (state.current == nullptr)
    {
        if (Debug())
            qDebug() << "plugin Icon Engine - Generating Base Theme";
        buildBaseTheme(state.storage);
        state.current = &state.storage;
    }
}

GlyphTint::GlyphTint(const GlyphTint& other) = default;

GlyphTint::~GlyphTint() = default;

void GlyphTint::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    if (Debug())
        qDebug() << "plugin icon engine - Paint Attempt:";
    if (painter == nullptr)
    {
        if (Debug())
            qDebug() << "plugin icon engine - Painter is nullptr";
        return;
    }
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    if (Debug())
        qDebug() << "plugin icon engine - Scale for paint:\t" << scale;
    QPixmap pm = scaledPixmap(rect.size(), mode, state, scale);
    // The path of scaledPixmap() that needs no scaling leaves the ratio as it was, so it is set
    // here whatever came back. The change detaches this copy and does not touch the remembered
    // result.
    pm.setDevicePixelRatio(scale);
    painter->drawPixmap(rect, pm);
}

QSize GlyphTint::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (Debug())
        qDebug() << "\tplugin icon engine - Actual size requested";
    const Slot& slot = m_slots[IndexOf(mode, state)];
    QSize actual;
    if (slot.present)
        actual = slot.recoloured.size();
    else if (m_hasDefault)
        actual = m_default.size();
    else
        return size;
    // Only shrinks: a 64x32 pixmap asked for at 16x16 gives 16x8, while an 8x8 one stays 8x8.
    if (actual.width() > size.width() || actual.height() > size.height())
        actual = actual.scaled(size, Qt::KeepAspectRatio);
    return actual;
}

QPixmap GlyphTint::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // There is no paint device to ask here, so the ratio comes from the focus window. It stays 1.0
    // without such a window or when DPI awareness is off.
    qreal scale = 1.0;
    if (PluginState().dpiAware)
    {
        if (QWindow* focus = QGuiApplication::focusWindow())
            scale = focus->devicePixelRatio();
    }
    if (Debug())
        qDebug() << "plugin icon engine - get pixmap - Size:\t" << size << "  Mode:\t" << mode << "  State:\t" << state
                 << "  Scale:\t" << scale;
    return scaledPixmap(size, mode, state, scale);
}

void GlyphTint::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state)
{
    if (Debug())
        qDebug() << "\tplugin icon engine - Add Pixmap:\tSize: " << pixmap.size() << "\tMode: " << mode
                 << "\tState: " << state;
    if (pixmap.isNull())
    {
        if (Debug())
            qDebug() << "plugin icon engine - add pixmap - no data";
        return;
    }
    const int index = IndexOf(mode, state);
    Slot& slot = m_slots[index];
    slot.added = pixmap;
    // Marks the slot as supplied from outside: write() saves it, and a theme change recolours it
    // from its own added pixmap instead of the default.
    slot.automatic = false;
    slot.recoloured = recolorPixmap(*this, pixmap, mode);
    slot.present = true;
    // Taken after recolorPixmap(), which may itself load the application's theme, so the key
    // belongs to the theme whose colours were used.
    slot.themeKey = CurrentThemeKey();
    if (mode == m_lastMode && state == m_lastState)
    {
        m_lastKey = 0;
        m_lastValid = false;
    }
    // The lowest index wins, and Normal/On (0) always takes over. Example: Disabled/Off (5) comes
    // first and becomes the default, Normal/Off (4) replaces it, and a later Selected/Off (7) does
    // not.
    if (!m_hasDefault || index < IndexOf(m_defaultMode, m_defaultState) || index == 0)
    {
        if (Debug())
            qDebug() << "\tplugin icon engine - Making Pixmap default for this icon";
        m_default = pixmap;
        m_hasDefault = true;
        m_defaultMode = mode;
        m_defaultState = state;
    }
}

void GlyphTint::addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(size);
    if (Debug())
        qDebug() << "\tplugin icon engine - add file - " << fileName << "\tMode: " << mode << "\tState: " << state;
    if (fileName.isEmpty())
    {
        if (Debug())
            qDebug() << "plugin icon engine - add file - no filename";
        return;
    }
    if (Debug())
    {
        if (fileName.contains(QLatin1StringView("svg"), Qt::CaseInsensitive))
            qDebug() << "\tplugin icon engine - Loading SVG file: " << fileName;
        else
            qDebug() << "\tplugin icon engine - Loading PNG file: " << fileName;
    }
    // The file is loaded at its own size, since scaling waits for a request. A file that cannot be
    // loaded gives a null pixmap, which addPixmap() drops.
    addPixmap(QPixmap(fileName), mode, state);
    if (Debug())
        qDebug() << "plugin icon engine - add file finished";
}

QString GlyphTint::key() const
{
    return QStringLiteral("GlyphTintPlugin");
}

QIconEngine* GlyphTint::clone() const
{
    if (Debug())
        qDebug() << "cloning plugin icon engine";
    // The member-wise copy takes the slots, the default and the remembered result along. Pixmap
    // data is shared until one side changes it. The caller owns the new engine.
    return new GlyphTint(*this);
}

bool GlyphTint::read(QDataStream& in)
{
    if (Debug())
        qDebug() << "plugin icon engine reading from stream";
    qint32 count = 0;
    in >> count;
    // Entries added before a failing one stay in the engine, even though the result is then false.
    for (qint32 i = 0; i < count; ++i)
    {
        if (in.atEnd())
            return false;
        QPixmap pm;
        QString name;
        QSize size;
        qint32 mode = 0;
        qint32 state = 0;
        in >> pm >> name >> size >> mode >> state;
        // A damaged entry ends the read like a short stream.
        if (in.status() != QDataStream::Ok || mode < QIcon::Normal || mode > QIcon::Selected ||
            (state != QIcon::On && state != QIcon::Off))
            return false;
        // A null pixmap means the entry names a file instead. write() stores the pixmaps
        // themselves with an empty name.
        if (pm.isNull())
        {
            if (Debug())
                qDebug() << "\tplugin icon engine - Read: Adding File";
            addFile(name, size, QIcon::Mode(mode), QIcon::State(state));
        }
        else
        {
            if (Debug())
                qDebug() << "\tplugin icon engine - Read: Adding Pixmap";
            addPixmap(pm, QIcon::Mode(mode), QIcon::State(state));
        }
    }
    return true;
}

bool GlyphTint::write(QDataStream& out) const
{
    if (Debug())
        qDebug() << "plugin icon engine writing to stream";
    // The layout read() takes: every added pixmap with its mode and state.
    qint32 count = 0;
    // The count goes ahead of the entries, so this test must match the one in the loop below;
    // otherwise read() would stop early or run past the last entry.
    for (const Slot& slot : m_slots)
    {
        if (!slot.automatic && !slot.added.isNull())
            ++count;
    }
    out << count;
    for (int i = 0; i < kSlots; ++i)
    {
        const Slot& slot = m_slots[i];
        if (slot.automatic || slot.added.isNull())
            continue;
        // Reverses IndexOf(): slot 6 gives mode 6 % 4 = 2 (Active) and, being 4 or more, the Off
        // state.
        out << slot.added << QString() << slot.added.size() << qint32(i % 4) << qint32(i < 4 ? QIcon::On : QIcon::Off);
    }
    return out.status() == QDataStream::Ok;
}

bool GlyphTint::isNull()
{
    // The first pixmap accepted always becomes the default, so this flag also tells whether the
    // engine holds any pixmap.
    return !m_hasDefault;
}

QPixmap GlyphTint::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    if (Debug())
        qDebug() << "\tplugin icon engine - Scaled Pixmap";
    if (!m_hasDefault)
    {
        if (Debug())
            qDebug() << "\tplugin icon engine - Scaled Pixmap FAIL - no data";
        // Without a pixmap the answer is plain red in the requested size, and the remembered
        // result is left alone.
        QPixmap red(size);
        red.fill(Qt::red);
        return red;
    }
    const quint64 key = CurrentThemeKey();
    // Remembers a single result, which suits repeated paints of the same icon. The theme key is
    // part of the match, so a new theme misses here.
    if (m_lastValid && size == m_lastSize && mode == m_lastMode && state == m_lastState && scale == m_lastScale &&
        key == m_lastKey)
    {
        if (Debug())
            qDebug() << "plugin Icon Engine - Returning Cached Icon";
        return m_last;
    }
    const int index = IndexOf(mode, state);
    Slot& slot = m_slots[index];
    if (!slot.present || slot.themeKey != key)
    {
        if (slot.automatic && slot.added.isNull())
        {
            if (Debug())
                qDebug() << "plugin Icon Engine - Generating pixmap\tIndex: " << index << "\tMode: " << mode
                         << "\tState: " << state;
            QPixmap source = m_default;
            // Prefers the Normal pixmap added for the requested state. With Normal added for both
            // On and Off, the default is the On one, so Disabled/Off is made from slot 4. The
            // added pixmap is used, not the recoloured one, because recolouring looks for the
            // reference colours.
            if (state != m_defaultState)
            {
                const Slot& normal = m_slots[IndexOf(QIcon::Normal, state)];
                if (normal.present && !normal.automatic)
                    source = normal.added;
            }
            slot.recoloured = recolorPixmap(*this, source, mode);
        }
        else
        {
            if (Debug())
                qDebug() << "plugin Icon Engine - Recoloring from manually added\tIndex: " << index
                         << "\tMode: " << mode << "\tState: " << state;
            slot.recoloured = recolorPixmap(*this, slot.added, mode);
        }
        slot.present = true;
        slot.themeKey = key;
    }
    // The target is in device pixels: 16x16 at scale 1.5 asks for 24x24. An empty target skips
    // scaling.
    const QSize target(int(size.width() * scale), int(size.height() * scale));
    if (slot.recoloured.size() == target || target.isEmpty())
    {
        m_last = slot.recoloured;
    }
    else
    {
        if (Debug())
            qDebug() << "plugin icon engine - Scaling: From:\t" << slot.recoloured.size() << "To:\t" << target;
        // Keeps the proportions and also enlarges: 64x32 into 24x24 becomes 24x12.
        const QSize fitted = slot.recoloured.size().scaled(target, Qt::KeepAspectRatio);
        QPixmap copy = slot.recoloured;
        copy.setDevicePixelRatio(scale);
        m_last = copy.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_last.setDevicePixelRatio(scale);
    }
    m_lastSize = size;
    m_lastMode = mode;
    m_lastState = state;
    m_lastScale = scale;
    m_lastKey = key;
    m_lastValid = true;
    if (Debug())
        qDebug() << "plugin icon engine - return scaled pixmap - Size:\t" << size << "  Mode:\t" << mode
                 << "  State:\t" << state << "  Scale:\t" << scale;
    return m_last;
}

void GlyphTint::virtual_hook(int id, void* data)
{
    // For this hook, data points at the bool that receives the answer.
    if (id == QIconEngine::IsNullHook && data != nullptr)
        *static_cast<bool*>(data) = isNull();
    QIconEngine::virtual_hook(id, data);
}
