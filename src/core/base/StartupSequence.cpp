#include "StartupSequence.h"

#include "Codecs.h"
#include "Endpoints.h"
#include "Platform.h"
#include "Profile.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Text.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

using namespace Qt::StringLiterals;

StartupSequence::StartupSequence(QString commandLine, int systemLcid, Hooks hooks)
    : m_commandLine(std::move(commandLine))
    , m_systemLcid(systemLcid)
    , m_hooks(std::move(hooks)) {}

QString StartupSequence::exchangeDirFor(const QString &commandLine, const QString &programFolder) {
    QString dir = text::trimBlanks(commandLine);
    if (dir.isEmpty()) {
        // The root of the program's drive; on this system every folder hangs below "/".
        dir = QDir(programFolder).rootPath();
    }
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

qint16 StartupSequence::rvg2cFrom(const QString &stored) {
    bool ok = false;
    const int value = text::trimBlanks(stored).toInt(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() ||
        value > std::numeric_limits<qint16>::max())
        return 1;
    return qint16(value);
}

QString StartupSequence::languageFilePath(int localeId) {
    const QString fileName = u"voka_font_"_s + QString::number(localeId) + u".INI"_s;
    const QString folder = ProgramFacts::current().folder;
    const QString beside = folder + u'/' + fileName;
    const QString installed = QDir::cleanPath(folder + u"/../share/voka/"_s + fileName);
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return installed;
    return beside;
}

void StartupSequence::te1(int systemLcid) {
    SharedValues &g = shared();
    g.gEdition = u"BIG5"_s;
    g.gLocaleId = (systemLcid == 1028 || systemLcid == 2052) ? systemLcid : 1028;
    g.gIniPath = languageFilePath(g.gLocaleId);
    if (g.gLocaleId == 2052)
        g.gEdition = u"GB2"_s;
}

void StartupSequence::TG5C() {
    QString scratch;
    identifier::TXG(scratch);
    const QString id = scratch + identifier::checkDigit(scratch);
    EncodeCodes(id);
    shared().gYHYC = id;
    SaveRegValue(identifierKeyWord(), u"YHYC"_s, shared().gCodeText);
}

// A message of the start-up: its sentence from the language file, the detail on the next line.
QString StartupSequence::startupText(int key, const QString &detail) const {
    QString sentence = m_hooks.startupText ? text::trimBlanks(m_hooks.startupText(key)) : QString();
    if (sentence.isEmpty()) {
        sentence = key == 1 ? u"The settings folder cannot be used, so the program cannot start:"_s
                            : u"Two of the service's addresses are the same, so the program "
                              u"cannot start:"_s;
    }
    return sentence + u'\n' + detail;
}

StartupOutcome StartupSequence::run() {
    SharedValues &g = shared();
    const ProgramFacts &program = ProgramFacts::current();

    g.gServerAddr = endpoints::publicHost();
    g.gExchangeDir = exchangeDirFor(m_commandLine, program.folder);
    // The client tells the servers apart by their addresses, so no two may be the same.
    const QString sameAddresses = endpoints::sameHosts();
    if (m_hooks.testvpn && sameAddresses.isEmpty())
        m_hooks.testvpn();

    g.gRVG2C = rvg2cFrom(GetRegValue(u"VWYXVOKA"_s, u"RVG2C"_s));
    g.gVW2A = GetRegValue(u"VWYXVOKA"_s, u"VW2A"_s);
    if (text::trimBlanks(g.gVW2A).isEmpty())
        g.gVW2A = u"K"_s;

    te1(m_systemLcid);
    if (g.gEdition == u"GB2") {
        g.gVW2A = GetRegValue(u"VWYXVOKACH"_s, u"VW2A"_s);
        if (text::trimBlanks(g.gVW2A).isEmpty())
            g.gVW2A = u"NILO-CH"_s;
        g.gResSuffix = u"_GB"_s;
    }
    if (program.name != u"voka" && program.name != u"VOKA")
        g.gVW2A = g.gEdition == u"GB2" ? u"VOKASER-CH"_s : u"VOKASERVER"_s;
    if (m_hooks.editionChosen)
        m_hooks.editionChosen();
    if (!sameAddresses.isEmpty()) {
        if (m_hooks.uvag)
            m_hooks.uvag();
        if (m_hooks.showMessage)
            m_hooks.showMessage(startupText(4, sameAddresses));
        return StartupOutcome::SameAddresses;
    }

    // The lock against a second copy is taken before anything is written: two copies started
    // together would otherwise each make an installation identifier, and the later one would
    // replace the one the earlier copy goes on using. A second copy ends without reading the
    // profile, making an identifier or taking the hand-over.
    const InstanceLock lock = m_hooks.instanceLock ? m_hooks.instanceLock() : InstanceLock{};
    if (lock.state != InstanceLock::State::Taken) {
        if (m_hooks.uvag)
            m_hooks.uvag();
        if (m_hooks.showMessage) {
            if (lock.state == InstanceLock::State::Held)
                m_hooks.showMessage(text::trimBlanks(m_hooks.text ? m_hooks.text(15) : QString()));
            else
                m_hooks.showMessage(startupText(1, lock.folder + u": "_s + lock.reason));
        }
        return lock.state == InstanceLock::State::Held ? StartupOutcome::SecondInstance
                                                       : StartupOutcome::FolderUnusable;
    }

    LoadProfile();
    QString made; // an identifier made in this run, with the VW2A it belongs to
    QString madeFor;
    if (text::trimBlanks(g.gYHYC).isEmpty()) {
        TG5C();
        made = g.gYHYC;
        madeFor = g.gVW2A;
    }

    // A one-time hand-over of another installation's identity, left by another program.
    const QString handOverKey = program.name + u"TEMP"_s;
    const QString handOverVw2a = GetRegValue(handOverKey, u"VW2A"_s);
    const QString handOverYhyc = GetRegValue(handOverKey, u"YHYC"_s);
    if (!text::trimBlanks(handOverYhyc).isEmpty() && !text::trimBlanks(handOverVw2a).isEmpty()) {
        g.gVW2A = handOverVw2a;
        if (m_hooks.showMessage)
            m_hooks.showMessage(u"4.EXE="_s + program.name);
        // Both values go in one write, so a hand-over is never half taken.
        saveRegValues({{handOverKey, u"VW2A"_s, QString()}, {handOverKey, u"YHYC"_s, QString()}});
    }

    if (m_hooks.uvag)
        m_hooks.uvag();

    g.gDriveSerial = platform::volumeSerial(program.folder);
    LoadProfile();
    // When the settings refused the new identifier, it still serves this run; the next start
    // makes another.
    if (g.gYHYC.isEmpty() && !made.isEmpty() && g.gVW2A == madeFor)
        g.gYHYC = made;
    return text::trimBlanks(g.gUserPw).isEmpty() ? StartupOutcome::ShowMainWindow
                                                 : StartupOutcome::AskPassword;
}
