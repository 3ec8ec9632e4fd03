/*
 * Checks a frame handle whose picture and matrix are made on demand from a shared payload, and a
 * mode list that merges and picks capture modes. Frame tests put converter lambdas into a
 * VisionFrameData, wrap it in VisionFrame handles and count how often the lambdas run, since later
 * reads must come from the payload's cache. Mode tests fill a ModeList directly or through
 * AddModes, then compare indices, rates and device mode numbers. A slot ending in _data supplies
 * the rows that the slot of the same name fetches.
 */
#include "camera/capture/VisionFrame.h"

#include <QSequentialIterable>
#include <QtTest>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>

namespace
{
// "1280x720 MJPG@30,1920x1080 YUYV@5" -> modes added in that order, device
// mode = position.
void AddModes(ModeList& list, const QString& text)
{
    int deviceMode = 0;
    // Skipping empty parts lets an empty text give a list without modes; a kept empty item would
    // make at(1) below run out of range.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
    {
        // "1920x1080 MJPG@5" splits into "1920x1080" and "MJPG@5", then into 1920, 1080, "MJPG"
        // and 5. The text must have this exact form, because at() does not tolerate a missing
        // part.
        const QStringList sizeAndRest = item.split(QLatin1Char(' '));
        const QStringList wh = sizeAndRest.at(0).split(QLatin1Char('x'));
        const QStringList formatAndRate = sizeAndRest.at(1).split(QLatin1Char('@'));
        list.AddMode(deviceMode++, QSize(wh.at(0).toInt(), wh.at(1).toInt()), formatAndRate.at(0),
                     formatAndRate.at(1).toFloat(), false);
    }
}

// One flat value per picture lets a single pixel tell which source it came from. The default is
// wider than high, so swapped rows and columns would show in the matrix checks.
QImage Grey(int value, QSize size = QSize(6, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(value, value, value));
    return image;
}
} // namespace

class TestVisionFrame : public QObject
{
    Q_OBJECT

private slots:
    // Two threads race for the first read of one payload. The converter must run once, and both
    // threads must end up with the same pixels.
    void imageConvertsOnceAcrossThreads()
    {
        // Atomic, because a double conversion would have both threads counting at the same time.
        std::atomic<int> calls{0};
        auto data = std::make_shared<VisionFrameData>();
        data->size = QSize(6, 4);
        data->toImage = [&calls](VisionFrameData* self)
        {
            ++calls;
            return Grey(90, self->size);
        };
        const VisionFrame frame(data);
        QImage seen[2];
        std::latch go(2);
        auto read = [&](int i)
        {
            // Each thread reads through its own handle, so whatever prevents a second conversion
            // has to work across copies.
            const VisionFrame copy = frame;
            // The latch opens when both threads have arrived, which makes the two Image() calls
            // overlap as closely as possible.
            go.arrive_and_wait();
            seen[i] = copy.Image();
        };
        std::thread a(read, 0);
        std::thread b(read, 1);
        // Both joins must come before seen is read; each thread writes its own element, so no lock
        // is needed.
        a.join();
        b.join();
        QCOMPARE(calls.load(), 1);
        QVERIFY(!seen[0].isNull());
        // These compare buffer addresses, not pixel values. constBits() does not detach, so equal
        // pointers mean one shared buffer.
        QCOMPARE(seen[0].constBits(), seen[1].constBits());
        QCOMPARE(frame.Image().constBits(), seen[0].constBits());
        QCOMPARE(calls.load(), 1);
        QVERIFY(!data->toImage); // the one-shot converter is gone
    }

    // The grey values differ (77 from the converter, 120 from the ready picture), so the pixel
    // read back names its source.
    void matFollowsTheConverters_data()
    {
        QTest::addColumn<bool>("withToImage");
        QTest::addColumn<bool>("withToMat");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<int>("type");      // -1: empty matrix
        QTest::addColumn<int>("firstByte"); // of the matrix
        QTest::addColumn<int>("imageCalls");
        QTest::newRow("only toImage: grey of its picture") << true << false << false << CV_8UC1 << 77 << 1;
        QTest::newRow("picture set directly") << false << false << true << CV_8UC1 << 120 << 0;
        // Both the 16-bit type and the value 3 would differ if the matrix had been made from the
        // picture.
        QTest::newRow("toMat wins, toImage untouched") << true << true << false << CV_16UC1 << 3 << 0;
        QTest::newRow("neither, null picture: empty") << false << false << false << -1 << 0 << 0;
    }

