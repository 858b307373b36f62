#pragma once
// Units: soldiers by kind, in the order kinds were first added. Only counts above zero are kept.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/var.h"

namespace zz {

class Units {
public:
    using Entry = std::pair<std::string, int>;

    Units() = default;
    Units(std::initializer_list<Entry> init);

    int get(std::string_view kind) const;
    // Sets a count; 0 or less removes the kind.
    void set(std::string_view kind, int n);
    // Adds n (which may be negative); a count that falls to 0 or less is removed.
    void add(std::string_view kind, int n);
    void add(const Units& o);
    bool has(std::string_view kind) const { return get(kind) > 0; }
    void clear() { e_.clear(); }

    int total() const;
    bool empty() const { return e_.empty(); }
    std::size_t size() const { return e_.size(); }
    auto begin() const { return e_.begin(); }
    auto end() const { return e_.end(); }
    bool operator==(const Units&) const = default;

private:
    std::vector<Entry> e_;
};

// Saved as {"kind": count}. Loading rounds each count to a whole number (halves away from zero)
// and drops those of 0 or less and any that are not numbers.
Var save_value(const Units& u);
bool load_value(Units& u, const Var& v);
// The same straight as MessagePack (see core/fields.h).
class PackWriter;
class PackReader;
void write_value(PackWriter& w, const Units& u);
bool read_value(PackReader& r, Units& u);

} // namespace zz
