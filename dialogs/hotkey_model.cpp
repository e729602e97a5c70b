/*
 * Turns a UI definition into an editable tree of nodes with key lists, and turns that model back
 * into a definition. makeHotkeyModel gives the items of one command the same index into keyLists,
 * so a key added or removed once holds for all of them. Adding and removing work on that list and
 * then rebuild the texts of the command's items, because the first key is part of the text.
 * uiDefinitionOf copies those texts as they stand, so they have to be current by then.
 */
#include "dialogs/hotkey_model.h"

#include "widgets/key_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace velmo {

namespace {

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// An index out of range and a separator both get the static empty list, so the result is always a
// usable reference. It goes stale once keyLists changes.
const std::vector<HotkeyKey>& HotkeyModel::keysOf(int node) const {
    static const std::vector<HotkeyKey> none;
    if (node < 0 || node >= static_cast<int>(nodes.size())) return none;
    const int list = nodes[node].keyList;
    return list >= 0 ? keyLists[list] : none;
}

// A list without a key still holds one entry with key 0, so a size test alone would not do.
bool HotkeyModel::hasKey(int node) const {
    const std::vector<HotkeyKey>& keys = keysOf(node);
    return !keys.empty() && keys.front().key != 0;
}

HotkeyModel makeHotkeyModel(const UiDefinition& ui) {
    HotkeyModel m;
    m.rootChildCount = ui.rootChildCount;
    m.nodes.reserve(ui.records.size());
    // One pass over the accelerators: each command's keys in record order.
    std::unordered_map<uint16_t, std::vector<HotkeyKey>> byCommand;
    // Flags 0x0B, for instance, become modifiers 0x08, the form in which keys are compared;
    // uiDefinitionOf puts the two bits back.
    for (const AcceleratorRecord& a : ui.accelerators)
        byCommand[a.command].push_back(
            {static_cast<uint8_t>(a.flags & ~(kAccelVirtKey | kAccelNoInvert)), a.key});
    std::unordered_map<uint16_t, int> listOfCommand;
    for (const MenuRecord& r : ui.records) {
        HotkeyNode n;
        n.record = r;
        if (r.isItem()) {
            // The index is noted before the list exists: keyLists.size() is where the push_back
            // below will put it. Later items of the command find the entry and skip the block, so
            // the keys are moved out of byCommand only once.
            auto [place, added] = listOfCommand.try_emplace(r.value, static_cast<int>(m.keyLists.size()));
            if (added) {
                auto keys = byCommand.find(r.value);
                if (keys != byCommand.end())
                    m.keyLists.push_back(std::move(keys->second));
                else
                    m.keyLists.push_back({HotkeyKey{}});
            }
            n.keyList = place->second;
        } else if (r.isPopup()) {
            // A popup gets its own empty entry and is not looked up in byCommand, even if its
            // value equals a command id.
            n.keyList = static_cast<int>(m.keyLists.size());
            m.keyLists.push_back({HotkeyKey{}});
        }
        m.nodes.push_back(std::move(n));
    }
    return m;
}

int findKeyOwner(const HotkeyModel& m, HotkeyKey k) {
    if (k.key == 0) return -1;
    // Items of one command share a list: each list is searched once, for its first item.
    std::vector<bool> searched(m.keyLists.size(), false);
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const HotkeyNode& n = m.nodes[i];
        // isItem() has to come first: a separator's keyList of -1 must not index searched.
        if (!n.isItem() || searched[n.keyList]) continue;
        searched[n.keyList] = true;
        const std::vector<HotkeyKey>& keys = m.keyLists[n.keyList];
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) return static_cast<int>(i);
    }
    return -1;
}

