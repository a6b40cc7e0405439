#pragma once

#include <webkit2/webkit2.h>

#include "utils/c_handle.hpp"

namespace qh {

// Owners for the WebKit handles that are reference-counted outside GObject.

using WebKitUserScriptPtr = CHandle<WebKitUserScript, webkit_user_script_unref>;
using WebKitScriptMessageReplyPtr =
    CHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using WebKitApplicationInfoPtr = CHandle<WebKitApplicationInfo, webkit_application_info_unref>;

}  // namespace qh
