// Every text the program hands to `t` has Russian, or is one of the few texts
// shown as written. The texts are read from the program's sources: every
// string literal inside a `t(…)` call, and every literal that reads like an
// interface text (it starts with a capital letter and a small one, or holds
// the Uzbek ‘ or ’), since many texts reach `t` through a table, a form field,
// a message line or a section name rather than directly.
#include "composition.h"
#include "core/owner_language.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Texts in the program that read like interface texts but need no Russian.
struct Exempt {
    QStringView text;
    QStringView why;
};

// Shown as written, in every language.
constexpr Exempt shownAsWritten[] = {
    {u"Yolvora Management", u"the product's name in the title bars"},
    {u"Management", u"the product's name under the brand in the navigation"},
    {u"O‘zbekcha", u"a language's own name in the language menus"},
    {u"Telegram", u"the messaging service's name as a confirmation method"},
    {u"+1 soat qo‘shildi", u"booking details: the extension line is not translated"},
    {u"Kelishdan oldingi istaklar", u"booking details: the wishes' heading is not translated"},
    {u"Bron faol emas", u"booking details: a wish's state is not translated"},
    {u"Javob kutilmoqda", u"booking details: a wish's state is not translated"},
    {u"Qabul qilindi", u"booking details: a wish's state is not translated"},
    {u"Bajara olmaymiz", u"booking details: a wish's state is not translated"},
    {u"Bajara oladigan istaklarni belgilang. Belgilanmaganlariga «Bajara olmaymiz» javobi "
     u"yuboriladi.",
     u"the wishes dialog's note is not translated"},
    {u"Server so‘rovni bajarmadi.",
     u"stands for a missing service message and, like one, has no Russian"},
    {u"Airbnb", u"a booking platform's name"},
    {u"Booking.com", u"a booking platform's name"},
    {u"PlayStation", u"a console's name"},
    {u"Yolvora Management-bronlar", u"the report file's name, the product's name in it"},
    // The "Bugun bo‘sh" panel shows its texts as they are written.
    {u"Yaqin 72 soat ichida boshlanadigan bo‘sh sana uchun 10–50% chegirma. Band vaqt katalogdan "
     u"chiqadi.",
     u"the free-nights panel is not translated"},
    {u"Kechalar", u"the free-nights panel is not translated"},
    {u"Chegirma (%)", u"the free-nights panel is not translated"},
    {u"Chegirmani e’lon qilish", u"the free-nights panel is not translated"},
    {u"Chegirmani olib tashlash", u"the free-nights panel is not translated"},
    {u"Bu yo‘nalishda chegirmalar hali yoqilmagan.", u"the free-nights panel is not translated"},
    {u"Takliflar yuklanmadi.", u"the free-nights panel is not translated"},
    {u"Amal bajarilmadi.", u"the free-nights panel is not translated"},
    {u"Chegirma e’lon qilindi.", u"the free-nights panel is not translated"},
    {u"Chegirma olib tashlandi.", u"the free-nights panel is not translated"},
    {u"Bo‘sh", u"the free-nights panel is not translated"},
    {u"Wi-Fi", u"an amenity's name"},
    {u"PlayStation 5", u"a console's name"},
    {u"Har qatorga “Xizmat | narx” yozing. 0 — asosiy narxga kiradi.",
     u"venue details: the price composition's note is not translated"},
    {u"0–50%. 0 bo‘lsa, keyingi soat odatdagi narxda.",
     u"venue details: the hour discount's note is not translated"},
    {u"Latitude  ", u"venue details: the coordinate lines are not translated"},
    {u"Longitude  ", u"venue details: the coordinate lines are not translated"},
    {u"Belgilab qo‘yilmasa, asosiy manzil ishlatiladi.",
     u"venue details: the arrival point's texts are not translated"},
    {u"Faqat platformaga ajratilgan xonalarni kiriting. Tashqi bronlarni ham kalendarga qo‘shing.",
     u"venue set-up: the resort's note is not translated"},
    {u"Skanerlagan mijoz shu joyning sahifasiga o‘tadi.", u"the QR stand is not translated"},
    {u"Muassasa sahifasining QR-kodi", u"the QR stand is not translated"},
    {u"Havolani nusxalash", u"the QR stand is not translated"},
    {u"Havola nusxalandi.", u"the QR stand is not translated"},
    {u"Stend havolasi nusxalandi.", u"the QR stand is not translated"},
};

