/*
 * Opens owner dialogs through showForm(), works them with keys and clicks, and checks what the
 * caller gets back. A draft object owned by the test is the shared state: field() shows a value
 * from it and writes edits back, and the save action reads it when it runs. The task from
 * showForm() runs until the dialog is up, so a test can find the form at once, and it ends when
 * the dialog is answered or closed. A saved dialog yields the action's result, a closed one yields
 * an empty optional. init() and cleanup() give each test its own OwnerMobile.
 */
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/management_price_edit.h"
#include "core/ui/owner_form.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <QCoroSignal>

#include <memory>
#include <stdexcept>

namespace {

// These texts are also the keys that root().t() translates, so a test in another language must
// look up the translation before it searches for a button.
const QString kClose = QStringLiteral("Yopish");
const QString kSave = QStringLiteral("Saqlash");
const QString kGeneric = QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring.");

// Points the program at `url` for the life of the object.
class ServiceAddress {
public:
    // The environment belongs to the whole process, so the former value is kept and put back by
    // the destructor. init() has already built m_root by then; the tests rely on the address being
    // read later than that.
    explicit ServiceAddress(const QUrl& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// The dialog shown at the moment, if any.
OwnerForm* shownForm() {
    // The visibility check matters because a closed dialog can stay in the list of top-level
    // widgets until it is deleted.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(widget); form && form->isVisible()) {
            return form;
        }
    }
    return nullptr;
}

// Relies on field() giving its widget the draft key as object name. The result is null when no
// such child exists or when it has another type.
template <class T> T* input(OwnerForm* form, const QString& key) {
    return form->findChild<T*>(key);
}

QString errorText(OwnerForm* form) {
    // isVisibleTo() asks whether the label would be seen if the form were, so a label hidden
    // inside the form counts as no error. The form must contain a label with this name, as the
    // pointer is used unchecked.
    auto* label = form->findChild<QLabel*>(QStringLiteral("formError"));
    return label->isVisibleTo(form) ? label->text() : QString();
}

bool busyShown(OwnerForm* form) {
    return form->findChild<QProgressBar*>(QStringLiteral("formBusy"))->isVisibleTo(form);
}

// Lets a save action wait until the test opens the gate.
class Gate {
public:
    // The signal is not remembered: open() wakes only an action that is already waiting here. A
    // test therefore has to start the save before it opens the gate.
    QCoro::Task<> passed() { co_await qCoro(&m_action, &QAction::triggered); }
    void open() { m_action.trigger(); }

private:
    QAction m_action;
};

// Api is a refusal that comes back from the service, Validation is a ValidationError thrown by the
// action itself, and Other is an exception of another type.
enum class FailureKind { Api, Validation, Other };
enum class CloseWay { CloseButton, Escape, WindowClose, Lock };

} // namespace

// These enums are used as test columns, which store their values in QVariant and need registered
// metatypes.
Q_DECLARE_METATYPE(FailureKind)
Q_DECLARE_METATYPE(CloseWay)
Q_DECLARE_METATYPE(FieldKeyboard)

class OwnerFormTest : public QObject {
    Q_OBJECT

    TestConfig m_config;
    // Declared before m_root, which is built on it, so that it is also destroyed after m_root. It
    // is shared by all tests of the class.
    std::unique_ptr<Platform> m_platform = makeTestPlatform();
    std::unique_ptr<OwnerMobile> m_root;
    // The clock stands still unless a test moves it. init() does not set it back, so tests compare
    // with m_now and not with a fixed time.
    QDateTime m_now = QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC);

    // Valid only between init() and cleanup(), while m_root is set.
    OwnerMobile& root() { return *m_root; }

    // Opens a dialog with one name field over `draft`; the dialog is shown on return.
    QCoro::Task<std::optional<bool>> openNameForm(QJsonObject& draft,
                                                  std::function<QCoro::Task<bool>()> onSave,
                                                  FormOptions options = {}) {
        // The task is passed on as it is. The body builder keeps a reference to the caller's
        // draft, so the draft has to outlive the task. An empty onSave means that there is nothing
        // to save with.
        return showForm<bool>(
            root(), QStringLiteral("Muassasa nomi"),
            [this, &draft](const FormRefresh&) {
                return QList<QWidget*>{
                    field(root(), draft, QStringLiteral("name"), QStringLiteral("Nomi"))};
            },
            std::move(onSave), std::move(options));
    }

