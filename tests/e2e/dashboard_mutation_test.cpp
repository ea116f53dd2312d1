// A dashboard of the wrong shape must never bring the program down. The demo
// service's seeded dashboard is taken as the program receives it; then every
// field of it, in turn, is replaced by null, a number, a long text, a list and
// a record, for a venue of every management type, and the section pages meet
// the mutated dashboard the two ways the program lets them: the pages open at
// the time follow it (as when a live refresh lands), and the pages are built
// afresh over it.
//
// A field is named by its path with the list positions left out
// ("venues[].rooms[].price"), and the mutation replaces it in every element
// that has it: the managed venue, its rooms and its bookings all get the same
// wrong value at once. For a venue type the fields mutated are those its
// pages can read: the dashboard's own fields, its venue's and its venue's
// bookings' (a field only another venue has changes nothing the pages of
// this one read). Building every page costs far more than refreshing it (the
// front desk alone takes a third of a second), so the open pages follow every
// mutation, while every page is built afresh over each field once, for one
// venue type that has it, in turn, and with another wrong value in turn. The
// service is stopped once the dashboard is taken: pages that fetch records of
// their own meet a refused connection, which keeps the run short and
// exercises their failure paths too.
//
// Built with the sanitizers, every page runs about ten times slower, and the
// whole run would take the best part of an hour. There each field still gets
// every wrong value, but each wrong value of a field goes to one of the venue
// types that have the field, in turn, instead of to all of them: every
// field, every wrong value and every venue type are still met, in a sixth of
// the time.
#include "core/records.h"
#include "shell/section_registry.h"
#include "shell/ui/workspace_page.h"

#include "app_harness.h"
#include "section_pages.h"
#include "task_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// One step of a path: a key of a record, or "every element" of a list.
using Path = QStringList; // "[]" stands for every element

void collectPaths(const QJsonValue& value, Path& prefix, std::set<Path>& out) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            prefix.append(it.key());
            out.insert(prefix);
            collectPaths(it.value(), prefix, out);
            prefix.removeLast();
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        prefix.append(QStringLiteral("[]"));
        for (const QJsonValue& element : array) {
            out.insert(prefix);
            collectPaths(element, prefix, out);
        }
        prefix.removeLast();
    }
}

// `value` with everything at `path` (from step `at` on) replaced by `by`.
QJsonValue replaced(const QJsonValue& value, const Path& path, qsizetype at, const QJsonValue& by) {
    if (at == path.size()) {
        return by;
    }
    const QString& step = path.at(at);
    if (step == QLatin1String("[]")) {
        if (!value.isArray()) {
            return value;
        }
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            array[i] = replaced(array.at(i), path, at + 1, by);
        }
        return array;
    }
    if (!value.isObject()) {
        return value;
    }
    QJsonObject object = value.toObject();
    if (!object.contains(step)) {
        return value;
    }
    object.insert(step, replaced(object.value(step), path, at + 1, by));
    return object;
}

QList<QJsonValue> wrongValues() {
    return {
        QJsonValue(QJsonValue::Null),
        QJsonValue(-987654321.5),
        QJsonValue(QString(4000, QLatin1Char('W'))),
        QJsonValue(QJsonArray{1, QStringLiteral("x"), QJsonObject{{QStringLiteral("id"), 3}}}),
        QJsonValue(QJsonObject{{QStringLiteral("id"), QJsonArray{}}, {QStringLiteral("x"), 1}}),
    };
}

bool listed(const OwnerMobile& root, const QString& venueId) {
    for (const QJsonObject& venue : root.allOwnedVenues()) {
        if (value(venue, QStringLiteral("id")) == venueId) {
            return true;
        }
    }
    return false;
}

} // namespace

class DashboardMutationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    QJsonObject m_seeded;
    // One venue of each management type, in the order the seed lists them.
    std::map<QString, QString> m_venueByType;
    // The fields each venue type's pages can read.
    std::map<QString, std::set<Path>> m_pathsByType;
    // For each field, the venue type whose pages are built afresh over it,
    // and the wrong value they are built over.
    std::map<Path, QString> m_freshBuildType;
    std::map<Path, qsizetype> m_freshBuildValue;
    // For each field and wrong value, the venue types whose open pages meet
    // it: all that have the field, or one in turn under the sanitizers.
    std::map<Path, std::vector<std::set<QString>>> m_valueTypes;
    int m_mutations = 0;
    int m_refreshed = 0;
    int m_built = 0;
    // The fields and wrong values met, the fields the pages were built afresh
    // over, and those whose wrong value took the venue away, pages and all.
    std::set<std::pair<Path, qsizetype>> m_met;
    std::set<Path> m_builtFresh;
    std::set<Path> m_venueGone;

