/*
 * Answers numbered requests from a module with one signal carrying the same id, a success flag, a
 * result and an error text. The entry slot picks the work by method name; short work is answered
 * before it returns, while password hashing, password checks and report writing run on Qt's thread
 * pool and are answered later from the handler's own thread. Answers can therefore arrive in a
 * different order from the calls, and only the id pairs them. Workers capture copies, not the
 * handler, so it may be destroyed while they run.
 */
#include "companion_handler.h"

#include "core/companion_protocol.h"
#include "report/report_file.h"
#include "report/report_layout.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QtConcurrent>

#include <sodium.h>

namespace {

// Counted in UTF-16 units, as QString::size() does, not in UTF-8 bytes; both this limit and the
// maximum are themselves accepted.
constexpr qsizetype kMinimumLocalPassword = 10;

// Why a report file could not be written, in words the module translates: a
// full disk, a folder the user may not write to, or any other place.
QString reportFailureText(const QString& path, const ReportWriteResult& result) {
    // Tested first, so a write that ran out of space is reported as such whatever the folder's
    // permissions are.
    if (result.error == QFileDevice::ResourceError) {
        return QString::fromUtf16(companion::kReportDiskFull);
    }
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // A folder that doesn't exist fails isDir() and gets the general message instead of the one
    // about permission. For /a/b/x.pdf the folder examined is /a/b.
    if (folder.isDir() && !folder.isWritable()) {
        return QString::fromUtf16(companion::kReportNoPermission);
    }
    return QString::fromUtf16(companion::kReportNotWritten);
}
constexpr qsizetype kMaximumLocalPassword = 128;

// The UTF-8 bytes of a password, wiped when they go out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    // Copies are forbidden because QByteArray shares its buffer: with a second owner, the
    // non-const data() in the destructor would detach and wipe a fresh copy, leaving the password
    // in the shared one.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

CompanionHandler::CompanionHandler(QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(kCompanionChannel));
    // sodium_init() gives 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so both of the first two count as ready.
    m_sodiumReady = sodium_init() >= 0;
}

CompanionHandler::~CompanionHandler() = default;

void CompanionHandler::call(quint64 id, const QString& method, const QVariant& argument) {
    if (method == QLatin1String(companion::kNotify)) {
        notify(id, argument);
    } else if (method == QLatin1String(companion::kNotificationPermission)) {
        // The desktop asks nothing before showing notifications.
        Q_EMIT answered(id, true, QVariant(), QString());
    } else if (method == QLatin1String(companion::kHashLocal)) {
        hashLocal(id, argument);
    } else if (method == QLatin1String(companion::kVerifyLocal)) {
        verifyLocal(id, argument);
    } else if (method == QLatin1String(companion::kReport)) {
        report(id, argument);
    } else {
        // An unknown name is answered too, so the caller isn't left waiting for its id.
        Q_EMIT answered(id, false, QVariant(), QStringLiteral("Unknown method ") + method);
    }
}

void CompanionHandler::notify(quint64 id, const QVariant& argument) {
    const QVariantMap record = argument.toMap();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Q_EMIT answered(id, false, QVariant(),
                        QStringLiteral("No notification area on this desktop."));
        return;
    }
    // Created at the first notification and reused afterwards; the handler is its QObject parent
    // and deletes it.
    if (m_tray == nullptr) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    }
    // Has to come before showMessage(), which does nothing while the icon is hidden.
    m_tray->show();
    m_tray->showMessage(record.value(QStringLiteral("title")).toString(),
                        record.value(QStringLiteral("message")).toString());
    Q_EMIT answered(id, true, QVariant(), QString());
}

