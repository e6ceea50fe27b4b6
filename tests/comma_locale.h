// A comma-decimal numeric locale for one test, put back to "C" however the test
// ends. scripts/install-deps generates it, so natively a missing locale fails the
// test; a cross-built test run under the emulator, whose C library may not read
// the build machine's locales, skips with a message instead.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#define KVR_COMMA_LOCALE "de_DE.UTF-8"

struct CommaLocale
{
    CommaLocale() : set(setlocale(LC_NUMERIC, KVR_COMMA_LOCALE) != nullptr) {}
    ~CommaLocale() { setlocale(LC_NUMERIC, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool set;
};

#if KVR_COMMA_LOCALE_REQUIRED
#define KVR_COMMA_LOCALE_MISSING()                                                                 \
    FAIL() << "the locale " KVR_COMMA_LOCALE " is missing: run scripts/install-deps"
#else
#define KVR_COMMA_LOCALE_MISSING()                                                                 \
    GTEST_SKIP() << "no " KVR_COMMA_LOCALE " locale under the emulator: the comma-decimal "        \
                    "case is checked by the native build"
#endif

// In a test body: the locale is active from here to the end of the test, and it
// really reads a comma, or the test would check nothing.
#define KVR_USE_COMMA_LOCALE()                                                                     \
    CommaLocale commaLocale_;                                                                      \
    if (!commaLocale_.set)                                                                         \
        KVR_COMMA_LOCALE_MISSING();                                                                \
    ASSERT_EQ(strtod("1,5", nullptr), 1.5)
