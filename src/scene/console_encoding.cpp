// Console encoding: how the French messages reach standard output.
//
// The messages are kept as ISO-8859-1 and written as those bytes, which
// scripts, pipes and files rely on. Only a terminal whose character type
// (LC_CTYPE from the environment) is UTF-8 gets them as UTF-8, so that a
// person at a current terminal reads the accents. Numbers are printed by
// printf in the C locale whatever the environment says.
#include "scene.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <unistd.h>

void choose_console_encoding()
{
    scene.console_utf8 = false;
    if (isatty(STDOUT_FILENO) == 0) {
        return;  // a pipe or a file: the locale is not even looked at
    }
    // Only the character type is taken from the environment, and only for
    // this question; the program goes on in the locale it had.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current != nullptr ? current : "C";
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        scene.console_utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

void print_message(const char* text)
{
    if (!scene.console_utf8) {
        std::fputs(text, stdout);
    } else {
        // A byte of 0x80 or above is the code point of the same value,
        // which takes two bytes in UTF-8.
        std::string utf8;
        utf8.reserve(2 * std::strlen(text));
        for (const char* p = text; *p != '\0'; p++) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80) {
                utf8 += *p;
            } else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        std::fputs(utf8.c_str(), stdout);
    }
    std::fflush(stdout);  // the whole line at once
}
