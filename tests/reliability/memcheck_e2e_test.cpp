// The built viewer under valgrind's memcheck for a short session of real
// input: no block that this program's own code allocated may be definitely
// lost, and memcheck may find no other error in it.
//
// A report counts as this program's when the innermost frame of its stack
// outside valgrind's allocator, the C and C++ runtimes and the loader lies
// in the viewer's binary; leaks inside Mesa, GLX or freeglut are counted
// and printed, not failed on.
#include "reliability_support.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace viewer_test {
namespace {

struct Frame {
    std::string object;
    std::string function;
};

struct Report {
    std::string kind;
    std::string text;
    long leaked_bytes = 0;  // leak reports only
    std::vector<Frame> stack;
};

// The text between <tag> and </tag> in `xml` from `from`, or "".
std::string element(const std::string& xml, const std::string& tag, size_t from = 0, size_t* end = nullptr)
{
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const size_t start = xml.find(open, from);
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t stop = xml.find(close, start);
    if (stop == std::string::npos) {
        return std::string();
    }
    if (end != nullptr) {
        *end = stop + close.size();
    }
    return xml.substr(start + open.size(), stop - start - open.size());
}

// The texts of every <tag> element in `xml`, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& tag)
{
    std::vector<std::string> found;
    size_t at = 0;
    for (std::string next = element(xml, tag, at, &at); !next.empty(); next = element(xml, tag, at, &at)) {
        found.push_back(next);
    }
    return found;
}

std::vector<Report> parse_reports(const std::string& xml)
{
    std::vector<Report> reports;
    for (const std::string& error : elements(xml, "error")) {
        Report report;
        report.kind = element(error, "kind");
        report.text = element(error, "what");
        if (report.text.empty()) {
            report.text = element(error, "text");
        }
        const std::string bytes = element(error, "leakedbytes");
        report.leaked_bytes = bytes.empty() ? 0 : std::stol(bytes);
        // The first stack is where the error happened or the block came from.
        for (const std::string& frame : elements(element(error, "stack"), "frame")) {
            report.stack.push_back(Frame{element(frame, "obj"), element(frame, "fn")});
        }
        reports.push_back(report);
    }
    return reports;
}

bool is_runtime(const std::string& object)
{
    for (const char* name : {"/vgpreload_", "/libc.so", "/libstdc++.so", "/ld-linux", "/libm.so"}) {
        if (object.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The object that made the call: the innermost frame outside the runtime.
std::string responsible_object(const Report& report)
{
    for (const Frame& frame : report.stack) {
        if (!is_runtime(frame.object)) {
            return frame.object.empty() ? "?" : frame.object;
        }
    }
    return "?";
}

std::string describe(const Report& report)
{
    std::ostringstream text;
    text << report.kind << ": " << report.text << "\n";
    for (const Frame& frame : report.stack) {
        text << "    " << frame.function << " in " << frame.object << "\n";
    }
    return text.str();
}

TEST(Memcheck, ShortSessionLeaksNothingOfItsOwn)
{
#ifdef TRANSFORM_VIEWER_SANITIZED
    GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
#endif
    char viewer_path[PATH_MAX];
    ASSERT_NE(realpath(VIEWER_PATH, viewer_path), nullptr);
    const std::string xml_path = ::testing::TempDir() + "viewer-memcheck-" + std::to_string(getpid()) + ".xml";

    Launch launch;
    launch.wrapper = {"valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                      "--errors-for-leak-kinds=definite",
                      // Names code that the GL stack unloads before the leak
                      // check runs.
                      "--keep-debuginfo=yes", "--num-callers=40", "--xml=yes", "--xml-file=" + xml_path};
    // Mesa's simpler software rasteriser: llvmpipe compiles its shaders with
    // LLVM, which under valgrind costs some 25 s of CPU time against 7 s.
    // The driver is a library, outside what this test judges.
    launch.env = {"GALLIUM_DRIVER=softpipe"};
    {
        ViewerRun run(launch);
        run.pointer_at(320, 240);
        run.x().button_down(1);
        for (int i = 1; i <= 10; i++) {
            run.pointer_at(320 + 15 * i, 240 + 5 * i);
        }
        // Past every edge of the window, to the corners of the screen.
        for (const auto& corner : {std::make_pair(-1, -1), std::make_pair(1279, 0), std::make_pair(1279, 1023),
                                   std::make_pair(0, 1023), std::make_pair(320, 240)}) {
            run.pointer_at(corner.first, corner.second);
        }
        run.x().button_up(1);
        for (const char* key : {"t", "v", "f", "g", "i", "comma", "j", "k", "Left", "Up", "Right", "Down"}) {
            run.x().key(key);
        }
        run.x().key_down("Shift_L");
        run.x().key("w");  // W: outlines
        run.x().button_down(1);
        run.pointer_at(300, 100);  // a Shift drag
        run.x().button_up(1);
        run.x().key("Up");
        run.x().key("s");  // S: filled again
        run.x().key_up("Shift_L");
        // valgrind is slow to start Mesa and LLVM and to check for leaks at
        // the end; the waits follow its work.
        ASSERT_EQ(check_dump(run.dump_matrix()), "");
        ASSERT_EQ(run.quit(), 0) << run.viewer().stderr_text();
    }

    std::ifstream file(xml_path);
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_NE(xml.find("</valgrindoutput>"), std::string::npos) << "incomplete memcheck output in " << xml_path;

    long ours_lost = 0;
    long others_lost = 0;
    int others_errors = 0;
    for (const Report& report : parse_reports(xml)) {
        const bool ours = responsible_object(report) == viewer_path;
        const bool definite = report.kind == "Leak_DefinitelyLost";
        if (definite) {
            (ours ? ours_lost : others_lost) += report.leaked_bytes;
        } else if (!ours) {
            others_errors++;
        }
        EXPECT_FALSE(ours) << describe(report);
    }
    EXPECT_EQ(ours_lost, 0);
    std::printf("memcheck: %ld bytes definitely lost in this program's code, %ld in libraries; "
                "%d other reports, all in libraries\n",
                ours_lost, others_lost, others_errors);
    RecordProperty("definitely_lost_own", std::to_string(ours_lost));
    RecordProperty("definitely_lost_libraries", std::to_string(others_lost));
    if (!HasFailure()) {
        unlink(xml_path.c_str());
    }
}

}  // namespace
}  // namespace viewer_test
