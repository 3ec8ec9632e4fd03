#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SvgNode;

// The "d" data of a document's path elements split into tokens, and their
// numbers read, on worker threads a stretch ahead of the reader's walk. What
// the reader reaches before a worker did it splits itself: the tokens and
// numbers are the same either way, so the shapes are too.
class PathDataAhead
{
public:
    struct Parsed
    {
        QString text; // the tokens are views into it
        QList<QStringView> tokens;
        // Each token's number (0 for a command); empty when the reader reads
        // the numbers itself: always for data with an arc, whose flags may
        // split a token.
        QList<float> numbers;
    };

    // Path elements below `root` in document order.
    explicit PathDataAhead(const SvgNode* root);
    ~PathDataAhead();
    PathDataAhead(const PathDataAhead&) = delete;
    PathDataAhead& operator=(const PathDataAhead&) = delete;

    // The element's data as a worker split it; false when it has not (yet):
    // the reader then splits it itself. An element is handed out once.
    bool Take(const SvgNode* element, Parsed& out);
    qsizetype ElementCount() const { return qsizetype(elements.size()); }
    // Starts the workers, once; none for fewer than two elements.
    void Start(int threads);

    // Fewer path elements are not worth the threads.
    static constexpr qsizetype MinElements = 2048;

    // How many path elements lie ahead of the reader at most.
    static constexpr size_t Window = 4096;

private:
    void Work();
    static void Split(const SvgNode* element, Parsed& out);

    std::vector<const SvgNode*> elements;
    QHash<const SvgNode*, size_t> index;
    std::vector<Parsed> parsed;
    // 0 waiting, 1 being split, 2 split, 3 handed to the reader.
    std::unique_ptr<std::atomic<int>[]> state;
    std::atomic<size_t> next{0};
    std::atomic<size_t> reached{0};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable moved;
    std::vector<std::thread> workers;
};
