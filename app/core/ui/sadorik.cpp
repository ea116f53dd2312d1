#include "core/ui/sadorik.h"

#include "core/customer_settings.h"
#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/startup_steps.h"
#include "core/ui/owner_mobile_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <coroutine>
#include <utility>
#include <vector>

namespace {

// The key store as the program's start-up uses it: opening the store loads
// its client library and connects to the session bus, which would hold the
// window's first frame back, so every call waits for that frame first. When
// the root screen closes before its first frame (the program quits at once),
// the waiting calls fail there and then, so that whatever awaits them ends
// instead of staying suspended for good.
class StoreAfterFirstFrame : public SecureStore {
public:
    StoreAfterFirstFrame(std::unique_ptr<SecureStore> store, Sadorik* gate)
        : m_store(std::move(store)), m_gate(gate) {
        QObject::connect(gate, &Sadorik::firstFrameShown, &m_context, [this] {
            // The waiting calls go on in the next turn of the event loop.
            QMetaObject::invokeMethod(
                &m_context, [this] { release(false); }, Qt::QueuedConnection);
        });
    }

    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto shown = firstFrame();
        co_await shown;
        auto reading = m_store->read(std::move(key));
        co_return co_await reading;
    }
    QCoro::Task<> write(QString key, QString value) override {
        auto shown = firstFrame();
        co_await shown;
        auto writing = m_store->write(std::move(key), std::move(value));
        co_await writing;
    }
    QCoro::Task<> remove(QString key) override {
        auto shown = firstFrame();
        co_await shown;
        auto removing = m_store->remove(std::move(key));
        co_await removing;
    }

    // The root screen is closing: the calls still waiting for the first
    // frame fail now, while the state they report to still exists.
    void close() { release(true); }

private:
    struct FirstFrame {
        StoreAfterFirstFrame* store;
        bool await_ready() const noexcept { return store->m_released; }
        void await_suspend(std::coroutine_handle<> waiter) { store->m_waiting.push_back(waiter); }
        void await_resume() const {
            if (store->m_closed) {
                throw SecureStoreError(QStringLiteral("the program closed before its first frame"));
            }
        }
    };

    QCoro::Task<> firstFrame() {
        if (m_closed) {
            throw SecureStoreError(QStringLiteral("the program closed before its first frame"));
        }
        if (m_released || m_gate.isNull() || m_gate->firstFrameDone()) {
            co_return;
        }
        const qint64 begin = startup_steps::enabled() ? startup_steps::now() : 0;
        co_await FirstFrame{this};
        startup_steps::finish("key store held for the first frame", begin);
    }

    void release(bool closing) {
        if (m_released) {
            return;
        }
        m_released = true;
        m_closed = closing;
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
        for (std::coroutine_handle<> waiter : waiting) {
            waiter.resume();
        }
    }

    std::unique_ptr<SecureStore> m_store;
    QPointer<Sadorik> m_gate;
    // Delivers the release; goes with the store, so a release never reaches
    // a store that is gone.
    QObject m_context;
    std::vector<std::coroutine_handle<>> m_waiting;
    bool m_released = false;
    bool m_closed = false;
};

} // namespace

bool Sadorik::start(QWidget* window, const Compose& compose) {
    auto platform = std::make_unique<Platform>();
    registerPlatformHandlers(*platform,
                             window->findChild<QObject*>(QString::fromLatin1(kCompanionChannel)));
    if (platform->preferences) {
        restoreInterfaceSize(*platform->preferences);
    }
    // Owned by the window, so it lives exactly as long as the root screen.
    auto* app = new Sadorik(window, std::move(platform), compose);
    app->setParent(window);
    return true;
}

Sadorik::Sadorik(QWidget* window, std::unique_ptr<Platform> platform, const Compose& compose)
    : m_window(window), m_platform(std::move(platform)),
      m_state(std::make_unique<OwnerMobile>(*m_platform)) {
    const bool timed = startup_steps::enabled();
    qint64 begin = timed ? startup_steps::now() : 0;
    m_composition = compose ? compose(*m_state) : nullptr;
    startup_steps::finish("composition", begin);
    connect(&customerSettings(), &CustomerSettings::changed, this, &Sadorik::build);
    begin = timed ? startup_steps::now() : 0;
    build();
    startup_steps::finish("root screen", begin);
    if (m_platform->secureStore) {
        m_platform->secureStore =
            std::make_unique<StoreAfterFirstFrame>(std::move(m_platform->secureStore), this);
    }
    begin = timed ? startup_steps::now() : 0;
    m_state->initState();
    startup_steps::finish("start-up call", begin);
}

Sadorik::~Sadorik() {
    // Start-up steps still waiting for the first frame end now, while the
    // state they belong to is whole (the view has gone before us).
    if (auto* held = dynamic_cast<StoreAfterFirstFrame*>(m_platform->secureStore.get())) {
        held->close();
    }
}

void Sadorik::build() {
    buildApp();
}

void Sadorik::buildApp() {
    const CustomerSettings& settings = customerSettings();
    QLocale::setDefault(QLocale(settings.language()));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const Theme theme = appTheme(settings.dark());
    QApplication::setPalette(themePalette(theme));
    m_window->setWindowTitle(QStringLiteral("Yolvora Management"));

    if (m_view == nullptr) {
        m_view = new OwnerMobileView(*m_state, m_composition.get(), m_window);
        QLayout* layout = m_window->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(m_window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(m_view);
        // Reading the icon looks up Qt's image plug-ins and opening the key
        // store loads its client and connects to the session bus, each longer
        // than building the start page: both follow the window's first frame
        // (or a second, for a window that is not painted, such as a minimised one).
        m_view->installEventFilter(this);
        QTimer::singleShot(kFirstFrameAtTheLatestMs, this, &Sadorik::afterFirstFrame);
    }
}

bool Sadorik::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Paint) {
        m_view->removeEventFilter(this);
        // After the rest of this frame.
        QMetaObject::invokeMethod(this, &Sadorik::afterFirstFrame, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void Sadorik::afterFirstFrame() {
    if (m_firstFrameDone) {
        return;
    }
    m_firstFrameDone = true;
    if (m_view != nullptr) {
        m_view->removeEventFilter(this);
    }
    // The store's requests first (the waiting reads resume in the next turn of
    // the event loop): the icon is read after them, while they are answered.
    Q_EMIT firstFrameShown();
    QMetaObject::invokeMethod(
        this,
        [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/sadorik/yolvora-icon.png"))); },
        Qt::QueuedConnection);
}
