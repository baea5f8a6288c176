/*
 * Declares the registration functions for the groups of endpoints. They take the context by
 * reference, and handlers made by with_store() or route() keep that reference, so the context must
 * outlive the server's use of them.
 */
#pragma once

#include "api.hpp"
#include "route.hpp"

#include <httplib.h>

namespace devapi {

void add_catalog_routes(httplib::Server& server, Context& context);
void add_account_routes(httplib::Server& server, Context& context);
void add_subscription_routes(httplib::Server& server, Context& context);
void add_media_routes(httplib::Server& server, Context& context);
void add_comment_routes(httplib::Server& server, Context& context);
void add_dev_routes(httplib::Server& server, Context& context);
void add_release_routes(httplib::Server& server, Context& context);
void add_live_routes(httplib::Server& server, Context& context);

} // namespace devapi
