#pragma once

#include <QHash>
#include <QList>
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

// One entry of a Russian table: an Uzbek Latin source text and its Russian.
struct OwnerPhrase {
    QStringView uzbek;
    QStringView russian;
};

// The Russian dictionary in table order: the fixed list of interface texts.
std::span<const OwnerPhrase> ownerRussianPhrases();

// The Russian of the texts the core's own screens show beyond the dictionary.
std::span<const OwnerPhrase> coreRussianTexts();

// The Russian texts a root looks up after the dictionary: the core's own and
// those each subsystem keeps in its own folder (a table of `OwnerPhrase`s in
// `app/<subsystem>/<subsystem>_russian_texts.cpp`), added when the program is
// put together (`OwnerMobile::addRussianTexts`). Tables are constant data
// that live as long as the program.
class OwnerRussianTexts {
public:
    // Holds the core's own texts.
    OwnerRussianTexts();

    // Adds a table. Adding the same table again changes nothing; a text that
    // already has Russian (from the dictionary or an earlier table) keeps it.
    void add(std::span<const OwnerPhrase> table);

    // The Russian of `text` from the added tables; null when none has it.
    const QString* find(const QString& text) const;

    // The tables added, the core's own first.
    const QList<std::span<const OwnerPhrase>>& tables() const { return m_tables; }

private:
    QList<std::span<const OwnerPhrase>> m_tables;
    QHash<QString, QString> m_texts;
};

// `text`, written in Uzbek Latin, in the interface language `languageCode`:
// - "ru": the Russian text of the whole text when the dictionary or `more`
//   has it; otherwise each piece between " · " separators by its own entry
//   (pieces without an entry stay as they are);
// - "uz-Cyrl": every Latin word transliterated to Uzbek Cyrillic, everything
//   between words kept;
// - any other code: the text unchanged.
QString ownerTranslate(const QString& text, const QString& languageCode,
                       const OwnerRussianTexts& more);
// The same with the core's own texts after the dictionary.
QString ownerTranslate(const QString& text, const QString& languageCode);