std::string rebuiltText(const MenuRecord& r, HotkeyKey first, bool selected, char mnemonic) {
    // Cutting at the TAB drops the old key text, so repeated rebuilds do not pile keys up. For a
    // selected "Open", mnemonic 'O' gives "Open (&O)" and a later 'P' gives "Open (&P)". An empty
    // field then finds the "&" at 6, cuts to 4 bytes and leaves "Open".
    std::string t(textBeforeTab(r.text));
    if (r.isShown() && selected) {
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
    if (first.key != 0) t += "\t" + keyTextBytes(first.modifiers, first.key);
    return t;
}

void rebuildText(HotkeyModel& m, int node, const HotkeySelection& sel) {
    if (node < 0 || node >= static_cast<int>(m.nodes.size()) || m.nodes[node].isSeparator()) return;
    const std::vector<HotkeyKey>& keys = m.keysOf(node);
    HotkeyNode& n = m.nodes[node];
    n.record.text =
        rebuiltText(n.record, keys.empty() ? HotkeyKey{} : keys.front(), node == sel.node, sel.mnemonic);
}

namespace {

// The shared list of a command's items, or -1 when no item has that command.
int keyListOfCommand(const HotkeyModel& m, uint16_t command) {
    for (const HotkeyNode& n : m.nodes)
        if (n.isItem() && n.record.value == command) return n.keyList;
    return -1;
}

void rebuildCommandTexts(HotkeyModel& m, uint16_t command, const HotkeySelection& sel) {
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].isItem() && m.nodes[i].record.value == command)
            rebuildText(m, static_cast<int>(i), sel);
}

} // namespace

void removeKeyFromCommand(HotkeyModel& m, uint16_t command, HotkeyKey k, const HotkeySelection& sel) {
    const int list = keyListOfCommand(m, command);
    if (list < 0) return;
    std::vector<HotkeyKey>& keys = m.keyLists[list];
    bool changed = false;
    // After an erase e stays put, because the next entry has moved into its place. A list {A, A}
    // loses its first A and then has the second blanked, so one empty entry remains.
    for (size_t e = 0; e < keys.size();) {
        if (!(keys[e] == k)) {
            ++e;
            continue;
        }
        changed = true;
        if (keys.size() > 1) {
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(e));
        } else {
            keys[e] = {};
            ++e;
        }
    }
    if (changed) rebuildCommandTexts(m, command, sel);
}

// The new key goes to the front so that it becomes the one shown in the texts. Whether another
// command already holds it is not checked here; findKeyOwner answers that.
void addKeyToCommand(HotkeyModel& m, uint16_t command, HotkeyKey k, const HotkeySelection& sel) {
    const int list = keyListOfCommand(m, command);
    if (list < 0) return;
    std::vector<HotkeyKey>& keys = m.keyLists[list];
    if (!keys.empty() && keys.front().key != 0)
        keys.insert(keys.begin(), k);
    else if (keys.empty())
        keys.push_back(k);
    else
        keys.front() = k;
    rebuildCommandTexts(m, command, sel);
}

UiDefinition uiDefinitionOf(const HotkeyModel& m) {
    UiDefinition ui;
    ui.rootChildCount = m.rootChildCount;
    ui.records.reserve(m.nodes.size());
    // A shared list gives the same records at every place of its command; only its first place adds them.
    std::vector<bool> written(m.keyLists.size(), false);
    std::unordered_set<uint32_t> present; // flags << 16 | key
    for (const HotkeyNode& n : m.nodes) {
        if (n.isItem() && !written[n.keyList]) {
            written[n.keyList] = true;
            for (const HotkeyKey& k : m.keyLists[n.keyList]) {
                if (k.key == 0) continue;
                const uint8_t flags = k.modifiers | kAccelVirtKey | kAccelNoInvert;
                // The flags sit above the 16 key bits, so different pairs give different numbers:
                // flags 0x0B with key 0x4E make 0x0B004E. When two commands hold the same pair,
                // the one whose item comes first in the tree is written.
                if (present.insert(uint32_t{flags} << 16 | k.key).second)
                    ui.accelerators.push_back({flags, 0, k.key, n.record.value});
            }
        }
        ui.records.push_back(n.record);
    }
    return ui;
}

} // namespace velmo
