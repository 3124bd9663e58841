#pragma once

#include <QString>

// Facts of the machine that the service uses to recognise an installation.
namespace platform {

/// The locale number of the environment (LC_ALL, else LC_MESSAGES, else LANG): zh_CN and zh_SG
/// give 2052, zh_TW, zh_HK and zh_MO 1028, en_US 1033, anything else 0.
int systemDefaultLcid();

/// The serial number of the volume holding path, as signed 32-bit decimal text ("" when unknown).
QString volumeSerial(const QString &path);

/// The hardware address of the machine's network adapter, 12 upper-case hexadecimal digits; ""
/// when there is none. VOKA_ADAPTER_ADDRESS overrides it (tests).
QString GetAdapterAddress();

/// The adapter address as seen in the system folders below root (root + "/sys/class/net",
/// root + "/proc/net/route"): the first physical interface (one with a device), those of the
/// default routes first, then by name; only without a physical one, any interface but "lo".
QString adapterAddressUnder(const QString &root);

} // namespace platform