public:
    DashboardMutationTest() {
        // Thousands of dashboards take longer than the default five minutes
        // of a test function on a busy machine.
        qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    }

private:
private Q_SLOTS:
    void initTestCase() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_app->startProgram(QSize(1300, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QVERIFY(m_app->root().dashboard().has_value());
        m_seeded = *m_app->root().dashboard();
        for (const QJsonObject& venue : m_app->root().allOwnedVenues()) {
            QString type = value(venue, QStringLiteral("managementType"));
            if (type.isEmpty()) {
                type = QStringLiteral("choyxona");
            }
            m_venueByType.emplace(type, value(venue, QStringLiteral("id")));
        }
        QCOMPARE(int(m_venueByType.size()), 6);
        int ordinal = 0;
        std::map<Path, QStringList> typesOf;
        for (const auto& [type, venueId] : m_venueByType) {
            // The dashboard as this venue's pages see it.
            QJsonObject seen = m_seeded;
            QJsonArray venues;
            for (const QJsonValue& v : m_seeded.value(QStringLiteral("venues")).toArray()) {
                if (value(v.toObject(), QStringLiteral("id")) == venueId) {
                    venues.append(v);
                }
            }
            QJsonArray bookings;
            for (const QJsonValue& b : m_seeded.value(QStringLiteral("bookings")).toArray()) {
                if (value(b.toObject(), QStringLiteral("venueId")) == venueId) {
                    bookings.append(b);
                }
            }
            seen.insert(QStringLiteral("venues"), venues);
            seen.insert(QStringLiteral("bookings"), bookings);
            Path prefix;
            collectPaths(seen, prefix, m_pathsByType[type]);
            for (const Path& path : m_pathsByType[type]) {
                typesOf[path].append(type);
            }
        }
        const qsizetype valueCount = wrongValues().size();
        for (const auto& [path, types] : typesOf) {
            const qsizetype first = ordinal % types.size();
            const qsizetype freshValue = ordinal % valueCount;
            ++ordinal;
            m_freshBuildType[path] = types.at(first);
            m_freshBuildValue[path] = freshValue;
            std::vector<std::set<QString>>& byValue = m_valueTypes[path];
            byValue.resize(size_t(valueCount));
            for (qsizetype v = 0; v < valueCount; ++v) {
                if (kSanitized) {
                    // The type that builds the pages afresh meets the value
                    // they are built over.
                    const qsizetype n = types.size();
                    byValue[size_t(v)].insert(types.at(((first + v - freshValue) % n + n) % n));
                } else {
                    byValue[size_t(v)].insert(types.begin(), types.end());
                }
            }
        }
        QVERIFY(m_freshBuildType.size() > 50);
        QVERIFY(m_app->openVenue(m_venueByType.begin()->second));
        QVERIFY(m_app->openSection(QStringLiteral("account")));

        // From here on no request reaches a service: nothing listens on port 9
        // of this computer. No idle lock either, however long the run.
        m_app->root().saveIdleMinutes(0);
        m_app->demo().stop();
        qputenv("SADORIK_SERVICE_URL", "http://127.0.0.1:9");
    }

    void cleanupTestCase() {
        qInfo("dashboard mutations run: %d over %d fields and 6 venue types%s; open pages "
              "refreshed: %d; section pages built afresh: %d",
              m_mutations, int(m_freshBuildType.size()),
              kSanitized ? " (each wrong value of a field on one venue type in turn)" : "",
              m_refreshed, m_built);
        if (m_app) {
            m_app->stopProgram();
        }
        m_app.reset();
    }

    void everyFieldOfTheWrongTypeBuildsEveryPage_data() {
        QTest::addColumn<QString>("type");
        for (const auto& [type, venueId] : m_venueByType) {
            QTest::newRow(qPrintable(type)) << type;
        }
    }

    void everyFieldOfTheWrongTypeBuildsEveryPage() {
        QFETCH(QString, type);
        const QString venueId = m_venueByType.at(type);
        const std::set<Path>& paths = m_pathsByType.at(type);
        const QList<QJsonValue> values = wrongValues();

        OwnerMobile& root = m_app->root();
        WorkspacePage* workspacePage = m_app->workspacePage();
        QVERIFY(workspacePage != nullptr);
        QWidget host;
        host.resize(1100, 800);
        host.show();

        // The pages open while a live refresh lands: built once over the
        // seeded dashboard, then following every mutated one.
        root.applyDashboard(m_seeded);
        root.selectManagementVenue(venueId);
        root.setSection(QStringLiteral("account"));
        root.notifyChanged();
        QList<QPointer<QWidget>> open;
        for (const WorkspaceSection& section : m_app->workspace().registry().sections()) {
            if (section.page && (!section.visible || section.visible(root))) {
                QWidget* page = section.page(
                    SectionPageContext{root, m_app->workspace(), *workspacePage}, &host);
                page->resize(host.size());
                page->show();
                open.append(page);
            }
        }
        QVERIFY(open.size() >= 8);

        int mutations = 0;
        QElapsedTimer clock;
        clock.start();
        for (const Path& path : paths) {
            const bool freshBuild = m_freshBuildType.at(path) == type;
            const std::vector<std::set<QString>>& valueTypes = m_valueTypes.at(path);
            for (qsizetype v = 0; v < values.size(); ++v) {
                if (!valueTypes.at(size_t(v)).contains(type)) {
                    continue;
                }
                m_met.insert({path, v});
                root.applyDashboard(replaced(m_seeded, path, 0, values.at(v)).toObject());
                ++mutations;
                if (root.managementVenue() != venueId && !listed(root, venueId)) {
                    // The venue picker takes over: no section is shown, and
                    // no section page can be built.
                    if (freshBuild && v == m_freshBuildValue.at(path)) {
                        m_venueGone.insert(path);
                    }
                    QCoreApplication::processEvents();
                    continue;
                }
                if (root.managementVenue() != venueId) {
                    root.selectManagementVenue(venueId);
                    root.setSection(QStringLiteral("account"));
                }
                // The screen update of a live refresh, one refresh of each page
                // (the workspace itself shows a light section meanwhile).
                workspacePage->refresh();
                for (const QPointer<QWidget>& page : open) {
                    QVERIFY(page);
                    if (page->metaObject()->indexOfMethod("refresh()") >= 0) {
                        QMetaObject::invokeMethod(page, "refresh");
                    }
                    ++m_refreshed;
                }
                QCoreApplication::processEvents();
                if (freshBuild && v == m_freshBuildValue.at(path)) {
                    m_builtFresh.insert(path);
                    m_built +=
                        forEachSectionPage(root, m_app->workspace(), *workspacePage, host, {});
                }
            }
        }
        for (const QPointer<QWidget>& page : open) {
            delete page.data();
        }
        // Requests the pages started end against the closed port; let them.
        QTest::qWait(20);
        m_mutations += mutations;
        QVERIFY(kSanitized || mutations == int(paths.size() * values.size()));
        qInfo("%s: %d mutations over %d fields in %lld ms", qPrintable(type), mutations,
              int(paths.size()), clock.elapsed());
        // The program is still whole: the seeded dashboard shows every venue again.
        root.applyDashboard(m_seeded);
        QCOMPARE(root.allOwnedVenues().size(),
                 m_seeded.value(QStringLiteral("venues")).toArray().size());
    }

    // However the mutations were shared out, every field met every wrong
    // value and had every page built afresh over it, unless that value took
    // the venue itself away.
    void everyFieldMetEveryWrongValue() {
        QCOMPARE(qsizetype(m_met.size()), qsizetype(m_freshBuildType.size()) * wrongValues().size());
        for (const Path& path : m_venueGone) {
            qInfo("no page to build once %s is wrong", qPrintable(path.join(u'.')));
        }
        QCOMPARE(m_builtFresh.size() + m_venueGone.size(), m_freshBuildType.size());
        QVERIFY(m_venueGone.size() < 10);
    }
};

QTEST_MAIN(DashboardMutationTest)
#include "dashboard_mutation_test.moc"
