#pragma once

// Network cameras played by FakeHttpMachine on loopback: numbered pictures,
// answers per request target, and the times requests arrived.

#include "support/FakeHttpMachine.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>

// Picture n of a camera: every pixel (n, 40, 200).
inline QImage NumberedPicture(int n, QSize size = QSize(64, 48))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(n % 256, 40, 200));
    return picture;
}

// The number NumberedPicture put into a picture; -1 for another picture.
inline int PictureNumber(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    const QColor c = picture.pixelColor(0, 0);
    return c.green() == 40 && c.blue() == 200 ? c.red() : -1;
}

inline QByteArray Encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A camera server whose answers the test scripts by request number (1 for
// the first request). It stamps each arrival on a clock that starts with it.
class ScriptedCamera
{
public:
    using Script = std::function<FakeHttpMachine::Answer(int number, const QByteArray& target)>;

    explicit ScriptedCamera(Script script) : m_script(std::move(script))
    {
        m_clock.start();
        m_machine = std::make_unique<FakeHttpMachine>(false,
                                                      [this](const QByteArray& target, const QByteArray&)
                                                      {
                                                          int number = 0;
                                                          {
                                                              QMutexLocker lock(&m_lock);
                                                              m_arrivals.append(m_clock.elapsed());
                                                              number = int(m_arrivals.size());
                                                          }
                                                          return m_script(number, target);
                                                      });
    }

    quint16 Port() const { return m_machine->Port(); }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    QList<QByteArray> Targets() const { return m_machine->Targets(); }
    int Count() const { return int(m_machine->Requests().size()); }
    QList<qint64> Arrivals() const
    {
        QMutexLocker lock(&m_lock);
        return m_arrivals;
    }
    qint64 Now() const { return m_clock.elapsed(); }
    FakeHttpMachine& Machine() { return *m_machine; }

    static FakeHttpMachine::Answer Picture(int n, const char* format = "PNG")
    {
        FakeHttpMachine::Answer a;
        a.body = Encoded(NumberedPicture(n), format);
        a.contentType = QByteArray("image/") + QByteArray(format).toLower();
        return a;
    }
    static FakeHttpMachine::Answer Body(const QByteArray& body)
    {
        FakeHttpMachine::Answer a;
        a.body = body;
        return a;
    }
    static FakeHttpMachine::Answer Stall()
    {
        FakeHttpMachine::Answer a;
        a.status = 0;
        return a;
    }

private:
    Script m_script;
    QElapsedTimer m_clock;
    mutable QMutex m_lock;
    QList<qint64> m_arrivals;
    std::unique_ptr<FakeHttpMachine> m_machine; // last: it calls the script until it is gone
};
