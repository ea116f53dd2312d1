/*
 * Keeps one process-wide settings object in a function-local static.
 */
#include "core/customer_settings.h"

CustomerSettings& customerSettings() {
    static CustomerSettings instance;
    return instance;
}
