// The program's image loader against a real HTTP server: one request per
// address however often it is asked for meanwhile, the picture kept in the
// cache, a failure remembered, and service addresses resolved.
#include "core/ui/image_loader.h"

#include "loopback_server.h"
#include "task_wait.h"

#include <QBuffer>
#include <QHttpServerResponse>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

// Runs an HTTP server inside the test process and points the loader's service address at it, so
// each picture request travels through real sockets. The route set up first answers one name with
// a generated PNG and any other with 404, counting both. The loading tests then ask a fresh
// loader, spin the event loop until `loaded` fires, and ask again to see what was kept.
class ImageLoaderTest : public QObject {
    Q_OBJECT

    LoopbackServer m_server;
    int m_served = 0;

private Q_SLOTS:
    void initTestCase() {
        // The count rises before the name is checked, so a 404 counts as a served request too.
        m_server.server().route("/media/<arg>", [this](const QString& name) {
            ++m_served;
            if (name != QStringLiteral("ok.png")) {
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            }
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return QHttpServerResponse("image/png", bytes);
        });
        QVERIFY(m_server.listen());
        // Must follow `listen()`, since the address holds the port the server listens on.
        qputenv("SADORIK_SERVICE_URL", m_server.url().toString().toUtf8());
    }

    void resolvesServiceAddresses() {
        QCOMPARE(ImageLoader::resolve("/media/a.jpg"),
                 m_server.url().resolved(QUrl("/media/a.jpg")));
        QCOMPARE(ImageLoader::resolve("https://cdn.example/x.jpg"),
                 QUrl("https://cdn.example/x.jpg"));
        // Blank text gives an empty address, not the service's root.
        QCOMPARE(ImageLoader::resolve("  "), QUrl());
    }

    void loadsOnceAndKeeps() {
        ImageLoader loader;
        QSignalSpy loaded(&loader, &ImageLoader::loaded);
        const QUrl url = ImageLoader::resolve("/media/ok.png");
        QCOMPARE(int(loader.image(url).state), int(ImageLoader::State::Loading));
        // No events run between the two calls, so the second meets a request still under way.
        QCOMPARE(int(loader.image(url).state), int(ImageLoader::State::Loading));
        processEventsUntil([&] { return loaded.size() > 0; }, "the picture");
        QCOMPARE(loader.requestsStarted(), 1);
        const ImageLoader::Result result = loader.image(url);
        QCOMPARE(int(result.state), int(ImageLoader::State::Ready));
        QCOMPARE(result.image.size(), QSize(40, 20));
        QCOMPARE(loader.requestsStarted(), 1);
    }

    void remembersAFailure() {
        ImageLoader loader;
        QSignalSpy loaded(&loader, &ImageLoader::loaded);
        // The counter is shared by the tests, so only its growth from here is compared.
        const int served = m_served;
        const QUrl url = ImageLoader::resolve("/media/missing.jpg");
        loader.image(url);
        processEventsUntil([&] { return loaded.size() > 0; }, "the failure");
        QCOMPARE(int(loader.image(url).state), int(ImageLoader::State::Failed));
        QCOMPARE(m_served, served + 1);
        // The failure is expected from the first call, without waiting for a signal.
        QCOMPARE(int(loader.image(QUrl("file:///etc/passwd")).state),
                 int(ImageLoader::State::Failed));
    }
};

QTEST_MAIN(ImageLoaderTest)
#include "image_loader_test.moc"
