// The built viewer under a long stream of real input: 20,000 XTEST events
// of every kind (pointer motion inside and far outside the window, every
// button with and without modifiers, the viewer's keys and others). It must
// answer throughout, print only finite rotations, and hold its peak memory:
// under 1 MiB of growth once warmed up.
#include "reliability_support.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace viewer_test {
namespace {

constexpr int EVENTS = 20000;
constexpr int WARM_UP = 2000;     // events before the memory baseline
constexpr int CHECK_EVERY = 250;  // events between two `m` round trips
constexpr long GROWTH_LIMIT_KIB = 1024;
constexpr int SCREEN_WIDTH = 1280;  // ViewerSession's Xvfb screen
constexpr int SCREEN_HEIGHT = 1024;

// Sends a deterministic mixture of input and counts every XTEST event.
class InputStorm {
  public:
    explicit InputStorm(xharness::XSession& x) : x_(x) {}

    int sent() const { return sent_; }

    void send_one()
    {
        const uint32_t roll = rng_() % 100;
        if (roll < 40) {
            move();
        } else if (roll < 55) {
            toggle_button();
        } else if (roll < 63) {
            toggle_modifier();
        } else {
            press_key();
        }
    }

    // Lets go of every button and modifier still held.
    void release_all()
    {
        for (int b = 0; b < 3; b++) {
            if (button_down_[b]) {
                x_.button_up(b + 1);
                button_down_[b] = false;
                sent_++;
            }
        }
        release_modifiers();
    }

    // Lets go of Shift, Ctrl and Alt, so that the next `m` reads as m.
    void release_modifiers()
    {
        for (int m = 0; m < 3; m++) {
            if (modifier_down_[m]) {
                x_.key_up(MODIFIERS[m]);
                modifier_down_[m] = false;
                sent_++;
            }
        }
    }

  private:
    static constexpr const char* MODIFIERS[3] = {"Shift_L", "Control_L", "Alt_L"};
    // The viewer's keys and some it ignores; none that maps to Escape with
    // Ctrl held (such as '[' or '3').
    static constexpr const char* KEYS[20] = {"t", "v", "f", "g",     "i",  "comma", "j",    "k",     "w",  "s",
                                             "m", "a", "z", "space", "Up", "Down",  "Left", "Right", "F1", "Home"};

    void move()
    {
        // Mostly short steps, as a hand drags; now and then a jump anywhere
        // on the screen, which is twice the window's size each way.
        if (rng_() % 8 == 0) {
            x_pos_ = static_cast<int>(rng_() % SCREEN_WIDTH);
            y_pos_ = static_cast<int>(rng_() % SCREEN_HEIGHT);
        } else {
            x_pos_ = clamp(x_pos_ + static_cast<int>(rng_() % 41) - 20, SCREEN_WIDTH);
            y_pos_ = clamp(y_pos_ + static_cast<int>(rng_() % 41) - 20, SCREEN_HEIGHT);
        }
        x_.move_pointer(x_pos_, y_pos_);
        sent_++;
    }

    void toggle_button()
    {
        // The left button most often, since it drives the trackball.
        const uint32_t roll = rng_() % 10;
        const int b = roll < 6 ? 0 : roll < 8 ? 1 : 2;
        if (button_down_[b]) {
            x_.button_up(b + 1);
        } else {
            x_.button_down(b + 1);
        }
        button_down_[b] = !button_down_[b];
        sent_++;
    }

    void toggle_modifier()
    {
        const int m = static_cast<int>(rng_() % 3);
        if (modifier_down_[m]) {
            x_.key_up(MODIFIERS[m]);
        } else {
            x_.key_down(MODIFIERS[m]);
        }
        modifier_down_[m] = !modifier_down_[m];
        sent_++;
    }

    void press_key()
    {
        const char* key = KEYS[rng_() % 20];
        x_.key_down(key);
        x_.key_up(key);
        sent_ += 2;
    }

    static int clamp(int v, int limit) { return v < 0 ? 0 : v >= limit ? limit - 1 : v; }

    xharness::XSession& x_;
    std::mt19937 rng_{20240611};
    int sent_ = 0;
    int x_pos_ = 320;
    int y_pos_ = 240;
    bool button_down_[3] = {false, false, false};
    bool modifier_down_[3] = {false, false, false};
};

TEST(Soak, TwentyThousandEventsKeepTheViewerAnsweringFiniteAndFlat)
{
    ViewerSession session;
    const pid_t pid = session.viewer().pid();
    InputStorm storm(session.x());
    const auto start = std::chrono::steady_clock::now();

    long baseline_kib = -1;
    int checks = 0;
    int next_check = CHECK_EVERY;
    while (storm.sent() < EVENTS) {
        storm.send_one();
        if (storm.sent() >= next_check) {
            // A round trip through the viewer's queue: it keeps the queue
            // short and shows the viewer still answers. Buttons may stay
            // down across it, so drags go on.
            storm.release_modifiers();
            const std::string problem = check_dump(session.dump_matrix());
            ASSERT_EQ(problem, "") << "after " << storm.sent() << " events";
            checks++;
            next_check += CHECK_EVERY;
            if (baseline_kib < 0 && storm.sent() >= WARM_UP) {
                baseline_kib = peak_resident_kib(pid);
            }
        }
    }
    storm.release_all();
    const std::string last = session.dump_matrix();
    ASSERT_EQ(check_dump(last), "") << "the final m";
    const long peak_kib = peak_resident_kib(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(session.quit(), 0) << session.viewer().stderr_text();

    ASSERT_GT(baseline_kib, 0);
    const long growth = peak_kib - baseline_kib;
    std::printf("soak: %d events in %.1f s, %d dumps checked; peak memory %ld KiB after warm-up, %ld KiB at "
                "the end (+%ld KiB)\n",
                storm.sent(), seconds, checks + 1, baseline_kib, peak_kib, growth);
    RecordProperty("events", std::to_string(storm.sent()));
    RecordProperty("peak_growth_kib", std::to_string(growth));
#ifdef TRANSFORM_VIEWER_SANITIZED
    // AddressSanitizer holds freed memory in quarantine and adds its own
    // bookkeeping, so the figure says nothing about the program here.
    std::printf("soak: memory growth not checked under the sanitizers\n");
#else
    EXPECT_LT(growth, GROWTH_LIMIT_KIB) << "peak memory grew after the warm-up";
#endif
}

}  // namespace
}  // namespace viewer_test
