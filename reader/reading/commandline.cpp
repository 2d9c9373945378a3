/*
 * Turns the program's arguments into a ReaderCommand in one pass. Free arguments become files,
 * tables map the mutually exclusive mode and input options, and --key, --banned, --fingerprint and
 * --html consume the next argument. The final mode and input are derived after the loop, and
 * CheckFiles then checks what each mode needs. Any misuse throws UsageError through Fail.
 */
#include "reader/reading/commandline.h"

namespace tarvelin {

namespace {

struct ModeOption
{
    const char* name;
    ReaderMode mode;
};

// At most one of these may be given; --fingerprint and --html also take the next argument as their
// value.
constexpr ModeOption kModeOptions[] = {
    {"--check", ReaderMode::Check},
    {"--csv", ReaderMode::Csv},
    {"--fingerprint", ReaderMode::Fingerprint},
    {"--html", ReaderMode::Report},
};

struct InputOption
{
    const char* name;
    ReaderInput input;
};

constexpr InputOption kInputOptions[] = {
    {"--mbox", ReaderInput::Mbox},
    {"--maildir", ReaderInput::Maildir},
    {"--imap", ReaderInput::Imap},
};

// A linear search of a table: it returns the member that `value` points at for the entry whose
// name equals the option, or nullopt.
template <typename Value, typename Option, std::size_t Count>
std::optional<Value> Lookup(const Option (&options)[Count], Value Option::*value,
                            const QString& option)
{
    for (const Option& known : options) {
        if (option == QLatin1String(known.name)) {
            return known.*value;
        }
    }
    return std::nullopt;
}

std::optional<ReaderMode> ModeOf(const QString& option)
{
    return Lookup(kModeOptions, &ModeOption::mode, option);
}

std::optional<ReaderInput> InputOf(const QString& option)
{
    return Lookup(kInputOptions, &InputOption::input, option);
}

[[noreturn]] void Fail(const QString& why)
{
    throw UsageError(why.toStdString());
}

// Leaves `index` on the value, so the caller's loop steps past it. The value is taken even when it
// starts with '-', so --key --csv takes --csv as the key.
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
    switch (command.mode) {
    case ReaderMode::Print:
        if (command.files.isEmpty()) {
            Fail(QStringLiteral("no file given"));
        }
        // Every message of a mailbox is printed; of files, one at a time.
        if (command.files.size() > 1 && command.input == ReaderInput::Files) {
            Fail(QStringLiteral("give one FILE, or several with --check or --csv"));
        }
        return;
    case ReaderMode::Check:
    case ReaderMode::Csv:
    case ReaderMode::Duplicates:
    case ReaderMode::DuplicatesCsv:
    case ReaderMode::Report:
        if (command.files.isEmpty()) {
            Fail(QStringLiteral("no file given"));
        }
        return;
    case ReaderMode::Fingerprint:
        // --fingerprint works on its own text, so any file, mailbox input, key or ban list makes
        // the call wrong.
        if (!command.files.isEmpty() || command.keyText || command.input != ReaderInput::Files ||
            command.banList) {
            Fail(QStringLiteral(
                "--fingerprint takes one TEXT and no files, mailboxes, key or ban list"));
        }
        return;
    // ParseReaderCommand returns at --help before calling this, so Help does not arrive here from
    // it.
    case ReaderMode::Help:
        return;
    }
}

// Options given at most once, with a value.
void TakeOnce(std::optional<QString>& value, const QStringList& arguments, qsizetype& index)
{
    // A second occurrence fails even when it carries the same value.
    if (value) {
        Fail(arguments[index] + " given twice");
    }
    value = TakeValue(arguments, index);
}

// --duplicates lists as text, or as CSV with --csv.
ReaderMode WithDuplicates(std::optional<ReaderMode> mode)
{
    // --duplicates alone lists duplicates as text and with --csv as CSV; with --check,
    // --fingerprint or --html it fails.
    if (!mode) {
        return ReaderMode::Duplicates;
    }
    if (*mode != ReaderMode::Csv) {
        Fail(QStringLiteral("--duplicates combines with --csv only"));
    }
    return ReaderMode::DuplicatesCsv;
}

} // namespace

ReaderCommand ParseReaderCommand(const QStringList& arguments)
{
    ReaderCommand command;
    std::optional<ReaderMode> mode;
    std::optional<ReaderInput> input;
    bool duplicates = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After --, every argument is a file. Before it, so is anything not starting with '-', and
        // a lone - too.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            command.files.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            ReaderCommand help;
            help.mode = ReaderMode::Help;
            return help;
        } else if (argument == u"--key") {
            TakeOnce(command.keyText, arguments, i);
        } else if (argument == u"--banned") {
            TakeOnce(command.banList, arguments, i);
        } else if (argument == u"--duplicates") {
            duplicates = true;
        } else if (argument == u"--no-cache") {
            command.useCache = false;
        } else if (const std::optional<ReaderInput> option = InputOf(argument)) {
            if (input) {
                Fail(argument + " cannot be combined with another of --mbox, --maildir, --imap");
            }
            input = option;
        } else if (const std::optional<ReaderMode> option = ModeOf(argument)) {
            if (mode) {
                Fail(argument + " cannot be combined with another of --check, --csv, "
                                "--fingerprint, --html");
            }
            mode = option;
            if (*option == ReaderMode::Fingerprint) {
                command.fingerprintText = TakeValue(arguments, i);
            } else if (*option == ReaderMode::Report) {
                command.reportFile = TakeValue(arguments, i);
            }
        } else {
            Fail("unknown option " + argument);
        }
    }
    // The mode is settled only after the loop, so --duplicates may come before or after --csv.
    command.mode = duplicates ? WithDuplicates(mode) : mode.value_or(ReaderMode::Print);
    command.input = input.value_or(ReaderInput::Files);
    // --no-cache only concerns the IMAP cache, so without --imap it is refused.
    if (!command.useCache && command.input != ReaderInput::Imap) {
        Fail(QStringLiteral("--no-cache goes with --imap only"));
    }
    CheckFiles(command);
    return command;
}

} // namespace tarvelin
