// The media tab against the demo service: two photos added, the second made
// the main one and saved, the dashboard's main photo following; a save over a
// stale revision showing the service's message and keeping the edits; a video
// uploaded, downloaded and played inside the program; and no "sadorik-video-"
// folder left behind when the venue is left, the session ends or the program
// closes. Runs under a Secret Service (scripts/test).
#include "catalog/ui/owner_catalog_page.h"
#include "core/api.h"
#include "core/records.h"
#include "venue/ui/management_venue_tabs_view.h"
#include "venue/ui/venue_media_view.h"
#include "venue/ui/venue_video_view.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLayout>
#include <QMediaPlayer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Each test here opens this venue, and the first two rely on its seeded state of no photos and one
// stored clip. The stale save below spells the id out in its path, so a change here must be made
// there too.
const QString kVenue = QStringLiteral("v-zomin");

// Reads the root's list anew on each call and returns a copy, so a value taken before a save stays
// as it was and the state after it needs another call. An unknown id gives an empty object.
QJsonObject venueById(OwnerMobile& root, const QString& id) {
    for (const QJsonObject& v : root.allOwnedVenues()) {
        if (value(v, QStringLiteral("id")) == id) {
            return v;
        }
    }
    return {};
}

// The index is the tile's place in the layout, so it follows the current photo order. Buttons are
// told apart by their exact tooltip. Look the button up right before the click, since an edit can
// change which photo stands at an index.
QToolButton* tileButton(QWidget* panel, int index, const QString& tooltip) {
    auto* tiles = panel->findChild<QWidget*>(QStringLiteral("mediaTiles"));
    QLayoutItem* item = tiles->layout()->itemAt(index);
    if (!item || !item->widget()) {
        return nullptr;
    }
    for (auto* button : item->widget()->findChildren<QToolButton*>()) {
        if (button->toolTip() == tooltip) {
            return button;
        }
    }
    return nullptr;
}

