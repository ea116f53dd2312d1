/*
 * Checks how Uzbek Latin source texts become Russian through phrase tables and Uzbek Cyrillic
 * through letter rules, and that other language codes give a text back unchanged. An independent
 * key list, compiled in, is compared with the dictionary in both directions and then serves as
 * input for the Russian, Cyrillic and unchanged-text tests. The tables of examples go through the
 * free function ownerTranslate, which needs no root. Tests of added tables and of the chosen
 * language go through a root's t(), which brings in that root's language and tables.
 */
#include "core/owner_language.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The source texts the dictionary must hold, listed independently of it.
constexpr QStringView listedTexts[] = {
#include "owner_language_keys.inc"
};

// Names that stay in Latin letters inside Russian texts.
const QSet<QString>& latinNamesInRussian() {
    // Each entry is one run of Latin letters and digits as the pattern in
    // everyRussianTextIsWritten cuts it: "Booking.com" arrives as "Booking" and "com", while "MP4"
    // stays whole. The comparison is case-sensitive.
    static const QSet<QString> names = {
        u"Yolvora"_s, u"Game"_s, u"Club"_s,     u"Tuvalik"_s, u"Booking"_s, u"com"_s,
        u"Airbnb"_s,  u"iCal"_s, u"Telegram"_s, u"SMS"_s,     u"Start"_s,   u"ID"_s,
        u"JPG"_s,     u"PNG"_s,  u"MP4"_s,      u"lat"_s,     u"lon"_s, u"UTF"_s,
    };
    return names;
}

// The numbers written in a text, sorted.
QStringList numbers(const QString& text) {
    // Sorting lets a translation put its numbers in another order, and repeats are kept, so a lost
    // one is noticed: "12:00 – 18:00" gives 00, 00, 12, 18. The order is that of text, which is
    // enough because both sides are sorted alike.
    static const QRegularExpression digits(u"[0-9]+"_s);
    QStringList found;
    for (const QRegularExpressionMatch& match : digits.globalMatch(text)) {
        found << match.captured();
    }
    found.sort();
    return found;
}

// A root state whose language a test can set, as the stored preference would.
// A root with no platform pieces: translation needs none.
Platform& noPlatform() {
    // Static storage keeps the platform alive beyond every root that holds a reference to it.
    static Platform platform;
    return platform;
}

class RootInLanguage : public OwnerMobile {
public:
    // The code is written to the member as it stands, without ownerLanguageCode, so a test can
    // also give a root an unknown code such as "de".
    explicit RootInLanguage(const QString& code) : OwnerMobile(noPlatform()) { m_language = code; }
};

} // namespace

class OwnerLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dictionaryHoldsExactlyTheListedTexts() {
        const auto phrases = ownerRussianPhrases();
        // Adding or removing a text means changing the key list, the dictionary and both of these
        // counts together.
        QCOMPARE(std::size(listedTexts), size_t(471));
        QCOMPARE(phrases.size(), size_t(471));

