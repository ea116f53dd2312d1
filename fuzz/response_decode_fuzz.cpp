// Feeds arbitrary answer bodies through the decoder, the judging of statuses
// and the record readers. Any outcome but a crash, a sanitizer report or an
// unexpected exception type is fine.
#include "core/api.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>

namespace {

void readEverything(const QJsonObject& r, int depth) {
    if (depth > 8) {
        return;
    }
    for (auto it = r.begin(); it != r.end(); ++it) {
        const QString key = it.key();
        (void)value(r, key);
        (void)number(r, key);
        (void)servicePath::encoded(value(r, key));
        readEverything(record(it.value()), depth + 1);
        for (const QJsonObject& element : records(it.value())) {
            readEverything(element, depth + 1);
        }
    }
    // Keys that are usually absent read as defaults.
    (void)value(std::optional<QJsonObject>(r), QStringLiteral("missing"));
    (void)number(std::optional<QJsonObject>(), QStringLiteral("missing"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks a status class, the rest is the body.
    static const int statuses[] = {200, 201, 204, 299, 302, 401, 422, 500};
    const int status = statuses[data[0] % (sizeof statuses / sizeof statuses[0])];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        readEverything(api::decodeBody(body), 0);
    } catch (const ValidationError& e) {
        (void)failureMessage(std::make_exception_ptr(e), api::genericActionFailure());
    }
    try {
        readEverything(api::responseRecord(status, body), 0);
    } catch (const ApiError& e) {
        (void)failureMessage(std::make_exception_ptr(e), api::genericActionFailure());
    } catch (const ValidationError& e) {
        (void)mediaError(std::make_exception_ptr(e));
    } catch (const TransportError&) {
    }
    // Whatever the body says, the readers never fail on a value of it.
    (void)record(QJsonValue(QString::fromUtf8(body)));
    (void)records(QJsonArray{QJsonValue(QString::fromUtf8(body)), QJsonObject()});
    return 0;
}
