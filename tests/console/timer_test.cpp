/*
 * Tests the Timer and the bright-background switch. TimerInit programs the timer through port
 * writes and puts its own handler into the host's exit chain, and that handler reprograms the
 * timer when the chain runs, whether directly or through Halt. SetBrightBackground and SetBlinking
 * are checked per adapter class, through port writes, video BIOS calls or no action at all.
 */
#include "console/timer.h"

#include <gtest/gtest.h>

#include "console/intensity.h"
#include "console_fixture.h"

namespace tome::console {
namespace {

using platform::Adapter;
using testing::Console;

// Keeps only the write accesses from the port log, in order, as (port, value) pairs.
std::vector<std::pair<std::uint16_t, std::uint8_t>> Writes(const platform::HeadlessPlatform& host) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    for (const auto& access : host.display.PortLog())
        if (access.write) writes.emplace_back(access.port, access.value);
    return writes;
}

TEST(Timer, RateGeneratorWhileRunningSquareWaveAtExitThroughTheChain) {
    platform::HeadlessPlatform host;
    std::vector<std::string> ran;
    // This handler is installed before TimerInit, so the timer's exit handler must pass control on
    // to it.
    host.exit.SetExitProc([&] { ran.push_back("earlier handler"); });

    Timer timer(host.display, host.exit);
    timer.TimerInit();
    using W = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    // TimerInit writes one byte to port 0x43, then two zero bytes to port 0x40.
    EXPECT_EQ(Writes(host), (W{{0x43, 0x34}, {0x40, 0x00}, {0x40, 0x00}}));

    host.display.ClearPortLog();
    // This handler follows the chain's rule: it captures the handler installed before it and
    // reinstalls it when it runs, so RunExitChain moves on to the timer's handler.
    host.exit.SetExitProc([&, next = host.exit.ExitProc()] {
        ran.push_back("later handler");
        host.exit.SetExitProc(next);
    });
    host.exit.RunExitChain();
    EXPECT_EQ(Writes(host), (W{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
    // The timer's handler ran between these two, since its port writes appear in the log and the
    // earlier handler still ran.
    EXPECT_EQ(ran, (std::vector<std::string>{"later handler", "earlier handler"}));
    // Each handler handed on to the one before it, and the earliest had none, so the chain ends
    // empty.
    EXPECT_FALSE(host.exit.ExitProc());
}

TEST(Timer, HaltRunsTheTimerExit) {
    platform::HeadlessPlatform host;
    Timer timer(host.display, host.exit);
    timer.TimerInit();
    host.display.ClearPortLog();
    // Halt runs the exit chain before throwing ProgramEnded, so the timer's three writes are
    // already logged.
    EXPECT_THROW(host.exit.Halt(0), platform::ProgramEnded);
    ASSERT_EQ(host.display.PortLog().size(), 3u);
    EXPECT_EQ(host.display.PortLog()[0].value, 0x36);
}

TEST(Intensity, SwitchesTheTopAttributeBitPerAdapterClass) {
    struct Case {
        Adapter adapter;
        std::uint8_t adapter_class;
        std::vector<std::uint8_t> port_3d8;  // bright, then blinking
        bool bios;
    } cases[] = {
        {Adapter::kCga, kAdapterCga, {0x09, 0x29}, false},
        {Adapter::kVga, kAdapterEgaVga, {}, true},
        {Adapter::kEga, kAdapterEgaVga, {}, true},
        {Adapter::kMda, kAdapterMono, {}, false},
        {Adapter::kVga, 0, {}, false},
        {Adapter::kVga, 4, {}, false},
    };
    for (const auto& c : cases) {
        Console con(c.adapter);
        // The adapter class argument, not the adapter itself, chooses the method: VGA with class 0
        // or 4 makes no switch at all.
        SetBrightBackground(con.video, c.adapter_class);
        const bool switches = c.bios || !c.port_3d8.empty();
        EXPECT_EQ(con.host.display.BrightBackgrounds(), switches);
        SetBlinking(con.video, c.adapter_class);
        EXPECT_FALSE(con.host.display.BrightBackgrounds());

        std::vector<std::uint8_t> port_3d8;
        for (const auto& access : con.host.display.PortLog())
            if (access.write && access.port == platform::kPortCgaModeControl)
                port_3d8.push_back(access.value);
        // On CGA, SetBrightBackground writes 0x09 and SetBlinking writes 0x29, values that differ
        // only in bit 0x20.
        EXPECT_EQ(port_3d8, c.port_3d8);
        const auto& calls = con.host.display.VideoCalls();
        // Only the EGA/VGA class uses the BIOS: it makes one kSetBlinking call with 0 for bright
        // backgrounds, then one with 1.
        ASSERT_EQ(calls.size(), c.bios ? 2u : 0u);
        if (c.bios) {
            EXPECT_EQ(calls[0].service, platform::VideoService::kSetBlinking);
            EXPECT_EQ(calls[0].first, 0);
            EXPECT_EQ(calls[1].first, 1);
        }
    }
}

}  // namespace
}  // namespace tome::console
