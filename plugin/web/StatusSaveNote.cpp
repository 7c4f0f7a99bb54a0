// What a save of the status page stored, as its person reads it: the sections a save may write,
// read before and after it, and every key whose value changed named by the field that shows it.
// The note is the file's difference, so it never names a field the file did not gain.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/PluginState.h"
#include "core/SettingsChecks.h"
#include "core/SettingsTable.h"
#include "vb/Strings.h"
#include "web/StatusPage.h"
#include "web/StatusTexts.h"
#include "windows/CaseFold.h"

namespace zephra {

using namespace status_text;

namespace {

std::string Lower(const std::string& text) { return windows::LowerCase(vb::Trim(text)); }

// The display options a save may store, in the page's order.
constexpr const char* kOptions[] = {"ShowControl", "ShowSetup", "ShowReceiveMessages", "ShowReceiveDetail",
                                    "ShowStatus"};

// A unit's entry as every reader takes it: its fields, none when the entry is blanked or absent.
std::vector<std::string> UnitFields(const std::string& key, const std::string* value) {
    if (!value) return {};
    const settings::UnitEntry entry =
        settings::ParseUnitEntry(settings::UnescapedUnitText(vb::Replace(key + "=" + *value, "\"", "")));
    if (entry.fault != settings::EntryFault::None || entry.fields.empty() || entry.fields[0].empty()) return {};
    return entry.fields;
}

std::string FieldText(const std::vector<std::string>& fields, const settings::FamilyField& f) {
    return settings::FieldOf(settings::Units(), fields, f.control).value_or("");
}

// A field a new entry holds without anyone typing it: empty, or an option or box left at 0.
bool Untyped(const settings::FamilyField& f, const std::string& text) {
    const std::string trimmed = vb::Trim(text);
    return trimmed.empty() ||
           ((f.fill == settings::FieldFill::SlideGroup || f.fill == settings::FieldFill::Switch) && trimmed == "0");
}

}  // namespace

SettingsSnapshot SnapshotSettings(PluginState& state) {
    std::set<std::string> sections = {kStatusSection, kReceivedSection};
    for (const settings::Setting& row : settings::SettingsTable()) sections.insert(row.section);
    for (const settings::Family& family : settings::Families()) sections.insert(family.section);
    SettingsSnapshot snapshot;
    for (const std::string& section : sections) {
        auto& keys = snapshot[Lower(section)];
        const std::string text = state.Host().GetINISection(section, settings::FileOf(section.c_str()));
        for (const std::string& line : vb::Split(text, std::string(1, '\0'))) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos || eq == 0) continue;
            keys.emplace(Lower(line.substr(0, eq)), std::make_pair(vb::Trim(line.substr(0, eq)), line.substr(eq + 1)));
        }
    }
    return snapshot;
}

