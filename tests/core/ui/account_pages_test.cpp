// The settings and account sections driven as a user would: choices that
// apply at once, the size slider, the idle dialog, the notification switches,
// the phone change with the Telegram link, and the staff password dialog.
#include "core/interface_size.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/ui/account_page.h"
#include "core/ui/owner_form.h"
#include "core/ui/settings_page.h"
#include "fake_companion.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "widget_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {

// Keeps the entries in a plain hash in place of the system's key store. The methods are coroutines
// that take their arguments by value, so each coroutine frame owns its copies and does not depend
// on the caller's strings.
class MemoryStore final : public SecureStore {
public:
    QHash<QString, QString> entries;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // A missing key gives nullopt, while a stored empty text still comes back as a value; the
        // two must stay distinct.
        co_return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override {
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        entries.remove(key);
        co_return;
    }
};

// Makes two inherited members public so that tests can set them directly. Writing m_busy this way
// tells nobody, which is why the busy test calls notifyChanged after each change.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_busy;
    using OwnerMobile::m_ready;
};

// The flag is the one thing that varies, so a test can answer the reload after a saved preference
// with the state the service would then hold.
QJsonObject ownerDashboard(bool bookingAlerts = false) {
    return {{QStringLiteral("actorType"), QStringLiteral("owner")},
            {QStringLiteral("name"), QStringLiteral("Aziz Karimov")},
            {QStringLiteral("publicId"), QStringLiteral("123456789")},
            {QStringLiteral("login"), QStringLiteral("demo")},
            {QStringLiteral("phone"), QStringLiteral("+998901112233")},
            {QStringLiteral("twoFactor"), false},
            {QStringLiteral("preferences"),
             QJsonObject{{QStringLiteral("bookingAlerts"), bookingAlerts},
                         {QStringLiteral("venueAlerts"), false},
                         {QStringLiteral("telegramBooking"), false}}},
            {QStringLiteral("venues"), QJsonArray()},
            {QStringLiteral("bookings"), QJsonArray()}};
}

// Starts from the owner's data and replaces three fields. The public id, the phone and the
// preferences stay in, so when the page hides them for staff it does so because of actorType and
// not because they are absent.
QJsonObject staffDashboard() {
    QJsonObject d = ownerDashboard();
    d.insert(QStringLiteral("actorType"), QStringLiteral("staff"));
    d.insert(QStringLiteral("name"), QStringLiteral("Sardor Aliyev"));
    d.insert(QStringLiteral("login"), QStringLiteral("menejer"));
    return d;
}

OwnerForm* shownForm() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A form that was closed can stay among the top-level widgets until it is deleted, so
        // visibility decides. With two forms visible at once, either could be returned.
        if (auto* form = qobject_cast<OwnerForm*>(widget); form && form->isVisible()) {
            return form;
        }
    }
    return nullptr;
}

// Waits for the title and not just for a form, since one dialog can follow another: in the phone
// change the first may still be visible when the confirmation is due. Gives null when the waiting
// time runs out, so callers check the result before using it.
OwnerForm* waitForForm(const QString& title) {
    OwnerForm* form = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        form = shownForm();
        return form != nullptr && form->windowTitle() == title;
    });
    // After a timeout the pointer may still hold a form with another title, so it is returned only
    // on success.
    return shown ? form : nullptr;
}

// Types key by key, so the field's own input handling takes part, as it would not with setText.
// Selecting the old content first makes the new text replace it.
void typeInto(QWidget* form, const QString& key, const QString& text) {
    auto* edit = form->findChild<QLineEdit*>(key);
    // QVERIFY2 returns from this helper only. The failure is recorded, but the calling test runs
    // on.
    QVERIFY2(edit != nullptr, qPrintable(key));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QString formError(OwnerForm* form) {
    auto* label = form->findChild<QLabel*>(QStringLiteral("formError"));
    // isVisibleTo asks whether the label would show inside the form, whatever the state of the
    // form itself. A hidden label counts as no error, even if it still holds an old text.
    return label != nullptr && label->isVisibleTo(form) ? label->text() : QString();
}

} // namespace

