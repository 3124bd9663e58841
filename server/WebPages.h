#pragma once

#include "HttpMessage.h"

class QueryParams;
class Store;

/// The HTML pages an installation opens in its browser: the toolbox index, the lists of scheduled
/// and sent messages and the top-up form. Each page is in the installation's code page and
/// language, and every value shown is HTML-escaped.
namespace WebPages {

HttpReply toolbox(Store &store, const QueryParams &params);
HttpReply messageList(Store &store, const QueryParams &params, bool scheduled);
HttpReply topUp(Store &store, const QueryParams &params);

} // namespace WebPages