private Q_SLOTS:
    void init() {
        m_root = std::make_unique<OwnerMobile>(*m_platform);
        // The lambda reads m_now at every call, so a test that moves m_now moves the clock of the
        // running object too.
        m_root->setClock([this] { return m_now; });
    }
    void cleanup() {
        // A failed check returns from the test early and can leave its dialog open. It is
        // dismissed here so that the next test does not find it.
        if (OwnerForm* form = shownForm()) {
            form->dismiss();
        }
        // Deferred deletions wait for the event loop, so they are forced here. Widgets that may
        // still use m_root are then gone before it is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_root.reset();
    }

    void showsTitleAndButtons_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<QString>("saveLabel");
        QTest::addColumn<bool>("saveShown");
        QTest::addColumn<bool>("saveEnabled");
        // The last row still passes an action, so the missing button comes from the save flag
        // alone. The third row keeps the button but has no action, which leaves it disabled.
        QTest::newRow("save action") << true << true << kSave << true << true;
        QTest::newRow("own save label") << true << true << "Qo‘shish" << true << true;
        QTest::newRow("no save action: save disabled") << true << false << kSave << true << false;
        QTest::newRow("save false: only Yopish") << false << true << kSave << false << false;
    }
    void showsTitleAndButtons() {
        QFETCH(bool, save);
        QFETCH(bool, withAction);
        QFETCH(QString, saveLabel);
        QFETCH(bool, saveShown);
        QFETCH(bool, saveEnabled);
        QJsonObject draft;
        // Stays empty when the row has no action, and an empty function is what the form sees as
        // "no save action".
        std::function<QCoro::Task<bool>()> action;
        if (withAction) {
            action = []() -> QCoro::Task<bool> { co_return true; };
        }
        auto task = openNameForm(draft, action, {.save = save, .saveLabel = saveLabel});
        OwnerForm* form = shownForm();
        QVERIFY(form);
        QVERIFY(form->isModal());
        QCOMPARE(form->windowModality(), Qt::ApplicationModal);
        // The count goes up while the dialog is open and is back at 0 at the end of the test.
        QCOMPARE(root().openDialogs(), 1);
        QVERIFY(driver::visibleLabelTexts(form).contains(QStringLiteral("Muassasa nomi")));
        QVERIFY(driver::visibleLabelTexts(form).contains(QStringLiteral("Nomi")));
        QVERIFY(errorText(form).isEmpty());
        QVERIFY(!busyShown(form));
        QAbstractButton* close = driver::visibleButton(form, kClose);
        QVERIFY(close && close->isEnabled());
        QAbstractButton* saveButton = driver::visibleButton(form, saveLabel);
        QCOMPARE(saveButton != nullptr, saveShown);
        if (saveButton) {
            QCOMPARE(saveButton->isEnabled(), saveEnabled);
            // "Yopish" comes first, then the save button, both on the right.
            QVERIFY(close->geometry().right() < saveButton->geometry().left());
        }
        // Counts the push buttons that exist, visible or not, so a dialog without saving must not
        // even hold a hidden save button.
        QCOMPARE(form->findChildren<QPushButton*>().size(), saveShown ? 2 : 1);

        QVERIFY(driver::click(form, kClose));
        const auto outcome = waitForOutcome(std::move(task));
        QVERIFY(!outcome.failure);
        // Two optionals are nested here: the outer one says that the task finished with a value,
        // the inner one is empty because the dialog was closed without saving.
        QVERIFY(outcome.value.has_value() && !outcome.value->has_value());
        QCOMPARE(root().openDialogs(), 0);
    }

    void closesWithoutAnswer_data() {
        QTest::addColumn<CloseWay>("way");
        QTest::newRow("Yopish") << CloseWay::CloseButton;
        QTest::newRow("Escape") << CloseWay::Escape;
        QTest::newRow("window close button") << CloseWay::WindowClose;
        QTest::newRow("workspace lock") << CloseWay::Lock;
    }
    void closesWithoutAnswer() {
        QFETCH(CloseWay, way);
        QJsonObject draft{{QStringLiteral("name"), QStringLiteral("Bog‘")}};
        // Set by the action, so it shows whether any way of closing started a save by mistake.
        bool saved = false;
        auto task = openNameForm(draft, [&]() -> QCoro::Task<bool> {
            saved = true;
            co_return true;
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        QCOMPARE(root().openDialogs(), 1);
        // Opening the dialog already counts as a touch by the user.
        QCOMPARE(root().lastTouch(), m_now);
        // The clock moves on 90 seconds after opening, so the last check on lastTouch() can pass
        // only if something after this point, typing or closing, counted as a touch.
        m_now = m_now.addSecs(90);
        QTest::keyClicks(input<QLineEdit>(form, QStringLiteral("name")), QStringLiteral("cha"));
        switch (way) {
        case CloseWay::CloseButton:
            QVERIFY(driver::click(form, kClose));
            break;
        case CloseWay::Escape:
            // The key goes to the text field, not to the form, so this also checks that the field
            // lets Escape through to the dialog.
            QTest::keyClick(input<QLineEdit>(form, QStringLiteral("name")), Qt::Key_Escape);
            break;
        case CloseWay::WindowClose:
            // close() returns true when the form accepts the close event; during a save the same
            // call has to return false.
            QVERIFY(form->close());
            break;
        case CloseWay::Lock:
            // The test raises the signal itself, which stands for the lock without locking
            // anything else.
            Q_EMIT root().closeOverlays();
            break;
        }
        const auto outcome = waitForOutcome(std::move(task));
        QVERIFY(!outcome.failure);
        QVERIFY(!outcome.value->has_value());
        QVERIFY(!saved);
        QCOMPARE(root().openDialogs(), 0);
        QCOMPARE(root().lastTouch(), m_now);
        // The draft belongs to the caller and keeps what was typed.
        QCOMPARE(draft.value(QStringLiteral("name")).toString(), QStringLiteral("Bog‘cha"));
        QVERIFY(!shownForm());
    }

    // A save through the service: the typed values go out, the answer comes back.
    void savesThroughTheService() {
        LoopbackServer server;
        QJsonObject seen;
        // The action asks for "venues/v1", so call() has to put "/api/owner/" in front. The
        // handler keeps the body it got and sends it back with an id added, which lets the test
        // check both directions.
        server.server().route(QStringLiteral("/api/owner/venues/v1"),
                              [&](const QHttpServerRequest& request) {
                                  seen = QJsonDocument::fromJson(request.body()).object();
                                  QJsonObject answer = seen;
                                  answer.insert(QStringLiteral("id"), QStringLiteral("v1"));
                                  return QHttpServerResponse(answer);
                              });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());

        // The price starts as a JSON number. Once edited it is stored as a string of digits, which
        // is why the later checks read it differently.
        QJsonObject draft{{QStringLiteral("name"), QStringLiteral("Chorbog‘")},
                          {QStringLiteral("price"), 150000}};
        int changes = 0;
        auto task = showForm<QJsonObject>(
            root(), QStringLiteral("Muassasa"),
            [&](const FormRefresh&) {
                return QList<QWidget*>{
                    field(root(), draft, QStringLiteral("name"), QStringLiteral("Nomi")),
                    field(root(), draft, QStringLiteral("price"), QStringLiteral("Narx"),
                          {.moneyInput = true, .onChanged = [&] { ++changes; }})};
            },
            [&]() -> QCoro::Task<QJsonObject> {
                // The draft is captured by reference and read when the save runs, so the request
                // carries the values as typed, not as they were on opening.
                co_return co_await root().call(QStringLiteral("venues/v1"), draft,
                                               QStringLiteral("PATCH"));
            });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        auto* name = input<QLineEdit>(form, QStringLiteral("name"));
        // The cast gives null unless moneyInput made field() create a ManagementPriceEdit.
        auto* price = input<ManagementPriceEdit>(form, QStringLiteral("price"));
        QVERIFY(name && price);
        QCOMPARE(name->text(), QStringLiteral("Chorbog‘"));
        QCOMPARE(price->text(), QStringLiteral("150 000"));
        // Showing the value does not change the draft.
        QCOMPARE(draft.value(QStringLiteral("price")).toInt(), 150000);

        // Only the price field has an onChanged, so these two keys do not raise the counter.
        QTest::keyClicks(name, QStringLiteral(" 2"));
        price->setFocus();
        // With everything selected the first key replaces the old price. The field then goes
        // through 2, 25, 250 and 2 500, one change per key, which makes 4.
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("2500"));
        QCOMPARE(price->text(), QStringLiteral("2 500"));
        QCOMPARE(draft.value(QStringLiteral("price")).toString(), QStringLiteral("2500"));
        QCOMPARE(changes, 4);

        QVERIFY(driver::click(form, kSave));
        const auto outcome = waitForOutcome(std::move(task));
        QVERIFY(!outcome.failure);
        QVERIFY(outcome.value->has_value());
        // The price goes out as the bare digits, without the space shown in the field.
        const QJsonObject sent{{QStringLiteral("name"), QStringLiteral("Chorbog‘ 2")},
                               {QStringLiteral("price"), QStringLiteral("2500")}};
        QCOMPARE(seen, sent);
        // The saved dialog returns the object from the service, and the id is in it only because
        // the handler added it.
        QCOMPARE(outcome.value->value().value(QStringLiteral("id")).toString(),
                 QStringLiteral("v1"));
        QCOMPARE(root().openDialogs(), 0);
    }

    void showsTheFailureAndSavesAgain_data() {
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<QString>("message");
        // The first two messages come from the failure itself: the "error" entry of the answer or
        // the text of the exception. For other exceptions the user gets the general text, not
        // "disk full".
        QTest::newRow("service refusal") << FailureKind::Api << "Bu nom band.";
        QTest::newRow("own check") << FailureKind::Validation << "Nomini kiriting.";
        QTest::newRow("anything else") << FailureKind::Other << kGeneric;
    }
    void showsTheFailureAndSavesAgain() {
        QFETCH(FailureKind, kind);
        QFETCH(QString, message);
        LoopbackServer server;
        int requests = 0;
        // Answers with status 422 and the message in the body, and counts the calls so that the
        // test knows which kinds reached the service.
        server.server().route(QStringLiteral("/api/owner/venues/v1"), [&] {
            ++requests;
            return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), message}},
                                       QHttpServerResponder::StatusCode::UnprocessableEntity);
        });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());

        QJsonObject draft;
        Gate gate;
        int attempts = 0;
        auto task = openNameForm(draft, [&]() -> QCoro::Task<bool> {
            // The first attempt fails in the way the row asks for, the second waits at the gate.
            // This gives the test a failed save and then a save it can hold open as long as it
            // needs.
            if (++attempts == 1) {
                switch (kind) {
                case FailureKind::Api:
                    // The 422 answer is expected to come out of call() as an exception, so the
                    // gate is not reached on the first attempt.
                    co_await root().call(QStringLiteral("venues/v1"), draft,
                                         QStringLiteral("PATCH"));
                    break;
                case FailureKind::Validation:
                    throw ValidationError(message);
                case FailureKind::Other:
                    throw std::runtime_error("disk full");
                }
            }
            co_await gate.passed();
            co_return true;
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        auto* name = input<QLineEdit>(form, QStringLiteral("name"));
        QTest::keyClicks(name, QStringLiteral("Oqtepa"));
        QVERIFY(driver::click(form, kSave));
        // The answer of the service arrives through the event loop, so events are processed until
        // the form has left its saving state.
        processEventsUntil([&] { return !form->saving(); });

        QCOMPARE(errorText(form), message);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("formError"))->property("role").toString(),
                 QStringLiteral("error"));
        QCOMPARE(requests, kind == FailureKind::Api ? 1 : 0);
        QVERIFY(form->isVisible());
        // Compares pointers: after a failure the same input must still be there, which means that
        // the body was not rebuilt.
        QCOMPARE(input<QLineEdit>(form, QStringLiteral("name")), name);
        QCOMPARE(name->text(), QStringLiteral("Oqtepa"));
        QVERIFY(driver::visibleButton(form, kClose)->isEnabled());
        QVERIFY(driver::visibleButton(form, kSave)->isEnabled());

        // Saving again clears the message first; while it runs nothing can
        // be typed and nothing closes the dialog.
        QVERIFY(driver::click(form, kSave));
        // The click runs the action up to the closed gate, so the form is caught in the middle of
        // a save.
        QVERIFY(form->saving());
        QVERIFY(errorText(form).isEmpty());
        QVERIFY(busyShown(form));
        QVERIFY(!driver::visibleButton(form, kClose)->isEnabled());
        QVERIFY(!driver::visibleButton(form, kSave)->isEnabled());
        // The keys are aimed straight at the field. Letters, Backspace and Escape must all have no
        // effect, neither on the text and draft nor on the dialog.
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("xyz"));
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(!form->close());
        QCOMPARE(name->text(), QStringLiteral("Oqtepa"));
        QCOMPARE(draft.value(QStringLiteral("name")).toString(), QStringLiteral("Oqtepa"));
        QVERIFY(form->isVisible());
        QCOMPARE(root().openDialogs(), 1);

        gate.open();
        const auto outcome = waitForOutcome(std::move(task));
        QVERIFY(!outcome.failure);
        // value_or(false) passes only when the dialog returned true, so a dialog closed without an
        // answer would fail here.
        QVERIFY(outcome.value.has_value() && outcome.value->value_or(false));
        QCOMPARE(attempts, 2);
        QCOMPARE(root().openDialogs(), 0);
    }

    // The lock closes a dialog even while it saves. The dialog goes at once;
    // it answers none once the save has ended, so the action can still use the
    // caller's draft until then.
    void lockClosesWhileSaving() {
        QJsonObject draft{{QStringLiteral("name"), QStringLiteral("Bog‘")}};
        Gate gate;
        QString usedAfterTheLock;
        auto task = openNameForm(draft, [&]() -> QCoro::Task<bool> {
            co_await gate.passed();
            // Reads the draft after the gate, at a time when the dialog is already gone, to show
            // that the draft can still be used then.
            usedAfterTheLock = value(draft, QStringLiteral("name"));
            co_return true;
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        QVERIFY(driver::click(form, kSave));
        QVERIFY(form->saving());
        Q_EMIT root().closeOverlays();
        // Lets the form handle what the signal has queued before the test looks for it.
        QCoreApplication::processEvents();
        QVERIFY(!shownForm());
        // The dialog has disappeared but still counts as open, because showForm() has not ended
        // while the action waits.
        QCOMPARE(root().openDialogs(), 1);

        gate.open();
        const auto outcome = waitForOutcome(std::move(task));
        QVERIFY(!outcome.failure);
        // The action returned true, but the lock came first, so the caller gets no answer.
        QVERIFY(!outcome.value->has_value());
        QCOMPARE(usedAfterTheLock, QStringLiteral("Bog‘"));
        QCOMPARE(root().openDialogs(), 0);
    }

    void failingBodyRestoresTheCount() {
        // The builder throws before there is a body to show. The exception has to reach the caller
        // through the task, and the dialog must no longer be counted.
        auto task = showForm<bool>(root(), QStringLiteral("Muassasa"),
                                   [](const FormRefresh&) -> QList<QWidget*> {
                                       throw ValidationError(QStringLiteral("Ro‘yxat yo‘q."));
                                   });
        const auto outcome = waitForOutcome(std::move(task));
        QVERIFY(outcome.failure);
        // failureMessage() takes the text of a ValidationError and leaves the general text passed
        // to it unused.
        QCOMPARE(failureMessage(outcome.failure, kGeneric), QStringLiteral("Ro‘yxat yo‘q."));
        QCOMPARE(root().openDialogs(), 0);
        QCOMPARE(root().lastTouch(), m_now);
    }

    void fieldOptions_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<FieldKeyboard>("keyboard");
        QTest::addColumn<QString>("stored");
        // Every row starts with "start" in the draft, so the stored text is "start" plus the keys
        // that got through.
        QTest::newRow("plain") << "abc" << true << false << "" << FieldKeyboard::Text << "startabc";
        QTest::newRow("secret") << "s3cret!" << true << true << "" << FieldKeyboard::Text
                                << "starts3cret!";
        // The prefix is decoration: "+998" is shown but does not become part of the stored value.
        QTest::newRow("prefix") << "901234567" << true << false << "+998" << FieldKeyboard::Phone
                                << "start901234567";
        // A disabled field takes no keys, so the draft stays "start" and onChanged is not called.
        QTest::newRow("disabled") << "abc" << false << false << "" << FieldKeyboard::Text
                                  << "start";
        QTest::newRow("web address")
            << "/x" << true << false << "" << FieldKeyboard::Url << "start/x";
    }
    void fieldOptions() {
        QFETCH(QString, keys);
        QFETCH(bool, enabled);
        QFETCH(bool, secret);
        QFETCH(QString, prefix);
        QFETCH(FieldKeyboard, keyboard);
        QFETCH(QString, stored);
        QJsonObject draft{{QStringLiteral("value"), QStringLiteral("start")}};
        // Records the draft as it is at the time of each call. A callback that ran before the
        // draft was written would record the older text.
        QStringList seenByOnChanged;
        auto task = showForm<bool>(root(), QStringLiteral("Sozlama"), [&](const FormRefresh&) {
            // Designated initializers have to follow the order in which FormOptions for a field
            // declares its members, so keep the order when adding one.
            return QList<QWidget*>{field(
                root(), draft, QStringLiteral("value"), QStringLiteral("Qiymat"),
                {.enabled = enabled,
                 .keyboard = keyboard,
                 .onChanged = [&] { seenByOnChanged << value(draft, QStringLiteral("value")); },
                 .prefix = prefix,
                 .secret = secret})};
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        auto* edit = input<QLineEdit>(form, QStringLiteral("value"));
        QVERIFY(edit);
        QCOMPARE(edit->accessibleName(), QStringLiteral("Qiymat"));
        QCOMPARE(edit->isEnabled(), enabled);
        QCOMPARE(edit->echoMode(), secret ? QLineEdit::Password : QLineEdit::Normal);
        // A field that is not secret must have none of these three hints, because the test below
        // covers them all at once.
        const Qt::InputMethodHints noCorrection =
            Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData;
        QCOMPARE(bool(edit->inputMethodHints() & noCorrection), secret);
        QCOMPARE(bool(edit->inputMethodHints() & Qt::ImhDialableCharactersOnly),
                 keyboard == FieldKeyboard::Phone);
        QCOMPARE(bool(edit->inputMethodHints() & Qt::ImhUrlCharactersOnly),
                 keyboard == FieldKeyboard::Url);
        // The prefix label is a child of the input itself and must not exist at all when the
        // prefix is empty.
        auto* prefixLabel = edit->findChild<QLabel*>(QStringLiteral("fieldPrefix"));
        QCOMPARE(prefixLabel != nullptr, !prefix.isEmpty());
        if (prefixLabel) {
            QCOMPARE(prefixLabel->text(), prefix);
            QVERIFY(prefixLabel->isVisibleTo(form));
            // The typed text starts after the prefix, inside the input.
            QVERIFY(edit->textMargins().left() >= prefixLabel->sizeHint().width());
        }

        edit->setFocus();
        // Puts the caret behind "start" with nothing selected, so that the keys are appended and
        // replace nothing.
        edit->end(false);
        QTest::keyClicks(edit, keys);
        QCOMPARE(value(draft, QStringLiteral("value")), stored);
        QCOMPARE(edit->text(), stored);
        // onChanged runs after each change is in the draft.
        QCOMPARE(seenByOnChanged.size(), enabled ? int(keys.size()) : 0);
        if (enabled) {
            QCOMPARE(seenByOnChanged.last(), stored);
        }
        QVERIFY(driver::click(form, kClose));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }

    // Screen readers and voice input set a field's text through the
    // accessibility tree; the draft follows as it follows typing.
    void accessibleTextReachesTheDraft_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "plain"
                               << "Ovozli kiritish"
                               << "Ovozli kiritish";
        QTest::newRow("secret") << "secret"
                                << "yashirin-parol"
                                << "yashirin-parol";
        QTest::newRow("money") << "money"
                               << "150000"
                               << "150000";
        QTest::newRow("multiline") << "multiline"
                                   << "Birinchi\nIkkinchi"
                                   << "Birinchi\nIkkinchi";
    }
    void accessibleTextReachesTheDraft() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // The draft has no "value" entry yet, so the field starts empty and the stored text can
        // come only from the accessibility call.
        QJsonObject draft;
        int changes = 0;
        auto task = showForm<bool>(root(), QStringLiteral("Sozlama"), [&](const FormRefresh&) {
            return QList<QWidget*>{field(root(), draft, QStringLiteral("value"),
                                         QStringLiteral("Qiymat"),
                                         {.moneyInput = kind == QLatin1String("money"),
                                          .multiline = kind == QLatin1String("multiline"),
                                          .onChanged = [&] { ++changes; },
                                          .secret = kind == QLatin1String("secret")})};
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        // Looked up as a plain QWidget because the class of the input differs between the rows.
        auto* edit = form->findChild<QWidget*>(QStringLiteral("value"));
        QVERIFY(edit);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible != nullptr);
        accessible->setText(QAccessible::Value, text);
        // In the money row the draft gets the bare digits 150000, as it does after typing.
        QCOMPARE(value(draft, QStringLiteral("value")), stored);
        // One call may reach the field as several edits, so the exact number of changes is left
        // open.
        QVERIFY(changes > 0);
        QVERIFY(driver::click(form, kClose));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }

    void multilineShowsThreeToFiveLines() {
        QJsonObject draft{{QStringLiteral("note"), QStringLiteral("Birinchi qator")}};
        auto task = showForm<bool>(root(), QStringLiteral("Izoh"), [&](const FormRefresh&) {
            return QList<QWidget*>{field(root(), draft, QStringLiteral("note"),
                                         QStringLiteral("Izoh"), {.multiline = true})};
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        auto* edit = input<QPlainTextEdit>(form, QStringLiteral("note"));
        QVERIFY(edit);
        // The height of the viewport is settled by the layout, so it is measured only once the
        // window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const int line = edit->fontMetrics().lineSpacing();
        const int threeLines = edit->viewport()->height();
        // The range allows for margins of less than one line: with a line spacing of 20 the height
        // may be 60 to 79.
        QVERIFY2(threeLines >= 3 * line && threeLines < 4 * line,
                 qPrintable(QStringLiteral("%1 for lines of %2").arg(threeLines).arg(line)));

        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        // The field starts with one line, and seven more make eight. That is above the limit of
        // five, so the field has to stop growing and scroll.
        for (int i = 2; i <= 8; ++i) {
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, QStringLiteral("qator %1").arg(i));
        }
        // The new height is applied through the event loop, so pending events are handled before
        // measuring again.
        QCoreApplication::processEvents();
        const int fiveLines = edit->viewport()->height();
        QVERIFY2(fiveLines >= 5 * line && fiveLines < 6 * line,
                 qPrintable(QStringLiteral("%1 for lines of %2").arg(fiveLines).arg(line)));
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        // Eight lines are joined by seven line breaks, so the lines that are scrolled out of view
        // are in the draft too.
        QCOMPARE(value(draft, QStringLiteral("note")).count(QLatin1Char('\n')), 7);
        QVERIFY(value(draft, QStringLiteral("note")).endsWith(QStringLiteral("qator 8")));
        QVERIFY(driver::click(form, kClose));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }

    // A switch inside the dialog rebuilds the body; what was typed stays.
    void refreshRebuildsFromTheDraft() {
        QJsonObject draft;
        // Kept outside the builder, because the widgets are made anew on each rebuild and cannot
        // carry the state over.
        bool removing = false;
        int builds = 0;
        auto task = showForm<bool>(
            root(), QStringLiteral("Lokal parolni sozlash"), [&](const FormRefresh& refresh) {
                ++builds;
                auto* remove = new QCheckBox(root().t(QStringLiteral("Lokal parolni o‘chirish")));
                remove->setObjectName(QStringLiteral("removing"));
                // Set before the signal is connected, so that restoring the state does not fire
                // toggled and start another rebuild.
                remove->setChecked(removing);
                // The lambda keeps its own copy of refresh, since the builder's parameter is a
                // reference that may be gone when the click comes. The change is handed to
                // refresh() and must be made before the body is built again. The checkbox as
                // context ends the connection when it is deleted.
                QObject::connect(remove, &QCheckBox::toggled, remove,
                                 [&, refresh](bool on) { refresh([&] { removing = on; }); });
                QList<QWidget*> items{field(root(), draft, QStringLiteral("current"),
                                            QStringLiteral("Joriy lokal parol"), {.secret = true}),
                                      remove};
                // The second field exists only while the password is being set, so switching over
                // has to remove it and bring it back.
                if (!removing) {
                    items << field(root(), draft, QStringLiteral("next"),
                                   QStringLiteral("Yangi lokal parol"), {.secret = true});
                }
                return items;
            });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        QCOMPARE(builds, 1);
        QTest::keyClicks(input<QLineEdit>(form, QStringLiteral("current")),
                         QStringLiteral("eski-parol-1"));
        auto* next = input<QLineEdit>(form, QStringLiteral("next"));
        next->setFocus();
        QTest::keyClicks(next, QStringLiteral("yangi-parol"));

        // A click on the switch's box.
        const auto clickSwitch = [form] {
            // The checkbox is looked up for every click, because a pointer from before a rebuild
            // may refer to a deleted widget.
            auto* remove = form->findChild<QCheckBox*>(QStringLiteral("removing"));
            // The default is the centre of the widget, which can lie beyond the end of the label
            // in a wide row; a point near the left edge hits the box.
            QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(6, remove->height() / 2));
        };
        clickSwitch();
        // Removes the widgets that the rebuild left for deletion, so that the lookups by name find
        // the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(builds, 2);
        QVERIFY(removing);
        QVERIFY(!input<QLineEdit>(form, QStringLiteral("next")));
        QCOMPARE(input<QLineEdit>(form, QStringLiteral("current"))->text(),
                 QStringLiteral("eski-parol-1"));

        clickSwitch();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(builds, 3);
        QVERIFY(!removing);
        // The field is a new widget, so its text can come only from the draft, which kept the
        // value while the field was away.
        QCOMPARE(input<QLineEdit>(form, QStringLiteral("next"))->text(),
                 QStringLiteral("yangi-parol"));
        // The switch keeps the focus across the rebuild.
        QCOMPARE(form->focusWidget(), form->findChild<QCheckBox*>());
        QCOMPARE(value(draft, QStringLiteral("current")), QStringLiteral("eski-parol-1"));

        QVERIFY(driver::click(form, kClose));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }

    void textsInTheInterfaceLanguage() {
        // Chosen before the dialog is opened, so that its texts are built in this language from
        // the start.
        root().saveLanguage(QStringLiteral("ru"));
        QJsonObject draft;
        auto task = showForm<bool>(
            root(), QStringLiteral("Telefon raqami"),
            [&](const FormRefresh&) {
                return QList<QWidget*>{
                    field(root(), draft, QStringLiteral("phone"), QStringLiteral("Telefon raqami"),
                          {.keyboard = FieldKeyboard::Phone, .prefix = QStringLiteral("+998")})};
            },
            []() -> QCoro::Task<bool> { throw std::runtime_error("offline"); });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        const QString close = root().t(kClose);
        const QString save = root().t(kSave);
        // Without this check a missing translation would go unnoticed, as the lookups below would
        // match the untranslated text just as well.
        QVERIFY(close != kClose && save != kSave);
        QVERIFY(driver::visibleButton(form, close));
        // The action contains no co_await or co_return, so it is an ordinary function that throws
        // when called and returns no task. The form has to catch that as well as a task that
        // fails.
        QVERIFY(driver::click(form, save));
        processEventsUntil([&] { return !form->saving(); });
        QCOMPARE(errorText(form), root().t(kGeneric));
        QVERIFY(errorText(form) != kGeneric);
        QCOMPARE(form->windowTitle(), root().t(QStringLiteral("Telefon raqami")));
        QVERIFY(
            driver::visibleLabelTexts(form).contains(root().t(QStringLiteral("Telefon raqami"))));
        // The prefix is shown as given and is not translated.
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("fieldPrefix"))->text(),
                 QStringLiteral("+998"));
        QVERIFY(driver::click(form, close));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }

    void widthFollowsTheKind_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("maximum");
        QTest::newRow("normal") << false << 590;
        QTest::newRow("wide") << true << 780;
    }
    void widthFollowsTheKind() {
        QFETCH(bool, wide);
        QFETCH(int, maximum);
        QJsonObject draft;
        // No action is needed here, as the test looks only at the size and closes the dialog.
        auto task = openNameForm(draft, {}, {.wide = wide});
        OwnerForm* form = shownForm();
        QVERIFY(form);
        QCOMPARE(form->maximumWidth(), maximum);
        QVERIFY(form->width() <= maximum);
        // The body must use the width it is given: in a normal dialog of at most 590 this leaves
        // no more than 60 for everything beside it.
        QVERIFY(form->findChild<QWidget*>(QStringLiteral("formScroll"))->width() >= 530);
        QVERIFY(driver::click(form, kClose));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }

    // A body taller than the screen scrolls inside the dialog.
    void tallBodyScrolls() {
        QJsonObject draft;
        auto task = showForm<bool>(root(), QStringLiteral("Xonalar"), [&](const FormRefresh&) {
            QList<QWidget*> items;
            // Each field gets its own key, since the key also serves as the object name and has to
            // be unique in the dialog.
            for (int i = 0; i < 60; ++i) {
                items << field(root(), draft, QStringLiteral("room%1").arg(i),
                               QStringLiteral("Xona %1").arg(i));
            }
            return items;
        });
        OwnerForm* form = shownForm();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto* scroll = form->findChild<QAbstractScrollArea*>(QStringLiteral("formScroll"));
        // The available geometry leaves out areas such as a task bar, so the dialog must fit in
        // the space that is really free.
        QVERIFY(form->height() <= form->screen()->availableGeometry().height());
        // A maximum above 0 means that the body is taller than its view and can be scrolled.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The button has to stay in view however long the body is, or the user could not close the
        // dialog with it.
        QVERIFY(driver::visibleButton(form, kClose)->isVisible());
        QVERIFY(driver::click(form, kClose));
        QVERIFY(!waitForOutcome(std::move(task)).failure);
    }
};

QTEST_MAIN(OwnerFormTest)
#include "owner_form_test.moc"
