/*
 * Converts the UI file's menu records and accelerators into an editable model, one node per record
 * in the same order, and back again. Keys are added and removed by command, and as several items
 * may carry the same command, each of them gets the change. An item's first key is the one shown
 * after the TAB in its text, so the text is rebuilt whenever the keys change. Nodes other than
 * separators keep at least one key entry, where key 0 means none.
 */
#include "app/hotkey_model.h"

#include "widgets/key_names.h"

#include <algorithm>

namespace velmo {

namespace {

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

HotkeyModel makeHotkeyModel(const UiDefinition& ui) {
    HotkeyModel m;
    m.rootChildCount = ui.rootChildCount;
    m.nodes.reserve(ui.records.size());
    for (const MenuRecord& r : ui.records) {
        HotkeyNode n;
        n.record = r;
        if (!r.isSeparator()) {
            // An empty entry comes first so that front() is valid even for an item without
            // accelerators; the first matching accelerator replaces it.
            n.keys.push_back({});
            if (r.isItem()) {
                bool first = true;
                for (const AcceleratorRecord& a : ui.accelerators) {
                    if (a.command != r.value) continue;
                    const HotkeyKey k{static_cast<uint8_t>(a.flags & ~(kAccelVirtKey | kAccelNoInvert)),
                                      a.key};
                    if (first)
                        n.keys.front() = k;
                    else
                        n.keys.push_back(k);
                    first = false;
                }
            }
        }
        m.nodes.push_back(std::move(n));
    }
    return m;
}

int findKeyOwner(const HotkeyModel& m, HotkeyKey k) {
    // Key 0 would otherwise match the empty entry of the first item that has no key.
    if (k.key == 0) return -1;
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const HotkeyNode& n = m.nodes[i];
        if (n.isItem() && std::find(n.keys.begin(), n.keys.end(), k) != n.keys.end())
            return static_cast<int>(i);
    }
    return -1;
}

// With mnemonic P, a selected "Open" becomes "Open (&P)" and "Open (&O)" becomes "Open (&P)". A
// mnemonic that is no letter or digit cuts "Open (&O)" back to "Open". For an unselected node just
// the key text after the TAB is renewed.
std::string rebuiltText(const HotkeyNode& n, bool selected, char mnemonic) {
    std::string t(textBeforeTab(n.record.text));
    if (n.record.isShown() && selected) {
        const size_t amp = t.find('&');
        if (amp == std::string::npos) {
            if (isAsciiAlnum(mnemonic)) t += std::string(" (&") + mnemonic + ")";
        } else if (isAsciiAlnum(mnemonic)) {
            if (amp + 1 < t.size())
                t[amp + 1] = mnemonic;
            else
                t += mnemonic;
        } else {
            // Drops a trailing " (&X)": everything from the two bytes before the "&".
            t.resize(amp >= 2 ? amp - 2 : 0);
        }
    }
    if (n.hasKey()) t += "\t" + keyTextBytes(n.keys.front().modifiers, n.keys.front().key);
    return t;
}

void rebuildText(HotkeyModel& m, int node, const HotkeySelection& sel) {
    if (node < 0 || node >= static_cast<int>(m.nodes.size()) || m.nodes[node].isSeparator()) return;
    m.nodes[node].record.text = rebuiltText(m.nodes[node], node == sel.node, sel.mnemonic);
}

void removeKeyFromCommand(HotkeyModel& m, uint16_t command, HotkeyKey k, const HotkeySelection& sel) {
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        HotkeyNode& n = m.nodes[i];
        if (!n.isItem() || n.record.value != command) continue;
        bool changed = false;
        // The index stays put after an erase, because the next key has moved into that place.
        for (size_t e = 0; e < n.keys.size();) {
            if (!(n.keys[e] == k)) {
                ++e;
                continue;
            }
            changed = true;
            if (n.keys.size() > 1) {
                n.keys.erase(n.keys.begin() + static_cast<std::ptrdiff_t>(e));
            } else {
                // The last entry is emptied, not erased. Stepping on is needed here, or removing
                // an empty key would match it again without end.
                n.keys[e] = {};
                ++e;
            }
        }
        if (changed) rebuildText(m, static_cast<int>(i), sel);
    }
}

void addKeyToCommand(HotkeyModel& m, uint16_t command, HotkeyKey k, const HotkeySelection& sel) {
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        HotkeyNode& n = m.nodes[i];
        if (!n.isItem() || n.record.value != command) continue;
        // The new key goes in front and so becomes the displayed one: {A} plus B gives {B, A}.
        if (n.hasKey())
            n.keys.insert(n.keys.begin(), k);
        else
            n.keys.front() = k;
        rebuildText(m, static_cast<int>(i), sel);
    }
}

UiDefinition uiDefinitionOf(const HotkeyModel& m) {
    UiDefinition ui;
    ui.rootChildCount = m.rootChildCount;
    ui.records.reserve(m.nodes.size());
    for (const HotkeyNode& n : m.nodes) {
        for (const HotkeyKey& k : n.keys) {
            if (k.key == 0) continue;
            const uint8_t flags = k.modifiers | kAccelVirtKey | kAccelNoInvert;
            // Items sharing a command repeat its keys, so a pair of flags and key is written once,
            // for the first node that has it.
            const bool present =
                std::any_of(ui.accelerators.begin(), ui.accelerators.end(),
                            [&](const AcceleratorRecord& a) { return a.flags == flags && a.key == k.key; });
            if (!present) ui.accelerators.push_back({flags, 0, k.key, n.record.value});
        }
        ui.records.push_back(n.record);
    }
    return ui;
}

} // namespace velmo
