#include "venue/venue_russian_texts.h"

namespace {

// The Russian of the texts the venue picker and the venue profile show beyond the dictionary.
// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Muassasani tanlash", u"Выбор заведения"},
    {u"Hozircha muassasa yo‘q.", u"Заведений пока нет."},
    {u"Muassasa qo‘shish", u"Добавить заведение"},
    {u"Yangi muassasa qo‘shish hozircha mavjud emas.", u"Добавление нового заведения пока недоступно."},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> venueRussianTexts() {
    return texts;
}
