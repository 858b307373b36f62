/*
 * Defines how the world's records go to and from a save, and looks up faction colours. The table
 * of fields is built once; most entries come from a macro, while two are written by hand because
 * their records are filtered on the way. Each of those two carries one record through two forms, a
 * Var tree and MessagePack, and can also reset it. A change to the filter in one form must be made
 * in the other too, or the two would hold different worlds.
 */
#include "core/world_records.h"

namespace zz {

namespace {

// The keys a gold vein keeps on disk; the rest is rebuilt when it is registered again.
constexpr const char* VEIN_KEYS[] = {"region", "name", "pos", "rich"};

// Writing drops veins that are not objects and trims the others to VEIN_KEYS; reading applies no
// such filter here.
Field<WorldRecords> veins_field() {
    return {"veins",
            [](const WorldRecords& w, Var& o, std::string_view k) {
                Var vs = Var::object();
                for (const auto& [id, v] : w.veins) {
                    if (!v.is_object()) continue;
                    Var e = Var::object();
                    for (const char* key : VEIN_KEYS)
                        if (auto it = v.find(key); it != v.end()) e[key] = *it;
                    vs[id] = std::move(e);
                }
                o[std::string(k)] = std::move(vs);
            },
            [](WorldRecords& w, const Var& v) { load_value(w.veins, v); },
            nullptr,
            nullptr,
            [](const WorldRecords& w, PackWriter& pw) {
                // MessagePack puts a map's size ahead of its entries, so this count must pass over
                // the same veins as the loop below. With one object and one null, n is 1 and one
                // entry follows; a wrong count would throw off the reading of all that comes
                // after.
                std::size_t n = 0;
                for (const auto& [id, v] : w.veins)
                    n += v.is_object();
                pw.map(n);
                for (const auto& [id, v] : w.veins) {
                    if (!v.is_object()) continue;
                    // The inner map needs its size first as well: a vein without "rich" gives 3,
                    // and three pairs follow.
                    std::size_t keys = 0;
                    for (const char* key : VEIN_KEYS)
                        keys += v.contains(key);
                    pw.str(id);
                    pw.map(keys);
                    for (const char* key : VEIN_KEYS)
                        if (auto it = v.find(key); it != v.end()) {
                            pw.str(key);
                            pw.value(*it);
                        }
                }
            },
            [](WorldRecords& w, PackReader& r) { read_value(r, w.veins); },
            [](WorldRecords& w) { w.veins.clear(); }};
}

Field<WorldRecords> pending_field() {
    return {"pending",
            [](const WorldRecords& w, Var& o, std::string_view k) {
                o[std::string(k)] = w.pending_battles.is_array() ? w.pending_battles : Var::array();
            },
            [](WorldRecords& w, const Var& v) {
                // Anything but an array leaves the battles as they were.
                if (v.is_array()) w.pending_battles = v;
            },
            nullptr,
            nullptr,
            [](const WorldRecords& w, PackWriter& pw) {
                if (w.pending_battles.is_array())
                    pw.value(w.pending_battles);
                else
                    pw.array(0);
            },
            [](WorldRecords& w, PackReader& r) {
                // The value is taken off the reader before its type is looked at, so that one of
                // the wrong type is still consumed and the next read starts in the right place.
                Var v = r.var();
                if (v.is_array()) w.pending_battles = std::move(v);
            },
            [](WorldRecords& w) { w.pending_battles = Var::array(); }};
}

} // namespace

const Fields<WorldRecords>& WorldRecords::fields() {
    static const Fields<WorldRecords> f{ZZ_FIELD(WorldRecords, clock),
                                        ZZ_FIELD(WorldRecords, pace),
                                        ZZ_FIELD(WorldRecords, next_id),
                                        ZZ_FIELD(WorldRecords, S),
                                        ZZ_FIELD(WorldRecords, F),
                                        ZZ_FIELD(WorldRecords, A),
                                        ZZ_FIELD(WorldRecords, C),
                                        ZZ_FIELD(WorldRecords, SC),
                                        ZZ_FIELD(WorldRecords, O),
                                        ZZ_FIELD(WorldRecords, rel),
                                        pending_field(),
                                        veins_field()};
    return f;
}

Colour WorldRecords::faction_color(const std::string& fid) const {
    constexpr Colour grey{0.5, 0.5, 0.5, 1.0};
    auto it = F.find(fid);
    if (it == F.end()) return grey;
    // The grey also stands in for a known faction whose colour text from_hex cannot read.
    return Colour::from_hex(it->second.c1).value_or(grey);
}

Colour WorldRecords::faction_color2(const std::string& fid) const {
    constexpr Colour light{0.8, 0.8, 0.8, 1.0};
    auto it = F.find(fid);
    if (it == F.end()) return light;
    return Colour::from_hex(it->second.c2).value_or(light);
}

} // namespace zz
