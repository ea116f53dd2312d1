#pragma once

#include <QString>
#include <QStringView>

#include <span>

// An interface language: its stored code ("owner-language") and its name in
// the language menus, written in its own script and shown without translation.
struct OwnerLanguage {
    QStringView code;
    QStringView name;
};

// The interface languages, in menu order. The first one is the default.
inline constexpr OwnerLanguage ownerLanguages[] = {
    {u"uz", u"O‘zbekcha"},
    {u"uz-Cyrl", u"Ўзбекча"},
    {u"ru", u"Русский"},
};

// The stored code when it names one of `ownerLanguages`, "uz" otherwise: a
// code the program does not know behaves as Uzbek Latin.
QString ownerLanguageCode(const QString& stored);

// `text`, written in Uzbek Latin, in the interface language `languageCode`:
// - "ru": the Russian text of the whole text when the dictionary has it;
//   otherwise each piece between " · " separators by its own entry (pieces
//   without an entry stay as they are);
// - "uz-Cyrl": every Latin word transliterated to Uzbek Cyrillic, everything
//   between words kept;
// - any other code: the text unchanged.
QString ownerTranslate(const QString& text, const QString& languageCode);

// One entry of the Russian dictionary.
struct OwnerPhrase {
    QStringView uzbek;
    QStringView russian;
};

// The Russian dictionary in table order.
std::span<const OwnerPhrase> ownerRussianPhrases();
