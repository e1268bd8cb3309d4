// The base of the test rigs: a fresh reader around the headless platform,
// assembled as the program entry assembles it, with the start-up and the
// command loop run until the program ends or the scripted keys run out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/platform.h"
#include "reader/reader.h"
#include "support/image_builder.h"

namespace tome::testing {

struct ReaderRig {
    // The services the reader gets: the headless platform's, unless `wiring`
    // hands some of them through a test's own.
    using Wiring = std::function<platform::Services(platform::HeadlessPlatform&)>;

    explicit ReaderRig(const ImageBuilder& builder, int rows = 25,
                       platform::Adapter adapter = platform::Adapter::kVga,
                       const Wiring& wiring = {})
        : host(rows, adapter),
          bytes(builder.Build()),
          reader(wiring ? wiring(host) : host.services(), bytes.data()) {}
    ReaderRig(const ReaderRig&) = delete;
    ReaderRig& operator=(const ReaderRig&) = delete;

    // Start-up; false when the program ended on the way (exit code kept) or
    // waited for a key with none left.
    bool Start() {
        return Run([this] { viewer.StartViewer(); });
    }

    // Runs the command loop on the keys pushed so far. True when the loop
    // ended with Q; false when it ran out of keys or the program ended.
    bool Loop() {
        return Run([this] { viewer.CommandLoop(); });
    }

    std::string Row(int row) const { return host.display.RowText(row); }
    std::string StatusRow() const { return Row(host.display.Rows()); }
    viewer::ViewState& view() { return viewer.view; }

    platform::HeadlessPlatform host;
    std::vector<std::uint8_t> bytes;
    reader::Reader reader;
    viewer::ManuscriptImage& image = reader.image;  // the copy in the arena
    viewer::Viewer& viewer = reader.viewer;
    int exit_code = -1;

  private:
    bool Run(const std::function<void()>& part) {
        try {
            part();
            return true;
        } catch (const platform::ScriptExhausted&) {
        } catch (const platform::ProgramEnded& end) {
            exit_code = end.exit_code;
        }
        return false;
    }
};

}  // namespace tome::testing
