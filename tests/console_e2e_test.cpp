// The built program's console bytes on a pseudo-terminal and through a pipe,
// in chosen locales: UTF-8 on a terminal whose character type is UTF-8, the
// ISO-8859-1 bytes everywhere else, and numbers never written the locale's
// way.
#include "dump.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace viewer_test {
namespace {

using xharness::Output;

// The same messages in both encodings, byte by byte: e-grave is E8 or C3 A8,
// e-acute E9 or C3 A9, a-circumflex E2 or C3 A2.
struct Messages {
    std::string up_pressed;
    std::string up_released;
    std::string left_pressed;
    std::string left_released;
    std::string shift_pressed;
    std::string shift_released;
    std::string left_button_released;
};

const Messages LATIN1 = {
    "Fl\xe8"
    "che haut enfonc\xe9"
    "e\n",
    "Fl\xe8"
    "che haut rel\xe2"
    "ch\xe9"
    "e\n",
    "Fl\xe8"
    "che gauche enfonc\xe9"
    "e\n",
    "Fl\xe8"
    "che gauche rel\xe2"
    "ch\xe9"
    "e\n",
    "Shift-Bouton gauche enfonc\xe9\n",
    "Shift-Bouton gauche rel\xe2"
    "ch\xe9\n",
    "Bouton gauche rel\xe2"
    "ch\xe9\n",
};

const Messages UTF8 = {
    "Fl\xc3\xa8"
    "che haut enfonc\xc3\xa9"
    "e\n",
    "Fl\xc3\xa8"
    "che haut rel\xc3\xa2"
    "ch\xc3\xa9"
    "e\n",
    "Fl\xc3\xa8"
    "che gauche enfonc\xc3\xa9"
    "e\n",
    "Fl\xc3\xa8"
    "che gauche rel\xc3\xa2"
    "ch\xc3\xa9"
    "e\n",
    "Shift-Bouton gauche enfonc\xc3\xa9\n",
    "Shift-Bouton gauche rel\xc3\xa2"
    "ch\xc3\xa9\n",
    "Bouton gauche rel\xc3\xa2"
    "ch\xc3\xa9\n",
};

// Every locale variable the C library reads, for clearing. A bare name
// removes the variable from the viewer's environment.
const std::vector<std::string> NO_LOCALE = {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LANG", "LANGUAGE"};

std::vector<std::string> locale_env(const std::vector<std::string>& settings)
{
    std::vector<std::string> env = NO_LOCALE;
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

struct ConsoleCase {
    const char* name;
    Output output;
    std::vector<std::string> locale;  // NAME=value settings over an empty locale environment
    bool utf8;
};

void PrintTo(const ConsoleCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConsoleBytes : public ::testing::TestWithParam<ConsoleCase> {};

// An arrow key, a Shift click and a plain click: every accented letter, in
// press and release messages of keys and buttons, between plain ASCII
// numbers.
TEST_P(ConsoleBytes, MessagesAreUtf8OnlyOnAUtf8Terminal)
{
    const ConsoleCase& c = GetParam();
    ViewerSession viewer({}, locale_env(c.locale), c.output);
    viewer.x().key("Up");
    viewer.move_to(320, 240);
    viewer.x().key_down("Shift_L");
    viewer.x().button_down(1);
    viewer.x().button_up(1);
    viewer.x().key_up("Shift_L");
    viewer.x().button_down(1);
    viewer.x().button_up(1);

    const Messages& m = c.utf8 ? UTF8 : LATIN1;
    const std::string expected = m.up_pressed + "x = 0, y = -1, z = -7\n" + m.up_released + m.shift_pressed +
                                 m.shift_released + m.left_button_released;
    EXPECT_EQ(viewer.expect_output(expected), expected);
    EXPECT_EQ(viewer.viewer().stdout_text().substr(0, STARTUP_DUMP.size()), STARTUP_DUMP);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ConsoleBytes,
    ::testing::Values(ConsoleCase{"Utf8CtypeOnATerminal", Output::Terminal, {"LC_CTYPE=C.UTF-8"}, true},
                      ConsoleCase{"Utf8LangOnATerminal", Output::Terminal, {"LANG=C.UTF-8"}, true},
                      ConsoleCase{"CLocaleOnATerminal", Output::Terminal, {"LC_CTYPE=C"}, false},
                      ConsoleCase{"NoLocaleOnATerminal", Output::Terminal, {}, false},
                      // LC_ALL wins over LC_CTYPE, as everywhere in the C library.
                      ConsoleCase{"LcAllCOverUtf8Ctype", Output::Terminal, {"LC_CTYPE=C.UTF-8", "LC_ALL=C"}, false},
                      ConsoleCase{"Utf8CtypeThroughAPipe", Output::Pipe, {"LC_CTYPE=C.UTF-8"}, false},
                      ConsoleCase{"Utf8EverythingThroughAPipe", Output::Pipe, {"LC_ALL=C.UTF-8"}, false}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

// A French locale writes decimal commas in its own numbers; the viewer's
// numbers keep the point: the translation and the dump after a turn are
// the bytes a C-locale run through a pipe prints, only the accents differ.
TEST(ConsoleNumbers, FrenchUtf8LocaleKeepsTheDecimalPoint)
{
    locale_t french = newlocale(LC_ALL_MASK, "fr_FR.UTF-8", nullptr);
    ASSERT_NE(french, nullptr) << "the fr_FR.UTF-8 locale is not installed: scripts/setup.sh test generates it";
    freelocale(french);

    const auto run = [](const std::vector<std::string>& locale, Output output) {
        ViewerSession viewer({}, locale_env(locale), output);
        viewer.x().key("Left");
        const std::string dump = viewer.dump_matrix();
        return std::make_pair(viewer.output_after_startup(), dump);
    };
    const auto french_terminal = run({"LC_ALL=fr_FR.UTF-8"}, Output::Terminal);
    const auto plain_pipe = run({}, Output::Pipe);

    const double one_degree = M_PI / 180.0;
    const std::string translation = format_translation(static_cast<float>(8.0 * std::sin(one_degree)), -1,
                                                       static_cast<float>(-8.0 * std::cos(one_degree)));
    ASSERT_EQ(translation, "x = 0.139619, y = -1, z = -7.99878\n");
    EXPECT_EQ(french_terminal.first, UTF8.left_pressed + translation + UTF8.left_released + french_terminal.second);
    EXPECT_EQ(plain_pipe.first, LATIN1.left_pressed + translation + LATIN1.left_released + plain_pipe.second);
    EXPECT_NE(french_terminal.second.find("0.999848(0)"), std::string::npos) << french_terminal.second;
    EXPECT_EQ(french_terminal.second, plain_pipe.second);
}

}  // namespace
}  // namespace viewer_test
