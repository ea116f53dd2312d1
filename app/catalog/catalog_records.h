#pragma once

#include <QJsonObject>
#include <QString>

// What every screen that edits a venue's records shares: the venue's request
// path, whether it may be edited at all, and the bounded whole-number reader
// of the editing forms.

// "venues/" + the venue's "id", percent-encoded as one path component.
QString venuePath(const QJsonObject& venue);

// True unless the venue's "archived" is true; an archived venue that is also
// a "draft" stays editable.
bool editable(const QJsonObject& venue);

// The field's text, trimmed, as a decimal whole number within
// lowest..highest. Raises ValidationError "Sig‘im va narxni butun raqamda
// kiriting." for anything else (a missing field, a fraction, a value out of
// range).
int integer(const QJsonObject& record, const QString& key, int lowest, int highest);