    void matFollowsTheConverters()
    {
        QFETCH(bool, withToImage);
        QFETCH(bool, withToMat);
        QFETCH(bool, withImage);
        QFETCH(int, type);
        QFETCH(int, firstByte);
        QFETCH(int, imageCalls);
        int calls = 0;
        auto data = std::make_shared<VisionFrameData>();
        if (withToImage)
            data->toImage = [&calls](VisionFrameData*)
            {
                ++calls;
                return Grey(77);
            };
        if (withToMat)
            data->toMat = [](VisionFrameData*) { return cv::Mat(4, 6, CV_16UC1, cv::Scalar(3)); };
        if (withImage)
            data->image = Grey(120);
        const VisionFrame frame(data);
        // Mat() is called before any Image(), so a count of 1 shows that it triggers the picture
        // conversion by itself.
        const cv::Mat mat = frame.Mat();
        QCOMPARE(calls, imageCalls);
        if (type < 0)
        {
            // Leave here: the pixel reads below are not valid on an empty matrix.
            QVERIFY(mat.empty());
            return;
        }
        QCOMPARE(mat.type(), type);
        QCOMPARE(mat.cols, 6);
        QCOMPARE(mat.rows, 4);
        // The type given to at() must match the element type. It takes row, then column, so (3, 5)
        // is the last pixel of a 6 by 4 picture.
        if (type == CV_8UC1)
            QCOMPARE(int(mat.at<uchar>(3, 5)), firstByte);
        else
            QCOMPARE(int(mat.at<quint16>(0, 0)), firstByte);
        // Cached: a second read shares the same pixels.
        QCOMPARE(frame.Mat().data, mat.data);
        QCOMPARE(calls, imageCalls);
    }

    void emptyFrameReadsAsNull()
    {
        const VisionFrame frame;
        QVERIFY(frame.IsNull());
        QVERIFY(frame.Image().isNull());
        QVERIFY(frame.Mat().empty());
    }

    // The accept function must run when the last handle goes, not when an earlier copy does, and
    // it must receive the payload itself.
    void lastCopyReturnsTheFrameOnce()
    {
        int returned = 0;
        VisionFrameData* returnedData = nullptr;
        auto data = std::make_shared<VisionFrameData>();
        // The address is noted before the move below empties data. It is only compared later,
        // never followed.
        VisionFrameData* const raw = data.get();
        data->SetAcceptFn(
            [&](VisionFrameData* self)
            {
                ++returned;
                returnedData = self;
            });
        auto first = std::make_unique<VisionFrame>(std::move(data));
        auto second = std::make_unique<VisionFrame>(*first);
        QCOMPARE(first->data.get(), second->data.get()); // copies share one payload
        // The count is 2 because the local pointer was moved away; a third owner would keep the
        // payload from being returned at second.reset().
        QCOMPARE(first->data.use_count(), 2L);
        first.reset();
        QCOMPARE(returned, 0);
        second.reset();
        QCOMPARE(returned, 1);
        QCOMPARE(returnedData, raw);
    }

    void copiesShareOnePixelBuffer()
    {
        auto data = std::make_shared<VisionFrameData>();
        data->toImage = [](VisionFrameData*) { return Grey(10, QSize(64, 48)); };
        const VisionFrame a(data);
        // Dropping the local owner leaves the handles alone in the use count, which is 3 at the
        // end. The conversion runs after the copies exist, so they can see its result only through
        // the payload.
        data.reset();
        const VisionFrame b = a;
        const VisionFrame c = b;
        const QImage fromA = a.Image();
        QCOMPARE(b.Image().constBits(), fromA.constBits());
        QCOMPARE(c.Image().constBits(), fromA.constBits());
        QCOMPARE(a.data.use_count(), 3L);
    }

