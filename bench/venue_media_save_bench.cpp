// Saving a venue's media: sixteen photos of 330 KB and an 18 MiB video, the
// largest save the media tab sends (~32 MB of JSON). The benchmark times the
// body's construction; `venue_media_save_bench --peak` builds the body on the
// worker thread and sends it to a loopback sink the way the tab does, and
// prints how far the process's peak memory grew over what it held before
// (the photos of the panel and nothing of the video). The benchmark runs it
// once and prints the figure.
#include "core/api.h"
#include "venue/venue_media.h"
#include "process_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using process_memory::resetPeak;
using process_memory::statusKiB;

constexpr int kPhotos = 16;
constexpr qsizetype kPhotoBytes = 330'000;

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The panel's working copy: sixteen photos and a picked 18 MiB video in `dir`.
VenueMediaDraft largestDraft(const QTemporaryDir& dir) {
    VenueMediaDraft draft;
    draft.revision = QStringLiteral("r1");
    for (int i = 0; i < kPhotos; ++i) {
        draft.photos.append(QString::fromLatin1(randomBytes(kPhotoBytes, 7 + i).toBase64()));
    }
    draft.photosChanged = true;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(randomBytes(kVenueVideoLimit, 99));
    }
    draft.pickVideo(PickedVideo{path, QStringLiteral("clip.mp4")});
    return draft;
}

void buildBody(benchmark::State& state) {
    QTemporaryDir dir;
    const VenueMediaDraft draft = largestDraft(dir);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray body = venueMediaSaveBody(draft);
        size = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    state.counters["body_MB"] = double(size) / 1e6;
}
BENCHMARK(buildBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads requests and throws their bodies away; answers 200 "{}" to each.
class Sink : public QTcpServer {
public:
    Sink() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                auto left = std::make_shared<qint64>(-1);
                connect(socket, &QTcpSocket::readyRead, socket, [socket, head, left] {
                    while (socket->bytesAvailable() > 0) {
                        if (*left < 0) {
                            *head += socket->read(4096);
                            const qsizetype end = head->indexOf("\r\n\r\n");
                            if (end < 0) {
                                continue;
                            }
                            qint64 length = 0;
                            for (const QByteArray& line : head->left(end).split('\n')) {
                                if (line.toLower().startsWith("content-length:")) {
                                    length = line.mid(15).trimmed().toLongLong();
                                }
                            }
                            *left = length - (head->size() - end - 4);
                            head->clear();
                        } else {
                            *left -= socket->read(1 << 16).size();
                        }
                    }
                    if (*left == 0) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
                        socket->disconnectFromHost();
                        *left = -2;
                    }
                });
            }
        });
    }
};

QCoro::Task<> saveOnce(VenueMediaDraft draft, QUrl url, QNetworkAccessManager* network, bool* done,
                       bool* ok) {
    try {
        auto build = buildVenueMediaSaveBody(std::move(draft));
        QByteArray body = co_await build;
        api::ServiceRequest request;
        request.url = url;
        request.method = QStringLiteral("PATCH");
        request.encodedBody = std::move(body);
        request.timeout = kVenueMediaSaveTimeout;
        auto send = api::send(network, std::move(request));
        co_await send;
        *ok = true;
    } catch (...) {
        *ok = false;
    }
    *done = true;
}

// One save in this process; prints the growth of the peak in KiB.
int measurePeak() {
    QTemporaryDir dir;
    Sink sink;
    if (!sink.listen(QHostAddress::LocalHost)) {
        return 1;
    }
    QNetworkAccessManager* network = api::createServiceNetwork(QCoreApplication::instance());
    VenueMediaDraft draft = largestDraft(dir);
    const QUrl url(
        QStringLiteral("http://127.0.0.1:%1/api/owner/venues/v/photos").arg(sink.serverPort()));
    resetPeak();
    const long before = statusKiB("VmRSS:");
    bool done = false;
    bool ok = false;
    auto task = saveOnce(std::move(draft), url, network, &done, &ok);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const long after = statusKiB("VmHWM:");
    std::printf("%ld\n", after - before);
    return ok ? 0 : 1;
}

void reportPeak() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak")});
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("peak memory of the media save not measured: %s\n",
                    child.readAllStandardError().constData());
        return;
    }
    const long grownKiB = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
    std::printf("peak memory of a media save (16 x 330 KB photos + 18 MiB video): +%.1f MB "
                "(video %.1f MB, its Base64 %.1f MB)\n",
                double(grownKiB) * 1024 / 1e6, double(kVenueVideoLimit) / 1e6,
                double(kVenueVideoLimit) * 4 / 3 / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--peak") {
        return measurePeak();
    }
    benchmark::Initialize(&argc, argv);
    reportPeak();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