// Never shown: protocol words, names of files, styles and settings.
constexpr Exempt neverShown[] = {
    {u"Authorization", u"an HTTP header"},
    {u"Content-Type", u"an HTTP header"},
    {u"Idempotency-Key", u"an HTTP header"},
    {u"Bearer ", u"an HTTP header value"},
    {u"Fusion", u"the widget style"},
    {u"Sadorik", u"the preferences' organisation name"},
    {u"YolvoraManagement", u"the preferences' application name"},
    {u"MaterialIcons-Regular.ttf", u"the icon font's file"},
    {u"state", u"a record key inside a translated label's call"},
    {u"name", u"a record key inside a translated label's call"},
    {u"basis", u"a record key inside a translated label's call"},
    {u"action", u"a record key inside a translated label's call"},
    {u"Open", u"part of an object name"},
    {u"Editor", u"part of an object name"},
    {u"draft", u"a record key"},
    {u"archived", u"a record key"},
    {u"dacha", u"a venue type's key"},
    {u"Yolvora-Management/0.4 (+%1)", u"the map tiles' User-Agent"},
};

// One string literal of a source file, adjacent literals joined.
struct Literal {
    QString text;
    qsizetype at = 0; // offset in the file's text
};

// The file's text with comments blanked out (same length, strings kept).
QString withoutComments(const QString& source) {
    QString out = source;
    enum class In { Code, String, Char, LineComment, BlockComment } in = In::Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (in) {
        case In::Code:
            if (c == u'/' && next == u'/') {
                in = In::LineComment;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                in = In::BlockComment;
                out[i] = u' ';
            } else if (c == u'"') {
                in = In::String;
            } else if (c == u'\'') {
                in = In::Char;
            }
            break;
        case In::String:
        case In::Char:
            if (c == u'\\') {
                ++i;
            } else if ((in == In::String && c == u'"') || (in == In::Char && c == u'\'')) {
                in = In::Code;
            }
            break;
        case In::LineComment:
            if (c == u'\n') {
                in = In::Code;
            } else {
                out[i] = u' ';
            }
            break;
        case In::BlockComment:
            if (c == u'*' && next == u'/') {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
                in = In::Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

// The string literals of a comment-free source, adjacent ones joined; the
// lines of preprocessor includes are skipped.
QList<Literal> literals(const QString& code) {
    static const QRegularExpression include(u"^[ \t]*#[ \t]*include[^\n]*"_s,
                                            QRegularExpression::MultilineOption);
    QString text = code;
    for (const QRegularExpressionMatch& m : include.globalMatch(code)) {
        text.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), u' '));
    }
    QList<Literal> found;
    qsizetype lastEnd = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') { // a character literal
            for (++i; i < text.size() && text[i] != u'\''; ++i) {
                if (text[i] == u'\\') {
                    ++i;
                }
            }
            continue;
        }
        if (c != u'"') {
            continue;
        }
        qsizetype start = i;
        // A prefix u8, u, U or L belongs to the literal.
        while (start > 0 && text[start - 1].isLetterOrNumber() && start > i - 2) {
            --start;
        }
        QString value;
        for (++i; i < text.size() && text[i] != u'"'; ++i) {
            if (text[i] == u'\\' && i + 1 < text.size()) {
                ++i;
                const QChar e = text[i];
                value += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
            } else {
                value += text[i];
            }
        }
        const bool adjacent = lastEnd >= 0 && !found.isEmpty() &&
                              QStringView(text).mid(lastEnd, start - lastEnd).trimmed().isEmpty();
        if (adjacent) {
            found.last().text += value;
        } else {
            found.append({value, start});
        }
        lastEnd = i + 1;
    }
    return found;
}

// The ranges [begin, end) of the arguments of every call `t(…)` (a call of a
// function named t, as `t(…)`, `root.t(…)`, `m_root.t(…)` or `guard->t(…)`).
QList<std::pair<qsizetype, qsizetype>> translatedRanges(const QString& code) {
    static const QRegularExpression call(u"(?<![A-Za-z0-9_])t\\("_s);
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (const QRegularExpressionMatch& m : call.globalMatch(code)) {
        const qsizetype begin = m.capturedEnd();
        int depth = 1;
        qsizetype i = begin;
        for (; i < code.size() && depth > 0; ++i) {
            const QChar c = code[i];
            if (c == u'"' || c == u'\'') {
                for (++i; i < code.size() && code[i] != c; ++i) {
                    if (code[i] == u'\\') {
                        ++i;
                    }
                }
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                --depth;
            }
        }
        ranges.append({begin, i});
    }
    return ranges;
}

