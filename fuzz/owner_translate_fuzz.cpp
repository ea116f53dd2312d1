// Any text in every interface language: the translation never crashes, Uzbek
// Latin (and any unknown code) answers the text as given, Uzbek Cyrillic
// changes Latin words only, and Russian changes only texts it has entries for.

#include "core/owner_language.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text) {
    std::fprintf(stderr, "owner_translate: %s for \"%s\"\n", what, qUtf8Printable(text));
    std::abort();
}

bool isLatinLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isLatinWordChar(QChar c) {
    return isLatinLetter(c) || c == u'‘';
}

// What transliteration may write in place of a Latin word: Latin letters and ‘
// (kept words, c and w), Cyrillic letters, and the space of "Бошқарув панели".
bool mayBeWritten(QChar c) {
    const char16_t u = c.unicode();
    return isLatinWordChar(c) || (u >= 0x0400 && u <= 0x04FF) || u == u' ';
}

// The characters of `text` that no transliteration touches, in order: an
// apostrophe ’ between two Latin letters belongs to the word (the hard sign).
QString untouched(const QString& text) {
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool insideWord = c == u'’' && i > 0 && i + 1 < text.size() &&
                                isLatinLetter(text[i - 1]) && isLatinLetter(text[i + 1]);
        if (!mayBeWritten(c) && !insideWord) {
            kept += c;
        }
    }
    return kept;
}

const QSet<QString>& russianSources() {
    static const QSet<QString> sources = [] {
        QSet<QString> built;
        for (const OwnerPhrase& phrase : ownerRussianPhrases()) {
            built.insert(phrase.uzbek.toString());
        }
        for (const OwnerPhrase& phrase : coreRussianTexts()) {
            built.insert(phrase.uzbek.toString());
        }
        return built;
    }();
    return sources;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (ownerTranslate(text, QStringLiteral("uz")) != text) {
        fail("uz changed the text", text);
    }
    if (ownerTranslate(text, QStringLiteral("en")) != text) {
        fail("an unknown code changed the text", text);
    }

    const QString cyrillic = ownerTranslate(text, QStringLiteral("uz-Cyrl"));
    if (cyrillic.contains(u'‘')) {
        fail("uz-Cyrl left a ‘", text);
    }
    if (untouched(cyrillic) != untouched(text)) {
        fail("uz-Cyrl changed, lost or moved a character outside Latin words", text);
    }
    if (ownerTranslate(cyrillic, QStringLiteral("uz-Cyrl")) != cyrillic) {
        fail("uz-Cyrl is not settled after one pass", text);
    }

    const QString russian = ownerTranslate(text, QStringLiteral("ru"));
    const QStringView separator = u" · ";
    if (!russianSources().contains(text)) {
        if (!text.contains(separator) && russian != text) {
            fail("ru changed a text without an entry", text);
        }
        if (russian.count(separator) < text.count(separator)) {
            fail("ru lost a piece separator", text);
        }
    } else if (russian == text && text != u"Yolvora" && text != u"Game Club" &&
               text != u"Tuvalik") {
        fail("ru ignored an entry", text);
    }
    return 0;
}