// Finds a tab by its exact label, so these tests do not depend on the tab order; -1 when no tab
// has that label.
int tabIndex(ManagementVenueTabs& tabs, const QString& name) {
    for (int i = 0; i < tabs.tabBar()->count(); ++i) {
        if (tabs.tabBar()->tabText(i) == name) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The temporary folder lasts for the whole class, while the service and program are made anew for
// each test. A test reaches the panel through openMedia, and cleanup stops everything and checks
// the folder, so even a test without a clip check of its own is covered.
class VenueMediaEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp; // the system's temporary folder of this test
    std::unique_ptr<AppHarness> m_app;
    // Guarded pointer, because the tabs belong to the program's page; it turns null when they are
    // destroyed, which the closing test checks.
    QPointer<ManagementVenueTabs> m_tabs;
    // Texts of the root's notices since openMedia. The tests look for a text anywhere in the list,
    // so init must empty it or an earlier test's notice would count.
    QStringList m_notices;

    // Looks only at folders directly inside m_temp, so the pictures and the clip that the tests
    // write there are not counted.
    QStringList videoFolders() const {
        return QDir(m_temp.path())
            .entryList({QStringLiteral("sadorik-video-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The resort's tabs inside the program's window, the media tab chosen.
    ManagementVenueMedia* openMedia() {
        m_app->startProgram(QSize(1300, 1000));
        if (!m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")) ||
            !m_app->openVenue(kVenue)) {
            return nullptr;
        }
        // Connected after signing in and opening the venue, so notices from those steps are not
        // collected. Each test has a new root and so needs a new connection.
        connect(&m_app->root(), &OwnerMobile::notice, this,
                [this](const QString& text) { m_notices.append(text); });
        // The resort's tabs as the section "venues" shows them.
        if (!m_app->openSection(QStringLiteral("venues"))) {
            return nullptr;
        }
        auto* page = m_app->page<OwnerCatalogPage>();
        m_tabs = page ? qobject_cast<ManagementVenueTabs*>(page->block(kVenue)) : nullptr;
        if (!m_tabs) {
            return nullptr;
        }
        const int media = tabIndex(*m_tabs, QStringLiteral("Media"));
        if (media < 0) {
            return nullptr;
        }
        m_tabs->choose(media);
        auto* panel = qobject_cast<ManagementVenueMedia*>(m_tabs->page(VenueTab::Media));
        // Callers read the draft at once, so the record must have arrived: before that, an empty
        // photo list would prove nothing. A null panel is passed on and fails the caller's check.
        if (panel) {
            processEventsUntil([panel] { return !panel->loading(); }, "the media record");
        }
        return panel;
    }

    // Plays the stored clip and waits until it runs.
    bool playStored(ManagementVenueMedia* panel) {
        if (!driver::click(panel, QStringLiteral("Videoni ko‘rish"))) {
            return false;
        }
        VenueVideo* video = panel->video();
        processEventsUntil([video] { return !video->loading(); }, "the clip downloaded");
        // Exactly one folder shows that the clip was stored where videoFolders looks; without this
        // the later checks for no folder could pass without testing anything. The playing state
        // itself is checked in videoUploadedAndPlayed.
        return video->player() != nullptr && videoFolders().size() == 1;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        // Qt takes the temporary path from this variable on Unix, so it must be set before a
        // program starts and makes its clip folder.
        qputenv("TMPDIR", m_temp.path().toUtf8());
    }

    void init() {
        m_notices.clear();
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
    }

    void cleanup() {
        m_app->signOutAndStop();
        m_app.reset();
        // Comes last because a folder may rightly exist while the program still runs.
        QCOMPARE(videoFolders(), QStringList());
    }

    void photosSavedAndTheMainPhotoFollows() {
        ManagementVenueMedia* panel = openMedia();
        QVERIFY(panel);
        QCOMPARE(panel->error(), QString());
        QVERIFY(panel->draft().photos.isEmpty());
        const QString before = value(venueById(m_app->root(), kVenue), QStringLiteral("photoUrl"));

        QStringList files;
        for (const QColor color : {QColor(Qt::red), QColor(Qt::blue)}) {
            QImage image(800, 600, QImage::Format_RGB32);
            image.fill(color);
            // The name is the colour without its "#": red gives ff0000.png and blue 0000ff.png.
            files.append(m_temp.filePath(color.name().mid(1) + QStringLiteral(".png")));
            QVERIFY(image.save(files.last()));
        }
        for (int i = 0; i < 2; ++i) {
            const QString file = files[i];
            // Takes the place of the file dialog. The path is captured by value because the
            // function stays installed after this pass of the loop.
            m_app->platform().chooseImage = [file](QWidget*) { return file; };
            QVERIFY(driver::click(panel, QStringLiteral("Rasm qo‘shish")));
            // The first photo must be in the draft before the second is picked, or their order
            // would not be certain.
            QTRY_COMPARE_WITH_TIMEOUT(panel->draft().photos.size(), i + 1, 20000);
        }
        const QStringList added = panel->draft().photos;
        // Tile 1 is the second photo. Making it the main one moves it to the front, so [red, blue]
        // becomes [blue, red].
        QTest::mouseClick(tileButton(panel, 1, QStringLiteral("Asosiy rasm qilish")),
                          Qt::LeftButton);
        QCOMPARE(panel->draft().photos, QStringList({added[1], added[0]}));

        QVERIFY(driver::click(panel, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(m_notices.contains(QStringLiteral("Media saqlandi.")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->saving(), 10000);
        QCOMPARE(panel->error(), QString());
        // The reloaded record holds the photos in the new order.
        QCOMPARE(panel->draft().photos, QStringList({added[1], added[0]}));
        QVERIFY(!panel->draft().photosChanged);
        const QJsonObject venue = venueById(m_app->root(), kVenue);
        const QString photoUrl = value(venue, QStringLiteral("photoUrl"));
        QVERIFY(!photoUrl.isEmpty());
        QVERIFY(photoUrl != before);
        // Two photos were saved and one is the main photo, which leaves one for the gallery.
        QCOMPARE(venue.value(QStringLiteral("galleryUrls")).toArray().size(), 1);

        // Someone else saves meanwhile: this panel's revision is stale.
        auto other = m_app->root().call(
            QStringLiteral("venues/v-zomin/photos"),
            QJsonObject{{QStringLiteral("expectedMediaRevision"), *panel->draft().revision},
                        {QStringLiteral("photos"), QJsonArray{added[0]}}},
            QStringLiteral("PATCH"));
        // Must finish before the panel saves, so that the service already holds a newer revision.
        // The call goes past the panel, whose draft keeps the old one.
        awaitResult(std::move(other));
        // After the swap tile 1 holds added[0], so deleting it leaves only added[1].
        QTest::mouseClick(tileButton(panel, 1, QStringLiteral("O‘chirish")), Qt::LeftButton);
        QVERIFY(driver::click(panel, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->saving(), 30000);
        QCOMPARE(panel->error(),
                 QStringLiteral("Media boshqa joyda o‘zgartirilgan. Yangilab, qayta saqlang."));
        QVERIFY(driver::visibleLabelTexts(panel).contains(panel->error()));
        // A reload would have brought back the other save's list, added[0]; the draft still
        // holding added[1] shows that the edit survived.
        QCOMPARE(panel->draft().photos, QStringList({added[1]}));
        QVERIFY(panel->draft().photosChanged);
    }

    void videoUploadedAndPlayed() {
        ManagementVenueMedia* panel = openMedia();
        QVERIFY(panel);
        // The seeded clip: three seconds.
        QVERIFY(panel->draft().hasVideo);
        QVERIFY(driver::visibleLabelTexts(panel).contains(QStringLiteral("3.0 soniya")));

        QFile seeded(qEnvironmentVariable("SADORIK_BUILD_DIR") + "/service-seed-clip.mp4");
        const QString picked = m_temp.filePath(QStringLiteral("TOG.MP4"));
        QVERIFY(seeded.copy(picked));
        m_app->platform().chooseVideo = [picked](QWidget*) { return picked; };
        QVERIFY(driver::click(panel, QStringLiteral("Videoni almashtirish")));
        QVERIFY(driver::visibleLabelTexts(panel).contains(QStringLiteral("TOG.MP4")));
        // A copy, because the save replaces the draft's revision and the two are compared
        // afterwards.
        const QString revision = *panel->draft().revision;
        QVERIFY(driver::click(panel, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(m_notices.contains(QStringLiteral("Media saqlandi.")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->saving(), 10000);
        QVERIFY(*panel->draft().revision != revision);
        QVERIFY(!panel->draft().pickedVideo && panel->draft().hasVideo);
        // The dashboard publishes the new clip at a public address of its own.
        const QString videoUrl = value(venueById(m_app->root(), kVenue), QStringLiteral("videoUrl"));
        QVERIFY2(videoUrl.startsWith(QStringLiteral("/media/video/")), qPrintable(videoUrl));

        // The stored clip, downloaded and played.
        QVERIFY(playStored(panel));
        QMediaPlayer* player = panel->video()->player();
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 15000);
        // The playing state alone does not show that the clip advances; a position above zero
        // does.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 15000);
        QCOMPARE(driver::visibleButton(panel, QStringLiteral("Pauza"))->toolTip(),
                 QStringLiteral("Pauza"));
        // Another tab pauses it.
        m_tabs->choose(tabIndex(*m_tabs, QStringLiteral("Ish vaqtlari")));
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, 5000);
        m_tabs->choose(tabIndex(*m_tabs, QStringLiteral("Media")));
        // Coming back does not resume the clip: the player stays paused and the button offers
        // playing again.
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QVERIFY(driver::visibleButton(panel, QStringLiteral("Videoni ko‘rish")));

        // Leaving the venue takes the clip away.
        m_app->root().selectManagementVenue(QStringLiteral("v-bahor"));
        // Checked without waiting, so the folder must be gone by the time the venue switch
        // returns.
        QCOMPARE(videoFolders(), QStringList());
    }

    void signingOutLeavesNoClip() {
        ManagementVenueMedia* panel = openMedia();
        QVERIFY(panel);
        QVERIFY(playStored(panel));
        // Signing out is awaited to its end, and the clip must be gone by then, while the program
        // is still running.
        awaitResult(m_app->root().clearSession());
        QCOMPARE(videoFolders(), QStringList());
    }

    void closingTheProgramLeavesNoClip() {
        ManagementVenueMedia* panel = openMedia();
        QVERIFY(panel);
        QVERIFY(playStored(panel));
        m_app->stopProgram();
        // The null pointer proves that the tabs were really destroyed and not just hidden. cleanup
        // still calls signOutAndStop on the stopped program.
        QVERIFY(!m_tabs);
        QCOMPARE(videoFolders(), QStringList());
    }
};

QTEST_MAIN(VenueMediaEndToEndTest)
#include "venue_media_test.moc"
