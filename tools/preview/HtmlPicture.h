// SPDX-License-Identifier: MIT
// A screen in memory as a self-contained HTML page: a grid of character
// cells, 10 by 20 pixels each, in the colours of a theme, with the entry
// fields marked. Nothing outside the page is loaded.
#ifndef SCRPANEL_TOOLS_PREVIEW_HTMLPICTURE_H
#define SCRPANEL_TOOLS_PREVIEW_HTMLPICTURE_H

#include "run/MemoryScreen.h"
#include "run/Theme.h"

#include <string>

namespace scrpanel::tools::preview {

// The page for the screen; `title` names it in the browser.
std::string htmlPicture(const run::MemoryScreen& screen, const run::Theme& theme,
                        const std::string& title);

} // namespace scrpanel::tools::preview

#endif