void CompanionHandler::hashLocal(quint64 id, const QVariant& argument) {
    const QString password = argument.toString();
    // The type is checked because toString() converts other types as well: the number 1234567890
    // would become ten characters and pass the length test.
    if (!m_sodiumReady || argument.typeId() != QMetaType::QString ||
        password.size() < kMinimumLocalPassword || password.size() > kMaximumLocalPassword) {
        Q_EMIT answered(id, false, QVariant(), QString());
        return;
    }
    QPointer<CompanionHandler> self(this);
    auto future = QtConcurrent::run([password]() -> QString {
        SecretBytes bytes(password);
        char record[crypto_pwhash_STRBYTES];
        // Writes a zero-terminated ASCII record that holds the salt and cost settings along with
        // the hash, so verification needs nothing but this string. It fails when the memory for
        // the hash can't be obtained.
        if (crypto_pwhash_str(record, bytes.data(), bytes.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            return QString();
        }
        return QString::fromLatin1(record);
    });
    // Passing the handler as context brings the continuation back to its thread, where the signal
    // is emitted.
    future.then(this, [self, id](const QString& record) {
        if (self.isNull()) {
            return;
        }
        // Empty can only mean failure here, since a finished record is never empty.
        if (record.isEmpty()) {
            Q_EMIT self->answered(id, false, QVariant(), QStringLiteral("Out of memory."));
        } else {
            Q_EMIT self->answered(id, true, record, QString());
        }
    });
}

void CompanionHandler::verifyLocal(quint64 id, const QVariant& argument) {
    const QVariantMap map = argument.toMap();
    const QVariant storedRecord = map.value(QStringLiteral("record"));
    if (!m_sodiumReady) {
        Q_EMIT answered(id, false, QVariant(), QString());
        return;
    }
    // Success with the result false: the question was answered and the answer is no. The failure
    // above means that no check could be made at all.
    if (storedRecord.isNull() || storedRecord.typeId() != QMetaType::QString) {
        // Without a record no password matches.
        Q_EMIT answered(id, true, false, QString());
        return;
    }
    const QString password = map.value(QStringLiteral("password")).toString();
    const QByteArray record = storedRecord.toString().toLatin1();
    QPointer<CompanionHandler> self(this);
    auto future = QtConcurrent::run([password, record]() -> bool {
        // A malformed record also gives a nonzero code and so reads as no match.
        SecretBytes bytes(password);
        // crypto_pwhash_str_verify compares in constant time.
        return crypto_pwhash_str_verify(record.constData(), bytes.data(), bytes.size()) == 0;
    });
    future.then(this, [self, id](bool matches) {
        if (!self.isNull()) {
            Q_EMIT self->answered(id, true, matches, QString());
        }
    });
}

// Gives the top-level window around the parent widget, or the active window when the parent is no
// widget. That may be null, and the dialog then opens without an owner.
QWidget* CompanionHandler::dialogParent() const {
    if (auto* widget = qobject_cast<QWidget*>(parent())) {
        return widget->window();
    }
    return QApplication::activeWindow();
}

void CompanionHandler::report(quint64 id, const QVariant& argument) {
    const auto request = readReportRequest(argument);
    if (!request) {
        // The module sent no table of texts: nothing to write.
        Q_EMIT answered(id, false, QVariant(), QString());
        return;
    }
    // Refers into the local request, which outlives the dialogs' event loops but not this method.
    const ReportTable& table = request->table;
    QPointer<CompanionHandler> self(this);

    if (request->format == ReportFormat::Print) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(reportPageLayout());
        printer.setDocName(table.title);
        // exec() runs a nested event loop in which the owner window, and the dialog with it, may
        // be destroyed. The QPointer then turns null and the delete below does nothing.
        QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, dialogParent());
        dialog->setWindowTitle(table.title);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        if (self.isNull()) {
            return;
        }
        if (!accepted) {
            // Cancelled: a failure without a message.
            Q_EMIT answered(id, false, QVariant(), QString());
            return;
        }
        // The dialog has stored the user's choices in the printer, so painting can start after the
        // dialog is gone.
        if (!paintReport(printer, table)) {
            Q_EMIT answered(id, false, QVariant(),
                            QString::fromUtf16(companion::kReportNotPrinted));
            return;
        }
        Q_EMIT answered(id, true, true, QString());
        return;
    }

    // The platform's save dialog, starting in the documents folder with the
    // suggested name; the extension is added when the chosen name lacks it,
    // before the dialog asks about replacing a file.
    const QString extension = reportExtension(request->format);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    const QString suggested = QDir(folder).filePath(reportFileBase(table.name) + u'.' + extension);
    // For the extension pdf this makes "PDF (*.pdf)".
    const QString filter = extension.toUpper() + QStringLiteral(" (*.") + extension + u')';
    QPointer<QFileDialog> dialog = new QFileDialog(dialogParent(), table.title, suggested, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(extension);
    dialog->selectFile(suggested);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Read before the dialog is deleted; if its owner already destroyed it, the empty list ends up
    // as a cancel.
    const QStringList chosen = dialog.isNull() ? QStringList() : dialog->selectedFiles();
    delete dialog.data();
    if (self.isNull()) {
        return;
    }
    // Cancelling carries no error text, which sets it apart from a failed write.
    if (!accepted || chosen.isEmpty() || chosen.constFirst().isEmpty()) {
        Q_EMIT answered(id, false, QVariant(), QString());
        return;
    }
    // A long report takes a while to lay out: the window keeps painting.
    const QString path = chosen.constFirst();
    const ReportFormat format = request->format;
    // The table is copied into the task because the request is destroyed when this method returns,
    // possibly before writing has begun.
    auto future = QtConcurrent::run(
        [format, table = request->table, path] { return writeReportFile(format, table, path); });
    future.then(this, [self, id, path](const ReportWriteResult& written) {
        if (self.isNull()) {
            return;
        }
        if (!written.ok()) {
            // The user reads why in their language; the system's words go to the log.
            qWarning("The report was not written to %s: %s",
                     qUtf8Printable(QDir::toNativeSeparators(path)),
                     qUtf8Printable(written.detail));
            Q_EMIT self->answered(id, false, QVariant(), reportFailureText(path, written));
            return;
        }
        Q_EMIT self->answered(id, true, true, QString());
    });
}
