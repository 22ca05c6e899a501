#include "Utf8Locale.h"

namespace core_log {

namespace {

// Created once and kept for the life of the process; null when the system
// has no UTF-8 C locale, in which case formatting keeps the thread's locale.
locale_t utf8_locale()
{
    static const locale_t locale = [] {
        locale_t created = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (!created)
            created = newlocale(LC_ALL_MASK, "C.utf8", nullptr);
        return created;
    }();
    return locale;
}

} // namespace

Utf8Locale::Utf8Locale()
{
    if (const locale_t locale = utf8_locale())
        m_previous = uselocale(locale);
}

Utf8Locale::~Utf8Locale()
{
    if (m_previous)
        uselocale(m_previous);
}

} // namespace core_log