std::vector<std::string> SavedNames(const SettingsSnapshot& before, const SettingsSnapshot& after,
                                    const std::map<std::string, int>& unitRows,
                                    const std::map<std::string, int>& filterRows) {
    std::vector<std::string> names;
    auto name = [&](const std::string& text) {
        if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
    };
    // Keys already named, so that what is left is named by its key.
    std::set<std::pair<std::string, std::string>> told;
    auto value = [](const SettingsSnapshot& snapshot, const std::string& section,
                    const std::string& key) -> const std::string* {
        auto s = snapshot.find(Lower(section));
        if (s == snapshot.end()) return nullptr;
        auto k = s->second.find(Lower(key));
        return k == s->second.end() ? nullptr : &k->second.second;
    };
    auto changed = [&](const std::string& section, const std::string& key) {
        told.insert({Lower(section), Lower(key)});
        const std::string* a = value(before, section, key);
        const std::string* b = value(after, section, key);
        return (a == nullptr) != (b == nullptr) || (a && *a != *b);
    };

    for (const char* option : kOptions)
        if (changed(kStatusSection, option)) name(option);

    // The units, by the row that shows each: an entry that moved to another key is one change.
    const settings::Family& units = settings::Units();
    std::set<std::string> unitKeys;
    for (const SettingsSnapshot* snapshot : {&before, &after})
        if (auto s = snapshot->find(Lower(units.section)); s != snapshot->end())
            for (const auto& [key, entry] : s->second) unitKeys.insert(key);
    std::map<int, std::vector<std::string>> byRow;
    std::vector<std::string> elsewhere;
    for (const std::string& key : unitKeys) {
        if (!changed(units.section, key)) continue;
        auto row = unitRows.find(Lower(settings::EntryKey(key)));
        if (row != unitRows.end()) byRow[row->second].push_back(key);
        else elsewhere.push_back(key);
    }
    auto unitNames = [&](int row, const std::vector<std::string>& keys) {
        std::string wasKey, nowKey;
        std::vector<std::string> was, now;
        for (const std::string& key : keys) {
            std::vector<std::string> a = UnitFields(key, value(before, units.section, key));
            std::vector<std::string> b = UnitFields(key, value(after, units.section, key));
            if (!a.empty() && was.empty()) {
                was = std::move(a);
                wasKey = key;
            }
            if (!b.empty() && now.empty()) {
                now = std::move(b);
                nowKey = key;
            }
        }
        const std::string shown = now.empty() ? (was.empty() ? "" : was[0]) : now[0];
        const std::string unit =
            row >= 0 ? settings::UnitShown(row, shown)
                     : kUnitAt + (nowKey.empty() ? wasKey : nowKey) + (shown.empty() ? "" : " (" + shown + ")");
        auto field = [&](const char* heading) { name(unit + " " + heading); };
        if (was.empty() || now.empty()) {
            // Added or removed: its name and address, and what else was typed.
            field(units.fields.front().heading);
            field(units.keyField->heading);
            for (const settings::FamilyField& f : units.fields)
                if (&f != &units.fields.front() && !Untyped(f, FieldText(now.empty() ? was : now, f))) field(f.heading);
            return;
        }
        for (const settings::FamilyField& f : units.fields) {
            if (&f == &units.fields.front() && FieldText(was, f) != FieldText(now, f)) field(f.heading);
            if (&f == &units.fields.front() && !settings::SameEntry(wasKey, nowKey)) field(units.keyField->heading);
            if (&f != &units.fields.front() && FieldText(was, f) != FieldText(now, f)) field(f.heading);
        }
    };
    for (const auto& [row, keys] : byRow) unitNames(row, keys);
    for (const std::string& key : elsewhere) unitNames(-1, {key});

    // The settings of the table in the page's order, then the slide groups' keys in theirs.
    std::vector<const settings::Setting*> rows;
    for (const settings::Setting& row : settings::SettingsTable()) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const settings::Setting* a, const settings::Setting* b) {
        auto place = [](const settings::Setting* r) {
            // A setting the page does not show comes last.
            const int section = r->page.section == settings::PageSection::None ? 99 : static_cast<int>(r->page.section);
            return std::make_tuple(section, r->page.line, r->page.cell, r->page.part);
        };
        return place(a) < place(b);
    });
    auto families = [&] {
        for (const settings::Family& family : settings::Families()) {
            if (&family == &units) continue;
            for (const settings::FamilyKey& key : settings::KeysOf(family)) {
                if (!changed(family.section, key.name)) continue;
                const std::string* a = value(before, family.section, key.name);
                const std::string* b = value(after, family.section, key.name);
                const std::vector<std::string> was = settings::FieldsOf(family, a ? vb::Replace(*a, "\"", "") : "");
                const std::vector<std::string> now = settings::FieldsOf(family, b ? vb::Replace(*b, "\"", "") : "");
                for (std::size_t i = 0; i < key.fields.size(); ++i)
                    if (i >= was.size() || i >= now.size() || was[i] != now[i])
                        name(settings::PostedName(*key.fields[i], key.index));
            }
        }
    };
    bool familiesNamed = false;
    for (const settings::Setting* row : rows) {
        if (!familiesNamed && row->page.section > settings::PageSection::SlideGroup) {
            families();
            familiesNamed = true;
        }
        const std::string key = row->dialog.writtenAs ? row->dialog.writtenAs : row->key;
        if (!changed(row->section, key)) continue;
        if (row->dialog.fill == settings::Fill::Sounds) {
            // One box of the page each: the boxes whose switch changed (one the list lacks is off,
            // as the window loads it).
            auto list = [&](const SettingsSnapshot& snapshot) {
                const std::string* text = value(snapshot, row->section, key);
                return vb::Split(text ? vb::Replace(*text, "\"", "") : std::string(), ",");
            };
            const std::vector<std::string> was = list(before), now = list(after);
            auto at = [](const std::vector<std::string>& list, std::size_t k) {
                return k < list.size() && !vb::Trim(list[k]).empty() ? vb::Trim(list[k]) : std::string("0");
            };
            for (std::size_t k = 0; k < std::max(was.size(), now.size()); ++k)
                if (at(was, k) != at(now, k)) name(settings::PageField(*row) + "_" + std::to_string(k));
            continue;
        }
        name(row->page.section == settings::PageSection::None ? key : settings::PageField(*row));
    }
    if (!familiesNamed) families();

    // The messages of interest, by the row that shows each (0: the new row), part by part.
    std::set<std::string> filterKeys;
    for (const SettingsSnapshot* snapshot : {&before, &after})
        if (auto s = snapshot->find(Lower(kReceivedSection)); s != snapshot->end())
            for (const auto& [key, entry] : s->second) filterKeys.insert(key);
    std::map<int, std::vector<std::string>> filtersByRow;
    for (const std::string& key : filterKeys) {
        if (!changed(kReceivedSection, key)) continue;
        const bool stays = value(after, kReceivedSection, key) != nullptr;
        const std::string written = (stays ? after : before).at(Lower(kReceivedSection)).at(key).first;
        auto row = filterRows.find(vb::UCase(written));
        if (row == filterRows.end()) {
            name(std::string(kFiltersSaved) + " (" + written + ")");
            continue;
        }
        filtersByRow[row->second].push_back(key);
    }
    for (const auto& [row, keys] : filtersByRow) {
        const std::string of = row == 0 ? kOfNewFilter : kOfFilter + std::to_string(row);
        std::string was[4], now[4];
        bool hadRow = false, hasRow = false;
        for (const std::string& key : keys) {
            auto parts = [&](const SettingsSnapshot& snapshot, std::string* into) {
                const std::string* v = value(snapshot, kReceivedSection, key);
                if (!v) return false;
                const std::string& written = snapshot.at(Lower(kReceivedSection)).at(key).first;
                const std::size_t tilde = written.find('~'), semicolon = v->find(';');
                into[0] = written.substr(0, tilde);
                into[1] = tilde == std::string::npos ? "" : written.substr(tilde + 1);
                into[2] = v->substr(0, semicolon);
                into[3] = semicolon == std::string::npos ? "" : v->substr(semicolon + 1);
                return true;
            };
            hadRow = parts(before, was) || hadRow;
            hasRow = parts(after, now) || hasRow;
        }
        static constexpr const char* kParts[] = {"Source", "Class", "Tag", "Ev"};
        for (int i = 0; i < 4; ++i)
            if (was[i] != now[i] || (hadRow != hasRow && i < 2)) name(kParts[i] + of);
    }

    // Anything else the file gained, by its key.
    for (const SettingsSnapshot* snapshot : {&before, &after})
        for (const auto& [section, keys] : *snapshot)
            for (const auto& [key, entry] : keys)
                if (!told.contains({section, key}) && changed(section, key)) name(entry.first);
    return names;
}

}  // namespace zephra
