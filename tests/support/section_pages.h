#pragma once

#include "shell/owner_workspace.h"
#include "shell/section_registry.h"
#include "shell/ui/workspace_page.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>

// Records every widget shown as a window of its own while it lives, menus
// and tooltips aside: a block a page makes without a parent and shows while
// making it opens as a window for a moment and takes the activation from the
// main window.
class StrayWindowWatch : public QObject {
public:
    StrayWindowWatch() { qApp->installEventFilter(this); }
    ~StrayWindowWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip) {
                shown.append(QString::fromLatin1(widget->metaObject()->className()));
            }
        }
        return false;
    }
};

// Builds, one after another, the page of every section the registry offers at
// the root's managed venue now (its visibility rule holds), as the workspace
// builds it, inside `host`: shown at the host's size and refreshed once. Each
// page is handed to `visit` and deleted after it. Answers how many were built.
inline int forEachSectionPage(OwnerMobile& root, OwnerWorkspace& workspace,
                              WorkspacePage& workspacePage, QWidget& host,
                              const std::function<void(const QString& key, QWidget& page)>& visit) {
    int built = 0;
    for (const WorkspaceSection& section : workspace.registry().sections()) {
        if (!section.page || (section.visible && !section.visible(root))) {
            continue;
        }
        StrayWindowWatch windows;
        QPointer<QWidget> page(
            section.page(SectionPageContext{root, workspace, workspacePage}, &host));
        if (!page) {
            continue;
        }
        page->resize(host.size());
        page->show();
        if (page->metaObject()->indexOfMethod("refresh()") >= 0) {
            QMetaObject::invokeMethod(page, "refresh");
        }
        QCoreApplication::processEvents();
        // The host is shown as a window by the test itself, before.
        QTest::qVerify(windows.shown.isEmpty(), "windows.shown.isEmpty()",
                       qPrintable(section.key + QStringLiteral(" opened a window: ") +
                                  windows.shown.join(QStringLiteral(", "))),
                       __FILE__, __LINE__);
        ++built;
        if (page && visit) {
            visit(section.key, *page);
        }
        delete page.data();
    }
    return built;
}