// Qt Test uses one object for all slots and calls init and cleanup around each of them, and around
// each data row. The members set up there are therefore new for every run, while m_config lasts as
// long as the object.
class AccountPagesTest : public QObject {
    Q_OBJECT

    TestConfig m_config;
    std::unique_ptr<Platform> m_platform;
    // Points into m_platform, which owns the companion, and becomes invalid once the platform is
    // reset.
    FakeCompanion* m_companion = nullptr;
    std::unique_ptr<LoopbackServer> m_server;
    // Filled together with m_bodies, one entry each per request, so the same position in both
    // lists belongs to the same request.
    QStringList m_requests;
    QList<QJsonObject> m_bodies;
    // Looked up by path when a request arrives; a path without an entry is answered with {"ok":
    // true}.
    QHash<QString, QJsonObject> m_answers;
    std::unique_ptr<TestRoot> m_root;

    // Puts the root into the signed-in state directly, without a request. Tests that compare
    // m_requests as a whole rely on the list being empty after this.
    void signIn(const QJsonObject& dashboard) {
        m_root->m_ready = true;
        m_root->setToken(QStringLiteral("tok-1"));
        m_root->applyDashboard(dashboard);
        // A later reload must find the same account; without this line it would get the plain ok
        // answer in place of a dashboard.
        m_answers.insert(QStringLiteral("dashboard"), dashboard);
    }

    // The caller owns the page and keeps it in a local variable, so it is destroyed when the test
    // slot returns, before cleanup takes away the root it refers to.
    template <class Page> std::unique_ptr<Page> show() {
        auto page = std::make_unique<Page>(*m_root);
        // This connection makes the page follow the root. Changes to the session, the language or
        // the busy state reach the controls through refresh.
        connect(m_root.get(), &OwnerMobile::changed, page.get(), &Page::refresh);
        page->resize(700, 900);
        page->show();
        // Focus and key presses go to the active window, so the page has to become active before a
        // test types into it.
        page->activateWindow();
        // Null tells the caller that the window never appeared, hence the QVERIFY after every
        // call.
        if (!QTest::qWaitForWindowExposed(page.get())) {
            return nullptr;
        }
        return page;
    }

private Q_SLOTS:
    // The order matters: the platform gets its parts before the root is built on it, and the
    // server listens and its address is in the environment before the root exists.
    void init() {
        m_platform = std::make_unique<Platform>();
        m_platform->secureStore = std::make_unique<MemoryStore>();
        m_platform->preferences = makeSettingsPreferences();
        auto companion = std::make_unique<FakeCompanion>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty.
        m_companion = companion.get();
        m_platform->companion = std::move(companion);
        m_requests.clear();
        m_bodies.clear();
        m_answers.clear();
        m_server = std::make_unique<LoopbackServer>();
        for (const QString& path :
             {QStringLiteral("dashboard"), QStringLiteral("preferences"),
              QStringLiteral("account/phone/start"), QStringLiteral("account/phone/status"),
              QStringLiteral("staff/password")}) {
            // The path is captured by value because the loop variable is gone by the time a
            // request arrives.
            m_server->server().route(QStringLiteral("/api/owner/") + path,
                                     [this, path](const QHttpServerRequest& r) {
                                         m_requests << path;
                                         m_bodies << QJsonDocument::fromJson(r.body()).object();
                                         return QHttpServerResponse(
                                             m_answers.value(path, {{QStringLiteral("ok"), true}}));
                                     });
        }
        QVERIFY(m_server->listen());
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
        m_root = std::make_unique<TestRoot>(*m_platform);
        // The interface size is reached through a function and is not part of the platform, so a
        // new platform does not bring it back to 100 after a test that changed it.
        interfaceSize().setValue(100);
    }
    // Some tests end with a dialog still open, as the phone change does, and a failed one may too.
    // It is dismissed while the root and the platform still exist; then the root goes before the
    // platform it refers to.
    void cleanup() {
        if (OwnerForm* form = shownForm()) {
            form->dismiss();
        }
        m_root.reset();
        m_server.reset();
        m_platform.reset();
    }

