#pragma once

#include <QByteArray>
#include <QMutex>

#include <memory>

// A bounded byte buffer shared between a transport's callers and its I/O
// thread. Every operation takes the ring's lock for its whole duration.
class ByteRing
{
public:
    explicit ByteRing(int capacity);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    // Takes up to n bytes; answers how many were taken.
    int Read(char* dest, int n);
    // Copies up to n bytes without taking them.
    int Peek(char* dest, int n);
    // Drops up to n bytes from the front (after a Peek whose bytes went out).
    int Consume(int n);
    // Stores as many of the n bytes as there is room for; answers how many.
    int Write(const char* src, int n);
    // Takes one line with its whole run of CR/LF terminators, looking at no
    // more than `limit` buffered bytes; 0 (nothing taken) while no
    // terminator is buffered, so a partial line waits for its end.
    int ReadLine(char* dest, int limit);
    void Reset();

    // Appends every buffered byte to `data`; answers how many.
    int AppendAllTo(QByteArray& data);
    // One line as ReadLine takes it, looking at all buffered bytes; empty
    // while no terminator is buffered.
    QByteArray TakeLine();

    int Count() const;
    int Free() const;
    int Capacity() const { return m_capacity; }

private:
    int CopyOut(char* dest, int n) const; // caller holds the lock
    void Drop(int n);                     // caller holds the lock

    mutable QMutex m_lock;
    const int m_capacity;
    std::unique_ptr<char[]> m_buffer;
    int m_writeIndex = 0;
    int m_readIndex = 0;
    int m_count = 0;
};
