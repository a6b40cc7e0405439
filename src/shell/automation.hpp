#pragma once

#include <webkit2/webkit2.h>

namespace qh {

// Only the test program (built with QH_AUTOMATION) lets WebKitWebDriver drive its window;
// the product never allows automation.

// Allows automation sessions on the context. A session's request for a view is answered
// with the view `*web_view` holds at that moment: the main window's, created afterwards.
void allow_automation(WebKitWebContext* context, WebKitWebView* const* web_view);

}  // namespace qh