        QSet<QString> listed;
        for (QStringView text : listedTexts) {
            // The check has to come before the insert, since a set silently swallows a duplicate
            // and the comparison of the two sets below would not show it.
            QVERIFY2(!listed.contains(text.toString()), qPrintable(text.toString()));
            listed.insert(text.toString());
        }
        QSet<QString> held;
        for (const OwnerPhrase& phrase : phrases) {
            QVERIFY2(!held.contains(phrase.uzbek.toString()), qPrintable(phrase.uzbek.toString()));
            held.insert(phrase.uzbek.toString());
        }
        // The differences are taken both ways so that a failure names the texts concerned, which a
        // mismatch in the counts cannot do.
        const QSet<QString> missing = listed - held;
        const QSet<QString> extra = held - listed;
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"missing: "_s + QStringList(missing.values()).join(u" | ")));
        QVERIFY2(extra.isEmpty(),
                 qPrintable(u"not listed: "_s + QStringList(extra.values()).join(u" | ")));

        // Each listed text answers through the lookup, so the table is what is searched.
        for (QStringView text : listedTexts) {
            // A text that comes back unchanged was not found. The three names are exempt because
            // their Russian entry is identical to the source, so the lookup cannot be told from a
            // miss.
            QVERIFY2(ownerTranslate(text.toString(), u"ru"_s) != text.toString() ||
                         text == u"Yolvora" || text == u"Game Club" || text == u"Tuvalik",
                     qPrintable(text.toString()));
        }
    }

    void everyRussianTextIsWritten() {
        // At least one letter is required in a run, so plain numbers are passed over while a name
        // with a digit in it is still taken whole.
        static const QRegularExpression latinRun(u"[A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*"_s);
        const QSet<QString> keptNames = {u"Yolvora"_s, u"Game Club"_s, u"Tuvalik"_s};
        for (const OwnerPhrase& phrase : ownerRussianPhrases()) {
            const QString uzbek = phrase.uzbek.toString();
            const QString russian = phrase.russian.toString();
            QVERIFY2(!russian.isEmpty(), qPrintable(uzbek));
            QVERIFY2(russian.trimmed() == russian, qPrintable(uzbek));
            // Either sign in a Russian text points to Uzbek spelling left in it.
            QVERIFY2(!russian.contains(u'‘') && !russian.contains(u'’'), qPrintable(russian));
            if (keptNames.contains(uzbek)) {
                QCOMPARE(russian, uzbek);
                // The remaining checks do not fit a kept name: the next one demands that the
                // Russian differ from the source.
                continue;
            }
            QVERIFY2(russian != uzbek, qPrintable(uzbek));
            // Latin letters only in product names and fixed abbreviations.
            for (const QRegularExpressionMatch& match : latinRun.globalMatch(russian)) {
                QVERIFY2(latinNamesInRussian().contains(match.captured()),
                         qPrintable(match.captured() + u" in "_s + russian));
            }
            // Counts, hours and percentages survive translation.
            QVERIFY2(numbers(russian) == numbers(uzbek), qPrintable(uzbek + u" → "_s + russian));
            // A piece separator is kept when the source text is made of pieces.
            QCOMPARE(russian.count(u" · "), uzbek.count(u" · "));
        }
    }

    void russianTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // QTest checks the type of each value against its column, so the views are turned into the
        // QString the columns were declared with.
        const auto row = [](const char* name, QStringView text, QStringView expected) {
            QTest::newRow(name) << text.toString() << expected.toString();
        };
        row("recent bookings", u"So‘nggi bronlar", u"Недавние бронирования");
        row("busy", u"Band", u"Занято");
        row("currency", u"so‘m", u"сум");
        row("save", u"Saqlash", u"Сохранить");
        row("close", u"Yopish", u"Закрыть");
        row("dashboard", u"Dashboard", u"Панель управления");
        row("booking news", u"Bronlarda yangilik", u"Обновления броней");
        row("venue updated", u"Joy ma’lumotlari yangilandi", u"Данные заведения обновились");
        row("connection lost", u"Server bilan aloqa uzildi. Qayta urinib ko‘ring.",
            u"Соединение с сервером потеряно. Попробуйте ещё раз.");
        row("action failed", u"Amal bajarilmadi. Qayta urinib ko‘ring.",
            u"Не удалось выполнить действие. Попробуйте ещё раз.");
        row("report title", u"Yolvora · Bronlar hisoboti", u"Yolvora · Отчёт по бронированиям");
        row("product name", u"Yolvora", u"Yolvora");
        row("club name", u"Game Club", u"Game Club");
        row("venue name", u"Tuvalik", u"Tuvalik");
        row("bookings", u"Bronlar", u"Брони");
        // Composed texts are translated piece by piece.
        row("label and count", u"Bronlar · 5", u"Брони · 5");
        row("three pieces", u"Bronlar · Band · 3", u"Брони · Занято · 3");
        // One unknown piece does not hold back the others: the venue's name stays as written and
        // the warning after it is translated.
        row("venue name and warning", u"Chorsu · Yangi bronlar cheklangan",
            u"Chorsu · Новые бронирования ограничены");
        // Cutting at the separator leaves an empty first piece. It must survive the joining, or
        // the text would lose its leading separator.
        row("leading separator", u" · Bronlar", u" · Брони");
        row("empty pieces", u"Band ·  · Band", u"Занято ·  · Занято");
        // A whole entry wins over its pieces.
        row("whole entry with a separator", u"Rezident jismoniy shaxs ijarasi · 12%",
            u"Аренда у физического лица — резидента · 12%");
        // Without the exact text (case, spaces, letters) there is nothing to look up.
        row("service message", u"Server so‘rovni bajarmadi.", u"Server so‘rovni bajarmadi.");
        row("other case", u"bronlar", u"bronlar");
        row("trailing space", u"Bronlar ", u"Bronlar ");
        row("ascii apostrophe", u"So'nggi bronlar", u"So'nggi bronlar");
        // The separator includes its spaces, so this is a single piece, and no entry matches it.
        row("dot without spaces", u"Bronlar·5", u"Bronlar·5");
        row("empty", u"", u"");
    }
    void russianTexts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ownerTranslate(text, u"ru"_s), expected);
    }

    void uzbekCyrillic_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, QStringView text, QStringView expected) {
            QTest::newRow(name) << text.toString() << expected.toString();
        };
        // Two-letter units go before single letters: ya gives я, ng gives нг and i gives и.
        row("ng unit", u"yangi", u"янги");
        row("capital Sh", u"Shahar", u"Шаҳар");
        row("all capitals", u"SHAHAR", u"ШАҲАР");
        row("turned comma unit", u"o‘zbek", u"ўзбек");
        row("capital O‘", u"O‘zbekcha", u"Ўзбекча");
        // After g the sign ‘ belongs to the letter and gives ғ. After a it stands alone and
        // becomes the hard sign ъ.
        row("g‘ and lone ‘", u"G‘isht va ma‘no", u"Ғишт ва маъно");
        // E depends on its place: э at the start of a word, plain е inside one. A written Ye at
        // the start is a unit of its own and gives Е.
        row("initial E", u"Ega", u"Эга");
        row("inner e", u"bekor", u"бекор");
        row("initial ye is a unit", u"Yer", u"Ер");
        row("ya yu yo", u"Yashil yulduz yordam", u"Яшил юлдуз ёрдам");
        // o‘ and g‘ are taken before a pair that would swallow their first letter.
        row("yo before o‘", u"yo‘l", u"йўл");
        row("no", u"yo‘q", u"йўқ");
        row("no, capital", u"YO‘Q", u"ЙЎҚ");
        row("direction", u"Yo‘nalishni", u"Йўналишни");
        // The same holds for ng: here g‘ is taken first, so n and ғ remain. In So‘nggi no ‘
        // follows the g, and ng stays a unit.
        row("ng before g‘", u"Qorong‘i", u"Қоронғи");
        row("ng stays a unit", u"So‘nggi", u"Сўнгги");
        row("yo stays a unit", u"yordam", u"ёрдам");
        row("no bookings yet", u"Hozircha bronlar yo‘q.", u"Ҳозирча бронлар йўқ.");
        row("ch and q and x", u"Choyxona qo‘shish", u"Чойхона қўшиш");
        // The case of a whole unit follows its first letter, so "Ng" turns into two capitals and
        // "nG" into two small letters.
        row("capital first letter only", u"Ng nG", u"НГ нг");
        // The apostrophe ’ between two Latin letters is the hard sign.
        row("apostrophe", u"ma’lumot", u"маълумот");
        row("apostrophe in a text", u"Joy ma’lumotlari yangilandi", u"Жой маълумотлари янгиланди");
        // A letter is needed on both sides. In "ma’ " the sign has one only before it, so it
        // stays.
        row("apostrophe at a word's edge stays", u"’ma ma’ ’", u"’ма ма’ ’");
        row("apostrophe next to a digit stays", u"5’a a’5", u"5’а а’5");
        row("apostrophe next to Cyrillic stays", u"a’б", u"а’б");
        row("kept words", u"SMS Telegram PDF", u"SMS Telegram PDF");
        // Kept words are recognised in any case and left in the spelling of the text, so "sms"
        // does not turn into "SMS".
        row("kept words in any case", u"sms kodi, tuvalik, Sadorik, ZEMARON",
            u"sms коди, tuvalik, Sadorik, ZEMARON");
        row("kept abbreviations", u"ID CSV xlsx lat lon MB", u"ID CSV xlsx lat lon MB");
        row("iCal", u"iCal", u"iCal");
        row("iCal in a text", u"iCal havolasini yangilash", u"iCal ҳаволасини янгилаш");
        row("web addresses", u"https:// manzil (http:// emas)", u"https:// манзил (http:// эмас)");
        // As part of a longer word the same letters are converted like any others, x becoming х.
        row("kept word only as a whole word", u"smsxabar", u"смсхабар");
        // This word has a Cyrillic wording of its own instead of a conversion by letters. It
        // applies to the exact spelling only: the small-letter form below goes through the
        // letters, with sh as ш.
        row("dashboard", u"Dashboard", u"Бошқарув панели");
        row("dashboard in a composed text", u"Dashboard · 5", u"Бошқарув панели · 5");
        row("dashboard only as written", u"dashboard", u"дашбоард");
        // Neither c alone nor w has a Cyrillic counterpart in the rules, so they remain in the
        // middle of converted words. In ch the c is part of a unit and does convert.
        row("c and w stay", u"Wi-Fi cafe", u"Wи-Фи cафе");
        row("digits split words", u"12ta 3kishi", u"12та 3киши");
        row("ascii apostrophe is not a letter", u"o'zbek", u"о'збек");
        row("cyrillic and punctuation stay", u"Xona №5 — «Кровать»!", u"Хона №5 — «Кровать»!");
        row("nothing latin", u"12:00 – 18:00", u"12:00 – 18:00");
        row("empty", u"", u"");
    }
    void uzbekCyrillic() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ownerTranslate(text, u"uz-Cyrl"_s), expected);
    }

    void dictionaryTextsInCyrillic() {
        // Every source text turns fully: no Uzbek ‘ is left behind, and Latin
        // letters remain only in kept words and in the letters c and w.
        static const QRegularExpression latinRun(u"[A-Za-z]+"_s);
        const QSet<QString> allowed = {u"SMS"_s, u"Telegram"_s, u"ID"_s,  u"Tuvalik"_s,
                                       u"MB"_s,  u"lat"_s,      u"lon"_s, u"iCal"_s};
        for (QStringView listed : listedTexts) {
            const QString cyrillic = ownerTranslate(listed.toString(), u"uz-Cyrl"_s);
            QVERIFY2(!cyrillic.contains(u'‘'), qPrintable(cyrillic));
            for (const QRegularExpressionMatch& match : latinRun.globalMatch(cyrillic)) {
                const QString run = match.captured();
                // A run passes if it consists of c and w alone, which the conversion leaves behind
                // inside words: "Wи-Фи cафе" gives the runs "W" and "c".
                const bool onlyCW = std::all_of(run.cbegin(), run.cend(), [](QChar c) {
                    return c.toLower() == u'c' || c.toLower() == u'w';
                });
                QVERIFY2(onlyCW || allowed.contains(run), qPrintable(run + u" in "_s + cyrillic));
            }
        }
    }

    // A subsystem's own table, added to one root, is looked up after the
    // dictionary and the core's own texts, whole and piece by piece.
    void addedTablesAreLookedUp() {
        // The root refers to the core's table by address, as the data() comparison below shows,
        // and copies nothing. With static storage these tables outlive every root they are added
        // to, which a table of a subsystem has to do as well.
        static constexpr OwnerPhrase section[] = {
            {u"Ombor", u"Склад"},
            {u"Bronlar", u"Не эта"}, // the dictionary keeps its own
            {u"Ombor", u"Не эта"},   // the first entry of a text wins
        };
        static constexpr OwnerPhrase other[] = {{u"Ombor", u"И не эта"}, {u"Kassa", u"Касса"}};

        RootInLanguage root(u"ru"_s);
        QCOMPARE(root.t(u"Ombor"_s), u"Ombor"_s);
        root.addRussianTexts(section);
        QCOMPARE(root.t(u"Ombor"_s), u"Склад"_s);
        QCOMPARE(root.t(u"Bronlar"_s), u"Брони"_s);
        // The pieces are looked up one by one, each through all tables: "Ombor" comes from the
        // added one, "Bronlar" from the dictionary, and "3" is in none.
        QCOMPARE(root.t(u"Ombor · Bronlar · 3"_s), u"Склад · Брони · 3"_s);
        root.addRussianTexts(other);
        // The table added first keeps its answer, so a later subsystem cannot change a text that
        // is already served. It can only add new ones, such as "Kassa".
        QCOMPARE(root.t(u"Ombor"_s), u"Склад"_s);
        QCOMPARE(root.t(u"Kassa"_s), u"Касса"_s);
        // Adding a table again changes nothing.
        root.addRussianTexts(section);
        QCOMPARE(root.russianTexts().tables().size(), 3); // the core's, section, other
        QCOMPARE(root.russianTexts().tables().front().data(), coreRussianTexts().data());

        // Another root has only what it was given.
        const RootInLanguage second(u"ru"_s);
        // Neither the second root nor the call without tables knows the word, so adding a table to
        // one root touches no global state.
        QCOMPARE(second.t(u"Ombor"_s), u"Ombor"_s);
        QCOMPARE(ownerTranslate(u"Ombor"_s, u"ru"_s), u"Ombor"_s);
        // Other languages are not looked up.
        QCOMPARE(ownerTranslate(u"Ombor"_s, u"uz"_s, root.russianTexts()), u"Ombor"_s);
        // The tables are passed along but have no part in this language: the result comes from the
        // letter rules.
        QCOMPARE(ownerTranslate(u"Ombor"_s, u"uz-Cyrl"_s, root.russianTexts()), u"Омбор"_s);
    }

    // The core's own texts are there for every root and for `ownerTranslate`.
    void coreTextsAreAlwaysThere() {
        // An empty table would let the loop below pass without checking anything.
        QVERIFY(!coreRussianTexts().empty());
        const RootInLanguage root(u"ru"_s);
        for (const OwnerPhrase& phrase : coreRussianTexts()) {
            const QString uzbek = phrase.uzbek.toString();
            // Since the dictionary is searched before the core's texts, this also fails if a core
            // text is in the dictionary with a different Russian wording.
            QCOMPARE(root.t(uzbek), phrase.russian.toString());
            QCOMPARE(ownerTranslate(uzbek, u"ru"_s), phrase.russian.toString());
        }
        QCOMPARE(ownerTranslate(u"Server javobi juda katta."_s, u"ru"_s),
                 u"Ответ сервера слишком большой."_s);
    }

    // Codes are compared exactly, so a different case or an underscore makes a code unknown. An
    // unknown code leaves the text alone and raises no error.
    void otherCodesAnswerTheTextUnchanged_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("uzbek latin") << u"uz"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("english") << u"en"_s;
        QTest::newRow("capital RU") << u"RU"_s;
        QTest::newRow("lower-case cyrl") << u"uz-cyrl"_s;
        QTest::newRow("underscore") << u"uz_Cyrl"_s;
    }
    void otherCodesAnswerTheTextUnchanged() {
        QFETCH(QString, code);
        // Each of these texts would change under "ru" or "uz-Cyrl", so a code wrongly taken for
        // one of them is noticed.
        for (const QString& text :
             {u"Bronlar · 5"_s, u"Shahar"_s, u"Dashboard"_s, u"Joy ma’lumotlari yangilandi"_s}) {
            QCOMPARE(ownerTranslate(text, code), text);
        }
        for (QStringView listed : listedTexts) {
            QCOMPARE(ownerTranslate(listed.toString(), code), listed.toString());
        }
    }

    void languageTable() {
        // The entries are compared by position, so a change in their order fails here too. Each
        // name is written in the language it stands for.
        QCOMPARE(std::size(ownerLanguages), size_t(3));
        QCOMPARE(ownerLanguages[0].code.toString(), u"uz"_s);
        QCOMPARE(ownerLanguages[0].name.toString(), u"O‘zbekcha"_s);
        QCOMPARE(ownerLanguages[1].code.toString(), u"uz-Cyrl"_s);
        QCOMPARE(ownerLanguages[1].name.toString(), u"Ўзбекча"_s);
        QCOMPARE(ownerLanguages[2].code.toString(), u"ru"_s);
        QCOMPARE(ownerLanguages[2].name.toString(), u"Русский"_s);
    }

    // Here an unknown code is replaced, not passed on: "en", "RU" and an empty value all end as
    // "uz". The match is exact, so a stored code has to keep its spelling.
    void storedCode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("uzbek latin") << u"uz"_s << u"uz"_s;
        QTest::newRow("uzbek cyrillic") << u"uz-Cyrl"_s << u"uz-Cyrl"_s;
        QTest::newRow("russian") << u"ru"_s << u"ru"_s;
        QTest::newRow("unknown") << u"en"_s << u"uz"_s;
        QTest::newRow("other case") << u"RU"_s << u"uz"_s;
        QTest::newRow("none") << QString() << u"uz"_s;
    }
    void storedCode() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(ownerLanguageCode(stored), expected);
    }

    void rootFollowsItsLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("uzbek latin") << u"uz"_s << u"Bronlar · 5"_s << u"Bronlar · 5"_s;
        QTest::newRow("uzbek cyrillic") << u"uz-Cyrl"_s << u"Bronlar · 5"_s << u"Бронлар · 5"_s;
        QTest::newRow("russian") << u"ru"_s << u"Bronlar · 5"_s << u"Брони · 5"_s;
        // The root holds "de" itself at this point, and t() gives the text back as it is, just as
        // ownerTranslate does for an unknown code.
        QTest::newRow("unknown stored code") << u"de"_s << u"Bronlar"_s << u"Bronlar"_s;
    }
    void rootFollowsItsLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const RootInLanguage root(code);
        QCOMPARE(root.t(text), expected);
    }

    void rootStartsInUzbekLatin() {
        // A plain OwnerMobile is used because RootInLanguage would overwrite the language whose
        // default is being checked.
        const OwnerMobile root(noPlatform());
        QCOMPARE(root.language(), u"uz"_s);
        QCOMPARE(root.t(u"So‘nggi bronlar"_s), u"So‘nggi bronlar"_s);
    }
};

QTEST_GUILESS_MAIN(OwnerLanguageTest)
#include "owner_language_test.moc"
