#include "registry_step.h"

#include "install_engine.h"
#include "qt_text.h"

#include "common/write_all.h"
#include "platform/registry_script.h"
#include "platform/system.h"
#include "platform/text_encoding.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace vorn::setup {
namespace {

// Writes `bytes` to a freshly made file in the run's private folder (which the
// recovery of a killed run removes with it); its path, or an empty text on failure.
QString writePrivateTempFile(const QString &tempFolder, const QByteArray &bytes) {
    std::string pattern = platform::utf16ToUtf8(u16(tempFolder)) + "vorn-registry-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    const auto size = static_cast<size_t>(bytes.size());
    bool written = io::writeAll(fd, bytes.constData(), size) == size;
    // A write the system could not complete may be reported only by the close.
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(pattern.c_str());
        return {};
    }
    return qs(platform::utf8ToUtf16(pattern));
}

// Journals what the script will change, since the editor makes the changes in its own
// process; false when the journal could not take it. A script that does not parse
// changes nothing, and the editor says why.
bool journalScriptChanges(InstallEngine &engine, const QByteArray &script) {
    const auto changes = platform::registryScriptChanges(script.toStdString());
    if (!changes) return true;
    return std::all_of(changes->cbegin(), changes->cend(), [&](const platform::RegistryChange &c) {
        return engine.prepareRegistryChange(c);
    });
}

} // namespace

QByteArray registryScriptFrom(const QByteArray &setupIni) {
    // setup.ini is UTF-16: the block starts on the line after its section header, a
    // line that reads "[REGISTER]" once trimmed, as the profile reader finds sections.
    // "[REGISTER]" inside a comment or a value is no header.
    const qsizetype units = setupIni.size() / 2;
    // Little-endian unit for unit (fromUtf16 would drop the byte-order mark and shift
    // the offsets).
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(uchar(setupIni[2 * i]) | uchar(setupIni[2 * i + 1]) << 8));
    qsizetype lineStart = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        const QString line = text.mid(lineStart, lineEnd - lineStart).trimmed();
        if (line.startsWith(u'[') && line.indexOf(u']') > 0 &&
            line.mid(1, line.indexOf(u']') - 1)
                    .trimmed()
                    .compare(QLatin1String("REGISTER"), Qt::CaseInsensitive) == 0) {
            QByteArray script("\xFF\xFE", 2);
            script += setupIni.mid(std::min(setupIni.size(), (lineEnd + 1) * 2));
            return script;
        }
        lineStart = lineEnd + 1;
    }
    return {};
}

QString productKeyFor(const QString &folder) {
    return QStringLiteral("SOFTWARE\\") + QString(folder).replace(u'/', u'\\');
}

void importRegistry(InstallEngine &engine, const QString &installPath) {
    const InstallEnvironment &env = engine.environment();
    engine.advance(6);
    engine.setStatus(QStringLiteral("Register..."));

    QString scriptPath;
    if (engine.config().iniFound && engine.config().iniError.isEmpty()) {
        const QByteArray script = registryScriptFrom(engine.config().iniBytes);
        // A medium without a registry block has nothing to import; that is no failure.
        if (script.isEmpty())
            env.log.write(QStringLiteral("install: setup.ini has no [REGISTER] block"));
        else if (!journalScriptChanges(engine, script))
            engine.fail(QStringLiteral("the [REGISTER] block was not imported"));
        else if (scriptPath = writePrivateTempFile(engine.scratchFolder(), script);
                 scriptPath.isEmpty())
            engine.fail(QStringLiteral("writing the registry script to a temporary file"));
    } else {
        engine.fail(engine.config().iniError.isEmpty()
                        ? QStringLiteral("reading %1").arg(engine.config().configPath)
                        : engine.config().iniError);
    }

    if (!scriptPath.isEmpty() && !engine.stopped()) {
        const platform::ProcessResult result =
            platform::runProcessAndWait(u16(env.registryEditor), {u"-s", u16(scriptPath)});
        if (result.startError != 0) {
            engine.prompts().showMessage(env.registryEditor, QString());
            engine.fail(QStringLiteral("starting the registry editor %1").arg(env.registryEditor));
        } else if (result.exitCode != 0) {
            engine.fail(QStringLiteral("the registry editor refused the [REGISTER] block (exit %1)")
                            .arg(result.exitCode));
        }
        platform::deleteFile(u16(scriptPath));
    }
    if (engine.stopped()) return;

    const QString key = productKeyFor(engine.config().folder);
    // The key is opened, not created: the registry block is expected to make it.
    // Without it the installation folder is not recorded there, and that is no failure;
    // a store that cannot be read is one.
    platform::RegValue current;
    if (env.registry && env.registry->queryValue(platform::Hive::LocalMachine, u16(key), u"",
                                                 current) == platform::RegStatus::StoreError)
        return engine.fail(QStringLiteral("reading HKEY_LOCAL_MACHINE\\%1: %2")
                               .arg(key, QString::fromStdString(env.registry->lastError())));
    auto productKey =
        env.registry
            ? platform::RegistryKey::open(*env.registry, platform::Hive::LocalMachine, u16(key))
            : std::nullopt;
    if (!productKey) {
        env.log.write(QStringLiteral("install: no key HKEY_LOCAL_MACHINE\\%1; the installation "
                                     "folder is not recorded there")
                          .arg(key));
        return;
    }
    if (!engine.prepareRegistryChange({platform::RegistryChange::Kind::SetValue,
                                       platform::Hive::LocalMachine, u16(key), u""}) ||
        productKey->setValue(u"", platform::RegValue::string(u16(installPath))) !=
            platform::RegStatus::Ok)
        engine.fail(QStringLiteral("recording the installation folder under HKEY_LOCAL_MACHINE\\%1")
                        .arg(key));
}

} // namespace vorn::setup
