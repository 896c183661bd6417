/*
 * Turns the command line into SetupOptions, or into no options and a message for the first problem
 * found. Flags without a value set booleans; options that take a value consume the next argument,
 * and anything else is refused as unknown. Once every argument is read, the combinations are
 * checked: --recover excludes --uninstall and --dir, --unattended needs --dir unless it
 * uninstalls, recovers or asks for help or the version, and --remove-data needs --uninstall.
 * setupUsage gives the text that describes these forms.
 */
#include "setup_options.h"

#include <QDir>

namespace vorn::setup {

std::optional<SetupOptions> parseSetupOptions(const QStringList &arguments, QString *error) {
    SetupOptions options;
    // fail stores the message only when the caller gave somewhere to put it; either way the result
    // is no options.
    auto fail = [error](const QString &message) -> std::optional<SetupOptions> {
        if (error) *error = message;
        return std::nullopt;
    };
    // A repeated option takes its last value ("--lang en --lang zh" ends with zh); a repeated flag
    // simply stays set.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--unattended")) {
            options.unattended = true;
            continue;
        }
        if (arg == QLatin1String("--uninstall")) {
            options.uninstall = true;
            continue;
        }
        if (arg == QLatin1String("--remove-data")) {
            options.removeData = true;
            continue;
        }
        if (arg == QLatin1String("--recover")) {
            options.recover = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (arg == QLatin1String("--version") || arg == QLatin1String("-V")) {
            options.version = true;
            continue;
        }
        // Only these eight take a value, and each consumes the next argument whatever it is, so
        // "--log --help" logs to a file named "--help".
        const bool takesValue = arg == QLatin1String("--lang") || arg == QLatin1String("--dir") ||
                                arg == QLatin1String("--company") ||
                                arg == QLatin1String("--email") || arg == QLatin1String("--tel") ||
                                arg == QLatin1String("--databases") ||
                                arg == QLatin1String("--log") || arg == QLatin1String("--wait");
        if (!takesValue) return fail(QStringLiteral("unknown option %1").arg(arg));
        // A value-taking option as the last argument is refused.
        if (i + 1 >= arguments.size()) return fail(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = arguments[++i];
        if (arg == QLatin1String("--lang")) {
            Language language;
            if (!parseLanguage(value, language))
                return fail(QStringLiteral("--lang takes en or zh, not %1").arg(value));
            options.language = language;
        } else if (arg == QLatin1String("--dir")) {
            // Relative to the caller's folder: setup makes its own folder the current
            // one before it installs, and the folder would then land inside the medium.
            options.dir = QDir::current().absoluteFilePath(value);
        } else if (arg == QLatin1String("--wait")) {
            bool ok = false;
            // A value that is not a whole number fails toInt; the range is 0 to 86400 seconds, one
            // day, so "--wait 90000" is refused and "--wait 0" accepted.
            options.waitSeconds = value.toInt(&ok);
            if (!ok || options.waitSeconds < 0 || options.waitSeconds > 86400)
                return fail(QStringLiteral("--wait takes a number of seconds (0 to 86400), not %1")
                                .arg(value));
        } else if (arg == QLatin1String("--log")) {
            options.log = value;
        } else if (arg == QLatin1String("--company")) {
            options.company = value;
        } else if (arg == QLatin1String("--email")) {
            options.email = value;
        } else if (arg == QLatin1String("--tel")) {
            options.telephone = value;
        } else if (value == QLatin1String("keep") || value == QLatin1String("replace")) {
            options.replaceDatabases = value == QLatin1String("replace");
        } else {
            return fail(QStringLiteral("--databases takes keep or replace, not %1").arg(value));
        }
    }
    // These checks run after the whole line is read, so the order in which the options appear does
    // not matter.
    if (options.recover && (options.uninstall || !options.dir.isEmpty()))
        return fail(QStringLiteral("--recover goes with neither --uninstall nor --dir"));
    // --help and --version excuse a missing --dir, so "setup --unattended --help" is accepted.
    if (options.unattended && !options.uninstall && !options.recover && options.dir.isEmpty() &&
        !options.help && !options.version)
        return fail(QStringLiteral("--unattended needs --dir DIR"));
    if (options.removeData && !options.uninstall)
        return fail(QStringLiteral("--remove-data goes with --uninstall"));
    return options;
}

QString setupUsage() {
    return QStringLiteral(
        "usage: setup [--lang en|zh]\n"
        "       setup --unattended --dir DIR [--company C] [--email E] [--tel T]\n"
        "             [--lang en|zh] [--databases keep|replace]\n"
        "       setup --uninstall [--unattended] [--dir DIR] [--remove-data]\n"
        "       setup --recover [--unattended]\n"
        "       setup --help | --version\n"
        "every form also takes --log FILE: a copy of the log of what was done, and\n"
        "--wait SECONDS: how long an unattended run waits for another run of setup\n"
        "(default 60)\n"
        "\n"
        "Without --unattended the installation wizard opens. With it, the product is\n"
        "installed into DIR without windows; existing testing-record databases are kept\n"
        "unless --databases replace is given. An installation either completes or is\n"
        "rolled back whole. Exit status 0 when it completed, 1 when it failed (the\n"
        "reasons are listed), 2 for a bad command line, 3 when another run of setup\n"
        "held on for the whole wait.\n"
        "\n"
        "Only one run of setup works at a time. A run that was killed is finished or\n"
        "undone by the next one, whatever it is asked to do; --recover does only that.\n"
        "\n"
        "--uninstall removes the installation in DIR (without --dir: the one the\n"
        "uninstall entry names) exactly as its install record says; testing-record\n"
        "databases, the settings file and files changed since are kept unless\n"
        "--remove-data is given.\n"
        "\n"
        "--version prints the version of setup and the name and version of the product\n"
        "that setup.ini beside it describes.\n");
}

} // namespace vorn::setup
