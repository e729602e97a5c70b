/*
 * Converts between the bytes of the UI file and flat lists of accelerators and menu records. The
 * file nests its menus by child counts; the parser turns these into parent indices, and the writer
 * counts the children again from those indices. An edited model therefore needs no stored counts
 * kept up to date, but its records must stay in depth-first order, as they are written in list
 * order.
 */
#include "sites/ui_file.h"

#include "sites/byte_io.h"
#include "sites/file_io.h"

#include <algorithm>

namespace velmo {

namespace {

// A UI file is a few kilobytes; anything this large is not one.
constexpr size_t kMaxUiFileBytes = 4u << 20;

// Reads one record after its flags byte. False when the data ended inside it.
bool readRecordBody(ByteReader& in, MenuRecord& r) {
    uint16_t length = 0;
    if (!in.readU16(r.value) || !in.readU16(r.menuFlags) || !in.readU16(length)) return false;
    // Checked before the view is made, so a length larger than the data cannot reach past its end.
    if (length > in.remaining()) return false;
    const char* p = reinterpret_cast<const char*>(in.data + in.pos);
    std::string_view raw(p, length);
    r.text.assign(raw.substr(0, raw.find('\0')));
    // Advances by the stored length even when the text was cut at an earlier 0 byte; otherwise the
    // next record would be read from the wrong place.
    in.pos += length;
    return true;
}

} // namespace

bool parseUiFile(std::string_view bytes, UiDefinition& out) {
    out = UiDefinition{};
    ByteReader in(bytes);
    uint16_t count = 0;
    if (!in.readU16(count)) {
        out.complete = false;
        return false;
    }
    // A count of 100 with 60 bytes left gives 60 / 6 = 10 records. This also guarantees room for
    // the unchecked reads in the loop.
    const size_t fitting = std::min<size_t>(count, in.remaining() / kAcceleratorRecordSize);
    out.accelerators.reserve(fitting);
    for (size_t i = 0; i < fitting; ++i) {
        AcceleratorRecord a;
        in.readU8(a.flags);
        in.readU8(a.reserved);
        in.readU16(a.key);
        in.readU16(a.command);
        out.accelerators.push_back(a);
    }
    // With the table cut short, nothing is left from which a menu could be read.
    if (fitting < count) {
        out.complete = false;
        return true;
    }

    // The root record: only its child count matters.
    MenuRecord root;
    uint8_t rootFlags = 0;
    if (!in.readU8(rootFlags) || !readRecordBody(in, root)) {
        out.complete = false;
        return true;
    }
    out.rootChildCount = root.value;

    // Depth-first walk with an explicit stack, so that deep nesting in a damaged file costs no recursion.
    struct Open {
        int index; // -1: the root, or a popup left out
        unsigned remaining;
        size_t depth; // of its children: 1 at the top level
    };
    std::vector<Open> open{{-1, root.value, 1}};
    while (!open.empty()) {
        // A popup with no children left, or with a count of 0 from the start, is closed and its
        // parent goes on.
        if (open.back().remaining == 0) {
            open.pop_back();
            continue;
        }
        --open.back().remaining;
        MenuRecord r;
        r.parent = open.back().index;
        // A flags byte of 0 is the whole record, so no body is read for a separator.
        if (!in.readU8(r.flags) || (r.flags != 0 && !readRecordBody(in, r))) {
            out.complete = false;
            break;
        }
        const size_t depth = open.back().depth;
        // With a limit of 16, a popup at depth 16 is kept, while its children at depth 17 are read
        // and dropped. Everything below them is deeper still, so the index -1 never ends up in a
        // kept record.
        if (depth > kMaxMenuDepth) { // read, to find where the next record starts, and left out
            if (r.isPopup()) open.push_back({-1, r.value, depth + 1});
            continue;
        }
        out.records.push_back(std::move(r));
        // `r` has been moved from, so the popup test uses the stored record.
        const MenuRecord& added = out.records.back();
        if (added.isPopup())
            open.push_back({static_cast<int>(out.records.size() - 1), added.value, depth + 1});
    }
    return true;
}

std::string uiFileBytes(const UiDefinition& ui) {
    ByteWriter w;
    // The count is stored in 16 bits; entries past 65535 are not written.
    const size_t accelerators = std::min<size_t>(ui.accelerators.size(), 0xFFFF);
    w.writeU16(static_cast<uint16_t>(accelerators));
    for (size_t i = 0; i < accelerators; ++i) {
        const AcceleratorRecord& a = ui.accelerators[i];
        w.writeU8(a.flags);
        w.writeU8(a.reserved);
        w.writeU16(a.key);
        w.writeU16(a.command);
    }

    std::vector<unsigned> childCounts(ui.records.size(), 0);
    unsigned topLevel = 0;
    for (const MenuRecord& r : ui.records) {
        if (r.parent < 0)
            ++topLevel;
        else if (static_cast<size_t>(r.parent) < childCounts.size())
            ++childCounts[r.parent];
    }
    auto clampCount = [](unsigned n) { return static_cast<uint16_t>(std::min(n, 0xFFFFu)); };

    // The root record: shown popup, top-level count, no menu flags, then a text length of 1 for
    // the lone 0 byte of an empty text.
    w.writeU8(kRecordShown | kRecordPopup);
    w.writeU16(clampCount(topLevel));
    w.writeU16(0);
    w.writeU16(1);
    w.writeU8(0);
    for (size_t i = 0; i < ui.records.size(); ++i) {
        const MenuRecord& r = ui.records[i];
        w.writeU8(r.flags);
        if (r.isSeparator()) continue;
        // 0xFFFE bytes plus the closing 0 make 0xFFFF, the largest length the field holds.
        const std::string_view text = std::string_view(r.text).substr(0, 0xFFFE);
        w.writeU16(r.isPopup() ? clampCount(childCounts[i]) : r.value);
        w.writeU16(r.menuFlags);
        w.writeU16(static_cast<uint16_t>(text.size() + 1));
        w.writeBytes(text.data(), text.size());
        w.writeU8(0);
    }
    return std::move(w.bytes);
}

// The result tells whether bytes were obtained, not whether they were whole: a truncated file
// gives true with out.complete false.
bool readUiFile(const std::string& path, UiDefinition& out) {
    std::optional<std::string> bytes = readWholeFile(path, kMaxUiFileBytes);
    if (!bytes) return false;
    parseUiFile(*bytes, out);
    return true;
}

bool writeUiFile(const std::string& path, const UiDefinition& ui) {
    return writeFileAtomically(path, uiFileBytes(ui));
}

std::vector<int> childrenOf(const UiDefinition& ui, int parent) {
    std::vector<int> out;
    for (size_t i = 0; i < ui.records.size(); ++i)
        if (ui.records[i].parent == parent) out.push_back(static_cast<int>(i));
    return out;
}

// Tests the enclosing popups only, not the record's own shown flag. `index` must be a valid record
// index.
bool reachesMenu(const UiDefinition& ui, int index) {
    for (int p = ui.records[index].parent; p >= 0; p = ui.records[p].parent)
        if (!ui.records[p].isShown()) return false;
    return true;
}

char mnemonicOf(std::string_view text) {
    const size_t amp = text.find('&');
    if (amp == std::string_view::npos || amp + 1 >= text.size()) return 0;
    // "E&xit" gives 'x'.
    return text[amp + 1];
}

std::string_view textBeforeTab(std::string_view text) {
    // Without a TAB, find gives npos and substr returns the whole text.
    return text.substr(0, text.find('\t'));
}

} // namespace velmo
