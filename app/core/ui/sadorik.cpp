#include "core/ui/sadorik.h"

#include "core/customer_settings.h"
#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/startup_steps.h"
#include "core/ui/owner_mobile_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QStyleFactory>
#include <QWidget>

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
    begin = timed ? startup_steps::now() : 0;
    m_state->initState();
    startup_steps::finish("start-up call", begin);
}

Sadorik::~Sadorik() = default;

void Sadorik::build() {
    buildApp();
}

void Sadorik::buildApp() {
    const CustomerSettings& settings = customerSettings();
    QLocale::setDefault(QLocale(settings.language()));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const Theme theme = appTheme(settings.dark());
    QApplication::setPalette(themePalette(theme));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/sadorik/yolvora-icon.png")));
    m_window->setWindowTitle(QStringLiteral("Yolvora Management"));

    if (m_view == nullptr) {
        m_view = new OwnerMobileView(*m_state, m_composition.get(), m_window);
        QLayout* layout = m_window->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(m_window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(m_view);
    }
}
