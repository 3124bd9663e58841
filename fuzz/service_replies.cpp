// The service's plain-text replies: the send host, the balance, the version and the notice.
#include "FuzzInput.h"
#include "Notices.h"
#include "Replies.h"

#include "CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = codepage::decode(fuzzing::bytes(data, size), fuzzing::edition(data, size));
    replies::sendHost(text);
    const double balance = replies::balance(text);
    notices::balanceMessage(QStringLiteral("Balance:"), QString::number(balance));
    replies::version(text);
    replies::notice(text);
    return 0;
}
