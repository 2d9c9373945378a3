// libFuzzer target over the reader's path: the settings text and its key, then one application
// file deciphered, checked as --check does and turned into CSV, terminal text and the report's
// data, in which no '<' may stand: it would let the file's text end the element that holds it.
#include "application/cipher.h"
#include "application/initext.h"
#include "application/settings.h"
#include "fuzzinput.h"
#include "reader/applications/applicationfile.h"
#include "reader/checks/findings.h"
#include "reader/output/csv.h"
#include "reader/output/report/report.h"
#include "reader/text/safetext.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarvelin;

namespace {

FileKey ConfiguredKey(std::string_view settingsText)
{
    try {
        return ParseSettings(std::string(settingsText)).fileKey;
    } catch (const SettingsError&) {
        // The reader stops here; the file is still worth reading with the built-in key.
        return Settings::DefaultFileKey();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::ReaderInput input =
        fuzz::SplitReaderInput({reinterpret_cast<const char*>(data), size});
    const FileKey key = ConfiguredKey(input.settings);
    const std::string file =
        input.plain ? EncipherApplicationText(input.file, key) : std::string(input.file);

    const ApplicationFile read = ReadApplicationBytes(file, key);
    const std::vector<Finding> problems = FileProblems(read, key);
    if (!read.error) {
        // The reader prints the first problem of an incomplete text.
        if (!read.text.complete && problems.empty()) {
            std::abort();
        }
        CsvRecord(CsvRow("fuzz.bf2", read.entries, English(problems)));
        ReadableUtf8(read.text.text);
    }
    const ReportEntry entry = ReportEntryOf({{}, read, problems, {}}, 0);
    if (entry.row.find('<') != std::string::npos || entry.record.find('<') != std::string::npos) {
        std::abort();
    }
    return 0;
}
