#include "console/timer.h"

#include <gtest/gtest.h>

#include "console/intensity.h"
#include "console_fixture.h"

namespace tome::console {
namespace {

using platform::Adapter;
using platform::Host;
using testing::Console;

std::vector<std::pair<std::uint16_t, std::uint8_t>> Writes(const Host& host) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    for (const auto& access : host.PortLog())
        if (access.write) writes.emplace_back(access.port, access.value);
    return writes;
}

TEST(Timer, RateGeneratorWhileRunningSquareWaveAtExitThroughTheChain) {
    platform::HeadlessHost host;
    std::vector<std::string> ran;
    host.SetExitProc([&] { ran.push_back("earlier handler"); });

    Timer timer(host);
    timer.TimerInit();
    using W = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    EXPECT_EQ(Writes(host), (W{{0x43, 0x34}, {0x40, 0x00}, {0x40, 0x00}}));

    host.ClearPortLog();
    host.SetExitProc([&, next = host.ExitProc()] {
        ran.push_back("later handler");
        host.SetExitProc(next);
    });
    host.RunExitChain();
    EXPECT_EQ(Writes(host), (W{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
    EXPECT_EQ(ran, (std::vector<std::string>{"later handler", "earlier handler"}));
    EXPECT_FALSE(host.ExitProc());
}

TEST(Timer, HaltRunsTheTimerExit) {
    platform::HeadlessHost host;
    Timer timer(host);
    timer.TimerInit();
    host.ClearPortLog();
    EXPECT_THROW(host.Halt(0), platform::ProgramEnded);
    ASSERT_EQ(host.PortLog().size(), 3u);
    EXPECT_EQ(host.PortLog()[0].value, 0x36);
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
        SetBrightBackground(con.video, c.adapter_class);
        const bool switches = c.bios || !c.port_3d8.empty();
        EXPECT_EQ(con.host.BrightBackgrounds(), switches);
        SetBlinking(con.video, c.adapter_class);
        EXPECT_FALSE(con.host.BrightBackgrounds());

        std::vector<std::uint8_t> port_3d8;
        for (const auto& access : con.host.PortLog())
            if (access.write && access.port == platform::kPortCgaModeControl)
                port_3d8.push_back(access.value);
        EXPECT_EQ(port_3d8, c.port_3d8);
        ASSERT_EQ(con.host.BiosLog().size(), c.bios ? 2u : 0u);
        if (c.bios) {
            EXPECT_EQ(con.host.BiosLog()[0].ax, 0x1003);
            EXPECT_EQ(con.host.BiosLog()[0].bl(), 0);
            EXPECT_EQ(con.host.BiosLog()[1].bl(), 1);
        }
    }
}

}  // namespace
}  // namespace tome::console