    void languageAndThemeApplyAtOnce() {
        signIn(ownerDashboard());
        auto page = show<SettingsPage>();
        QVERIFY(page);
        QComboBox* language = nullptr;
        QComboBox* theme = nullptr;
        // The accessible names are those of the Uzbek interface, in which the test starts.
        for (QComboBox* combo : page->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == QStringLiteral("Dastur tili")) {
                language = combo;
            } else if (combo->accessibleName() == QStringLiteral("Dastur mavzusi")) {
                theme = combo;
            }
        }
        QVERIFY(language && theme);
        QCOMPARE(language->itemText(1), QStringLiteral("Ўзбекча"));
        QCOMPARE(theme->itemText(2), QStringLiteral("Qorong‘i"));

        theme->setFocus();
        theme->setCurrentIndex(2);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test emits it itself.
        Q_EMIT theme->activated(2);
        QCOMPARE(m_root->appearance(), QStringLiteral("dark"));
        QCOMPARE(m_platform->preferences->text(QStringLiteral("owner-theme")),
                 std::optional<QString>(QStringLiteral("dark")));

        // The box keeps its old index here: the choice is taken from the index in the signal, and
        // 2 stands for Russian.
        Q_EMIT language->activated(2);
        QCOMPARE(m_root->language(), QStringLiteral("ru"));
        QCOMPARE(m_platform->preferences->text(QStringLiteral("owner-language")),
                 std::optional<QString>(QStringLiteral("ru")));
        // The page follows in the new language, language names as written.
        const QStringList labels = driver::visibleLabelTexts(page.get());
        QVERIFY(!labels.contains(QStringLiteral("Dastur mavzusi")));
        QVERIFY2(labels.contains(m_root->t(QStringLiteral("Dastur mavzusi"))),
                 qPrintable(labels.join(QLatin1Char('|'))));
        QVERIFY(labels.contains(m_root->t(QStringLiteral("Bildirishnomalar"))));
        bool languageNamesKept = false;
        for (QComboBox* combo : page->findChildren<QComboBox*>()) {
            // The box is looked up anew, because the page may have built new ones for the new
            // language. Replaced boxes can linger as hidden children, so only visible ones count,
            // and three entries starting with the Uzbek name mark the language box.
            if (combo->isVisible() && combo->count() == 3 &&
                combo->itemText(0) == QStringLiteral("O‘zbekcha")) {
                languageNamesKept = combo->currentText() == QStringLiteral("Русский");
            }
        }
        QVERIFY(languageNamesKept);
        // Tab still goes through the choices in the order shown.
        QComboBox* newLanguage = nullptr;
        QComboBox* newTheme = nullptr;
        for (QComboBox* combo : page->findChildren<QComboBox*>()) {
            if (!combo->isVisible()) {
                continue;
            }
            if (combo->accessibleName() == m_root->t(QStringLiteral("Dastur tili"))) {
                newLanguage = combo;
            } else if (combo->accessibleName() == m_root->t(QStringLiteral("Dastur mavzusi"))) {
                newTheme = combo;
            }
        }
        QVERIFY(newLanguage && newTheme);
        // nextInFocusChain returns the next widget of whatever kind, even one that takes no focus,
        // so this asks for direct neighbours and not merely for the right order.
        QCOMPARE(newLanguage->nextInFocusChain(), newTheme);
        QCOMPARE(newTheme->nextInFocusChain()->accessibleName(),
                 m_root->t(QStringLiteral("Ekran rejimi")));
    }

    void sliderRescalesWhileDraggedAndStoresOnRelease() {
        signIn(ownerDashboard());
        auto page = show<SettingsPage>();
        QVERIFY(page);
        QSlider* slider = page->sizeSlider();
        QCOMPARE(slider->value(), 100);
        QCOMPARE(page->sizeValue()->text(), QStringLiteral("100%"));

        // Marks the slider as held, so the moves that follow count as one drag that has not ended.
        slider->setSliderDown(true);
        // The size moves in steps of five: 112 settles on 110, and further down 121 on 120. The
        // slider itself is put back on the step, so handle, label and size agree.
        slider->setSliderPosition(112);
        QCOMPARE(interfaceSize().value(), 110);
        QCOMPARE(slider->value(), 110);
        QCOMPARE(page->sizeValue()->text(), QStringLiteral("110%"));
        // Still nullopt, not 100 or 110: the drag changes the size on screen but writes nothing
        // until the release.
        QCOMPARE(m_platform->preferences->integer(QStringLiteral("interface-size")), std::nullopt);
        slider->setSliderPosition(121);
        QCOMPARE(interfaceSize().value(), 120);
        slider->setSliderDown(false); // the release
        QCOMPARE(m_platform->preferences->integer(QStringLiteral("interface-size")), 120);

        // A key moves it by one step and stores at once.
        slider->setFocus();
        // One step left of 120 is 115. No release follows a key press, so the value has to be
        // stored by the change itself.
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(interfaceSize().value(), 115);
        QCOMPARE(m_platform->preferences->integer(QStringLiteral("interface-size")), 115);
        interfaceSize().setValue(100);
    }

    void idleMinutesDialog() {
        signIn(ownerDashboard());
        auto page = show<SettingsPage>();
        QVERIFY(page);
        QCOMPARE(page->idleRow()->valueLabel()->text(), QStringLiteral("5"));
        QTest::mouseClick(page->idleRow(), Qt::LeftButton);
        OwnerForm* form = waitForForm(QStringLiteral("Avtomatik qulflash (daqiqa)"));
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("idle"))->text(), QStringLiteral("5"));
        // The first value above the allowed range of 0 to 120. The dialog has to stay open with
        // its message and leave the stored 5 alone, so that the same form can be corrected below.
        typeInto(form, QStringLiteral("idle"), QStringLiteral("121"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(formError(form), QStringLiteral("0 dan 120 gacha daqiqa kiriting."));
        QCOMPARE(m_root->idleMinutes(), 5);
        typeInto(form, QStringLiteral("idle"), QStringLiteral("0"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY(shownForm() == nullptr);
        // Zero is a valid entry and means that the lock is off; the row then shows a word instead
        // of a number.
        QCOMPARE(m_root->idleMinutes(), 0);
        QCOMPARE(m_platform->preferences->integer(QStringLiteral("owner-idle")), 0);
        QCOMPARE(page->idleRow()->valueLabel()->text(), QStringLiteral("O‘chiq"));
    }

    void localPasswordSetThenRemoved() {
        signIn(ownerDashboard());
        auto page = show<SettingsPage>();
        QVERIFY(page);
        QVERIFY(driver::click(page.get(), QStringLiteral("Lokal parolni sozlash")));
        OwnerForm* form = waitForForm(QStringLiteral("Lokal parolni sozlash"));
        QVERIFY(form);
        // No password yet: nothing to confirm and nothing to remove.
        QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("current")));
        QVERIFY(!form->findChild<QCheckBox*>(QStringLiteral("removeLocalPassword")));
        // Nine characters, one short of the minimum. Both entries match, so although the message
        // names two conditions, it can only be the length that fails; ten characters pass below.
        typeInto(form, QStringLiteral("next"), QStringLiteral("123456789"));
        typeInto(form, QStringLiteral("confirmation"), QStringLiteral("123456789"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(formError(form),
                     QStringLiteral("Parol kamida 10 belgidan iborat bo‘lsin va takroriy parolga "
                                    "mos kelsin."));
        typeInto(form, QStringLiteral("next"), QStringLiteral("1234567890"));
        typeInto(form, QStringLiteral("confirmation"), QStringLiteral("1234567890"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY(shownForm() == nullptr);
        // The root keeps the record that the companion makes of the password, not the password as
        // typed.
        QCOMPARE(m_root->localPasswordRecord(),
                 std::optional<QString>(FakeCompanion::recordOf(QStringLiteral("1234567890"))));

        // With a password: the switch hides the new-password fields.
        QVERIFY(driver::click(page.get(), QStringLiteral("Lokal parolni sozlash")));
        form = waitForForm(QStringLiteral("Lokal parolni sozlash"));
        QVERIFY(form);
        auto* remove = form->findChild<QCheckBox*>(QStringLiteral("removeLocalPassword"));
        QVERIFY(remove);
        // The click goes to the left end at half height, where the box is drawn; the centre of a
        // wide check box can lie beyond its text.
        QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(8, remove->height() / 2));
        // The field must be gone from the form, not just hidden, because findChild finds hidden
        // children too.
        QTRY_VERIFY(!form->findChild<QLineEdit*>(QStringLiteral("next")));
        // Removal needs the current password as well: a wrong one leaves the record in place, and
        // the right one clears it.
        typeInto(form, QStringLiteral("current"), QStringLiteral("wrong-password"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(formError(form), QStringLiteral("Parol noto‘g‘ri."));
        QVERIFY(m_root->localPasswordRecord().has_value());
        typeInto(form, QStringLiteral("current"), QStringLiteral("1234567890"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY(shownForm() == nullptr);
        QCOMPARE(m_root->localPasswordRecord(), std::nullopt);
    }

    void switchingBookingAlertsOnAsksForPermission() {
        signIn(ownerDashboard(false));
        auto page = show<SettingsPage>();
        QVERIFY(page);
        QCheckBox* box = page->notificationSwitch(QStringLiteral("bookingAlerts"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Bronlar haqida bildirishnoma"));
        QVERIFY(!box->isChecked());
        // Has to be set before the click. The saved preference is followed by a reload, and the
        // box would fall back to unchecked if the dashboard still said false.
        m_answers.insert(QStringLiteral("dashboard"), ownerDashboard(true));
        // On the box itself, where a user points.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        // The click must already have set the busy state when it returns. Otherwise this wait
        // would end at once, and the comparison below would find no requests.
        QTRY_VERIFY(!m_root->busy());
        QCOMPARE(m_requests,
                 (QStringList{QStringLiteral("preferences"), QStringLiteral("dashboard")}));
        // Only the switch that changed is sent, so the other preferences cannot be overwritten
        // with old values.
        QCOMPARE(m_bodies.first(), (QJsonObject{{QStringLiteral("bookingAlerts"), true}}));
        QVERIFY(box->isChecked());
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("notificationPermission")).size(), 1);
    }

    // While an action runs every control of both sections is disabled, and
    // enabled again when it has ended; a press while busy opens nothing.
    void controlsDisabledWhileBusy_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("owner") << false;
        QTest::newRow("staff") << true;
    }
    void controlsDisabledWhileBusy() {
        QFETCH(bool, staff);
        signIn(staff ? staffDashboard() : ownerDashboard());
        auto settings = show<SettingsPage>();
        QVERIFY(settings);
        auto account = show<AccountPage>();
        QVERIFY(account);
        // Collects the controls anew on each call, as a refresh may replace widgets. Visible
        // buttons, choices and sliders that can take the focus count, so plain labels and
        // containers stay out.
        const auto controls = [&] {
            QList<QWidget*> all;
            for (QWidget* page :
                 {static_cast<QWidget*>(settings.get()), static_cast<QWidget*>(account.get())}) {
                for (QWidget* w : page->findChildren<QWidget*>()) {
                    if (w->isVisible() && w->focusPolicy() != Qt::NoFocus &&
                        (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                         qobject_cast<QSlider*>(w))) {
                        all << w;
                    }
                }
            }
            return all;
        };
        const QList<QWidget*> all = controls();
        // Three choices, the slider, the idle row and the local password; three
        // switches for owners; the account's buttons (four for owners, two for staff).
        QCOMPARE(all.size(), staff ? 6 + 2 : 6 + 3 + 4);
        for (QWidget* w : all) {
            QVERIFY2(w->isEnabled(), qPrintable(w->accessibleName() + w->objectName()));
        }

        m_root->m_busy = true;
        m_root->notifyChanged();
        for (QWidget* w : controls()) {
            QVERIFY2(!w->isEnabled(), qPrintable(w->accessibleName() + w->objectName()));
        }
        // QAbstractButton::click does nothing on a disabled button, so no form may appear.
        settings->findChild<QAbstractButton*>(QStringLiteral("idleRow"))->click();
        QVERIFY(shownForm() == nullptr);

        m_root->m_busy = false;
        m_root->notifyChanged();
        for (QWidget* w : controls()) {
            QVERIFY2(w->isEnabled(), qPrintable(w->accessibleName() + w->objectName()));
        }
    }

    void staffSeesNoNotificationsAndTwoButtons() {
        signIn(staffDashboard());
        auto settings = show<SettingsPage>();
        QVERIFY(settings);
        QVERIFY(!settings->notificationPanel()->isVisible());
        // For staff the switch does not exist at all; the lookup gives null.
        QVERIFY(!settings->notificationSwitch(QStringLiteral("bookingAlerts")));

        auto account = show<AccountPage>();
        QVERIFY(account);
        const QStringList labels = driver::visibleLabelTexts(account.get());
        QVERIFY(labels.contains(QStringLiteral("Sardor Aliyev")));
        QVERIFY(!labels.contains(QStringLiteral("9 xonali ID")));
        QVERIFY(!labels.contains(QStringLiteral("Mobil raqam")));
        QVERIFY(!labels.contains(QStringLiteral("Ikki bosqichli himoya")));
        QStringList buttons;
        for (QAbstractButton* button : account->findChildren<QAbstractButton*>()) {
            if (button->isVisible()) {
                buttons << button->text();
            }
        }
        // Compares the whole list, so an extra button fails the test just as a missing one or
        // another order does.
        QCOMPARE(buttons, (QStringList{QStringLiteral("Parolni almashtirish"),
                                       QStringLiteral("Akkauntdan chiqish")}));
    }

    void staffPasswordMismatchSendsNothing() {
        signIn(staffDashboard());
        auto account = show<AccountPage>();
        QVERIFY(account);
        QVERIFY(driver::click(account.get(), QStringLiteral("Parolni almashtirish")));
        OwnerForm* form = waitForForm(QStringLiteral("Parolni almashtirish"));
        QVERIFY(form);
        typeInto(form, QStringLiteral("password"), QStringLiteral("menejer12345"));
        typeInto(form, QStringLiteral("newPassword"), QStringLiteral("yangi-parol-1"));
        typeInto(form, QStringLiteral("confirmation"), QStringLiteral("yangi-parol-2"));
        QVERIFY(form->findChild<QLineEdit*>(QStringLiteral("newPassword"))->echoMode() ==
                QLineEdit::Password);
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(formError(form), QStringLiteral("Parollar mos kelmadi."));
        // The mismatch is found before anything is sent, so the service never sees the attempt.
        QVERIFY(m_requests.isEmpty());

        // Matching entries: the answer's session is taken over.
        m_answers.insert(QStringLiteral("staff/password"),
                         {{QStringLiteral("token"), QStringLiteral("tok-2")}});
        // Only the confirmation is typed again; the other two fields must have kept their content
        // after the failed try.
        typeInto(form, QStringLiteral("confirmation"), QStringLiteral("yangi-parol-1"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY(shownForm() == nullptr);
        // Signing in set tok-1, so tok-2 can only come from the answer. The dashboard is then
        // loaded again, which is why the test also waits for the busy state to end.
        QTRY_COMPARE(m_root->token(), QStringLiteral("tok-2"));
        QTRY_VERIFY(!m_root->busy());
        QCOMPARE(m_requests.first(), QStringLiteral("staff/password"));
        QVERIFY(m_requests.contains(QStringLiteral("dashboard")));
    }

    void telegramLinkOpensOnlyOnTheShortLinkHost_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        // Both parts of the address have to fit: the scheme must be https and the host t.me. The
        // two other rows each break one of them.
        QTest::newRow("bot link") << "https://t.me/YolvoraDemoBot?start=c1" << true;
        QTest::newRow("plain http") << "http://t.me/YolvoraDemoBot?start=c1" << false;
        QTest::newRow("another host") << "https://example.com/YolvoraDemoBot" << false;
    }
    void telegramLinkOpensOnlyOnTheShortLinkHost() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        signIn(ownerDashboard());
        auto account = show<AccountPage>();
        QVERIFY(account);
        QList<QUrl> launched;
        // Takes the place of the real launcher, so the address is noted and no browser opens.
        account->setUrlLauncher([&launched](const QUrl& url) { launched << url; });
        m_answers.insert(QStringLiteral("account/phone/start"),
                         {{QStringLiteral("method"), QStringLiteral("telegram")},
                          {QStringLiteral("challengeId"), QStringLiteral("c1")},
                          {QStringLiteral("pollToken"), QStringLiteral("p1")},
                          {QStringLiteral("telegramUrl"), address}});
        m_answers.insert(QStringLiteral("account/phone/status"),
                         {{QStringLiteral("status"), QStringLiteral("pending")}});

        QVERIFY(driver::click(account.get(), QStringLiteral("Raqamni almashtirish")));
        OwnerForm* form = waitForForm(QStringLiteral("Raqamni almashtirish"));
        QVERIFY(form);
        typeInto(form, QStringLiteral("phone"), QStringLiteral("90 765 43 21"));
        typeInto(form, QStringLiteral("password"), QStringLiteral("demo12345"));
        auto* method = form->findChild<QComboBox*>();
        QVERIFY(method);
        // As with the theme, the index is set and the signal emitted by hand; entry 1 is the
        // confirmation through Telegram.
        method->setCurrentIndex(1);
        Q_EMIT method->activated(1);
        QVERIFY(driver::click(form, QStringLiteral("Davom etish")));
        OwnerForm* confirm = waitForForm(QStringLiteral("Raqamni tasdiqlash"));
        QVERIFY(confirm);
        // The nine digits typed with blanks, 90 765 43 21, are sent without them and with the
        // country code in front: +998907654321.
        QCOMPARE(m_bodies.first(),
                 (QJsonObject{{QStringLiteral("phone"), QStringLiteral("+998907654321")},
                              {QStringLiteral("password"), QStringLiteral("demo12345")},
                              {QStringLiteral("method"), QStringLiteral("telegram")}}));
        QVERIFY(driver::visibleLabelTexts(confirm).contains(QStringLiteral(
            "Telegram botda Start va kontaktni ulashish tugmalarini bosing. So‘ng bu oynada "
            "tasdiqni tekshiring.")));
        QVERIFY(driver::click(confirm, QStringLiteral("Telegram botni ochish")));
        // The button is there in every row and can be pressed. An address that does not fit ends
        // at the launcher, which is then not called.
        QCOMPARE(launched.size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(launched.first(), QUrl(address));
        }
        // Not confirmed in the bot yet: the dialog stays for another try.
        QVERIFY(driver::click(confirm, QStringLiteral("Tasdiqlash")));
        QTRY_COMPARE(formError(confirm), QStringLiteral("Yangi raqam hali tasdiqlanmadi."));
        QVERIFY(confirm->isVisible());
        QCOMPARE(m_requests.last(), QStringLiteral("account/phone/status"));
        // The two values from the answer to the start request have to come back unchanged, as they
        // tell the service which confirmation is meant.
        QCOMPARE(m_bodies.last(),
                 (QJsonObject{{QStringLiteral("challengeId"), QStringLiteral("c1")},
                              {QStringLiteral("pollToken"), QStringLiteral("p1")}}));
    }
};

// The pages and dialogs are widgets, so this test needs a full QApplication.
QTEST_MAIN(AccountPagesTest)
#include "account_pages_test.moc"
