// The venue form's paid services text ("name | price" per line): any text
// either is refused with a ValidationError or gives at most 20 services with
// names of 1-80 characters, distinct without case, prices 0 … 1 000 000 000;
// and what is accepted, written back as the form shows it, reads back as the
// same services.

#include "calendar/stay_service_fields.h"
#include "core/api.h"

#include <QJsonArray>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QJsonObject> services;
    try {
        services = parseStayServiceLines(text);
    } catch (const ValidationError&) {
        return 0;
    }
    require(services.size() <= kMaxStayServices);
    QSet<QString> names;
    QJsonArray list;
    for (const QJsonObject& service : std::as_const(services)) {
        const QString name = service.value(QStringLiteral("name")).toString();
        const double price = service.value(QStringLiteral("price")).toDouble(-1);
        require(!name.isEmpty() && name.size() <= kMaxStayServiceName);
        require(name == name.trimmed() && !name.contains(QLatin1Char('|')));
        require(price >= 0 && price <= double(kMaxStayServicePrice));
        require(!names.contains(name.toLower()));
        names.insert(name.toLower());
        list.append(service);
    }
    const QString shown = stayServiceLines(list);
    const QList<QJsonObject> again = parseStayServiceLines(shown);
    require(again == services);
    return 0;
}
