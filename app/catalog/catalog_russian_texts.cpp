/*
 * Keeps a constant table of Uzbek texts with their Russian and hands it out as a span, without
 * copying.
 */
#include "catalog/catalog_russian_texts.h"

namespace {

// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Ochiq", u"Открыто"},
    {u"Turi", u"Тип"},
    {u"Lyuks", u"Люкс"},
    {u"Kottej", u"Коттедж"},
    {u"Boshqa", u"Другое"},
    {u"Rasmni olib tashlash", u"Убрать фото"},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> catalogRussianTexts() {
    return texts;
}
