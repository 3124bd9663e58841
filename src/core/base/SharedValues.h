#pragma once

#include <QString>

/// The process-wide values every window reads and writes: server address, edition, language
/// file, the identifying values sent to the service, the user's profile and the hand-over values
/// between windows. Filled by the start-up sequence; used on the user-interface thread only.
struct SharedValues {
    QString gServerAddr;  ///< web server in use: PUBLIC_HOST or PRIVATE_HOST
    QString gExchangeDir; ///< folder of the exchange files, ending in "/"
    QString gEdition;     ///< "BIG5" or "GB2"
    int gLocaleId = 0;    ///< 1028 or 2052
    QString gResSuffix;   ///< "" or "_GB", appended to bitmap names
    QString gIniPath;     ///< full path of the language file
    QString gIniBuf;      ///< receive buffer of the last language-text read
    QString gIniDefault;  ///< default text of language reads; always empty
    qint16 gRVG2C = 0;    ///< sent as rvg2c / RVG2C
    QString gVW2A;        ///< sent as vw2a / VW2A; part of the settings key words
    QString gYHYC;        ///< installation identifier, 12 characters
    QString gCodeText;    ///< output of the 3-digit encoder
    QString gDriveSerial; ///< volume serial of the program folder, signed 32-bit decimal

    QString gUserName; ///< USERNAME
    QString gUserAdd;  ///< USERADD
    QString gUserMot;  ///< USERMOT: the user's own mobile number
    QString gUserTel;  ///< USERTEL
    QString gUserEml;  ///< USEREML
    QString gUserFa;   ///< USERFA: signature 1
    QString gUserFa2;  ///< USERFA2: signature 2
    QString gUserFa3;  ///< USERFA3: signature 3
    QString gUserPw;   ///< USERPW: hash of the start-up password; empty means none

    QString gPickedPhrase;    ///< phrase picked in the phrase window, pasted on activation
    qint16 gListHandOver = 0; ///< 1 when another window appended recipients to the main list
};

/// The one record of shared values.
SharedValues &shared();

/// Puts every shared value back to its state before the start-up sequence (tests).
void resetShared();