    void bestMode_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<float>("fps");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("rate");
        // The larger size wins although its rate is 25 off and the smaller mode matches 30
        // exactly.
        QTest::newRow("size wins over rate") << "1280x720 MJPG@30,1920x1080 MJPG@5" << 30.0f << 1 << 5.0f;
        // At equal size the distances from 1 are 29 and 4, so the second mode is taken.
        QTest::newRow("rate breaks a size tie") << "1920x1080 MJPG@30,1920x1080 YUYV@5" << 1.0f << 1 << 5.0f;
        QTest::newRow("equal differences keep the first")
            << "1920x1080 MJPG@10,1920x1080 YUYV@20" << 15.0f << 0 << 10.0f;
        // Same size and format merge into one mode, so the tie is between rates 10 and 20, each 5
        // away from 15.
        QTest::newRow("first of equally close rates of one mode")
            << "1920x1080 MJPG@10,1920x1080 MJPG@20" << 15.0f << 0 << 10.0f;
        // 800x600 wins with a rate 45 off, and the smaller mode after it must not take the place
        // back.
        QTest::newRow("later larger mode beats a perfect rate")
            << "640x480 MJPG@15,800x600 MJPG@60,640x480 YUYV@30" << 15.0f << 1 << 60.0f;
        QTest::newRow("empty list") << "" << 30.0f << -1 << 0.0f;
    }

    void bestMode()
    {
        QFETCH(QString, modes);
        QFETCH(float, fps);
        QFETCH(int, index);
        QFETCH(float, rate);
        ModeList list;
        AddModes(list, modes);
        // A value no row expects, so the empty list also proves that 0 is written through the
        // pointer.
        float chosen = -7.0f;
        QCOMPARE(list.BestMode(fps, &chosen), index);
        QCOMPARE(chosen, rate);
        QCOMPARE(list.BestMode(fps), index); // the out-pointer is optional
    }

    void addModeMergesRatesOfOneSizeAndFormat()
    {
        ModeList list;
        CameraMode* first = list.AddMode(4, QSize(1920, 1080), QStringLiteral("MJPG"), 15.0f, false);
        CameraMode* second = list.AddMode(7, QSize(1920, 1080), QStringLiteral("MJPG"), 30.0f, true);
        // The repeated 15 is appended to the mode's own rates again, while the list's overall
        // rates keep it once.
        list.AddMode(8, QSize(1920, 1080), QStringLiteral("MJPG"), 15.0f, false);
        QCOMPARE(first, second);
        QCOMPARE(int(list.modes.size()), 1);
        QCOMPARE(first->name, QStringLiteral("1920x1080 MJPG"));
        QCOMPARE(first->maxRate, 30.0f);
        QCOMPARE(first->rates, (QList<float>{15.0f, 30.0f, 15.0f}));
        QCOMPARE(first->deviceModeForRate.value(15.0f), 8); // a repeated rate replaces its mode number
        QCOMPARE(first->deviceModeForRate.value(30.0f), 7);
        QCOMPARE(list.rates, (QList<float>{15.0f, 30.0f}));
        QCOMPARE(list.byName.value(QStringLiteral("1920x1080 MJPG")), first);
        QCOMPARE(list.current, first);

        // A new size and format makes a second mode. Its 30 is already among the list's rates, and
        // the pointer to the first mode must stay valid while the list grows.
        CameraMode* other = list.AddMode(0, QSize(640, 480), QStringLiteral("YUYV"), 30.0f, false);
        QCOMPARE(int(list.modes.size()), 2);
        QCOMPARE(list.modes.at(1), other);
        QCOMPARE(list.rates, (QList<float>{15.0f, 30.0f}));
        QCOMPARE(list.current, first);

        // All of these have to be reset together, since byName and current refer to the modes.
        list.Clear();
        QVERIFY(list.modes.empty());
        QVERIFY(list.byName.isEmpty());
        QVERIFY(list.rates.isEmpty());
        QCOMPARE(list.current, nullptr);
    }

    void ratesForSizeMergesNearRates()
    {
        ModeList list;
        AddModes(list, QStringLiteral(
                           "1920x1080 MJPG@30,1920x1080 YUYV@29.9995,1920x1080 NV12@15,1280x720 MJPG@60"));
        // 30 and 29.9995 lie 0.0005 apart and count as one rate; the first one met is reported.
        QCOMPARE(list.RatesForSize(QSize(1920, 1080)), (QList<float>{30.0f, 15.0f}));
        QCOMPARE(list.RatesForSize(QSize(1280, 720)), (QList<float>{60.0f}));
        QVERIFY(list.RatesForSize(QSize(1080, 1920)).isEmpty());
    }

    void deviceModeForRate()
    {
        CameraMode none;
        float diff = -1.0f;
        float rate = -1.0f;
        // Without any rates the answer is -1, and both outputs are overwritten with 0.
        QCOMPARE(none.DeviceModeForRate(30.0f, &diff, &rate), -1);
        QCOMPARE(diff, 0.0f);
        QCOMPARE(rate, 0.0f);

        ModeList list;
        list.AddMode(4, QSize(800, 600), QStringLiteral("MJPG"), 30.0f, false);
        CameraMode* mode = list.AddMode(9, QSize(800, 600), QStringLiteral("MJPG"), 5.0f, false);
        // 6 is 1 away from 5 but 24 away from 30, so the device mode added with rate 5 is
        // returned.
        QCOMPARE(mode->DeviceModeForRate(6.0f, &diff, &rate), 9);
        QCOMPARE(diff, 1.0f);
        QCOMPARE(rate, 5.0f);
        QCOMPARE(mode->DeviceModeForRate(25.0f), 4);
    }

    void registeredNames()
    {
        // Registration comes first, because the lookups by name below depend on it.
        RegisterVisionMetaTypes();
        RegisterVisionPlaneTypes();
        for (const char* name : {"ModeList", "ModeList&", "cv::Mat&", "QList<QString>",
                                 "VisionCameraSettings", "VisionFrame", "VisionPlane", "VisionPlaneList"})
            QVERIFY2(QMetaType::fromName(name).isValid(), name);
        QCOMPARE(QMetaType::fromName("VisionFrame"), QMetaType::fromType<VisionFrame>());
        // The name with the reference sign is an alias that resolves to the plain value type.
        QCOMPARE(QMetaType::fromName("ModeList&"), QMetaType::fromType<ModeList>());

        // A plane list travels through a variant as a sequence.
        VisionPlaneList planes{{4, 2, nullptr, 8, 16}, {2, 1, nullptr, 4, 4}};
        const QVariant carried = QVariant::fromValue(planes);
        QVERIFY(carried.canConvert<QSequentialIterable>());
        QCOMPARE(carried.value<QSequentialIterable>().size(), 2);
        QCOMPARE(carried.value<VisionPlaneList>().at(1).bytesPerLine, 4);
    }
};

QTEST_GUILESS_MAIN(TestVisionFrame)
#include "tst_visionframe.moc"