// Whether a literal reads like an interface text rather than a key, a path,
// a style or a format.
bool readsLikeText(const QString& text) {
    static const QRegularExpression sentence(u"^[A-Z][a-z‘’]"_s);
    // Words ending in a full stop, whatever the first letter ("iCal fayl …").
    static const QRegularExpression words(u"^[A-Za-z]+ [^/]*[a-z][.!?]$"_s);
    if (text.contains(u'{') || text.contains(u';')) {
        return false;
    }
    return sentence.match(text).hasMatch() || words.match(text).hasMatch() ||
           text.contains(u'‘') || text.contains(u'’');
}

struct SourceText {
    QString text;
    QString where; // file:line of its first use
    bool handedToT = false;
};

// Every candidate text of the program's sources, by text; `all` gets every
// string literal of the sources besides.
QHash<QString, SourceText> programTexts(int* tCalls, QSet<QString>* all) {
    const QDir app(QStringLiteral(SADORIK_SOURCE_DIR "/app"));
    QHash<QString, SourceText> texts;
    QDirIterator files(app.path(), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString name = path.section(u'/', -1);
        // The translation tables hold the source texts as keys.
        if (name == u"owner_language.cpp" || name.endsWith(u"_russian_texts.cpp")) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qFatal("cannot read %s", qPrintable(path));
        }
        const QString source = QString::fromUtf8(file.readAll());
        const QString code = withoutComments(source);
        const auto ranges = translatedRanges(code);
        *tCalls += int(ranges.size());
        for (const Literal& literal : literals(code)) {
            all->insert(literal.text);
        }
        for (const Literal& literal : literals(code)) {
            const bool handed = std::any_of(ranges.cbegin(), ranges.cend(), [&](const auto& r) {
                return literal.at >= r.first && literal.at < r.second;
            });
            if (!handed && !readsLikeText(literal.text)) {
                continue;
            }
            if (literal.text.trimmed().isEmpty() || literal.text == u" · ") {
                continue;
            }
            SourceText& entry = texts[literal.text];
            if (entry.where.isEmpty()) {
                entry.text = literal.text;
                entry.where = app.relativeFilePath(path) + u':' +
                              QString::number(source.left(literal.at).count(u'\n') + 1);
            }
            entry.handedToT = entry.handedToT || handed;
        }
    }
    return texts;
}

Platform& noPlatform() {
    static Platform platform;
    return platform;
}

QSet<QString> exemptTexts() {
    QSet<QString> out;
    for (const Exempt& e : shownAsWritten) {
        out.insert(e.text.toString());
    }
    for (const Exempt& e : neverShown) {
        out.insert(e.text.toString());
    }
    return out;
}

// The numbers written in a text, sorted.
QStringList numbers(const QString& text) {
    static const QRegularExpression digits(u"[0-9]+"_s);
    QStringList found;
    for (const QRegularExpressionMatch& match : digits.globalMatch(text)) {
        found << match.captured();
    }
    found.sort();
    return found;
}

} // namespace

class InterfaceTextsTest : public QObject {
    Q_OBJECT
private:
    OwnerMobile m_root{noPlatform()};
    QSet<QString> m_dictionary;
    QHash<QString, SourceText> m_texts;
    // Every literal: a table's lower-case word (a unit handed to `t` through a
    // function) is not a candidate text, but is in the program all the same.
    QSet<QString> m_literals;
    int m_tCalls = 0;

    bool hasRussian(const QString& text) const {
        return m_dictionary.contains(text) || m_root.russianTexts().find(text) != nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // The root as the program sets it up.
        addSubsystemRussianTexts(m_root);
        for (const OwnerPhrase& phrase : ownerRussianPhrases()) {
            m_dictionary.insert(phrase.uzbek.toString());
        }
        m_texts = programTexts(&m_tCalls, &m_literals);
    }

