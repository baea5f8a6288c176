#pragma once

#include "platform/linux/gobject_handles.hpp"

#include <webkit2/webkit2.h>

namespace cinavo::platform {

// WebKit and libsoup types that are reference counted but are not GObjects.
using ScriptMessageReplyHandle =
    UniqueHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using UserScriptHandle = UniqueHandle<WebKitUserScript, webkit_user_script_unref>;
using ApplicationInfoHandle = UniqueHandle<WebKitApplicationInfo, webkit_application_info_unref>;
using SoupHeadersHandle = UniqueHandle<SoupMessageHeaders, soup_message_headers_unref>;

} // namespace cinavo::platform
