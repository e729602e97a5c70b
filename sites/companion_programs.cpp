/*
 * Turns lines of key, '=' and TAB-separated words into one argument list per known key; a file
 * that cannot be read gives the same empty lists as one without such lines.
 */
#include "sites/companion_programs.h"

#include "sites/file_io.h"

namespace velmo {

namespace {

std::vector<std::string> splitTabs(std::string_view value) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t tab = value.find('\t', from);
        out.emplace_back(
            value.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) break;
        from = tab + 1;
    }
    // Only an empty first field, the program, voids the list; later empty fields stay as empty
    // arguments, so a, TAB, TAB, b gives three entries.
    if (out.empty() || out.front().empty()) return {};
    return out;
}

} // namespace

CompanionPrograms parseCompanionPrograms(std::string_view text) {
    CompanionPrograms p;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        // Becomes size + 1 after a last line without a line feed; the loop condition ends there.
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        // A repeated key replaces the earlier list.
        if (key == "Punctel")
            p.punctel = splitTabs(line.substr(eq + 1));
        else if (key == "Rovan")
            p.rovan = splitTabs(line.substr(eq + 1));
    }
    return p;
}

CompanionPrograms readCompanionPrograms(const std::string& path) {
    std::optional<std::string> text = readWholeFile(path, 1u << 16);
    return text ? parseCompanionPrograms(*text) : CompanionPrograms{};
}

} // namespace velmo
