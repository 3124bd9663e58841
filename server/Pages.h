#pragma once

#include "HttpMessage.h"

#include <QString>

class Store;

/// The service's pages: the plain-text exchanges of the client, the public phrases, the web
/// pages of an installation and the update downloads. Paths match in any case.
class Pages {
public:
    struct Settings {
        QString sendHost;
        QString version;
        QString notice; ///< empty: the edition's own default notice
    };

    Pages(Store &store, Settings settings);

    HttpReply handle(const HttpRequest &request);

private:
    Store &m_store;
    Settings m_settings;
};
