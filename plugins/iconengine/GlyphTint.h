#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QSize>

// One icon: its pixmaps per mode and state, handed out recoloured for the
// process's icon theme. Index = mode, plus 4 for the Off state.
class GlyphTint : public QIconEngine
{
public:
    GlyphTint();
    GlyphTint(const GlyphTint& other);
    ~GlyphTint() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool read(QDataStream& in) override;
    bool write(QDataStream& out) const override;
    bool isNull() override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

    bool RecolouringEnabled() const { return m_recolour; }
    // Cleared for the icons that keep their own colours.
    void SetRecolouringEnabled(bool on) { m_recolour = on; }

    static int IndexOf(QIcon::Mode mode, QIcon::State state) { return int(mode) + (state == QIcon::Off ? 4 : 0); }

protected:
    void virtual_hook(int id, void* data) override;

private:
    struct Slot
    {
        QPixmap added;
        QPixmap recoloured;
        bool present = false;
        quint64 themeKey = 0;
        bool automatic = true;
    };
    static constexpr int kSlots = 8;

    QPixmap m_default;
    bool m_hasDefault = false;
    QIcon::Mode m_defaultMode = QIcon::Selected;
    QIcon::State m_defaultState = QIcon::Off;
    bool m_recolour = true;
    Slot m_slots[kSlots];

    QPixmap m_last;
    QSize m_lastSize;
    QIcon::Mode m_lastMode = QIcon::Normal;
    QIcon::State m_lastState = QIcon::Off;
    qreal m_lastScale = -1.0;
    quint64 m_lastKey = 0;
    // Cleared when a pixmap added for the last request's mode and state
    // makes the last result stale.
    bool m_lastValid = false;
};
