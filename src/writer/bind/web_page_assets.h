// The web page's style sheet and script, made at build time from
// web_page.css and web_page.js.
#pragma once

namespace tome::writer {

extern const char kWebPageStyle[];
extern const char kWebPageScript[];

}  // namespace tome::writer
