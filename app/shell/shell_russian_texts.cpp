/*
 * Supplies the shell's phrases with their Russian texts, as a span over static data.
 */
#include "shell/shell_russian_texts.h"

namespace {

// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Muassasani almashtirish", u"Сменить заведение"},
    {u"Bo‘limlar", u"Разделы"},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> shellRussianTexts() {
    return texts;
}
