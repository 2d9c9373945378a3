/*
 * Turns the program's arguments into a ReaderCommand: a mode, the files, an optional key and the
 * text given to --fingerprint. ParseReaderCommand walks the arguments once and takes the values of
 * --key and --fingerprint from the argument that follows them. CheckFiles then enforces how many
 * files each mode accepts. Every error is thrown as UsageError through Fail, so a caller gets
 * either a whole command or an exception.
 */
#include "commandline.h"

namespace tarvelin {

namespace {

struct ModeOption
{
    const char* name;
    ReaderMode mode;
};

// Adding an entry here makes ModeOf recognise the option and puts it under the rule that only one
// mode may be given.
constexpr ModeOption kModeOptions[] = {
    {"--check", ReaderMode::Check},
    {"--csv", ReaderMode::Csv},
    {"--fingerprint", ReaderMode::Fingerprint},
};

std::optional<ReaderMode> ModeOf(const QString& option)
{
    for (const ModeOption& known : kModeOptions) {
        if (option == QLatin1String(known.name)) {
            return known.mode;
        }
    }
    return std::nullopt;
}

[[noreturn]] void Fail(const QString& why)
{
    throw UsageError(why.toStdString());
}

// Advances `index` past the value so the caller's loop skips it. A value starting with '-' is
// taken as it stands. Example: ["--key"] moves the index from 0 to 1, which is not below 1, and
// fails.
QString TakeValue(const QStringList& arguments, qsizetype& index)
{
    const QString& option = arguments[index];
    if (++index >= arguments.size()) {
        Fail(option + " needs a value");
    }
    return arguments[index];
}

void CheckFiles(const ReaderCommand& command)
{
    // Print needs exactly one file; Check and Csv need at least one; Fingerprint takes no files
    // and no key; Help accepts anything.
    switch (command.mode) {
    case ReaderMode::Print:
        if (command.files.size() != 1) {
            Fail(command.files.isEmpty() ? QStringLiteral("no file given")
                                         : QStringLiteral("give one FILE, or several with --check "
                                                          "or --csv"));
        }
        return;
    case ReaderMode::Check:
    case ReaderMode::Csv:
        if (command.files.isEmpty()) {
            Fail(QStringLiteral("no file given"));
        }
        return;
    case ReaderMode::Fingerprint:
        if (!command.files.isEmpty() || command.keyText) {
            Fail(QStringLiteral("--fingerprint takes one TEXT and no files or key"));
        }
        return;
    case ReaderMode::Help:
        return;
    }
}

} // namespace

ReaderCommand ParseReaderCommand(const QStringList& arguments)
{
    ReaderCommand command;
    std::optional<ReaderMode> mode;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--", every argument is a file; before it, plain words and a lone "-" are files
        // too.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            command.files.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            // Returns at once, dropping the files and key read so far and skipping CheckFiles, so
            // "--help --bogus" still gives help.
            return {ReaderMode::Help, {}, std::nullopt, {}};
        } else if (argument == u"--key") {
            if (command.keyText) {
                Fail(QStringLiteral("--key given twice"));
            }
            command.keyText = TakeValue(arguments, i);
        } else if (const std::optional<ReaderMode> option = ModeOf(argument)) {
            if (mode) {
                Fail(argument + " cannot be combined with another of --check, --csv, "
                                "--fingerprint");
            }
            mode = option;
            // The text is taken right away, so in "--fingerprint abc" the "abc" is not counted as
            // a file.
            if (*option == ReaderMode::Fingerprint) {
                command.fingerprintText = TakeValue(arguments, i);
            }
        } else {
            Fail("unknown option " + argument);
        }
    }
    // Without any mode option the command prints one file.
    command.mode = mode.value_or(ReaderMode::Print);
    CheckFiles(command);
    return command;
}

} // namespace tarvelin