    // The reading of the sources finds the calls and the texts that reach `t`
    // directly, through a ternary, and through tables and form fields.
    void sourcesAreRead() {
        QVERIFY2(m_tCalls > 100, qPrintable(QString::number(m_tCalls)));
        const struct {
            QStringView text;
            bool handed;
        } known[] = {
            {u"Qidirish", true},          // m_root.t(QStringLiteral(…))
            {u"Yoqilgan", true},          // t(cond ? … : …)
            {u"kishi", true},             // a lower-case word handed to t
            {u"Demo balans", false},      // a section name in a table
            {u"Kishi", false},            // a column title
            {u"Parol noto‘g‘ri.", false}, // a validation message
            {u"Telegram botda Start va kontaktni ulashish tugmalarini bosing. So‘ng bu oynada "
             u"tasdiqni tekshiring.",
             false}, // adjacent literals joined
        };
        for (const auto& k : known) {
            const auto found = m_texts.constFind(k.text.toString());
            QVERIFY2(found != m_texts.constEnd(), qPrintable(k.text.toString()));
            if (k.handed) {
                QVERIFY2(found->handedToT, qPrintable(k.text.toString()));
            }
        }
        // Keys, styles and comments are not texts.
        for (const QString& notText : {u"bookings"_s, u"managementType"_s, u"titleLarge"_s,
                                       u"QListView { background: transparent; border: none; }"_s}) {
            QVERIFY2(!m_texts.contains(notText), qPrintable(notText));
        }
    }

    void everyTextHasRussianOrIsShownAsWritten() {
        const QSet<QString> exempt = exemptTexts();
        QStringList missing;
        for (const SourceText& text : std::as_const(m_texts)) {
            if (hasRussian(text.text) || exempt.contains(text.text)) {
                continue;
            }
            // A text made of pieces is translated piece by piece.
            const QStringList pieces = text.text.split(u" · "_s);
            const bool piecewise =
                pieces.size() > 1 && std::all_of(pieces.cbegin(), pieces.cend(), [&](auto& p) {
                    return hasRussian(p) || exempt.contains(p) || !readsLikeText(p);
                });
            if (!piecewise) {
                missing << text.where + u"  \""_s + text.text + u'"';
            }
        }
        missing.sort();
        // One line each: the failure message alone would be cut short.
        for (const QString& line : std::as_const(missing)) {
            qWarning("%s", qPrintable(line));
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"no Russian and not shown as written:\n"_s + missing.join(u'\n')));
    }

    void exemptTextsAreInUseAndHaveNoRussian() {
        for (const QString& text : exemptTexts()) {
            QVERIFY2(m_texts.contains(text), qPrintable(u"no longer in the program: "_s + text));
            QVERIFY2(!hasRussian(text), qPrintable(u"has Russian after all: "_s + text));
        }
    }

    // The tables beyond the dictionary: used, without clashes, well written.
    void addedTablesAreSound() {
        static const QRegularExpression latinRun(u"[A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*"_s);
        const QSet<QString> latinNames = {u"Yolvora"_s, u"Telegram"_s, u"SMS"_s, u"iCal"_s,
                                          u"ID"_s,      u"https"_s,    u"http"_s,     u"UTF"_s, u"Sauna"_s, u"PNG"_s};
        const auto tables = m_root.russianTexts().tables();
        QVERIFY(tables.size() >= 5); // the core's and the layers'
        QSet<QString> seen;
        for (const auto& table : tables) {
            QVERIFY(!table.empty());
            for (const OwnerPhrase& phrase : table) {
                const QString uzbek = phrase.uzbek.toString();
                const QString russian = phrase.russian.toString();
                QVERIFY2(!m_dictionary.contains(uzbek),
                         qPrintable(u"in the dictionary: "_s + uzbek));
                QVERIFY2(!seen.contains(uzbek), qPrintable(u"in two tables: "_s + uzbek));
                seen.insert(uzbek);
                QVERIFY2(m_texts.contains(uzbek) || m_literals.contains(uzbek),
                         qPrintable(u"not in the program: "_s + uzbek));
                QVERIFY2(!russian.isEmpty() && russian.trimmed() == russian, qPrintable(uzbek));
                QVERIFY2(russian != uzbek, qPrintable(uzbek));
                QVERIFY2(!russian.contains(u'‘') && !russian.contains(u'’'), qPrintable(russian));
                QVERIFY2(numbers(russian) == numbers(uzbek),
                         qPrintable(uzbek + u" → "_s + russian));
                QCOMPARE(russian.count(u" · "), uzbek.count(u" · "));
                for (const QRegularExpressionMatch& m : latinRun.globalMatch(russian)) {
                    QVERIFY2(latinNames.contains(m.captured()),
                             qPrintable(m.captured() + u" in "_s + russian));
                }
                // What `t` shows under Russian.
                QCOMPARE(ownerTranslate(uzbek, u"ru"_s, m_root.russianTexts()), russian);
            }
        }
    }
};

QTEST_GUILESS_MAIN(InterfaceTextsTest)
#include "interface_texts_test.moc"
